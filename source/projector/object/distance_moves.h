// Throw-distance changes of a projector: a measured scene distance applied in the calculation mode, and the
// scratch run of a distance move that the engine functions report. Lengths in centimetres, host world axes.
#pragma once

#include "host/container.h"
#include "host/types.h"

namespace cinema {

// Applies a distance to the anchor: writes 60014, then in the throw-distance mode 2003 and the width that
// keeps the throw ratio, in every other mode the throw ratio 2008 that keeps the width. Nothing below
// 0.001 cm or without a container.
void ApplyCalcInputValue(BaseContainer* container, Float distance);

struct DistanceMoveResult {
    bool changed = false;
    Float distance = 0.0;       // anchored: anchor to the new origin; free: 2003 afterwards
    Vector move;                // new origin minus the start
    Float axis_fraction = 0.0;  // anchored: the move along start -> anchor over that line's squared length
};

// A scratch projector at `start` (identity rotation) in throw-distance mode with throw ratio 1.5 and 2003 =
// `current`, anchored at `anchor` or free, asked for the distance `requested`. Raises "cannot allocate a
// projector", "no generator instance", and for an anchored move off the main thread "an anchored distance
// move runs on the main thread only".
DistanceMoveResult MoveScratchProjectorForDistance(bool anchored, const Vector& start, const Vector& anchor,
                                                   Float current, Float requested);

}  // namespace cinema
