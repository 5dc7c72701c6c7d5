// The tree of a projector: body, lens, chassis and accessories of its catalogue model (or a box body and a
// "Lens Generator" when no model resolves), then the shared stack units and gates. Custom-casing projectors
// are built by BuildCustomProjectorBody.
#pragma once

#include "host/object.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

// A new, unattached root "BoxOrigin" (the caller owns it); none without a container or root.
// `lensDirection`, `basePivot` and `basePivotValid` are optional outputs: the model's lens axis, the centre
// of the body's underside in the root's space and whether it was set.
BaseObject* BuildProjectorBody(BaseObject* projector, const ResolvedProjector* cachedRecord,
                               Vector* lensDirection, Vector* basePivot, bool* basePivotValid);

// A Phong tag limited to the angle (degrees) as the object's first tag.
void AddPhongTag(BaseObject* object, double angleDegrees);

}  // namespace cinema
