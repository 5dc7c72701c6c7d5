// Evaluation of a document: the passes objects ask for, the generators' checks and their caches.
#include "host/execution.h"

#include <algorithm>

#include "host/document.h"
#include "host/node_data.h"
#include "host/object.h"
#include "host/polygon_object.h"

namespace cinema {

namespace {

// The cast gives null when the node's data is of another kind or absent, so callers test the
// result before using it.
ObjectData* ObjectDataOf(BaseObject* op) {
    return dynamic_cast<ObjectData*>(op->GetNodeData());
}

SceneHookData* HookDataOf(BaseSceneHook* hook) {
    return dynamic_cast<SceneHookData*>(hook->GetNodeData());
}

// Tells the hooks that the evaluation ended.
struct FreeHooks {
    // Refers to the caller's vector, which must therefore be declared before this object so that
    // it is destroyed after it.
    const std::vector<BaseSceneHook*>& hooks;
    BaseDocument* document;
    ~FreeHooks() {
        for (BaseSceneHook* hook : hooks) {
            if (SceneHookData* data = HookDataOf(hook)) data->FreeSceneHook(hook, document);
        }
    }
};

// Pre-order walk: each object comes before its children, and the loop covers the siblings that
// follow the one passed in. Children are fetched after the visit, so a change the visit makes to
// them is seen.
template <typename Visit>
void VisitTree(BaseObject* object, const Visit& visit) {
    for (; object; object = object->GetNext()) {
        visit(object);
        VisitTree(object->GetDown(), visit);
    }
}

// A cube counts even without ObjectData, so code that goes through the generators has to allow for
// null data.
bool IsGenerator(BaseObject* op) {
    return ObjectDataOf(op) != nullptr || op->GetType() == kCubeObjectType;
}

// Generators inside a cache are built when their cache is missing or stale.
void BuildNestedCaches(BaseObject* cache, BaseDocument* document) {
    VisitTree(cache, [document](BaseObject* op) {
        if (!IsGenerator(op)) return;
        BaseObject* own = op->BuildCache(document);
        // A generator's own cache may hold further generators, hence the recursion; it ends where
        // BuildCache gives null or a cache holds none.
        if (own) BuildNestedCaches(own, document);
    });
}

}  // namespace

bool PriorityList::Add(BaseObject* object, Int32 priority, EXECUTIONFLAGS flags) {
    if (!object) return false;
    entries_.push_back({object, priority, flags});
    return true;
}

bool PriorityList::Add(BaseSceneHook* hook, Int32 priority, EXECUTIONFLAGS flags) {
    if (!hook) return false;
    // The null object marks a hook's entry; the runner looks at the hook first and never touches
    // the object then.
    entries_.push_back({nullptr, priority, flags, hook});
    return true;
}

bool BaseDocument::ExecutePasses(BaseThread* thread, bool animation, bool expressions, bool caches,
                                 BUILDFLAGS flags) {
    (void)animation;
    // The scene hooks hear of the evaluation's start and, on every way out, of its end.
    const std::vector<BaseSceneHook*> hooks = GetSceneHooks();
    for (BaseSceneHook* hook : hooks) {
        if (SceneHookData* data = HookDataOf(hook)) data->InitSceneHook(hook, this, thread);
    }
    const FreeHooks free_hooks{hooks, this};

    PriorityList list;
    std::vector<BaseObject*> generators;
    // Generators are gathered parents first, and that order is kept for the dirty checks and the
    // cache builds below.
    VisitTree(first_, [&](BaseObject* op) {
        if (!IsGenerator(op)) return;
        generators.push_back(op);
        if (ObjectData* data = ObjectDataOf(op)) data->AddToExecution(op, &list);
    });
    for (BaseSceneHook* hook : hooks) {
        if (SceneHookData* data = HookDataOf(hook)) data->AddToExecution(hook, &list);
    }
    std::vector<PriorityList::Entry> entries = list.Entries();
    // Stable, so entries of equal priority run in the order they were added: objects in tree
    // order, then hooks.
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const PriorityList::Entry& a, const PriorityList::Entry& b) { return a.priority < b.priority; });

    bool ok = true;
    const auto run = [&](bool before_generators) {
        if (!expressions) return;
        for (const PriorityList::Entry& entry : entries) {
            // Splits the sorted list around the cache builds: an entry one below
            // EXECUTIONPRIORITY_GENERATOR runs in the first call, one equal to it in the second.
            if ((entry.priority < EXECUTIONPRIORITY_GENERATOR) != before_generators) continue;
            if (entry.hook) {
                auto* hook = dynamic_cast<SceneHookData*>(entry.hook->GetNodeData());
                // Execute stands left of `ok`, so an earlier failure does not short-circuit later
                // entries: all run, and one failure makes the result false. A hook entry without
                // hook data counts as a success.
                ok = (!hook || hook->Execute(entry.hook, this, thread, entry.priority, entry.flags) ==
                                   EXECUTIONRESULT::OK) &&
                     ok;
                continue;
            }
            ObjectData* data = ObjectDataOf(entry.object);
            if (!data) continue;
            ok = data->Execute(entry.object, this, thread, entry.priority, entry.flags) ==
                     EXECUTIONRESULT::OK &&
                 ok;
        }
    };
    run(true);
    if (caches) {
        // Every generator is checked before the first cache is rebuilt, so no check sees a
        // half-rebuilt set of caches.
        for (BaseObject* op : generators) {
            if (ObjectData* data = ObjectDataOf(op)) data->CheckDirty(op, this);
        }
        const HierarchyHelp help{this, flags};
        for (BaseObject* op : generators) {
            // Generators without ObjectData, such as a plain cube, have no data to rebuild through
            // and take the BuildCache route. A null cache is skipped and leaves `ok` as it was.
            BaseObject* cache = ObjectDataOf(op) ? op->RebuildCache(help) : op->BuildCache(this);
            if (cache) BuildNestedCaches(cache, this);
        }
    }
    run(false);
    return ok;
}

}  // namespace cinema
