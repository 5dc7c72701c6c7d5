// Functions that other parts use on the projector objects of a document.
#pragma once

#include <vector>

#include "host/document.h"
#include "host/object.h"

namespace cinema {

// Plugin identifier of the "Custom Projector" object.
inline constexpr Int32 kProjectorObjectId = 1067157;

// The object that follows `op` in a depth-first walk once its subtree is done: its next sibling, else the
// next sibling of the nearest parent below `above` that has one; none at the end of the walk.
inline BaseObject* NextObjectAfterSubtree(BaseObject* op, const BaseObject* above) {
    while (op && !op->GetNext()) {
        op = op->GetUp();
        if (op == above) return nullptr;
    }
    return op ? op->GetNext() : nullptr;
}

// What a pruned walk does after visiting an object.
enum class WalkStep { Descend, SkipChildren, Stop };

// Visits `first`, its following siblings and their descendants, depth first, children before the next
// sibling, without recursion; `visit` (BaseObject*) answers a WalkStep.
template <typename Visit>
void WalkObjectTreePruned(BaseObject* first, Visit&& visit) {
    const BaseObject* const above = first ? first->GetUp() : nullptr;
    BaseObject* op = first;
    while (op) {
        const WalkStep step = visit(op);
        if (step == WalkStep::Stop) return;
        if (step == WalkStep::Descend && op->GetDown()) {
            op = op->GetDown();
            continue;
        }
        op = NextObjectAfterSubtree(op, above);
    }
}

// Visits `first`, its following siblings and all their descendants, depth first, children before the next
// sibling; `visit` (BaseObject*) answers whether to go on.
template <typename Visit>
void WalkObjectTree(BaseObject* first, Visit&& visit) {
    WalkObjectTreePruned(first,
                         [&visit](BaseObject* op) { return visit(op) ? WalkStep::Descend : WalkStep::Stop; });
}

// Appends every projector object of the hierarchy from `first` (depth first, children before the next
// sibling); a null start appends nothing.
void ListProjectorObjects(BaseObject* first, std::vector<BaseObject*>& out);

// Marks every projector object of the document changed (data and description), so that each rebuilds. On the
// main thread only, and nothing for a null document. (The materials and slides follow the preferences through
// ApplyPreferencesToPluginMaterials, projector/object/plugin_materials.h, and SyncAllProjectorSlides,
// projector/object/slides.h.)
void MarkAllProjectorsDirty(BaseDocument* document);

}  // namespace cinema
