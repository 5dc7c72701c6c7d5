/*
 * Hands a projector over to its document's scene hook; when the object, its document, the hook or
 * the tracker is null, nothing is called.
 */
#include "projector/object/scene_hook_link.h"

#include "host/document.h"
#include "projector/record/row_state.h"

namespace cinema {

void TrackProjectorInSceneHook(BaseObject* projector) {
    BaseDocument* document = projector ? projector->GetDocument() : nullptr;
    BaseSceneHook* hook = document ? document->FindSceneHook(kProjectorSceneHookId) : nullptr;
    auto* tracker = hook ? hook->GetNodeData<ProjectorLinkTracker>() : nullptr;
    if (tracker) tracker->TrackProjector(projector);
}

}  // namespace cinema
