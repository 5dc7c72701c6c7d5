// The material pass of a projector object (priority 1000): on the main thread the projector's materials are
// made or refreshed when its state hash changed; elsewhere a main-thread evaluation is asked for.
#include "host/document.h"
#include "host/jobs.h"
#include "projector/object/projector_generator.h"
#include "projector/object/view_refresh.h"

namespace cinema {

void ProjectorGenerator::RunMaterialPass(BaseObject* op, BaseDocument* doc) {
    if (!op || !doc) return;
    if (!maxon::IsMainThread()) {
        if (!materials_synced) QueueViewRefreshJob();
        return;
    }
    if (materials_synced && ComputeStateHash(op, doc) == state_hash) return;
    SyncProjectorMaterials(op, doc);
    state_hash = ComputeStateHash(op, doc);
}

}  // namespace cinema
