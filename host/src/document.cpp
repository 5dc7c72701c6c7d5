/*
 * Holds a document's objects, materials, views and scene hooks, and the process-wide list of open
 * documents. A document owns what is inserted into it and deletes it in its destructor, after
 * telling the freed hooks. The list owns the documents given to it, and one of them is the active
 * one, made on demand when there is none. Views and scene hooks are likewise made when first asked
 * for. The document list, the hook lists and each document's scene hooks have locks of their own.
 */
#include "host/document.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "document_state.h"
#include "failure_injection.h"
#include "host/base_draw.h"
#include "host/material.h"
#include "host/plugins.h"

namespace cinema {

// Every registered scene hook gets its instance with the document.
BaseDocument::BaseDocument() : BaseList2D(kDocumentType) {
    for (const RegisteredPlugin& p : PluginRegistry::Instance().Plugins()) {
        // Called for its side effect: the lookup creates and stores the instance when there is
        // none yet.
        if (p.kind == PluginKind::SceneHook) FindSceneHook(p.id);
    }
}

namespace {
struct FreedHooks {
    std::mutex lock;
    std::vector<DocumentFreedHook> hooks;
};
FreedHooks& DocumentFreedHooks() {
    static FreedHooks hooks;
    return hooks;
}
}  // namespace

Int32 AddDocumentFreedHook(DocumentFreedHook hook) {
    FreedHooks& all = DocumentFreedHooks();
    const std::lock_guard<std::mutex> hold(all.lock);
    all.hooks.push_back(std::move(hook));
    // The number is the hook's index, so the first hook added gets 0.
    return static_cast<Int32>(all.hooks.size()) - 1;
}

namespace {
struct SaveHooks {
    std::mutex lock;
    std::vector<DocumentSaveHook> hooks;  // a removed hook stays empty, keeping the numbers
};
SaveHooks& DocumentSaveHooks() {
    static SaveHooks* hooks = new SaveHooks();
    return *hooks;
}
}  // namespace

Int32 AddDocumentSaveHook(DocumentSaveHook hook) {
    SaveHooks& all = DocumentSaveHooks();
    const std::lock_guard<std::mutex> hold(all.lock);
    all.hooks.push_back(std::move(hook));
    return static_cast<Int32>(all.hooks.size()) - 1;
}

// Numbers outside the list are ignored, and removing the same hook twice does no harm.
void RemoveDocumentSaveHook(Int32 number) {
    SaveHooks& all = DocumentSaveHooks();
    const std::lock_guard<std::mutex> hold(all.lock);
    if (number >= 0 && static_cast<std::size_t>(number) < all.hooks.size()) all.hooks[number] = nullptr;
}

void RunDocumentSaveHooks(BaseDocument* document, const Filename& name) {
    std::vector<DocumentSaveHook> hooks;
    {
        SaveHooks& all = DocumentSaveHooks();
        const std::lock_guard<std::mutex> hold(all.lock);
        // The hooks run from a copy with the lock released, so a hook may itself add or remove
        // save hooks. One removed during the run is still called this time.
        hooks = all.hooks;
    }
    for (const DocumentSaveHook& hook : hooks) {
        if (hook) hook(document, name);
    }
}

BaseDocument::~BaseDocument() {
    std::vector<DocumentFreedHook> hooks;
    {
        FreedHooks& all = DocumentFreedHooks();
        const std::lock_guard<std::mutex> hold(all.lock);
        hooks = all.hooks;
    }
    // The freed hooks run before anything is deleted and get the serial rather than a pointer, as
    // the document is already being destroyed.
    for (const DocumentFreedHook& hook : hooks) {
        if (hook) hook(GetNodeSerial());
    }
    // The loop ends only because Remove() takes the material out of the list; deleting without it
    // would leave a dangling pointer at the back.
    while (!materials_.empty()) {
        BaseMaterial* material = materials_.back();
        material->Remove();
        delete material;
    }
    while (first_) {
        BaseObject* object = first_;
        object->Remove();
        delete object;
    }
}

namespace {
std::atomic<int> g_fail_document_allocations{0};
}  // namespace

// Sets the count rather than adding to it, so 0 switches the failures off again.
void FailNextDocumentAllocations(int count) {
    g_fail_document_allocations = count;
}

// Returns null for an injected failure or when there is no memory for the document, so callers
// have to check the result.
BaseDocument* BaseDocument::Alloc() {
    if (detail::TakeInjectedFailure(g_fail_document_allocations)) return nullptr;
    return new (std::nothrow) BaseDocument();
}

// Only for documents the host's list does not hold. A listed one has to go through KillDocument,
// or the list would delete it a second time.
void BaseDocument::Free(BaseDocument*& document) {
    delete document;
    document = nullptr;
}

void BaseDocument::InsertObject(BaseObject* object, BaseObject* parent, BaseObject* pred) {
    if (!object) return;
    // A predecessor wins over a parent. Either one counts only if it belongs to this document;
    // otherwise the object becomes the first at the top level.
    if (pred && pred->GetDocument() == this) {
        object->InsertAfter(pred);
        return;
    }
    if (parent && parent->GetDocument() == this) {
        object->InsertUnder(parent);
        return;
    }
    // Unlinks the object from wherever it was before its links are rewritten. Its next_ must take
    // the old head before first_ is replaced, or the rest of the list would be lost.
    object->Remove();
    object->document_ = this;
    object->next_ = first_;
    if (first_) first_->pred_ = object;
    first_ = object;
}

void BaseDocument::InsertMaterial(BaseMaterial* material, bool first) {
    if (!material) return;
    material->Remove();
    material->document_ = this;
    // Tells GetHDirty that its stored sum is out of date.
    material_list_changes_ += 1;
    if (first) {
        materials_.insert(materials_.begin(), material);
    } else {
        materials_.push_back(material);
    }
}

UInt32 BaseDocument::GetHDirty(HDIRTYFLAGS flags) const {
    // Only exactly MATERIAL is counted; a combination of flags gives 0 as well.
    if (flags != HDIRTYFLAGS::MATERIAL) return 0;
    // Summed again only when a material of the process changed, or the list did, since the last sum.
    const UInt64 watch = MaterialChangeWatch().load();
    const UInt32 changes = material_list_changes_.load();
    const std::lock_guard<std::mutex> hold(material_count_.lock);
    if (material_count_.known && material_count_.watch == watch && material_count_.list_changes == changes)
        return material_count_.count;
    // The list's own changes are part of the sum: 3 list changes and two materials with data
    // counts 5 and 2 give 10.
    UInt32 count = changes;
    for (const BaseMaterial* material : materials_) count += material->GetDirty(DirtyFlags::Data);
    material_count_.known = true;
    material_count_.list_changes = changes;
    material_count_.watch = watch;
    material_count_.count = count;
    return count;
}

// Where several materials share a name, the first in list order is returned.
BaseMaterial* BaseDocument::SearchMaterial(const String& name) const {
    for (BaseMaterial* material : materials_) {
        if (material->GetName() == name) return material;
    }
    return nullptr;
}

namespace {

// Visits an object, then its children, then its next sibling: A with children B and C, followed by
// D, gives A, B, C, D. The links are read after the visit, so a visitor must not remove or delete
// the object.
template <typename Visit>
void VisitObjects(BaseObject* object, const Visit& visit) {
    for (; object; object = object->GetNext()) {
        visit(object);
        VisitObjects(object->GetDown(), visit);
    }
}

}  // namespace

void BaseDocument::GetActiveObjects(std::vector<BaseObject*>& objects, Int32 flags) const {
    (void)flags;
    objects.clear();
    VisitObjects(first_, [&](BaseObject* o) {
        if (o->GetBit(BIT_ACTIVE)) objects.push_back(o);
    });
}

void BaseDocument::SetActiveObject(BaseObject* object, Int32 mode) {
    // Mode 0 clears the whole selection first, even for a null object, which makes that call a
    // plain "deselect all". Mode 2 takes the object out of the selection, and other modes add to
    // it.
    if (mode == 0) VisitObjects(first_, [](BaseObject* o) { o->DelBit(BIT_ACTIVE); });
    if (!object || object->GetDocument() != this) return;
    if (mode == 2) {
        object->DelBit(BIT_ACTIVE);
    } else {
        object->SetBit(BIT_ACTIVE);
        // Remembered by GUID rather than by pointer, so deleting the object leaves nothing
        // dangling.
        last_active_ = object->GetGUID();
    }
}

// Prefers the object activated last, provided it is still in this document and still selected;
// otherwise takes the first selected one in hierarchy order, or null.
BaseObject* BaseDocument::GetActiveObject() const {
    if (BaseObject* last = FindObjectByGUID(last_active_);
        last && last->GetDocument() == this && last->GetBit(BIT_ACTIVE))
        return last;
    BaseObject* first = nullptr;
    VisitObjects(first_, [&](BaseObject* o) {
        if (!first && o->GetBit(BIT_ACTIVE)) first = o;
    });
    return first;
}

BaseDraw* BaseDocument::GetActiveBaseDraw() {
    if (!views_) views_ = std::make_unique<ViewState>();
    // Checked apart from views_ itself, since that state also holds tool settings and can exist
    // without a view.
    if (views_->views.empty()) {
        auto view = std::make_unique<BaseDraw>();
        view->document_ = this;
        views_->active = view.get();
        views_->views.push_back(std::move(view));
    }
    return views_->active;
}

Int32 BaseDocument::GetBaseDrawCount() {
    // Makes sure the first view exists, so the count is at least 1.
    GetActiveBaseDraw();
    return static_cast<Int32>(views_->views.size());
}

BaseDraw* BaseDocument::GetBaseDraw(Int32 index) {
    GetActiveBaseDraw();
    if (index < 0 || index >= static_cast<Int32>(views_->views.size())) return nullptr;
    return views_->views[static_cast<std::size_t>(index)].get();
}

// Leaves the active view as it is. On a document without views this makes two: the active one and
// the one returned.
BaseDraw* BaseDocument::AddBaseDraw() {
    GetActiveBaseDraw();
    auto view = std::make_unique<BaseDraw>();
    view->document_ = this;
    views_->views.push_back(std::move(view));
    return views_->views.back().get();
}

void BaseDocument::SetActiveBaseDraw(BaseDraw* view) {
    if (view && view->GetDocument() == this && views_) views_->active = view;
}

BaseSceneHook* BaseDocument::FindSceneHook(Int32 id) {
    // Held while the instance is made, so two threads cannot create the same hook twice. The mutex
    // is not recursive: code run during the creation must not look up hooks of this document on
    // the same thread.
    std::lock_guard<std::mutex> guard(hooks_lock_);
    if (const auto it = hooks_.find(id); it != hooks_.end()) return it->second.get();
    if (!PluginRegistry::Instance().Find(PluginKind::SceneHook, id)) return nullptr;
    std::unique_ptr<BaseSceneHook> hook = MakePluginNode<BaseSceneHook>(PluginKind::SceneHook, id);
    // A failed creation is not stored, so the next call tries again.
    if (!hook) return nullptr;
    return (hooks_[id] = std::move(hook)).get();
}

std::vector<BaseSceneHook*> BaseDocument::GetSceneHooks() {
    std::lock_guard<std::mutex> guard(hooks_lock_);
    std::vector<BaseSceneHook*> out;
    for (const auto& [id, hook] : hooks_) out.push_back(hook.get());
    return out;
}

namespace {

// The active pointer is null or points to one of the owned documents.
struct DocumentState {
    std::mutex lock;
    std::vector<std::unique_ptr<BaseDocument>> documents;
    BaseDocument* active = nullptr;
};

// Never destroyed: documents hold plugin data of modules that may be unloaded before the host's clean-up.
DocumentState& State() {
    static DocumentState* state = new DocumentState();
    return *state;
}

}  // namespace

BaseDocument* GetActiveDocument() {
    std::lock_guard<std::mutex> guard(State().lock);
    if (!State().active) {
        State().documents.push_back(std::make_unique<BaseDocument>());
        State().active = State().documents.back().get();
    }
    return State().active;
}

namespace {
// Takes ownership of a document the host does not hold yet; the caller holds the state's lock.
void AdoptDocumentLocked(BaseDocument* document) {
    auto& docs = State().documents;
    // A second unique_ptr for the same document would delete it twice, so a known one is not added
    // again.
    const bool known =
        std::any_of(docs.begin(), docs.end(), [&](const auto& d) { return d.get() == document; });
    if (!known) docs.emplace_back(document);
}
}  // namespace

void SetActiveDocument(BaseDocument* document) {
    if (!document) return;
    std::lock_guard<std::mutex> guard(State().lock);
    AdoptDocumentLocked(document);
    State().active = document;
}

void InsertBaseDocument(BaseDocument* document) {
    if (!document) return;
    std::lock_guard<std::mutex> guard(State().lock);
    AdoptDocumentLocked(document);
}

// Also frees a document the list never held, and sets the caller's pointer to null.
void KillDocument(BaseDocument*& document) {
    if (!document) return;
    std::unique_ptr<BaseDocument> owned;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        auto& docs = State().documents;
        const auto it =
            std::find_if(docs.begin(), docs.end(), [&](const auto& d) { return d.get() == document; });
        if (it != docs.end()) {
            owned = std::move(*it);
            docs.erase(it);
        } else {
            owned.reset(document);
        }
        // Comes after the erase, so the last entry is one that remains: with A, B and C open and C
        // active, killing C makes B active.
        if (State().active == document) State().active = docs.empty() ? nullptr : docs.back().get();
    }
    document = nullptr;
    owned.reset();  // freed outside the lock: plugins may ask for documents while theirs goes
}

// Compares addresses only and does not look into the document.
bool IsOpenDocument(const BaseDocument* document) {
    std::lock_guard<std::mutex> guard(State().lock);
    const auto& docs = State().documents;
    return std::any_of(docs.begin(), docs.end(), [&](const auto& d) { return d.get() == document; });
}

// Creates no document, so it can be 0 until GetActiveDocument is called.
Int32 GetDocumentCount() {
    std::lock_guard<std::mutex> guard(State().lock);
    return static_cast<Int32>(State().documents.size());
}

void ResetDocuments() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().active = nullptr;
    State().documents.clear();
}

}  // namespace cinema
