/*
 * Fits cones round the four picture corners by building an orthonormal frame aimed at the picture
 * centre and taking the largest corner tangents in it. FitConeCorners is the shared core: the
 * tilted cone, the gate scale and the collar call it, then read its axes or measure corner depths
 * along its forward. That work is done with +Z towards the picture, and FlipZ converts directions
 * and corners on the way out. The untilted cone measures about +Z itself and feeds the gobo
 * window. No state is kept between calls, so they may come in any order.
 */
#include "math/projection_cone.h"

#include <algorithm>
#include <cmath>

namespace common_ketra {

namespace {

// The gate scale and the collar must pass the same margin and cap, so that both refer to the same
// fitted cone.
constexpr double kMargin = 1.02;
// A tangent of 11.43 is a half angle just under 85 degrees; the cap stops the tangent growing
// without bound as a corner nears the lens plane.
constexpr double kCap = 11.43;

// Throw ratio or aspect not greater than 0 counts as 1 (a NaN is kept).
double Sanitised(double x) {
    return x <= 0.0 ? 1.0 : x;
}

// A zero vector comes back unchanged, which avoids a division by zero.
Vector3D Unit(const Vector3D& v) {
    const double len = v.Length();
    return len > 0.0 ? v * (1.0 / len) : v;
}

// The picture corners in the order (-, -), (+, -), (-, +), (+, +), one unit wide at depth t.
std::array<Vector3D, 4> PictureCorners(double t, double a, double shift_h, double shift_v) {
    return {{{shift_h - 0.5, shift_v - a / 2.0, t},
             {shift_h + 0.5, shift_v - a / 2.0, t},
             {shift_h - 0.5, shift_v + a / 2.0, t},
             {shift_h + 0.5, shift_v + a / 2.0, t}}};
}

Vector3D FlipZ(const Vector3D& v) {
    return {v.x, v.y, -v.z};
}

}  // namespace

Matrix4x4 FrameFromDirectionAndRoll(const Vector3D& direction, const Vector3D& up_hint, double roll) {
    const double len = direction.Length();
    if (len < 1e-10) return Matrix4x4::Identity();
    const Vector3D f = direction * (1.0 / len);
    Vector3D r = up_hint.Cross(f);
    // An up hint parallel to the direction gives no usable cross product. X replaces it unless the
    // direction lies within about 26 degrees of X, where Y is used.
    if (r.Length() < 1e-6) {
        const Vector3D hint = std::fabs(f.x) < 0.9 ? Vector3D(1.0, 0.0, 0.0) : Vector3D(0.0, 1.0, 0.0);
        r = hint.Cross(f);
    }
    r = Unit(r);
    Vector3D u = Unit(f.Cross(r));
    // A NaN roll also enters here, so it shows up in the axes and does not pass for no roll. Both
    // new axes need the old r and u, hence the temporaries.
    if (roll != 0.0 || std::isnan(roll)) {
        const double c = std::cos(roll);
        const double s = std::sin(roll);
        const Vector3D r2 = r * c + u * s;
        const Vector3D u2 = u * c - r * s;
        r = r2;
        u = u2;
    }
    return Matrix4x4::FromBasis({}, r, u, f);
}

// With throw ratio 1, aspect 0.5625, no shift and margin 1.02 the corner tangents are 0.5 and
// 0.28125, giving max_u 0.51 and max_v 0.286875.
ConeFit FitConeCorners(double throw_ratio, double aspect, double shift_h, double shift_v, double margin,
                       double cap) {
    const double t = Sanitised(throw_ratio);
    const double a = Sanitised(aspect);
    const Matrix4x4 frame =
        FrameFromDirectionAndRoll(Vector3D(shift_h / t, shift_v / t, 1.0).Normalized(), {0.0, 1.0, 0.0}, 0.0);
    ConeFit fit;
    fit.right = frame.Right();
    fit.up = frame.Up();
    fit.forward = frame.Forward();
    double bu = 0.0, bv = 0.0;
    for (const Vector3D& c : PictureCorners(t, a, shift_h, shift_v)) {
        const double depth = fit.forward.Dot(c);
        // A corner at or behind the fitted lens plane has no finite tangent and is left out of the
        // maximum.
        if (depth > 1e-9) {
            bu = std::max(bu, std::fabs(fit.right.Dot(c)) / depth);
            bv = std::max(bv, std::fabs(fit.up.Dot(c)) / depth);
        }
    }
    if (bu <= 0.0 || bv <= 0.0) {
        bu = 1.0 / (2.0 * t);
        bv = a / (2.0 * t);
    }
    fit.max_u = std::min(cap, margin * bu);
    fit.max_v = std::min(cap, margin * bv);
    return fit;
}

TiltedCone FitTiltedProjectionCone(double throw_ratio, double aspect, double shift_h, double shift_v,
                                   double margin, double cap) {
    const ConeFit fit = FitConeCorners(throw_ratio, aspect, shift_h, shift_v, margin, cap);
    TiltedCone cone;
    cone.axis = FlipZ(fit.forward);
    cone.tilt_x = FlipZ(fit.right);
    cone.tilt_y = FlipZ(fit.up);
    // Negating Z in three axes mirrors the frame; pointing tilt_z against the axis makes tilt_x,
    // tilt_y, tilt_z right-handed again.
    cone.tilt_z = -cone.axis;
    cone.max_u = fit.max_u;
    cone.max_v = fit.max_v;
    return cone;
}

double ProjectionGateScale(double throw_ratio, double aspect, double shift_h, double shift_v,
                           double clearance) {
    const ConeFit fit = FitConeCorners(throw_ratio, aspect, shift_h, shift_v, kMargin, kCap);
    double nearest = 1e30;
    for (const Vector3D& c : PictureCorners(Sanitised(throw_ratio), Sanitised(aspect), shift_h, shift_v)) {
        nearest = std::min(nearest, fit.forward.Dot(c));
    }
    // The floor of 0.05 limits the scale to 20 times the clearance when a corner comes close to
    // the lens plane or falls behind it.
    return clearance / std::max(0.05, nearest);
}

CollarCornerSet CollarCorners(double throw_ratio, double aspect, double shift_h, double shift_v,
                              double clearance, double widening) {
    const ConeFit fit = FitConeCorners(throw_ratio, aspect, shift_h, shift_v, kMargin, kCap);
    CollarCornerSet collar;
    for (const Vector3D& c : PictureCorners(Sanitised(throw_ratio), Sanitised(aspect), shift_h, shift_v)) {
        if (fit.forward.Dot(c) <= 1e-9) return collar;
    }
    // This order walks round the outline, unlike PictureCorners, whose last two corners are
    // swapped.
    const double signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
        const Vector3D corner = (fit.forward + fit.right * (signs[i][0] * widening * fit.max_u) +
                                 fit.up * (signs[i][1] * widening * fit.max_v)) *
                                clearance;
        collar.corners[i] = FlipZ(corner);
    }
    collar.ok = true;
    return collar;
}

// The cone is round, so its tangent is the largest radial distance of a corner: throw ratio 1,
// aspect 0.75 and no shift give hypot(0.5, 0.375) = 0.625, or 0.6375 with margin 1.02.
double FitUntiltedConeTangent(double throw_ratio, double aspect, double shift_h, double shift_v,
                              double margin, double cap) {
    const double t = throw_ratio > 0.0 ? throw_ratio : 1.0;  // a NaN counts as not positive here
    const double a = aspect > 0.0 ? aspect : 1.0;
    double largest = 0.0;
    for (const Vector3D& c : PictureCorners(t, a, shift_h, shift_v)) {
        largest = std::max(largest, std::hypot(c.x / t, c.y / t));
    }
    return std::min(cap, margin * largest);
}

GoboSquare UntiltedGoboWindow(double throw_ratio, double aspect, double shift_h, double shift_v) {
    const double tangent = FitUntiltedConeTangent(throw_ratio, aspect, shift_h, shift_v, kMargin, kCap);
    const double t = Sanitised(throw_ratio);
    const double a = Sanitised(aspect);
    GoboSquare g;
    g.cone_tangent = tangent;
    // The cone's diameter at the picture's depth. A tangent of 0.6375 at throw ratio 1 gives a
    // side of 1.275 and, unshifted, u0 = -0.1375: the window starts left of the picture.
    g.side = 2.0 * tangent * t;
    g.u0 = 0.5 - shift_h - tangent * t;
    g.v0 = (a / 2.0 + shift_v - tangent * t) / a;
    return g;
}

// Throw ratios from 0.5 up share the scale 2k; a ratio of 0.4 gives 2.5k.
double OpenBoxCacheScale(double throw_ratio, double k) {
    return throw_ratio > 0.0 ? k * std::max(1.0 / throw_ratio, 2.0) : 2.0 * k;
}

// Width and depth keep the beam's proportions, and for a positive throw ratio the depth is never
// below k: ratio 0.4 gives depth k, ratio 2 gives 4k.
GateBoxFit FitGateBoxToBeam(double throw_ratio, double aspect, double offset_h, double offset_v, double k) {
    const double s = OpenBoxCacheScale(throw_ratio, k);
    return {s, s, aspect * s, throw_ratio * s, offset_h * s, offset_v * s};
}

double ShadowGateClearanceFor(double scene_reach_m) {
    const double x = 1.1 * std::max(scene_reach_m / 2000.0, 0.01);
    // Written as a negation so that a NaN reach also ends at the smallest step.
    if (!(x > 0.02)) return 0.02;
    // Stepping keeps the clearance constant over small changes of the scene. A reach of 100 m asks
    // for 0.055 and gets the next step, about 0.0612.
    double c = 0.02;
    do {
        c *= 1.15;
    } while (c < x && c < 0.25);
    return std::min(0.25, c);
}

}  // namespace common_ketra
