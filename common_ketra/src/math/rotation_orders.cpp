/*
 * Builds a rotation as a product of three single-axis turns and reads three angles back from such
 * a product. Both directions rest on the signs in Rx, Ry and Rz: the formulas for reading back are
 * those products written out, so a sign changed in one place breaks the other. Several triples can
 * describe one rotation, so a round trip keeps the matrix up to rounding but not necessarily the
 * angles.
 */
#include "math/rotation_orders.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace common_ketra {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Column-major 3 x 3 rotation: col[0] = U, col[1] = V, col[2] = W.
struct Rot {
    Vector3D col[3];

    Vector3D Apply(const Vector3D& p) const { return col[0] * p.x + col[1] * p.y + col[2] * p.z; }
    Rot operator*(const Rot& o) const { return {{Apply(o.col[0]), Apply(o.col[1]), Apply(o.col[2])}}; }
};

// The inner braces are columns. A positive angle turns Y toward -Z here, X toward Z in Ry and X
// toward -Y in Rz, the transposes of the usual right-handed matrices.
Rot Rx(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}
Rot Ry(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}
Rot Rz(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

// asin with arguments at or beyond +-1 answered exactly +-pi/2.
double AsinClamped(double u) {
    // Rounding can push a component of a unit axis just past 1, where std::asin gives NaN.
    if (u >= 1.0) return kPi / 2.0;
    if (u <= -1.0) return -kPi / 2.0;
    return std::asin(u);
}

double AcosClamped(double u) {
    if (u >= 1.0) return 0.0;
    if (u <= -1.0) return kPi;
    return std::acos(u);
}

bool Locked(double first_angle) {
    // Written as a negated comparison so that a NaN angle counts as locked too.
    return !(std::fabs(std::cos(first_angle)) > 1e-7);
}

Vector3D Unit(const Vector3D& v) {
    const double len = v.Length();
    return len > 0.0 ? v * (1.0 / len) : Vector3D();
}

Vector3D HeadingPitchBank(const Vector3D& u, const Vector3D& w) {
    double h = 0.0, p = 0.0, b = 0.0;
    const double e = std::sqrt(w.z * w.z + w.x * w.x);
    // W is almost vertical, so heading and bank turn about the same line: heading stays 0 and bank
    // takes the whole turn.
    if (e < 1e-5) {
        const double g = AcosClamped(u.x);
        if (w.y > 0.0) {
            p = kPi / 2.0;
            b = u.z < 0.0 ? kTwoPi - g : g;
        } else {
            p = -kPi / 2.0;
            b = u.z > 0.0 ? kTwoPi - g : g;
        }
        return {h, p, b};
    }
    const double f = AsinClamped(w.x / e);
    p = std::atan(w.y / e);
    // The arcsine cannot tell h from pi - h, so the sign of w.z decides: w.x / e = -0.5 gives f =
    // -30 degrees, hence 30 when w.z > 0 and 150 otherwise.
    h = w.z > 0.0 ? -f : f + kPi;
    if (h < 0.0) h += kTwoPi;
    // The dot product of U with the level X axis at this heading is cos(bank); u.y = -sin(bank)
    // cos(pitch) then picks the half turn.
    const double c = AcosClamped(u.x * std::cos(h) + u.z * std::sin(h));
    b = u.y > 0.0 ? kTwoPi - c : c;
    return {h, p, b};
}

}  // namespace

HostLayoutMatrix RotationAnglesToMatrix(const Vector3D& a, std::uint8_t order) {
    Rot r;
    switch (order) {
        case kRotationZXY:
            r = Rz(a.z) * Rx(a.x) * Ry(a.y);
            break;
        case kRotationXZY:
            r = Rx(a.x) * Rz(a.z) * Ry(a.y);
            break;
        case kRotationXYZ:
            r = Rx(a.x) * Ry(a.y) * Rz(a.z);
            break;
        case kRotationYXZ:
            r = Ry(a.y) * Rx(a.x) * Rz(a.z);
            break;
        case kRotationYZX:
            r = Ry(a.y) * Rz(a.z) * Rx(a.x);
            break;
        case kRotationZYX:
            r = Rz(a.z) * Ry(a.y) * Rx(a.x);
            break;
        default:
            r = Ry(a.x) * Rx(a.y) * Rz(a.z);
            break;
    }
    return {{}, r.col[0], r.col[1], r.col[2]};
}

// The middle rotation's sine stands alone in one matrix entry. The other two angles come from
// atan2 of entries that share the factor cos(middle), which is not negative in the arcsine's range
// and so cancels.
Vector3D MatrixToRotationAngles(const HostLayoutMatrix& m, std::uint8_t order, bool normalized) {
    const Vector3D u = normalized ? m.v1 : Unit(m.v1);
    const Vector3D v = normalized ? m.v2 : Unit(m.v2);
    const Vector3D w = normalized ? m.v3 : Unit(m.v3);
    double x = 0.0, y = 0.0, z = 0.0;
    switch (order) {
        case kRotationZXY:
            x = AsinClamped(-v.z);
            if (!Locked(x)) {
                y = std::atan2(u.z, w.z);
                z = std::atan2(v.x, v.y);
            } else {
                // Locked: z stays 0 and y carries the combined turn. At x = -pi/2, y = 0.5 reads
                // as -0.5 and returns as 2 pi + 0.5, the same rotation.
                y = std::atan2(u.y, u.x);
                if (v.z > 0.0) y = kTwoPi - y;
            }
            break;
        case kRotationXZY:
            z = AsinClamped(v.x);
            if (!Locked(z)) {
                x = std::atan2(-v.z, v.y);
                y = std::atan2(-w.x, u.x);
            } else {
                y = std::atan2(u.z, -u.y);
                if (v.x < 0.0) y = kPi - y;
            }
            break;
        case kRotationXYZ:
            y = AsinClamped(-w.x);
            if (!Locked(y)) {
                z = std::atan2(v.x, u.x);
                x = std::atan2(w.y, w.z);
            } else {
                const double t = std::atan2(-u.y, v.y);
                x = w.x < 0.0 ? -t : t;
            }
            break;
        case kRotationYXZ:
            x = AsinClamped(w.y);
            if (!Locked(x)) {
                y = std::atan2(-w.x, w.z);
                z = std::atan2(-u.y, v.y);
            } else {
                // The same product as heading-pitch-bank, but when locked the last angle stays 0
                // here, not the heading.
                const double t = std::atan2(v.x, u.x);
                y = w.y < 0.0 ? -t : t;
            }
            break;
        case kRotationYZX:
            z = AsinClamped(-u.y);
            if (!Locked(z)) {
                y = std::atan2(u.z, u.x);
                x = std::atan2(w.y, v.y);
            } else {
                x = std::atan2(w.x, v.x);
                // With sin(z) = -1 both atan2 arguments change sign: x = 0.5 reads as 0.5 - pi,
                // and adding pi restores it.
                if (u.y > 0.0) x += kPi;
            }
            break;
        case kRotationZYX:
            y = AsinClamped(u.z);
            if (!Locked(y)) {
                z = std::atan2(-u.y, u.x);
                x = std::atan2(-v.z, w.z);
            } else {
                x = std::atan2(v.x, -w.x);
                if (u.z < 0.0) x -= kPi;
            }
            break;
        default:
            return HeadingPitchBank(u, w);
    }
    return {x, y, z};
}

}  // namespace common_ketra
