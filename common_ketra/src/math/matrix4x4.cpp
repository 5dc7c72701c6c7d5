/*
 * Builds a frame matrix from three axes and a position, and inverts a general 4x4 matrix by row
 * reduction. FromBasis takes the axes as given, without normalising them, and Inverse does not
 * rely on the frame layout, so scaled or skewed axes work too.
 */
#include "math/matrix4x4.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace common_ketra {

Matrix4x4 Matrix4x4::FromBasis(const Vector3D& position, const Vector3D& right, const Vector3D& up,
                               const Vector3D& forward) {
    Matrix4x4 r;
    r.m = {right.x, up.x, forward.x, position.x,  //
           right.y, up.y, forward.y, position.y,  //
           right.z, up.z, forward.z, position.z,  //
           0.0,     0.0,  0.0,       1.0};
    return r;
}

Matrix4x4 Matrix4x4::Inverse() const {
    // The left half starts as this matrix and the right half as the identity. Every row operation
    // acts on both, so once the left half is the identity the right half is the inverse.
    double a[4][8];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[4 * r + c];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    }
    for (int i = 0; i < 4; ++i) {
        // Taking the largest remaining entry of the column avoids dividing by a zero on the
        // diagonal and limits rounding error.
        int pivot = i;
        for (int r = i + 1; r < 4; ++r) {
            if (std::fabs(a[r][i]) > std::fabs(a[pivot][i])) pivot = r;
        }
        if (std::fabs(a[pivot][i]) < 1e-12) throw std::runtime_error("Matrix4x4: singular matrix, cannot invert");
        if (pivot != i) {
            for (int c = 0; c < 8; ++c) std::swap(a[i][c], a[pivot][c]);
        }
        // Copied first, because the loop overwrites a[i][i] itself; f below is copied for the same
        // reason.
        const double p = a[i][i];
        for (int c = 0; c < 8; ++c) a[i][c] /= p;
        for (int r = 0; r < 4; ++r) {
            if (r == i) continue;
            const double f = a[r][i];
            for (int c = 0; c < 8; ++c) a[r][c] -= f * a[i][c];
        }
    }
    Matrix4x4 inv;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) inv.m[4 * r + c] = a[r][c + 4];
    }
    return inv;
}

}  // namespace common_ketra
