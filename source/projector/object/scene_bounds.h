// The scene's extent as the gate clearance of projectors sees it: one process-wide box of the current
// document (recomputed at most every 200 ms, under one lock), the farthest reach of a hierarchy's lights
// into it, and the clearance a reach asks for.
#pragma once

#include "host/object.h"

namespace cinema {

class BaseDocument;

// Grows the box (world, cm) by every object from `first` (the node, its children depth first, then its
// following siblings) that is shown in the editor and bounded (not a floor, sky or other unbounded scene
// element), through its global matrix; the first contribution sets the box and `valid`.
void AccumulateSceneBounds(const BaseObject* first, Vector& min, Vector& max, bool& valid);

// The box of the document's objects, computed again when the document is another one (by identity), the
// host timer went back or more than 200 ms passed; the answer is the valid flag. Raises the standard
// library's system error when the lock fails.
bool GetSceneBounds(const BaseDocument* document, Vector& min, Vector& max);

// The farthest point of the box along the axis of any light (type 5102) of the hierarchy from `first`,
// measured from the light; at least 0.
Float MaxReachAlongLights(const BaseObject* first, const Vector& min, const Vector& max);

// The clearance decision of a scene that needs `needed` cm: written when absent, at once when it grows, and
// when it shrinks only below the stored value over two clearance steps plus one per cent. `stored` is the
// clamped value of a present entry.
struct ClearanceDecision {
    bool write = false;
    bool changed = false;  // the value written differs from the stored one by at least 1e-6
};
ClearanceDecision DecideGateClearance(bool present, Float stored, Float needed);

// Tests: forgets the cached box.
void ResetSceneBoundsCache();

}  // namespace cinema
