#include "projector/projector_functions.h"

#include "host/jobs.h"

namespace cinema {

void ListProjectorObjects(BaseObject* first, std::vector<BaseObject*>& out) {
    WalkObjectTree(first, [&out](BaseObject* op) {
        if (op->GetType() == kProjectorObjectId) out.push_back(op);
        return true;
    });
}

void ApplyPreferencesToPluginMaterials(BaseDocument* document) {
    if (!document || !maxon::IsMainThread()) return;
    // The generated materials come with the projector build; until then there is nothing to update.
}

void MarkAllProjectorsDirty(BaseDocument* document) {
    if (!document || !maxon::IsMainThread()) return;
    std::vector<BaseObject*> projectors;
    ListProjectorObjects(document->GetFirstObject(), projectors);
    for (BaseObject* op : projectors) op->SetDirty(DirtyFlags::Data | DirtyFlags::Description);
}

void SyncAllProjectorSlides(BaseDocument* document) {
    if (!document || !maxon::IsMainThread()) return;
    // Slide materials and test cards come with the projector build; until then there is nothing to sync.
}

}  // namespace cinema
