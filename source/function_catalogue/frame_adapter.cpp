#include "function_catalogue/frame_adapter.h"

#include <cmath>

namespace cinema {

using common_ketra::Vector3D;

double SignedAngle(const Vector3D& a, const Vector3D& b, const Vector3D& n) {
    // Written out so that the rounding is the same wherever the angle is compared.
    const double cx = a.y * b.z - b.y * a.z;
    const double cy = a.z * b.x - b.z * a.x;
    const double cz = a.x * b.y - b.x * a.y;
    const double numerator = (cx * n.x + cy * n.y) + cz * n.z;
    const double denominator = (a.y * b.y + a.x * b.x) + a.z * b.z;
    return std::atan2(numerator, denominator);
}

}  // namespace cinema
