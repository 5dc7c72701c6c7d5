// Names of the materials the system makes, so that later passes find them again by name.
#pragma once

#include <string_view>

#include "host/object.h"
#include "host/string.h"
#include "host/types.h"

namespace cinema {

// The base name alone when all three components of the colour (r, g, b; 0..1) are at least 0.999, else the
// base name + " #RRGGBB": each component x 255, rounded half away from zero and clamped to 0..255, in upper
// case hexadecimal.
String ColourMaterialName(std::string_view base_name, const Vector& colour);

// The name of a material made for one object: `prefix` and the object's name, the name cut at a whole
// character so that the whole stays within the longest text a scene file holds (kMaxSceneTextBytes): an
// object whose name fills that bound saves again with its materials.
String DerivedMaterialName(std::string_view prefix, const BaseObject* object);

}  // namespace cinema
