// What a projector object does about its stacked rig (projector/record/stack.h): its placement follows the
// stack origin the rig asks for (ProjectorGenerator::KeepStackOrigin and MoveProjectorBy are defined here),
// and a stacking request the rig cannot hold is refused.
#pragma once

#include "host/object.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

class ProjectorGenerator;

// After 7001, 7007 or 7009 was set on an object whose stacking is on: a rig that cannot hold the picture
// switches stacking off again (7007) or takes the count that holds, and the reason is posted as a deferred
// message. `record` counts only when it is a catalogue record.
void CheckStackRequest(ProjectorGenerator* generator, BaseObject* object, Int32 id,
                       const ResolvedProjector* record);

}  // namespace cinema
