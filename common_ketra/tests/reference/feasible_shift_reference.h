// The lens-shift searches as they were before the fitting region: every candidate of every pair of search
// segments formed for a concave polygon, the convex region clipped copy by copy, every fitting test over
// every edge. The standard the benchmarks hold the searches to.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <span>
#include <vector>

#include "math/feasible_shift.h"
#include "math/image_circle.h"

namespace common_ketra::reference {

// Finds the lens shift nearest to a target at which a base rectangle and its copies moved by each
// probe offset fit in a polygon. NearestFeasibleShift returns a fitting target unchanged. For a
// convex polygon it builds the region of fitting shifts and takes the region's nearest point,
// moved slightly towards an anchor that FindFeasibleShift supplies. Where no region results,
// NearestShiftOnSegments tries contact positions in order of distance, and if that fails too,
// BisectShiftTowards walks from the anchor towards the target. The outputs are written only when a
// search returns true.
inline constexpr int kSampleGrid = 48;

// Binds the arguments of ShiftFits that stay fixed during one search, so that only the shift
// varies. The polygon is held by reference and the probes as a view, so both must outlive this
// object.
struct Fits {
    double half_w;
    double half_h;
    const ImageCirclePolygon& polygon;
    double margin;
    std::span<const Point2D> probes;

    bool operator()(const Point2D& s) const {
        return ShiftFits(s.x, s.y, half_w, half_h, polygon, margin, probes);
    }
    bool operator()(double h, double v) const {
        return ShiftFits(h, v, half_w, half_h, polygon, margin, probes);
    }
};

// The point of segment s -> s + d nearest to t.
inline Point2D NearestOnSegment(const Point2D& s, const Point2D& d, const Point2D& t) {
    const double len2 = Dot2D(d, d);
    // A segment shorter than about 1e-12 counts as its start point, which avoids a division by
    // almost zero. Otherwise u is the projection of t, clamped to the ends: with s = (0, 0), d =
    // (4, 0) and t = (6, 3), u is 24 / 16 = 1.5, becomes 1, and the result is (4, 0).
    double u = len2 > 1e-24 ? Dot2D(t - s, d) / len2 : 0.0;
    u = std::clamp(u, 0.0, 1.0);
    return s + d * u;
}

inline double DistanceSq(const Point2D& a, const Point2D& b) {
    const Point2D d = a - b;
    return Dot2D(d, d);
}

struct ShiftSegment {
    Point2D start;
    Point2D dir;
    std::size_t order;      // position in generation order
    Point2D nearest;        // point nearest to the target
    double nearest_sq = 0;  // its squared distance: a lower bound for every candidate on the segment
};

// Every rectangle of the base unit and of each probe fits, boundary counted as inside.
inline bool TouchFits(const Point2D& c, double w, double h, std::span<const Point2D> points,
                      std::span<const Point2D> probes) {
    // Here w and h are half extents with the margin already subtracted, whereas ShiftFits takes
    // the full half extents and the margin separately.
    if (!RectInsidePolygon(true, w, h, points, c.x, c.y)) return false;
    for (const Point2D& p : probes) {
        if (!RectInsidePolygon(true, w, h, points, c.x + p.x, c.y + p.y)) return false;
    }
    return true;
}

// Needs an anchor that fits, because the anchor itself is never tested and is returned when no
// midpoint fits. Otherwise lo is the last midpoint that passed. Twenty halvings leave an error of
// about one millionth of the distance; the target end is not tested either, so a caller must check
// it first.
inline Point2D BisectShiftTowards(const Point2D& anchor, const Point2D& target, double half_w, double half_h,
                                  const ImageCirclePolygon& polygon, double margin,
                                  std::span<const Point2D> probes) {
    const Fits fits{half_w, half_h, polygon, margin, probes};
    const Point2D d = target - anchor;
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 20; ++i) {
        const double m = (lo + hi) / 2.0;
        if (fits(anchor + d * m)) {
            lo = m;
        } else {
            hi = m;
        }
    }
    return anchor + d * lo;
}

// Tests the centres of 48 by 48 equal cells of the box, so a box from 0 to 48 is sampled at 0.5,
// 1.5 and so on. The samples come out row by row, and that order settles ties in
// FindFeasibleShift.
inline std::vector<Point2D> SampleFeasibleShifts(const FeasibleBox& box, double half_w, double half_h,
                                                 const ImageCirclePolygon& polygon, double margin,
                                                 std::span<const Point2D> probes) {
    std::vector<Point2D> samples;
    if (!box.valid) return samples;
    const Fits fits{half_w, half_h, polygon, margin, probes};
    const double sx = (box.x_max - box.x_min) / kSampleGrid;
    const double sy = (box.y_max - box.y_min) / kSampleGrid;
    for (int r = 0; r < kSampleGrid; ++r) {
        const double y = box.y_min + sy * (r + 0.5);
        for (int c = 0; c < kSampleGrid; ++c) {
            const double x = box.x_min + sx * (c + 0.5);
            if (fits(x, y)) samples.push_back({x, y});
        }
    }
    return samples;
}

inline bool FindFeasibleShift(double half_w, double half_h, const ImageCirclePolygon& polygon, double margin,
                              std::span<const Point2D> probes, double& out_h, double& out_v) {
    const Fits fits{half_w, half_h, polygon, margin, probes};
    Point2D centred;
    if (!probes.empty()) {
        // Minus the mean of the probes puts the group of probes around the origin: offsets (2, 0)
        // and (4, 0) give the shift (-3, 0). Without probes the first try is the zero shift.
        for (const Point2D& p : probes) centred = centred - p;
        centred = centred * (1.0 / static_cast<double>(probes.size()));
    }
    if (fits(centred)) {
        out_h = centred.x;
        out_v = centred.y;
        return true;
    }
    // From here the answer rests on the samples alone: false means that none of them fitted.
    const std::vector<Point2D> samples = reference::SampleFeasibleShifts(
        FeasibleBoxOf(half_w, half_h, polygon, margin, probes), half_w, half_h, polygon, margin, probes);
    if (samples.empty()) return false;
    Point2D mean;
    for (const Point2D& s : samples) mean = mean + s;
    mean = mean * (1.0 / static_cast<double>(samples.size()));
    Point2D best = mean;
    // The fitting set of a concave polygon can bend around its own mean, which then does not fit.
    // The sample closest to the mean is known to fit, and the strict comparison keeps the earliest
    // of equally close ones.
    if (!fits(mean)) {
        double best_sq = std::numeric_limits<double>::infinity();
        for (const Point2D& s : samples) {
            const double d = DistanceSq(s, mean);
            if (d < best_sq) {
                best_sq = d;
                best = s;
            }
        }
    }
    out_h = best.x;
    out_v = best.y;
    return true;
}

inline bool NearestShiftOnSegments(double target_h, double target_v, double half_w, double half_h,
                                   const ImageCirclePolygon& polygon, double margin,
                                   std::span<const Point2D> probes, double& out_h, double& out_v) {
    const std::vector<Point2D>& pts = polygon.points;
    const std::size_t n = pts.size();
    if (n < 3) return false;
    const Point2D target{target_h, target_v};
    const double w = half_w - margin;
    const double h = half_h - margin;

    // Every fitting shift lies in the feasible box (touching ones within 1e-9 of it): a cheap first test.
    constexpr double kSlack = 1e-8;
    const FeasibleBox box = FeasibleBoxOf(half_w, half_h, polygon, margin, probes);
    // This rejects exactly the boxes for which in_box could accept nothing. A box inverted by up
    // to 2e-8 is kept, since rounding can cross its limits when a rectangle fits without any play.
    if (box.x_min > box.x_max + 2 * kSlack || box.y_min > box.y_max + 2 * kSlack) return false;
    const auto in_box = [&box](const Point2D& c) {
        return c.x >= box.x_min - kSlack && c.x <= box.x_max + kSlack && c.y >= box.y_min - kSlack &&
               c.y <= box.y_max + kSlack;
    };

    // The shifts at which a rectangle corner touches a polygon edge, or a polygon vertex touches a rectangle
    // side: the boundary of the fitting set lies on these segments.
    std::vector<ShiftSegment> segments;
    // Eight segments for each polygon edge and unit: six edges and two probes give 8 * 6 * 3 =
    // 144.
    segments.reserve(8 * n * (probes.size() + 1));
    const auto add = [&](const Point2D& start, const Point2D& dir) {
        ShiftSegment s{start, dir, segments.size(), {}, 0.0};
        s.nearest = NearestOnSegment(start, dir, target);
        s.nearest_sq = DistanceSq(s.nearest, target);
        segments.push_back(s);
    };
    for (std::size_t u = 0; u <= probes.size(); ++u) {
        const Point2D unit = u == 0 ? Point2D{} : probes[u - 1];
        const Point2D corners[4] = {{unit.x - w, unit.y - h},
                                    {unit.x + w, unit.y - h},
                                    {unit.x + w, unit.y + h},
                                    {unit.x - w, unit.y + h}};
        for (std::size_t i = 0; i < n; ++i) {
            const Point2D& a = pts[i];
            const Point2D edge = pts[(i + 1) % n] - a;
            // Corner k lies on the edge when shift + k = a + t * edge, so the shifts form the edge
            // moved by minus k.
            for (const Point2D& k : corners) add(a - k, edge);
            const Point2D c = a - unit;
            // The vertex touches the left, right, lower and upper side in turn. With w = 2, h = 1
            // and c = (5, 3), the left side passes through the vertex for shifts from (7, 2) to
            // (7, 4).
            add({c.x + w, c.y - h}, {0.0, 2.0 * h});
            add({c.x - w, c.y - h}, {0.0, 2.0 * h});
            add({c.x - w, c.y + h}, {2.0 * w, 0.0});
            add({c.x - w, c.y - h}, {2.0 * w, 0.0});
        }
    }

    // Candidates are the nearest point of each segment and every crossing of two segments. They are taken
    // nearest first; a candidate on a segment is never nearer than that segment's nearest point, so walking
    // the segments by that distance releases the candidates in order without forming all crossings first.
    std::vector<std::size_t> by_distance(segments.size());
    std::iota(by_distance.begin(), by_distance.end(), std::size_t{0});
    // Stable, so that segments at equal distance keep their generation order and the walk is
    // reproducible.
    std::stable_sort(by_distance.begin(), by_distance.end(), [&](std::size_t a, std::size_t b) {
        return segments[a].nearest_sq < segments[b].nearest_sq;
    });
    // The standard heap functions keep the largest element in front; this reversed comparison puts
    // the nearest candidate there.
    const auto farther = [](const ShiftCandidate& a, const ShiftCandidate& b) {
        return a.distance_sq > b.distance_sq;
    };
    std::vector<ShiftCandidate> heap;
    bool found = false;
    Point2D answer;
    for (std::size_t k = 0; k < by_distance.size() && !found; ++k) {
        const ShiftSegment& si = segments[by_distance[k]];
        heap.push_back({si.nearest_sq, si.nearest});
        std::push_heap(heap.begin(), heap.end(), farther);
        // Each pair is formed once, when the farther of its two segments is reached.
        for (std::size_t m = 0; m < k; ++m) {
            const ShiftSegment& other = segments[by_distance[m]];
            // The pair is always solved in generation order, so the rounding of the crossing does
            // not depend on the target's distances.
            const ShiftSegment& a = si.order < other.order ? si : other;
            const ShiftSegment& b = si.order < other.order ? other : si;
            const double den = Cross2D(a.dir, b.dir);
            // Parallel segments and those of zero length have no single crossing.
            if (std::fabs(den) < 1e-18) continue;
            const Point2D gap = b.start - a.start;
            // Solves a.start + a.dir * ta = b.start + b.dir * tb by cross products. The 1e-12
            // allowance below keeps crossings that fall on a segment's end.
            const double ta = Cross2D(gap, b.dir) / den;
            const double tb = Cross2D(gap, a.dir) / den;
            if (ta < -1e-12 || ta > 1.0 + 1e-12 || tb < -1e-12 || tb > 1.0 + 1e-12) continue;
            const Point2D p = a.start + a.dir * ta;
            heap.push_back({DistanceSq(p, target), p});
            std::push_heap(heap.begin(), heap.end(), farther);
        }
        double release = std::numeric_limits<double>::infinity();
        // Candidates not yet formed lie on segment k + 1 or later, so none is nearer than that
        // segment's nearest point. With that point at distance 5, everything in the heap up to
        // just under 25 squared is final. The 1e-9 absorbs rounding, and after the last segment
        // the infinite limit empties the heap.
        if (k + 1 < by_distance.size()) {
            const double next = std::sqrt(segments[by_distance[k + 1]].nearest_sq) - 1e-9;
            release = next > 0.0 ? next * next : 0.0;
        }
        while (!heap.empty() && heap.front().distance_sq <= release) {
            std::pop_heap(heap.begin(), heap.end(), farther);
            const ShiftCandidate c = heap.back();
            heap.pop_back();
            // Candidates leave the heap nearest first, so the first one that fits is the answer.
            if (in_box(c.point) && TouchFits(c.point, w, h, pts, probes)) {
                found = true;
                answer = c.point;
                break;
            }
        }
    }
    if (!found) return false;

    out_h = answer.x;
    out_v = answer.y;
    const Fits fits{half_w, half_h, polygon, margin, probes};
    static constexpr Point2D kNudges[8] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                           {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    // The answer touches the boundary, where ShiftFits may refuse it. The first of eight tiny
    // moves that passes replaces it; if none passes, the touching shift itself is returned as a
    // success.
    for (const Point2D& o : kNudges) {
        const Point2D inside = answer + o * 1e-8;
        if (fits(inside)) {
            out_h = inside.x;
            out_v = inside.y;
            break;
        }
    }
    return true;
}

inline bool NearestFeasibleShift(double target_h, double target_v, double half_w, double half_h,
                                 const ImageCirclePolygon& polygon, double margin,
                                 std::span<const Point2D> probes, double& out_h, double& out_v) {
    const Fits fits{half_w, half_h, polygon, margin, probes};
    if (fits(target_h, target_v)) {
        out_h = target_h;
        out_v = target_v;
        return true;
    }
    const Point2D target{target_h, target_v};
    const double w = half_w - margin;
    const double h = half_h - margin;

    // For a convex polygon a rectangle fits exactly when its corners do: the fitting shifts are the polygon
    // clipped by its own copies moved by minus every corner.
    std::vector<Point2D> region;
    const std::vector<Point2D> convex = ConvexCounterClockwise(polygon.points);
    if (!convex.empty()) {
        std::vector<Point2D> corners;
        corners.reserve(4 * (probes.size() + 1));
        for (std::size_t u = 0; u <= probes.size(); ++u) {
            const Point2D p = u == 0 ? Point2D{} : probes[u - 1];
            corners.push_back({p.x - w, p.y - h});
            corners.push_back({p.x + w, p.y - h});
            corners.push_back({p.x + w, p.y + h});
            corners.push_back({p.x - w, p.y + h});
        }
        region.reserve(convex.size() + 8);
        // A corner k stays inside when the shift lies in the polygon moved by minus k. For a
        // square from 0 to 10 with w = 2 and h = 1, the copy for corner 0 spans 2 to 12 by 1 to
        // 11, and the clips reduce it to 2 to 8 by 1 to 9.
        for (const Point2D& c : convex) region.push_back(c - corners[0]);
        const std::size_t n = convex.size();
        for (std::size_t k = 1; k < corners.size() && !region.empty(); ++k) {
            for (std::size_t j = 0; j < n && !region.empty(); ++j) {
                ClipPolygonToEdge(region, convex[j] - corners[k], convex[(j + 1) % n] - corners[k]);
            }
        }
        // Fewer than three vertices enclose no area. Clearing them hands the case to the segment
        // search, which can still find a fit that only touches.
        if (region.size() < 3) region.clear();
    }

    if (region.empty() && reference::NearestShiftOnSegments(target_h, target_v, half_w, half_h, polygon,
                                                            margin, probes, out_h, out_v)) {
        return true;
    }
    Point2D anchor;
    if (!reference::FindFeasibleShift(half_w, half_h, polygon, margin, probes, anchor.x, anchor.y))
        return false;

    Point2D aim = target;
    if (!region.empty()) {
        Point2D nearest = region[0];
        double best_sq = std::numeric_limits<double>::infinity();
        const std::size_t n = region.size();
        // The target has already failed the fit test, so the nearest point is sought on the
        // region's boundary only.
        for (std::size_t i = 0; i < n; ++i) {
            const Point2D p = NearestOnSegment(region[i], region[(i + 1) % n] - region[i], target);
            const double d = DistanceSq(p, target);
            if (d < best_sq) {
                best_sq = d;
                nearest = p;
            }
        }
        // A boundary point may fail by rounding, so it moves towards the anchor by a fraction of
        // their distance, the smaller first: an anchor 10 away gives moves of 1e-8 and then 1e-6.
        for (const double step : {1e-9, 1e-7}) {
            const Point2D inside = nearest + (anchor - nearest) * step;
            if (fits(inside)) {
                out_h = inside.x;
                out_v = inside.y;
                return true;
            }
        }
        // If both moves fail, the bisection heads for the nearest region point instead of the
        // target.
        aim = nearest;
    }
    const Point2D p = reference::BisectShiftTowards(anchor, aim, half_w, half_h, polygon, margin, probes);
    out_h = p.x;
    out_v = p.y;
    return true;
}

}  // namespace common_ketra::reference
