#include "function_catalogue/frame_adapter.h"

#include <cmath>

namespace cinema {

using common_ketra::Matrix4x4;
using common_ketra::Vector3D;

Vector3D ToKetraPoint(const Vector& p) {
    return {p.x * 0.01, p.z * 0.01, p.y * 0.01};
}

Vector FromKetraPoint(const Vector3D& p) {
    return {p.x * 100.0, p.z * 100.0, p.y * 100.0};
}

Vector3D ToKetraDir(const Vector& d) {
    return {d.x, d.z, d.y};
}

Vector FromKetraDir(const Vector3D& d) {
    return {d.x, d.z, d.y};
}

Matrix4x4 ToKetraFrame(const Matrix& m) {
    return Matrix4x4::FromBasis(ToKetraPoint(m.off), ToKetraDir(m.v1), ToKetraDir(m.v2), ToKetraDir(m.v3));
}

Matrix FromKetraFrame(const Matrix4x4& frame) {
    return Matrix(FromKetraPoint(frame.Translation()), FromKetraDir(frame.Right()), FromKetraDir(frame.Up()),
                  FromKetraDir(frame.Forward()));
}

Matrix FromKetraRot(const Matrix4x4& frame) {
    return Matrix(Vector(0.0, 0.0, 0.0), FromKetraDir(frame.Right()), FromKetraDir(frame.Up()),
                  FromKetraDir(frame.Forward()));
}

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
    const Vector3D position(cone.apex.x * 0.01, cone.apex.z * 0.01, cone.apex.y * 0.01);
    const Vector3D right(cone.right.x, cone.right.z, cone.right.y);
    const Vector3D up(cone.up.x, cone.up.z, cone.up.y);
    const Vector3D forward(cone.forward.x, cone.forward.z, cone.forward.y);
    return common_ketra::MakeProjectorLightSource(
        name, position, -right, up, -forward, cone.screen_width * 0.01, cone.aspect, cone.throw_ratio,
        cone.screen_distance * 0.01, cone.shift_h, cone.shift_v, cone.lumens, cone.aperture_width * 0.01);
}

}  // namespace cinema
