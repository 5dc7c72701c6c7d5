/*
 * Finds the projector objects of an object tree and marks those of a document as changed.
 */
#include "projector/record/projector_functions.h"

#include "host/jobs.h"

namespace cinema {

void ListProjectorObjects(BaseObject* first, std::vector<BaseObject*>& out) {
    WalkObjectTree(first, [&out](BaseObject* op) {
        // Returning true for other objects too keeps the walk going.
        if (op->GetType() == kProjectorObjectId) out.push_back(op);
        return true;
    });
}

void MarkAllProjectorsDirty(BaseDocument* document) {
    // Off the main thread the call does nothing.
    if (!document || !maxon::IsMainThread()) return;
    std::vector<BaseObject*> projectors;
    ListProjectorObjects(document->GetFirstObject(), projectors);
    for (BaseObject* op : projectors) op->SetDirty(DirtyFlags::Data | DirtyFlags::Description);
}

}  // namespace cinema
