// The signed angle of the lot "adapter" and the light source of a host-side cone. The host/library
// conversions themselves are in projector/host_frames.h.
#pragma once

#include <string>

#include "math/cone_description.h"
#include "math/light_source.h"
#include "math/vector3d.h"

namespace cinema {

// atan2(((a x b) . n), (a . b)) in radians, without normalising; 0 for a zero vector.
double SignedAngle(const common_ketra::Vector3D& a, const common_ketra::Vector3D& b,
                   const common_ketra::Vector3D& n);

// The light source of a cone in host units: apex, axes and lengths converted to the library, handed to
// MakeProjectorLightSource with the right and forward axes negated (which it negates back), so that the
// light's frame equals ToKetraFrame of the cone frame.
common_ketra::ProjectorLightSource ProjectorLightSourceFromCone(const common_ketra::ConeDescription& cone,
                                                                const std::string& name);

}  // namespace cinema
