// Rotation matrices in the host's layout to and from three angles in one of seven rotation orders: the six
// orders of X, Y and Z rotations and heading-pitch-bank, the order of the host's object rotations.
#pragma once

#include <cstdint>

#include "math/vector3d.h"

namespace common_ketra {

// The host's matrix layout: offset, then where the X (v1), Y (v2) and Z (v3) axes go. The rotation is the
// 3 x 3 matrix whose columns are v1, v2 and v3.
struct HostLayoutMatrix {
    Vector3D off;
    Vector3D v1{1.0, 0.0, 0.0};
    Vector3D v2{0.0, 1.0, 0.0};
    Vector3D v3{0.0, 0.0, 1.0};

    bool operator==(const HostLayoutMatrix&) const = default;
};

// Products act on column vectors, the rightmost rotation first. Codes 0 to 5 take angles (x, y, z) about the
// X, Y and Z axes; code 6 takes (heading about Y, pitch about X, bank about Z). A code above 6 counts as 6.
enum RotationOrder : std::uint8_t {
    kRotationZXY = 0,  // Rz(z) Rx(x) Ry(y)
    kRotationXZY = 1,  // Rx(x) Rz(z) Ry(y)
    kRotationXYZ = 2,  // Rx(x) Ry(y) Rz(z)
    kRotationYXZ = 3,  // Ry(y) Rx(x) Rz(z)
    kRotationYZX = 4,  // Ry(y) Rz(z) Rx(x)
    kRotationZYX = 5,  // Rz(z) Ry(y) Rx(x)
    kRotationHPB = 6,  // Ry(heading) Rx(pitch) Rz(bank)
};

// The rotation of the angles (radians) in that order, with offset 0.
HostLayoutMatrix RotationAnglesToMatrix(const Vector3D& angles, std::uint8_t order);
// The angles of a rotation; unless `normalized`, each axis is first divided by its length. Heading and bank
// come out in [0, 2 pi), pitch in [-pi/2, pi/2]; the axis orders give their first angle in [-pi/2, pi/2].
Vector3D MatrixToRotationAngles(const HostLayoutMatrix& matrix, std::uint8_t order, bool normalized);

}  // namespace common_ketra
