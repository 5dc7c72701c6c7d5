/*
 * Computes where a projector's picture lies at a given distance, as a centre offset and half sizes
 * in a frame that looks along -z from the lens. Width at a distance is that distance divided by
 * the throw ratio, and shifts are fractions of the width. ProjectedRectAt feeds ImagePoint, and
 * ProjectedCorners turns a rectangle into points.
 */
#include "math/projected_rect.h"

#include <algorithm>

namespace common_ketra {

namespace {

// Centre offset of the picture at distance d: zero unless both the reference distance and d are positive.
void CentreAt(const ConeOptics& o, double d, ProjectedRect& r) {
    const double reference = o.throw_ratio * o.screen_width;
    if (reference > 0.0 && d > 0.0) {
        r.cx = d / reference * o.screen_width * o.shift_h;
        r.cy = d / reference * o.screen_width * o.shift_v;
    }
}

}  // namespace

// The picture grows in proportion to d. Throw ratio 2 and screen width 3 give a reference distance
// of 6, so at d = 12 half_w is 3, and a horizontal shift of 0.5 puts cx at 3.
ProjectedRect ProjectedRectAt(const ConeOptics& o, double d) {
    ProjectedRect r;
    r.distance = d;
    const double reference = o.throw_ratio * o.screen_width;
    if (reference > 0.0) {
        r.half_w = d * o.screen_width / (2.0 * reference);
        r.half_h = d * o.aspect * o.screen_width / (2.0 * reference);
    }
    CentreAt(o, d, r);
    return r;
}

// Unlike ProjectedRectAt, the size stays that of the screen at whatever distance; only the centre
// offset follows d.
ProjectedRect ProjectedScreenAt(const ConeOptics& o, double d) {
    ProjectedRect r;
    r.distance = d;
    r.half_w = o.screen_width / 2.0;
    r.half_h = o.aspect * o.screen_width / 2.0;
    CentreAt(o, d, r);
    return r;
}

std::array<Vector3D, 4> ProjectedCorners(const ProjectedRect& r) {
    const double z = -r.distance;
    return {{{r.cx - r.half_w, r.cy + r.half_h, z},
             {r.cx + r.half_w, r.cy + r.half_h, z},
             {r.cx + r.half_w, r.cy - r.half_h, z},
             {r.cx - r.half_w, r.cy - r.half_h, z}}};
}

// u and v are measured from the picture's centre, with -0.5 and 0.5 at its edges. The axes are not
// normalised here, so they must be unit vectors for d to be a true distance.
Vector3D ImagePoint(const Vector3D& apex, const Vector3D& right, const Vector3D& up, const Vector3D& forward,
                    const ConeOptics& optics, double d, double u, double v) {
    const ProjectedRect r = ProjectedRectAt(optics, d);
    const double x = r.cx + 2.0 * u * r.half_w;
    const double y = r.cy + 2.0 * v * r.half_h;
    return apex + right * x + up * y + forward * d;
}

std::array<ProjectedRect, 2> LensChangeFrames(const ConeOptics& o, double tr_min, double tr_max,
                                              bool hold_distance, double d) {
    std::array<ProjectedRect, 2> frames;
    const double ratios[2] = {tr_min, tr_max};
    for (int i = 0; i < 2; ++i) {
        ProjectedRect& r = frames[i];
        // With the distance held, the width varies: d = 6 with ratios 1.5 and 2 gives 4 and 3.
        // Otherwise the width stays and the distance varies. The floor of 0.001 prevents division
        // by zero.
        const double w = hold_distance ? d / std::max(ratios[i], 0.001) : o.screen_width;
        r.cx = w * o.shift_h;
        r.cy = w * o.shift_v;
        r.half_w = w / 2.0;
        r.half_h = w * o.aspect / 2.0;
        r.distance = hold_distance ? d : ratios[i] * o.screen_width;
    }
    return frames;
}

std::array<Vector3D, 4> StackUnitCone(const Vector3D& apex, double shift_h, double shift_v,
                                      double throw_ratio, double aspect, double plane_distance,
                                      const std::array<Vector3D, 4>& shared_corners, bool falls_short) {
    if (!falls_short) return shared_corners;
    const double t = throw_ratio > 1e-6 ? throw_ratio : 1e-6;
    // The plane lies at z = -plane_distance, so a unit at apex.z = 1 is 6 from a plane at 5; throw
    // ratio 2 then gives width 3. The corners keep the order of ProjectedCorners.
    const double w = (plane_distance + apex.z) / t;
    const double z = -plane_distance;
    const double left = apex.x + w * (shift_h - 0.5);
    const double right = apex.x + w * (shift_h + 0.5);
    const double top = apex.y + w * (shift_v + aspect / 2.0);
    const double bottom = apex.y + w * (shift_v - aspect / 2.0);
    return {{{left, top, z}, {right, top, z}, {right, bottom, z}, {left, bottom, z}}};
}

}  // namespace common_ketra
