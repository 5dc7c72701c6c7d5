#include "function_catalogue/frame_adapter.h"

#include <cmath>

#include "projector/host_frames.h"

namespace cinema {

using common_ketra::Vector3D;

namespace {

// A cone keeps host values in library vectors.
Vector AsHostVector(const Vector3D& v) {
    return {v.x, v.y, v.z};
}

}  // namespace

double SignedAngle(const Vector3D& a, const Vector3D& b, const Vector3D& n) {
    // Written out so that the rounding is the same wherever the angle is compared.
    const double cx = a.y * b.z - b.y * a.z;
    const double cy = a.z * b.x - b.z * a.x;
    const double cz = a.x * b.y - b.x * a.y;
    const double numerator = (cx * n.x + cy * n.y) + cz * n.z;
    const double denominator = (a.y * b.y + a.x * b.x) + a.z * b.z;
    return std::atan2(numerator, denominator);
}

common_ketra::ProjectorLightSource ProjectorLightSourceFromCone(const common_ketra::ConeDescription& cone,
                                                                const std::string& name) {
    const Vector3D position = ToKetraPoint(AsHostVector(cone.apex));
    const Vector3D right = ToKetraDir(AsHostVector(cone.right));
    const Vector3D up = ToKetraDir(AsHostVector(cone.up));
    const Vector3D forward = ToKetraDir(AsHostVector(cone.forward));
    return common_ketra::MakeProjectorLightSource(
        name, position, -right, up, -forward, cone.screen_width * 0.01, cone.aspect, cone.throw_ratio,
        cone.screen_distance * 0.01, cone.shift_h, cone.shift_v, cone.lumens, cone.aperture_width * 0.01);
}

}  // namespace cinema
