/*
 * Divides vectors by a number or by their own length.
 */
#include "math/vector3d.h"

#include <stdexcept>

namespace common_ketra {

Vector3D Vector3D::Divide(double s) const {
    if (s == 0.0) throw std::invalid_argument("Vector3D: division by zero");
    return {x / s, y / s, z / s};
}

Vector3D Vector3D::Normalized() const {
    const double len = Length();
    // Squaring can underflow, so (1e-200, 0, 0) also has length 0.
    if (len == 0.0) throw std::invalid_argument("Vector3D: cannot normalize zero vector");
    return {x / len, y / len, z / len};
}

}  // namespace common_ketra
