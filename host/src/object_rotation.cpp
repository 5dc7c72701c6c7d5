// Relative rotation of an object as heading, pitch and bank.
#include <cmath>

#include "host/object.h"

namespace cinema {

namespace {

// The rotated unit axes: heading about Y, then pitch about X, then bank about Z, as a column-vector
// product Ry(h) Rx(p) Rz(b); each turn is clockwise seen from the positive end of its axis.
Matrix HpbAxes(const Vector& hpb) {
    const Float ch = std::cos(hpb.x), sh = std::sin(hpb.x);
    const Float cp = std::cos(hpb.y), sp = std::sin(hpb.y);
    const Float cb = std::cos(hpb.z), sb = std::sin(hpb.z);
    const Vector x(ch * cb - sh * sp * sb, -cp * sb, sh * cb + ch * sp * sb);
    const Vector y(ch * sb + sh * sp * cb, cp * cb, sh * sb - ch * sp * cb);
    const Vector z(-sh * cp, sp, ch * cp);
    return Matrix(Vector(), x, y, z);
}

bool RotationLocked(const BaseObject& object) {
    const BaseTag* tag = object.GetTag(kProtectionTagType);
    const BaseContainer* bc = tag ? tag->GetDataInstance() : nullptr;
    return bc && bc->GetInt32(kProtectionRotation) != 0;
}

}  // namespace

Vector BaseObject::GetRelRot() const {
    const Vector x = ml_.v1.GetNormalized();
    const Vector y = ml_.v2.GetNormalized();
    const Vector z = ml_.v3.GetNormalized();
    const Float flat = std::sqrt(z.x * z.x + z.z * z.z);
    const Float pitch = std::atan2(z.y, flat);
    if (flat > 1e-9) return Vector(std::atan2(-z.x, z.z), pitch, std::atan2(-x.y, y.y));
    // Looking straight up or down: heading and bank turn about the same axis; heading is taken as 0.
    return Vector(0.0, pitch, std::atan2(z.y > 0.0 ? x.z : -x.z, x.x));
}

void BaseObject::SetRelRot(const Vector& hpb) {
    if (RotationLocked(*this)) return;
    const Matrix axes = HpbAxes(hpb);
    ml_.v1 = axes.v1 * ml_.v1.GetLength();
    ml_.v2 = axes.v2 * ml_.v2.GetLength();
    ml_.v3 = axes.v3 * ml_.v3.GetLength();
}

}  // namespace cinema
