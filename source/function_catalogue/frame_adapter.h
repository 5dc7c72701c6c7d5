// The signed angle of the lot "adapter". The host/library conversions, the light source of a host-side cone
// among them, are in host_frames.h.
#pragma once

#include <string>

#include "host_frames.h"
#include "math/vector3d.h"

namespace cinema {

// atan2(((a x b) . n), (a . b)) in radians, without normalising; 0 for a zero vector.
double SignedAngle(const common_ketra::Vector3D& a, const common_ketra::Vector3D& b,
                   const common_ketra::Vector3D& n);

}  // namespace cinema
