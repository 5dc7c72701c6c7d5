// The calculation block's typed requests written into the projector's parameters for the current mode, and
// the lens-shift edits clamped against the shift zone of every unit of the rig. Main thread.
#pragma once

#include "math/point2d.h"

namespace cinema {

class ProjectorGenerator;

// The edited axis (horizontal when `edit_is_h`) moved to `target` within the cached shift zone of every
// unit of the rig (the stack unit offsets), the other axis following as little as needed.
common_ketra::Point2D ClampShiftAxisFollowOnObject(const ProjectorGenerator& generator, bool edit_is_h,
                                                   double current_h, double current_v, double target);

}  // namespace cinema
