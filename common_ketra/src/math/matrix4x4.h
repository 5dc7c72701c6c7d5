// The library's row-major 4x4 matrix of doubles. Columns 0, 1, 2 hold a frame's right, up and forward
// axes, column 3 its position; points and directions are column vectors.
#pragma once

#include <array>

#include "math/vector3d.h"

namespace common_ketra {

struct Matrix4x4 {
    // Element of row r, column c is m[4 r + c].
    std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4x4 Identity() { return Matrix4x4(); }
    static Matrix4x4 FromBasis(const Vector3D& position, const Vector3D& right, const Vector3D& up,
                               const Vector3D& forward);

    Vector3D Right() const { return {m[0], m[4], m[8]}; }
    Vector3D Up() const { return {m[1], m[5], m[9]}; }
    Vector3D Forward() const { return {m[2], m[6], m[10]}; }
    Vector3D Translation() const { return {m[3], m[7], m[11]}; }

    Vector3D TransformPoint(const Vector3D& p) const {
        return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
    }
    Vector3D TransformDirection(const Vector3D& d) const {
        return {m[0] * d.x + m[1] * d.y + m[2] * d.z, m[4] * d.x + m[5] * d.y + m[6] * d.z,
                m[8] * d.x + m[9] * d.y + m[10] * d.z};
    }

    // Gauss-Jordan inverse of the whole matrix; throws std::runtime_error
    // "Matrix4x4: singular matrix, cannot invert" when a pivot is below 1e-12.
    Matrix4x4 Inverse() const;

    bool operator==(const Matrix4x4& o) const = default;
};

}  // namespace common_ketra
