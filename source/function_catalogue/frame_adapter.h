// Conversion between the host's frame (centimetres, +Y up) and the calculation library's frame (metres, +Z
// up). A position (x, y, z) becomes (x * 0.01, z * 0.01, y * 0.01) and back (x * 100, z * 100, y * 100); a
// direction (x, y, z) becomes (x, z, y) both ways. Exchanging two axes reverses the handedness, so
// determinants and signed angles about a converted normal change sign.
#pragma once

#include <string>

#include "host/types.h"
#include "math/cone_description.h"
#include "math/light_source.h"
#include "math/matrix4x4.h"
#include "math/vector3d.h"

namespace cinema {

common_ketra::Vector3D ToKetraPoint(const Vector& host_point);
Vector FromKetraPoint(const common_ketra::Vector3D& point);
common_ketra::Vector3D ToKetraDir(const Vector& host_direction);
Vector FromKetraDir(const common_ketra::Vector3D& direction);

// FromBasis of the converted off (as a position) and v1, v2, v3 (as directions).
common_ketra::Matrix4x4 ToKetraFrame(const Matrix& host_matrix);
// off from the translation column, v1, v2, v3 from the right, up and forward columns; row 3 is not read.
Matrix FromKetraFrame(const common_ketra::Matrix4x4& frame);
// As FromKetraFrame with off = (0, 0, 0).
Matrix FromKetraRot(const common_ketra::Matrix4x4& frame);

// atan2(((a x b) . n), (a . b)) in radians, without normalising; 0 for a zero vector.
double SignedAngle(const common_ketra::Vector3D& a, const common_ketra::Vector3D& b,
                   const common_ketra::Vector3D& n);

// The light source of a cone in host units: apex, axes and lengths converted to the library, handed to
// MakeProjectorLightSource with the right and forward axes negated (which it negates back), so that the
// light's frame equals ToKetraFrame of the cone frame.
common_ketra::ProjectorLightSource ProjectorLightSourceFromCone(const common_ketra::ConeDescription& cone,
                                                                const std::string& name);

}  // namespace cinema
