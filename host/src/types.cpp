#include "host/types.h"

namespace cinema {

Matrix Invert(const Matrix& m) {
    const Vector& a = m.v1;
    const Vector& b = m.v2;
    const Vector& c = m.v3;
    const Float det = Dot(a, Cross(b, c));
    if (det == 0.0 || !std::isfinite(det)) return Matrix();
    // Rows of the inverse 3x3 are the cross products of the columns divided by the determinant.
    const Vector r0 = Cross(b, c) * (1.0 / det);
    const Vector r1 = Cross(c, a) * (1.0 / det);
    const Vector r2 = Cross(a, b) * (1.0 / det);
    Matrix inv(Vector(), Vector(r0.x, r1.x, r2.x), Vector(r0.y, r1.y, r2.y), Vector(r0.z, r1.z, r2.z));
    inv.off = -inv.TransformDirection(m.off);
    return inv;
}

}  // namespace cinema
