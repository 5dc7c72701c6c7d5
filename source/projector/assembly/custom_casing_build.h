// The tree of a custom-casing projector: a box body (textured once its casing has settled, else in the
// casing colour), a procedural lens whose exit lies at the root's origin, an optional tube frame, then the
// shared stack units and gates.
#pragma once

#include "host/object.h"
#include "projector/assembly/casing_material.h"

namespace cinema {

// A new, unattached root "BoxOrigin" (the caller owns it); none without a container or root. `lensDirection`
// (optional) receives the casing's projection direction.
BaseObject* BuildCustomProjectorBody(BaseObject* projector, Vector* lensDirection);

// The settled casing stored in 9040-9043 when its size is valid, else the casing of the current parameters.
CasingMaterialSpec ReadBodyBox(const BaseContainer& container);

// The custom tube frame "Chassis (Custom)": sizes 5302-5305, else 1.2 x the body and 3 cm; none when the
// frame cannot be made.
BaseObject* MakeCustomChassis(const BaseContainer& container, const Vector& bodySize, const Vector& position);

}  // namespace cinema
