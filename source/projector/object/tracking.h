// The target a projector object aims at (its anchor) and the pivot a drag turns it about (its held
// position), kept in step with what the user does to the object between builds. The steps are members of
// ProjectorGenerator (tracking.cpp): TrackTargetMoves before a rebuild, AimAtTarget after the optics.
#pragma once

#include "host/container.h"

namespace cinema {

// The axis-hold sub-container 1068537 of the container: its position (1000), drag handle (1002, 0 when
// absent), anchor (1001) and held position (1003), each flag set when its vector is not zero. True when the
// position is not zero; every output is written.
bool ReadAxisHoldState(const BaseContainer* container, Vector& position, Int32& drag_handle, Vector& anchor,
                       bool& anchor_set, Vector& held, bool& held_set);

}  // namespace cinema
