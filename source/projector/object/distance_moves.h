// Throw-distance changes of a projector object: the calculation block's distance applied
// (ProjectorGenerator::ApplyCalcBlockDistance is defined here), and the scratch run of a distance move that
// the engine functions report. A measured scene distance is applied by ApplyCalcInputValue
// (projector/optics/width_functions.h). Lengths in centimetres, host world axes.
#pragma once

#include "host/container.h"
#include "host/types.h"

namespace cinema {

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
