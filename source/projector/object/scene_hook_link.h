// The document's "Projector Interaction" scene hook as a projector object's execution pass reaches it. The
// hook belongs to the room above the object (projector/illumination/scene_hook.h) and implements
// ProjectorLinkTracker; the object finds it through its document and never names it.
#pragma once

#include "host/object.h"

namespace cinema {

// What the scene hook's node data offers the projector objects of its document.
class ProjectorLinkTracker {
public:
    // Links the projector under its key, which survives saving.
    virtual void TrackProjector(BaseObject* projector) = 0;

protected:
    ~ProjectorLinkTracker() = default;
};

// The projector object's execution pass links it in its document's hook.
void TrackProjectorInSceneHook(BaseObject* projector);

}  // namespace cinema
