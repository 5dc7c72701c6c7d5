/*
 * Reduces lights and receiver meshes to one lit-area figure in two passes. The first moves
 * receiver points into each usable beam's frame, clips the triangles there, brings the pieces back
 * to world space and flattens them into 2D footprints, whose union is added to a running total.
 * The second needs that finished total, since it splits the sample budget among triangles by area,
 * then scales each area by the fraction of probes found lit. A triangle's footprints, signs and
 * beams lists run in parallel and must grow together.
 */
#include "math/lit_area.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace common_ketra {

namespace {

double PlaneValue(const ClipPlane& p, const Vector3D& v) {
    return p[0] * v.x + p[1] * v.y + p[2] * v.z + p[3];
}

// Half the shoelace sum: positive for a counter-clockwise polygon.
double SignedArea(const std::vector<Point2D>& poly) {
    double sum = 0.0;
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) sum += Cross2D(poly[i], poly[(i + 1) % n]);
    return sum / 2.0;
}

// Depth is -z, as the light looks along local -Z. With w = 2, d = 4 and no shift, the first plane
// reads x + 0.25 z <= 0, which at z = -4 keeps x <= 1, half the picture width. The caller must
// have checked that the distance is positive, because it is a divisor here.
BeamClipVolume MakeClipVolume(std::int64_t index, const ProjectorLightSource& light) {
    BeamClipVolume v;
    v.light_index = index;
    v.frame = light.frame;
    v.to_local = light.frame.Inverse();
    const double w = light.screen_width;
    const double h = light.aspect * w;
    const double d = light.screen_distance;
    const double n = light.nominal_distance;
    const double m = light.matrix_width;
    const double base = light.shift_base_is_height ? h : w;
    double sx = 0.0, sy = 0.0;
    if (n > 1e-6) {
        sx = -light.lens_shift_h * w / (m * n);
        sy = light.lens_shift_v * base / (m * n);
    }
    // Adding the shift on one side and subtracting it on the other moves both edges the same way:
    // x runs from (sx - w / 2d) to (sx + w / 2d) times the depth.
    v.planes = {{{1.0, 0.0, w / (2.0 * d) + sx, 0.0},
                 {-1.0, 0.0, w / (2.0 * d) - sx, 0.0},
                 {0.0, 1.0, h / (2.0 * d) + sy, 0.0},
                 {0.0, -1.0, h / (2.0 * d) - sy, 0.0},
                 {0.0, 0.0, 1.0, 1e-6}}};
    return v;
}

// The sign factor lets one cross-product test serve both orientations. It holds for convex
// polygons only; a point exactly on an edge gives 0 and counts as inside.
bool InsideFootprint(const std::vector<Point2D>& poly, double sign, double u, double v) {
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point2D& a = poly[i];
        const Point2D& b = poly[(i + 1) % n];
        if (((v - a.y) * (b.x - a.x) - (u - a.x) * (b.y - a.y)) * sign < 0.0) return false;
    }
    return true;
}

}  // namespace

// Cuts the plane into vertical slabs at the vertices and edge crossings. Inside a slab no edges
// cross, so the covered length is linear in x and its middle value times the slab width is the
// area. Two unit squares, one moved 0.5 in x, give three slabs of 0.5 x 1, so 1.5.
double UnionAreaOfConvexPolygons(const std::vector<std::vector<Point2D>>& polygons) {
    if (polygons.empty()) return 0.0;
    if (polygons.size() == 1) return std::fabs(SignedArea(polygons[0]));

    std::vector<double> events;
    for (const std::vector<Point2D>& poly : polygons) {
        for (const Point2D& p : poly) events.push_back(p.x);
    }
    for (std::size_t a = 0; a < polygons.size(); ++a) {
        const std::vector<Point2D>& pa = polygons[a];
        for (std::size_t b = a + 1; b < polygons.size(); ++b) {
            const std::vector<Point2D>& pb = polygons[b];
            for (std::size_t i = 0; i < pa.size(); ++i) {
                const Point2D& p0 = pa[i];
                const Point2D& p1 = pa[(i + 1) % pa.size()];
                for (std::size_t j = 0; j < pb.size(); ++j) {
                    const Point2D& q0 = pb[j];
                    const Point2D& q1 = pb[(j + 1) % pb.size()];
                    const double o = (q1.y - q0.y) * (p1.x - p0.x) - (q1.x - q0.x) * (p1.y - p0.y);
                    // Parallel edges add no event: where they overlap, the overlap starts and ends
                    // at vertices, which are events already. The strict bounds on t and s leave
                    // out crossings at endpoints for the same reason.
                    if (std::fabs(o) < 1e-18) continue;
                    const double t = Cross2D(q0 - p0, q1 - q0) / o;
                    const double s = Cross2D(q0 - p0, p1 - p0) / o;
                    if (t > 0.0 && t < 1.0 && s > 0.0 && s < 1.0) events.push_back(p0.x + t * (p1.x - p0.x));
                }
            }
        }
    }
    std::sort(events.begin(), events.end());

    double area = 0.0;
    std::vector<std::pair<double, double>> spans;
    spans.reserve(polygons.size());
    for (std::size_t k = 0; k + 1 < events.size(); ++k) {
        const double b = events[k];
        const double c = events[k + 1];
        if (c - b < 1e-12) continue;
        const double m = (b + c) / 2.0;
        spans.clear();
        for (const std::vector<Point2D>& poly : polygons) {
            bool crossed = false;
            double lo = 0.0, hi = 0.0;
            for (std::size_t i = 0; i < poly.size(); ++i) {
                const Point2D& p = poly[i];
                const Point2D& q = poly[(i + 1) % poly.size()];
                // An edge counts when exactly one end is at or left of m. Vertical edges drop out,
                // so q.x - p.x below cannot be zero.
                if ((p.x <= m) == (q.x <= m)) continue;
                const double y = p.y + (m - p.x) * (q.y - p.y) / (q.x - p.x);
                lo = crossed ? std::min(lo, y) : y;
                hi = crossed ? std::max(hi, y) : y;
                crossed = true;
            }
            if (crossed && lo < hi) spans.emplace_back(lo, hi);
        }
        // Sorted by lower end, the spans merge in one pass that remembers just the current run:
        // [0, 2], [1, 3] and [5, 6] give 3 + 1 = 4.
        std::sort(spans.begin(), spans.end());
        double length = 0.0;
        bool open = false;
        double run_lo = 0.0, run_hi = 0.0;
        for (const auto& [lo, hi] : spans) {
            if (open && lo <= run_hi) {
                run_hi = std::max(run_hi, hi);
                continue;
            }
            if (open) length += run_hi - run_lo;
            run_lo = lo;
            run_hi = hi;
            open = true;
        }
        if (open) length += run_hi - run_lo;
        area += length * (c - b);
    }
    return area;
}

std::vector<Vector3D> ClipPolygonToPlanes(std::vector<Vector3D> polygon,
                                          const std::array<ClipPlane, 5>& planes) {
    std::vector<Vector3D> next;
    for (const ClipPlane& plane : planes) {
        if (polygon.empty()) break;
        next.clear();
        const std::size_t n = polygon.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Vector3D& s = polygon[i];
            const Vector3D& e = polygon[(i + 1) % n];
            const double f = PlaneValue(plane, s);
            const double g = PlaneValue(plane, e);
            if (f <= 0.0) next.push_back(s);
            // An edge that changes sides adds its crossing. One value is <= 0 and the other
            // positive, so f - g is not zero; f = -1 and g = 3 put the point 0.25 of the way from
            // s to e.
            if ((f <= 0.0) != (g <= 0.0)) next.push_back(s + (e - s) * (f / (f - g)));
        }
        std::swap(polygon, next);
    }
    if (polygon.size() <= 2) polygon.clear();
    return polygon;
}

LitArea ComputeLitArea(const std::vector<ProjectorLightSource>& lights,
                       const std::vector<LitAreaReceiver>& receivers, const LightBlockingTest& occluded,
                       std::int32_t sample_budget, std::int32_t max_samples_per_triangle,
                       std::int32_t max_tests) {
    LitArea result;
    std::vector<BeamClipVolume> beams;
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const ProjectorLightSource& l = lights[i];
        // Checked first because the clip planes divide by the distance. Skipped lights make beams
        // shorter than lights, so each beam carries its light's own index for the occlusion test.
        if (l.screen_width > 0.0 && l.aspect > 0.0 && l.screen_distance > 0.0) {
            beams.push_back(MakeClipVolume(static_cast<std::int64_t>(i), l));
        }
    }
    if (beams.empty()) return result;

    // Footprints of every beam on every receiving triangle, united per triangle.
    std::vector<LitTriangle> lit;
    double total = 0.0;
    std::vector<std::vector<Vector3D>> local(beams.size());
    for (const LitAreaReceiver& receiver : receivers) {
        const std::size_t count = receiver.points.size();
        for (std::size_t b = 0; b < beams.size(); ++b) {
            local[b].resize(count);
            for (std::size_t p = 0; p < count; ++p)
                local[b][p] = beams[b].to_local.TransformPoint(receiver.points[p]);
        }
        for (const std::array<std::int32_t, 3>& tri : receiver.triangles) {
            const auto valid = [count](std::int32_t i) {
                return i >= 0 && static_cast<std::size_t>(i) < count;
            };
            if (!valid(tri[0]) || !valid(tri[1]) || !valid(tri[2])) continue;
            const Vector3D& pa = receiver.points[tri[0]];
            const Vector3D k = receiver.points[tri[1]] - pa;
            const Vector3D l = receiver.points[tri[2]] - pa;
            const Vector3D n = k.Cross(l);
            const double k_len = k.Length();
            const double n_len = n.Length();
            // n_len is twice the triangle's area; a degenerate triangle would divide by zero when
            // the axes are built.
            if (k_len < 1e-12 || n_len < 1e-12) continue;
            LitTriangle t;
            t.origin = pa;
            t.e1 = k * (1.0 / k_len);
            // e1 and e2 are perpendicular unit vectors in the triangle's plane, so areas measured
            // in (u, v) are square metres.
            t.e2 = (n * (1.0 / n_len)).Cross(t.e1);
            for (std::size_t b = 0; b < beams.size(); ++b) {
                const std::vector<Vector3D> clipped = ClipPolygonToPlanes(
                    {local[b][tri[0]], local[b][tri[1]], local[b][tri[2]]}, beams[b].planes);
                if (clipped.empty()) continue;
                std::vector<Point2D> footprint;
                footprint.reserve(clipped.size());
                for (const Vector3D& q : clipped) {
                    const Vector3D d = beams[b].frame.TransformPoint(q) - t.origin;
                    footprint.push_back({d.Dot(t.e1), d.Dot(t.e2)});
                }
                const double area = SignedArea(footprint);
                if (std::fabs(area) < 1e-12) continue;
                t.footprints.push_back(std::move(footprint));
                t.signs.push_back(area > 0.0 ? 1.0 : -1.0);
                t.beams.push_back(static_cast<std::int32_t>(b));
            }
            if (t.footprints.empty()) continue;
            t.union_area = UnionAreaOfConvexPolygons(t.footprints);
            if (t.union_area > 0.0) {
                total += t.union_area;
                lit.push_back(std::move(t));
            }
        }
    }
    if (total == 0.0) return result;

    // Occlusion: the share of each triangle's samples that some beam reaches unblocked.
    std::int64_t tests = 0;
    for (const LitTriangle& t : lit) {
        const double u_area = t.union_area;
        // The budget is checked between triangles, so the one being sampled may overrun max_tests;
        // the triangles after it are added at their full union area.
        if (tests >= max_tests) {
            result.area += u_area;
            result.approximate = true;
            continue;
        }
        double min_u = t.footprints[0][0].x, max_u = min_u, min_v = t.footprints[0][0].y, max_v = min_v;
        for (const std::vector<Point2D>& f : t.footprints) {
            for (const Point2D& p : f) {
                min_u = std::min(min_u, p.x);
                max_u = std::max(max_u, p.x);
                min_v = std::min(min_v, p.y);
                max_v = std::max(max_v, p.y);
            }
        }
        const double bw = max_u - min_u;
        const double bh = max_v - min_v;
        // The budget is shared by area, then capped, with a floor of 1. With a budget of 1000, 2
        // of 10 square metres and a cap of 64, a share of 200 is cut to 64.
        const double share = std::max(
            1.0, std::min(static_cast<double>(max_samples_per_triangle), sample_budget * u_area / total));
        // Probes cover the bounding box, not just the footprints, so the count grows by box area
        // over union area. A share of 64 in a box twice the union gives 128, whose root 11.3
        // rounds up to a 12 x 12 grid.
        const double samples = share * std::max(bw * bh, 1e-12) / u_area;
        int g = static_cast<int>(std::min(64.0, std::ceil(std::sqrt(samples))));
        if (g < 2) g = 1;

        // 1 lit, 0 blocked for every beam that reaches the point, -1 outside every footprint.
        const auto probe = [&](double u, double v) {
            int state = -1;
            const Vector3D world = t.origin + t.e1 * u + t.e2 * v;
            for (std::size_t f = 0; f < t.footprints.size(); ++f) {
                if (!InsideFootprint(t.footprints[f], t.signs[f], u, v)) continue;
                // Counted even when no occlusion callback is set. The first unblocked beam settles
                // the point and spares the remaining tests.
                ++tests;
                const BeamClipVolume& beam = beams[t.beams[f]];
                if (!occluded || !occluded(beam.light_index, lights[beam.light_index], world)) return 1;
                state = 0;
            }
            return state;
        };
        int lit_count = 0, covered = 0;
        for (int r = 0; r < g; ++r) {
            for (int k = 0; k < g; ++k) {
                const int s = probe(min_u + (k + 0.5) * bw / g, min_v + (r + 0.5) * bh / g);
                if (s >= 0) ++covered;
                if (s == 1) ++lit_count;
            }
        }
        // A thin footprint can slip between the grid points. The mean of a convex polygon's
        // vertices lies within it, so one probe there decides for the whole triangle, and covered
        // = 1 keeps the division below defined.
        if (covered == 0) {
            Point2D c;
            for (const Point2D& p : t.footprints[0]) c = c + p;
            c = c * (1.0 / static_cast<double>(t.footprints[0].size()));
            lit_count = probe(c.x, c.y) == 1 ? 1 : 0;
            covered = 1;
        }
        // Probes outside the footprints do not enter the ratio: 3 square metres with 40 of 60
        // covered points lit add 2.
        result.area += u_area * lit_count / covered;
    }
    return result;
}

}  // namespace common_ketra
