#include "projector/projector_functions.h"

#include "host/jobs.h"

namespace cinema {

void ListProjectorObjects(BaseObject* first, std::vector<BaseObject*>& out) {
    BaseObject* const above = first ? first->GetUp() : nullptr;
    BaseObject* op = first;
    while (op) {
        if (op->GetType() == kProjectorObjectId) out.push_back(op);
        if (op->GetDown()) {
            op = op->GetDown();
            continue;
        }
        while (op && !op->GetNext()) {
            op = op->GetUp();
            if (op == above) op = nullptr;
        }
        if (op) op = op->GetNext();
    }
}

void ApplyPreferencesToPluginMaterials(BaseDocument* document) {
    if (!document || !maxon::IsMainThread()) return;
    // The generated materials come with the projector build; until then there is nothing to update.
}

void MarkAllProjectorsDirty(BaseDocument* document) {
    if (!document || !maxon::IsMainThread()) return;
    std::vector<BaseObject*> projectors;
    ListProjectorObjects(document->GetFirstObject(), projectors);
    for (BaseObject* op : projectors) op->SetDirty(DirtyFlags::Data);
}

void SyncAllProjectorSlides(BaseDocument* document) {
    if (!document || !maxon::IsMainThread()) return;
    // Slide materials and test cards come with the projector build; until then there is nothing to sync.
}

}  // namespace cinema
