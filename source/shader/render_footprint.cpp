/*
 * Estimates how far the hit point on a picture polygon moves, in units of W and H, when the ray's
 * origin is shifted sideways by a camera-dependent step. It first checks that the polygon carries
 * the plain 0 to 1 mapping and finds a light behind the hit, then projects the shifted origins
 * from that light onto the polygon's plane. Any step that cannot be trusted ends in no value. The
 * limits are written as negated comparisons so that a NaN is refused too.
 */
#include "shader/render_footprint.h"

#include <algorithm>
#include <cmath>

namespace cinema {

namespace {

constexpr double kMinRayLength = 1e-6;
constexpr double kMinEdgeSquared = 1e-12;
constexpr double kMappingTolerance = 0.002;
constexpr double kMaxFootprint = 1000000.0;

bool CornerOf(const RayObject& object, Int32 index, Vector& corner) {
    if (index < 0 || static_cast<std::size_t>(index) >= object.points.size()) return false;
    corner = object.points[static_cast<std::size_t>(index)];
    return true;
}

// The light closest to the ray's line among those beyond p along r, within 2 % of their distance (plus a
// small absolute tolerance); scanned from the last light to the first, the first found winning a tie.
const RayLight* LightBehind(const VolumeData& vd, const Vector& p, const Vector& r) {
    const RayLight* best = nullptr;
    double bestOff = 0.0;
    for (Int32 i = vd.GetLightCount() - 1; i >= 0; --i) {
        const RayLight* light = vd.GetLight(i);
        const Vector toLight = light->m.off - p;
        const double t = Dot(toLight, r);
        if (!(t > 0.0)) continue;
        const double off = (toLight - r * t).GetLength();
        // r has length 1, so t is a distance: at t = 100 a light may lie up to 2.0001 off the
        // line.
        if (off > 0.02 * t + 0.0001) continue;
        if (!best || off < bestOff) {
            best = light;
            bestOff = off;
        }
    }
    return best;
}

}  // namespace

std::optional<double> EstimateRenderFootprint(const VolumeData& vd, double u, double v, double W, double H) {
    if (!vd.ray) return std::nullopt;
    const Vector o = vd.ray->p;
    const Vector p = vd.p;
    const double length = (p - o).GetLength();
    if (!(length > kMinRayLength)) return std::nullopt;
    const Vector r = (p - o) * (1.0 / length);

    const RayPolygon* polygon = vd.GetHitPolygon();
    if (!polygon) return std::nullopt;
    Vector a, b, d;
    if (!CornerOf(*vd.op, polygon->a, a) || !CornerOf(*vd.op, polygon->b, b) ||
        !CornerOf(*vd.op, polygon->d, d)) {
        return std::nullopt;
    }
    const Vector eb = b - a, ed = d - a;
    const double eb2 = eb.GetSquaredLength(), ed2 = ed.GetSquaredLength();
    if (!(eb2 > kMinEdgeSquared) || !(ed2 > kMinEdgeSquared)) return std::nullopt;

    // u runs from a towards b, v from d towards a.
    const double s = Dot(p - a, eb) / eb2;
    const double t = Dot(p - a, ed) / ed2;
    // Only the fraction of u and v counts. A point a quarter of the way from a to b and a quarter
    // from a to d needs u = 0.25 and v = 0.75, each within 0.002.
    if (!(std::fabs(s - (u - std::floor(u))) <= kMappingTolerance)) return std::nullopt;
    if (!(std::fabs((1.0 - t) - (v - std::floor(v))) <= kMappingTolerance)) return std::nullopt;
    const Vector n = Cross(eb, ed).GetNormalized();

    const RayLight* light = LightBehind(vd, p, r);
    if (!light) return std::nullopt;
    const Vector L = light->m.off;

    const RayCamera* camera = vd.GetRayCamera();
    if (!camera || !(std::fabs(camera->zoom) > 1e-12)) return std::nullopt;
    double sc = 1.0 / camera->zoom;
    // In perspective the step grows with the origin's depth in camera space: depth 500 with zoom
    // 1000 gives 0.5. Other projections use the same step at every depth.
    if (camera->projection == CameraProjection::Perspective) sc = (Invert(camera->m) * o).z / camera->zoom;
    if (!(sc != 0.0) || !(std::fabs(sc) < 1e12)) return std::nullopt;

    // The helper axis must not be nearly parallel to r, or the cross product would shrink towards
    // zero.
    const Vector aux = std::fabs(r.y) >= 0.9 ? Vector(1.0, 0.0, 0.0) : Vector(0.0, 1.0, 0.0);
    const Vector e1 = Cross(r, aux).GetNormalized();
    const Vector e2 = Cross(r, e1);

    double estimate = 0.0;
    for (const Vector& e : {e1, e2}) {
        const Vector shifted = o + e * sc;
        const Vector dir = shifted - L;
        const double denominator = Dot(n, dir);
        if (!(std::fabs(denominator) >= 1e-12)) return std::nullopt;
        // The line from the light through the shifted origin meets the plane through p here; the
        // check above keeps a line parallel to the plane out of the division.
        const Vector q = L + dir * (Dot(n, p - L) / denominator);
        const Vector D = q - p;
        // The movement as a share of the edge, scaled by W: 0.001 of the edge with W = 1920 gives
        // 1.92. The largest value over both shifts and both edges is kept.
        const double along = std::fabs(Dot(D, eb)) / eb2 * W;
        const double across = std::fabs(Dot(D, ed)) / ed2 * H;
        estimate = std::max(estimate, std::max(along, across));
    }
    if (!(estimate > 0.0) || !(estimate < kMaxFootprint)) return std::nullopt;
    return estimate;
}

}  // namespace cinema
