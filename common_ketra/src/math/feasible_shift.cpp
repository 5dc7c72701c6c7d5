/*
 * Answers lens-shift queries by testing shifts against an indexed polygon, with the setup for the
 * last inputs cached per thread. The searches fetch it through SetupFor, so nested calls with the
 * same arguments share one index, region and convex outline. NearestFeasibleShift tries the
 * request itself, then the convex outline or the segment search, and last a bisection from an
 * anchor; ClampAxisNearestFeasible combines sampling, sliding along one axis and the segment
 * search. Two tests of fitting are in play: TouchFits counts the boundary as inside and picks
 * candidates, while Fits does not, so boundary answers are moved slightly inwards.
 */
#include "math/feasible_shift.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>

#include "math/polygon_index.h"
#include "math/shift_region.h"

namespace common_ketra {

namespace {

// Cells per axis, so one sampling costs 48 * 48 = 2304 fit tests. ClampAxisNearestFeasible also
// takes its first step from the cell size.
constexpr int kSampleGrid = 48;

// What the searches keep for the length of a drag, when the polygon, half-sizes, margin and probes do not
// change from one call to the next: the indexed polygon and, once a search asks for it, the fitting region.
// One per thread, for the last inputs; the answers are those of a setup built anew.
struct SearchSetup {
    // Must stay declared before index, which is built from this copy and not from the caller's
    // polygon.
    std::vector<Point2D> points;
    double half_w, half_h, margin;
    std::vector<Point2D> probes;
    PolygonIndex index;
    bool region_built = false;
    std::optional<FittingRegion> region;

    SearchSetup(const ImageCirclePolygon& polygon, double w, double h, double m, std::span<const Point2D> p)
        : points(polygon.points),
          half_w(w),
          half_h(h),
          margin(m),
          probes(p.begin(), p.end()),
          index(points) {}

    // Compares bit patterns instead of values: a NaN input then matches itself and does not force
    // a rebuild on every call, while 0.0 and -0.0 count as different, which costs only a new
    // setup.
    bool Same(const ImageCirclePolygon& polygon, double w, double h, double m,
              std::span<const Point2D> p) const {
        const auto same = [](const Point2D& a, const Point2D& b) {
            return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
                   std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y);
        };
        const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
        return bits(w) == bits(half_w) && bits(h) == bits(half_h) && bits(m) == bits(margin) &&
               std::equal(points.begin(), points.end(), polygon.points.begin(), polygon.points.end(), same) &&
               std::equal(probes.begin(), probes.end(), p.begin(), p.end(), same);
    }

    const std::optional<FittingRegion>& Region() {
        // The flag is separate from the optional because Build may yield nothing; that failure is
        // remembered too, and is not tried again on the next call of a drag.
        if (!region_built) region = FittingRegion::Build(points, half_w - margin, half_h - margin, probes);
        region_built = true;
        return region;
    }

    // The region is empty and stays empty for a rectangle smaller by 1e-8: no shift even touches.
    bool NothingTouches() {
        if (!nothing_touches) {
            const double w = half_w - margin, h = half_h - margin;
            // The shrinkage grows with the rectangle and stays above the 1e-9 tolerance of the
            // touching test: w = h = 1 gives 2e-8. If the smaller rectangle's region cannot be
            // built, the result is false, which leaves the caller unsure instead of wrongly
            // certain.
            const double relax = 1e-8 * (1.0 + std::max(w, h));
            const std::optional<FittingRegion> relaxed =
                FittingRegion::Build(points, w - relax, h - relax, probes);
            nothing_touches = relaxed && relaxed->Empty();
        }
        return *nothing_touches;
    }

    bool Convex() {
        if (!convex_known) convex = ConvexCounterClockwise(points);
        convex_known = true;
        return !convex.empty();
    }

    // For a convex polygon a rectangle fits exactly when its corners do: the fitting shifts are the
    // intersection of the polygon's copies moved by minus every corner. Empty for a concave polygon.
    const std::vector<Point2D>& ConvexRegion() {
        // Convex() has to run first because it fills the outline used below. An empty result
        // therefore has two meanings, a concave polygon or a convex one in which nothing fits, and
        // callers needing to tell them apart must ask Convex().
        if (!convex_region_built && Convex()) {
            const double w = half_w - margin, h = half_h - margin;
            std::vector<Point2D> corners;
            corners.reserve(4 * (probes.size() + 1));
            // Unit 0 is the base rectangle at offset zero, unit u the one moved by probes[u - 1];
            // one probe thus gives eight corners.
            for (std::size_t u = 0; u <= probes.size(); ++u) {
                const Point2D p = u == 0 ? Point2D{} : probes[u - 1];
                corners.push_back({p.x - w, p.y - h});
                corners.push_back({p.x + w, p.y - h});
                corners.push_back({p.x + w, p.y + h});
                corners.push_back({p.x - w, p.y + h});
            }
            convex_region = ConvexFittingRegion(convex, corners);
        }
        convex_region_built = true;
        return convex_region;
    }

    // Adds the numbers of the search segments that pass within `radius` of p.
    void SegmentsNear(const Point2D& p, double radius, std::vector<std::size_t>& numbers) {
        const double w = half_w - margin, h = half_h - margin;
        const std::size_t n = points.size();
        // Built once per setup. The loop order, units outside and edges inside, is tied to the
        // segment numbering: box k stands for unit k / n and edge k % n and covers segments 8k to
        // 8k + 7. With 100 edges, edge 5 of the first probe has k = 105 and segments 840 to 847.
        // Swapping the loops would pair boxes with the wrong segments.
        if (reach.empty()) {
            // A unit's segments for edge i lie in the edge's bounding box widened by the half-sizes, moved by
            // minus the unit's offset.
            for (std::size_t u = 0; u <= probes.size(); ++u) {
                const Point2D o = u == 0 ? Point2D{} : probes[u - 1];
                for (std::size_t i = 0; i < n; ++i) {
                    const Point2D& a = points[i];
                    const Point2D& b = points[(i + 1) % n];
                    reach.push_back({std::min(a.x, b.x) - o.x - w, std::min(a.y, b.y) - o.y - h,
                                     std::max(a.x, b.x) - o.x + w, std::max(a.y, b.y) - o.y + h});
                }
            }
        }
        for (std::size_t k = 0; k < reach.size(); ++k) {
            const Reach& r = reach[k];
            // One box test rules out eight segments at a time; only the remaining ones are formed
            // and measured exactly.
            if (p.x < r.x0 - radius || p.x > r.x1 + radius || p.y < r.y0 - radius || p.y > r.y1 + radius)
                continue;
            for (std::size_t slot = 0; slot < 8; ++slot) {
                const SearchSegment s = SegmentOfTheSearch(points, w, h, probes, k * 8 + slot);
                const double len2 = Dot2D(s.dir, s.dir);
                // A segment of zero length is measured from its start, which avoids dividing by
                // zero. Numbers are appended without looking for repeats, so a caller asking about
                // several points has to remove duplicates.
                const double t = len2 > 0.0 ? std::clamp(Dot2D(p - s.start, s.dir) / len2, 0.0, 1.0) : 0.0;
                const Point2D e = s.start + s.dir * t - p;
                if (Dot2D(e, e) <= radius * radius) numbers.push_back(k * 8 + slot);
            }
        }
    }

private:
    struct Reach {
        double x0, y0, x1, y1;
    };
    std::vector<Reach> reach;
    std::optional<bool> nothing_touches;
    bool convex_known = false, convex_region_built = false;
    std::vector<Point2D> convex, convex_region;
};

// Returns shared ownership so that a search keeps its setup, and references into it, even if a
// nested call with other inputs replaces the cached one. The lazily filled members need no lock,
// since the cache is per thread and the pointer is not handed to another one.
std::shared_ptr<SearchSetup> SetupFor(const ImageCirclePolygon& polygon, double half_w, double half_h,
                                      double margin, std::span<const Point2D> probes) {
    thread_local std::shared_ptr<SearchSetup> last;
    if (!last || !last->Same(polygon, half_w, half_h, margin, probes))
        last = std::make_shared<SearchSetup>(polygon, half_w, half_h, margin, probes);
    return last;
}

// Takes the full half-sizes and passes the margin on separately, unlike TouchFits, whose w and h
// already have the margin subtracted. Holds only a reference, so the setup must outlive it.
struct Fits {
    const SearchSetup& setup;

    bool operator()(const Point2D& s) const { return (*this)(s.x, s.y); }
    bool operator()(double h, double v) const {
        return setup.index.ShiftFits(h, v, setup.half_w, setup.half_h, setup.margin, setup.probes);
    }
};

// The point of segment s -> s + d nearest to t.
Point2D NearestOnSegment(const Point2D& s, const Point2D& d, const Point2D& t) {
    const double len2 = Dot2D(d, d);
    // A segment too short to give a direction counts as its start point. Otherwise u is the
    // projection of t, held to the segment: from (0, 0) along (2, 0) with t = (3, 1), u = 6 / 4 is
    // cut to 1 and the result is (2, 0).
    double u = len2 > 1e-24 ? Dot2D(t - s, d) / len2 : 0.0;
    u = std::clamp(u, 0.0, 1.0);
    return s + d * u;
}

double DistanceSq(const Point2D& a, const Point2D& b) {
    const Point2D d = a - b;
    return Dot2D(d, d);
}

// The crossing of two search segments, a generated before b, when both parameters lie in [-1e-12, 1 + 1e-12].
bool Crossing(const SearchSegment& a, const SearchSegment& b, Point2D& p) {
    // Solves a.start + ta * a.dir = b.start + tb * b.dir. For a from (0, 0) along (2, 0) and b
    // from (1, -1) along (0, 2), both parameters are 0.5 and p is (1, 0). Parallel segments,
    // overlapping ones included, report no crossing.
    const double den = Cross2D(a.dir, b.dir);
    if (std::fabs(den) < 1e-18) return false;
    const Point2D gap = b.start - a.start;
    const double ta = Cross2D(gap, b.dir) / den;
    const double tb = Cross2D(gap, a.dir) / den;
    if (ta < -1e-12 || ta > 1.0 + 1e-12 || tb < -1e-12 || tb > 1.0 + 1e-12) return false;
    // Computed from a alone, so swapping the arguments can change the last bits. Both searches
    // pass the lower-numbered segment first and so get identical points for the same pair.
    p = a.start + a.dir * ta;
    return true;
}

// Outputs c, moved by 1e-8 in the first of eight directions in which it fits with the boundary not counted.
void NudgeInside(const Fits& fits, const Point2D& c, double& out_h, double& out_v) {
    // Set before the directions are tried: if none of them fits, the boundary point itself is the
    // answer, and the strict test may reject it. The diagonal directions move 1e-8 on each axis,
    // and the fixed order decides when several would fit.
    out_h = c.x;
    out_v = c.y;
    static constexpr Point2D kNudges[8] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                           {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (const Point2D& o : kNudges) {
        const Point2D inside = c + o * 1e-8;
        if (fits(inside)) {
            out_h = inside.x;
            out_v = inside.y;
            return;
        }
    }
}

// Every rectangle of the base unit and of each probe fits, boundary counted as inside.
bool TouchFits(const SearchSetup& setup, const Point2D& c, double w, double h) {
    if (!setup.index.RectIn(true, w, h, c.x, c.y)) return false;
    for (const Point2D& p : setup.probes) {
        if (!setup.index.RectIn(true, w, h, c.x + p.x, c.y + p.y)) return false;
    }
    return true;
}

// Every candidate of the search, taken nearest first. A candidate on a segment is never nearer than that
// segment's nearest point, so walking the segments by that distance releases the candidates in order
// without forming all crossings first.
bool NearestOfAllCandidates(const SearchSetup& setup, const Point2D& target, Point2D& answer) {
    const std::vector<Point2D>& pts = setup.points;
    const std::size_t n = pts.size();
    const double w = setup.half_w - setup.margin;
    const double h = setup.half_h - setup.margin;
    // Every fitting shift lies in the feasible box (touching ones within 1e-9 of it): a cheap first test.
    constexpr double kSlack = 1e-8;
    ImageCirclePolygon polygon;
    polygon.points = pts;
    const FeasibleBox box = FeasibleBoxOf(setup.half_w, setup.half_h, polygon, setup.margin, setup.probes);
    // in_box widens the box by kSlack on each side, so it can accept nothing once min exceeds max
    // by more than twice that. box.valid is not consulted here, because a shift that merely
    // touches may leave min a hair above max.
    if (box.x_min > box.x_max + 2 * kSlack || box.y_min > box.y_max + 2 * kSlack) return false;
    const auto in_box = [&box](const Point2D& c) {
        return c.x >= box.x_min - kSlack && c.x <= box.x_max + kSlack && c.y >= box.y_min - kSlack &&
               c.y <= box.y_max + kSlack;
    };

    struct Segment {
        SearchSegment s;
        Point2D nearest;
        double nearest_sq;
    };
    std::vector<Segment> segments(8 * n * (setup.probes.size() + 1));
    for (std::size_t i = 0; i < segments.size(); ++i) {
        Segment& seg = segments[i];
        seg.s = SegmentOfTheSearch(pts, w, h, setup.probes, i);
        seg.nearest = NearestOnSegment(seg.s.start, seg.s.dir, target);
        seg.nearest_sq = DistanceSq(seg.nearest, target);
    }
    std::vector<std::size_t> by_distance(segments.size());
    std::iota(by_distance.begin(), by_distance.end(), std::size_t{0});
    // The stable sort keeps segments of equal distance in numbering order, so ties come out the
    // same on each run.
    std::stable_sort(by_distance.begin(), by_distance.end(), [&](std::size_t a, std::size_t b) {
        return segments[a].nearest_sq < segments[b].nearest_sq;
    });
    // The standard heap functions keep the largest element in front; with the comparison reversed
    // that is the nearest candidate.
    const auto farther = [](const ShiftCandidate& a, const ShiftCandidate& b) {
        return a.distance_sq > b.distance_sq;
    };
    std::vector<ShiftCandidate> heap;
    for (std::size_t k = 0; k < by_distance.size(); ++k) {
        const std::size_t i = by_distance[k];
        heap.push_back({segments[i].nearest_sq, segments[i].nearest});
        std::push_heap(heap.begin(), heap.end(), farther);
        // Each pair is formed once, when the farther of its two segments is added. A crossing lies
        // on both segments, so it cannot be nearer than that segment's nearest point, beyond
        // rounding.
        for (std::size_t m = 0; m < k; ++m) {
            const std::size_t j = by_distance[m];
            Point2D p;
            if (!Crossing(segments[std::min(i, j)].s, segments[std::max(i, j)].s, p)) continue;
            heap.push_back({DistanceSq(p, target), p});
            std::push_heap(heap.begin(), heap.end(), farther);
        }
        // Candidates still to be formed are at least as far as the next segment's nearest point,
        // so whatever is closer can be tested now. With the next segment at distance 3, everything
        // up to 3 - 1e-9 is released; the 1e-9 absorbs rounding and the small overrun Crossing
        // allows. After the last segment all the rest is released.
        double release = std::numeric_limits<double>::infinity();
        if (k + 1 < by_distance.size()) {
            const double next = std::sqrt(segments[by_distance[k + 1]].nearest_sq) - 1e-9;
            release = next > 0.0 ? next * next : 0.0;
        }
        while (!heap.empty() && heap.front().distance_sq <= release) {
            std::pop_heap(heap.begin(), heap.end(), farther);
            const ShiftCandidate c = heap.back();
            heap.pop_back();
            // Candidates leave the heap nearest first, so the first one that fits is the answer
            // and the search ends without forming the remaining pairs.
            if (in_box(c.point) && TouchFits(setup, c.point, w, h)) {
                answer = c.point;
                return true;
            }
        }
    }
    return false;
}

// kNone is a firm answer that ends the search, while kUnsure makes NearestShiftOnSegments fall
// back to trying every candidate.
enum class RegionAnswer { kFound, kNone, kUnsure };

// The nearest candidate that fits, from the fitting region: the candidates of the search segments that
// pass near the region's boundary points nearest to the target. Unsure when the region cannot be built or
// none of those candidates, close enough to the boundary's distance, fits.
RegionAnswer NearestFromRegion(SearchSetup& setup, const Point2D& target, Point2D& answer) {
    const std::optional<FittingRegion>& region = setup.Region();
    if (!region) return RegionAnswer::kUnsure;
    const double w = setup.half_w - setup.margin;
    const double h = setup.half_h - setup.margin;
    if (region->Empty()) {
        // Nothing fits, unless only within the 1e-9 of the touching test: a slightly smaller rectangle tells.
        return setup.NothingTouches() ? RegionAnswer::kNone : RegionAnswer::kUnsure;
    }
    std::vector<Point2D> nearest;
    // The first query, without slack, only measures the distance that sets the tolerances; the
    // second uses them to collect boundary points. At distance 3 the scale is 4, giving a slack of
    // 4e-7 and a segment radius of 4e-3.
    const double probe = region->NearestBoundary(target, 0.0, nearest);
    const double scale = 1.0 + probe;
    const double slack = 1e-7 * scale;
    const double distance = region->NearestBoundary(target, slack, nearest);
    // The search segments that pass near those points, in the order of the search.
    const double radius = 1e-3 * scale;
    std::vector<std::size_t> numbers;
    for (const Point2D& p : nearest) setup.SegmentsNear(p, radius, numbers);
    // Neighbouring boundary points can name the same segment twice. Ascending order also makes the
    // loops below hand the lower-numbered segment to Crossing first, as the full search does.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<SearchSegment> segments;
    segments.reserve(numbers.size());
    for (const std::size_t number : numbers)
        segments.push_back(SegmentOfTheSearch(setup.points, w, h, setup.probes, number));
    std::vector<ShiftCandidate> candidates;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Point2D q = NearestOnSegment(segments[i].start, segments[i].dir, target);
        candidates.push_back({DistanceSq(q, target), q});
        for (std::size_t j = i + 1; j < segments.size(); ++j) {
            Point2D p;
            if (Crossing(segments[i], segments[j], p)) candidates.push_back({DistanceSq(p, target), p});
        }
    }
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const ShiftCandidate& a, const ShiftCandidate& b) { return a.distance_sq < b.distance_sq; });
    // The region's boundary distance is what the answer should have. If no fitting candidate lies
    // within slack of it, region and segments disagree, and the result is left to the full search
    // instead of taking a farther point.
    const double limit = (distance + slack) * (distance + slack);
    for (const ShiftCandidate& c : candidates) {
        if (c.distance_sq > limit) break;
        if (TouchFits(setup, c.point, w, h)) {
            answer = c.point;
            return RegionAnswer::kFound;
        }
    }
    return RegionAnswer::kUnsure;
}

}  // namespace

Point2D BisectShiftTowards(const Point2D& anchor, const Point2D& target, double half_w, double half_h,
                           const ImageCirclePolygon& polygon, double margin,
                           std::span<const Point2D> probes) {
    const std::shared_ptr<SearchSetup> setup = SetupFor(polygon, half_w, half_h, margin, probes);
    const Fits fits{*setup};
    const Point2D d = target - anchor;
    double lo = 0.0, hi = 1.0;
    // lo moves only to positions that were tested and fit, so the result is good to 2^-20 of the
    // way. If none fits, the anchor is returned without having been tested, and the target itself
    // is never reached, as lo stays below 1. With the limit at 0.3 the first tests are 0.5 (no),
    // 0.25 (yes) and 0.375 (no).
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

std::vector<Point2D> SampleFeasibleShifts(const FeasibleBox& box, double half_w, double half_h,
                                          const ImageCirclePolygon& polygon, double margin,
                                          std::span<const Point2D> probes) {
    std::vector<Point2D> samples;
    if (!box.valid) return samples;
    const std::shared_ptr<SearchSetup> setup = SetupFor(polygon, half_w, half_h, margin, probes);
    const Fits fits{*setup};
    const double sx = (box.x_max - box.x_min) / kSampleGrid;
    const double sy = (box.y_max - box.y_min) / kSampleGrid;
    for (int r = 0; r < kSampleGrid; ++r) {
        // Samples sit at cell centres, off the box edges: a box from 0 to 48 is sampled at 0.5,
        // 1.5 and so on up to 47.5.
        const double y = box.y_min + sy * (r + 0.5);
        for (int c = 0; c < kSampleGrid; ++c) {
            const double x = box.x_min + sx * (c + 0.5);
            if (fits(x, y)) samples.push_back({x, y});
        }
    }
    return samples;
}

bool FindFeasibleShift(double half_w, double half_h, const ImageCirclePolygon& polygon, double margin,
                       std::span<const Point2D> probes, double& out_h, double& out_v) {
    const std::shared_ptr<SearchSetup> setup = SetupFor(polygon, half_w, half_h, margin, probes);
    const Fits fits{*setup};
    // The first guess moves the probes' mean to the origin: probes at (0.2, 0) and (0.4, 0) give
    // (-0.3, 0). Without probes it is the zero shift.
    Point2D centred;
    if (!probes.empty()) {
        for (const Point2D& p : probes) centred = centred - p;
        centred = centred * (1.0 / static_cast<double>(probes.size()));
    }
    if (fits(centred)) {
        out_h = centred.x;
        out_v = centred.y;
        return true;
    }
    const std::vector<Point2D> samples = SampleFeasibleShifts(
        FeasibleBoxOf(half_w, half_h, polygon, margin, probes), half_w, half_h, polygon, margin, probes);
    // False means that neither the first guess nor a sample fits; a fitting area narrower than the
    // grid spacing can fall between the samples.
    if (samples.empty()) return false;
    Point2D mean;
    for (const Point2D& s : samples) mean = mean + s;
    mean = mean * (1.0 / static_cast<double>(samples.size()));
    Point2D best = mean;
    // The mean of fitting samples can itself lie outside a fitting set that is concave or in
    // several pieces. The nearest sample is then used, which has already passed the test.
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

double LimitAlongAxis(bool edit_is_h, double half_w, double half_h, const ImageCirclePolygon& polygon,
                      double margin, std::span<const Point2D> probes, double target, double from,
                      double other) {
    const std::shared_ptr<SearchSetup> setup = SetupFor(polygon, half_w, half_h, margin, probes);
    const Fits fits{*setup};
    const auto at = [&](double e) { return edit_is_h ? fits(e, other) : fits(other, e); };
    // Tested first so that a fitting target comes back exactly; the bisection alone would stop
    // just short of it. If nothing on the way fits, from is returned untested, so callers should
    // start from a fitting point.
    if (at(target)) return target;
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 24; ++i) {
        const double m = (lo + hi) / 2.0;
        if (at(from + (target - from) * m)) {
            lo = m;
        } else {
            hi = m;
        }
    }
    return from + (target - from) * lo;
}

void FeasibleBoxExtent(double half_w, double half_h, const ImageCirclePolygon& polygon, double margin,
                       std::span<const Point2D> probes, double& out_width, double& out_height) {
    const FeasibleBox box = FeasibleBoxOf(half_w, half_h, polygon, margin, probes);
    out_width = box.valid ? box.x_max - box.x_min : 0.0;
    out_height = box.valid ? box.y_max - box.y_min : 0.0;
}

NearestShiftCounts& NearestShiftCountsOfThisThread() {
    thread_local NearestShiftCounts counts;
    return counts;
}

bool NearestShiftOnSegmentsOfAllCandidates(double target_h, double target_v, double half_w, double half_h,
                                           const ImageCirclePolygon& polygon, double margin,
                                           std::span<const Point2D> probes, double& out_h, double& out_v) {
    if (polygon.points.size() < 3) return false;
    const std::shared_ptr<SearchSetup> setup = SetupFor(polygon, half_w, half_h, margin, probes);
    Point2D answer;
    if (!NearestOfAllCandidates(*setup, {target_h, target_v}, answer)) return false;
    NudgeInside(Fits{*setup}, answer, out_h, out_v);
    return true;
}

bool NearestShiftOnSegments(double target_h, double target_v, double half_w, double half_h,
                            const ImageCirclePolygon& polygon, double margin, std::span<const Point2D> probes,
                            double& out_h, double& out_v) {
    // The target itself is not tested here, as the candidates are only points on the segments.
    // NearestFeasibleShift therefore checks the request before coming here, so that a fitting one
    // is left alone.
    if (polygon.points.size() < 3) return false;
    const std::shared_ptr<SearchSetup> setup = SetupFor(polygon, half_w, half_h, margin, probes);
    const Point2D target{target_h, target_v};
    Point2D answer;
    NearestShiftCounts& counts = NearestShiftCountsOfThisThread();
    switch (NearestFromRegion(*setup, target, answer)) {
        case RegionAnswer::kNone:
            ++counts.from_region;
            return false;
        case RegionAnswer::kUnsure:
            // Counted before the full search runs, so the counter also rises when that search
            // finds nothing.
            ++counts.every_candidate;
            if (!NearestOfAllCandidates(*setup, target, answer)) return false;
            break;
        case RegionAnswer::kFound:
            ++counts.from_region;
            break;
    }
    NudgeInside(Fits{*setup}, answer, out_h, out_v);
    return true;
}

bool NearestFeasibleShift(double target_h, double target_v, double half_w, double half_h,
                          const ImageCirclePolygon& polygon, double margin, std::span<const Point2D> probes,
                          double& out_h, double& out_v) {
    const std::shared_ptr<SearchSetup> setup = SetupFor(polygon, half_w, half_h, margin, probes);
    const Fits fits{*setup};
    if (fits(target_h, target_v)) {
        out_h = target_h;
        out_v = target_v;
        return true;
    }
    const Point2D target{target_h, target_v};
    // The reference points into the setup, which the shared pointer above keeps alive through the
    // nested calls below.
    const std::vector<Point2D>& region = setup->ConvexRegion();

    // Taken for a concave polygon, and for a convex one whose region came out empty. If the
    // segment search fails as well, the sampled anchor and the bisection towards the request
    // remain.
    if (region.empty() &&
        NearestShiftOnSegments(target_h, target_v, half_w, half_h, polygon, margin, probes, out_h, out_v)) {
        return true;
    }
    Point2D anchor;
    if (!FindFeasibleShift(half_w, half_h, polygon, margin, probes, anchor.x, anchor.y)) return false;

    Point2D aim = target;
    if (!region.empty()) {
        Point2D nearest = region[0];
        double best_sq = std::numeric_limits<double>::infinity();
        const std::size_t n = region.size();
        for (std::size_t i = 0; i < n; ++i) {
            // The request does not fit, so the nearest point of the convex region lies on its
            // outline; the index wraps round to close the last side.
            const Point2D p = NearestOnSegment(region[i], region[(i + 1) % n] - region[i], target);
            const double d = DistanceSq(p, target);
            if (d < best_sq) {
                best_sq = d;
                nearest = p;
            }
        }
        // The outline point only touches, which the strict test may refuse, so it is moved towards
        // the anchor by a fraction of their distance: 0.5 apart, the steps are 5e-10 and then
        // 5e-8. If both fail, the bisection below aims at this point instead of the request.
        for (const double step : {1e-9, 1e-7}) {
            const Point2D inside = nearest + (anchor - nearest) * step;
            if (fits(inside)) {
                out_h = inside.x;
                out_v = inside.y;
                return true;
            }
        }
        aim = nearest;
    }
    const Point2D p = BisectShiftTowards(anchor, aim, half_w, half_h, polygon, margin, probes);
    out_h = p.x;
    out_v = p.y;
    return true;
}

bool ClampAxisNearestFeasible(bool edit_is_h, double target, double other, double half_w, double half_h,
                              const ImageCirclePolygon& polygon, double margin,
                              std::span<const Point2D> probes, double& out_h, double& out_v) {
    const std::shared_ptr<SearchSetup> setup = SetupFor(polygon, half_w, half_h, margin, probes);
    const Fits fits{*setup};
    // P(e, q): e on the edited axis, q on the other one.
    const auto fits_at = [&](double e, double q) { return edit_is_h ? fits(e, q) : fits(q, e); };
    const auto limit = [&](double from, double q) {
        return LimitAlongAxis(edit_is_h, half_w, half_h, polygon, margin, probes, target, from, q);
    };
    const auto output = [&](double e, double q) {
        out_h = edit_is_h ? e : q;
        out_v = edit_is_h ? q : e;
    };

    bool have_exact = false;
    double e_exact = 0.0, q_exact = 0.0;
    // In a concave polygon the climb further down can end in a pocket, so the exact nearest shift
    // is kept as a rival result. It also serves alone when no grid sample fits.
    if (!setup->Convex()) {
        double sh = 0.0, sv = 0.0;
        const double th = edit_is_h ? target : other;
        const double tv = edit_is_h ? other : target;
        if (NearestShiftOnSegments(th, tv, half_w, half_h, polygon, margin, probes, sh, sv)) {
            have_exact = true;
            e_exact = edit_is_h ? sh : sv;
            q_exact = edit_is_h ? sv : sh;
        }
    }

    const FeasibleBox box = FeasibleBoxOf(half_w, half_h, polygon, margin, probes);
    const std::vector<Point2D> samples = SampleFeasibleShifts(box, half_w, half_h, polygon, margin, probes);
    if (samples.empty()) {
        if (!have_exact) return false;
        output(e_exact, q_exact);
        return true;
    }

    const auto edited_of = [&](const Point2D& s) { return edit_is_h ? s.x : s.y; };
    const auto other_of = [&](const Point2D& s) { return edit_is_h ? s.y : s.x; };
    std::size_t best = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const double d = std::fabs(edited_of(samples[i]) - target);
        const double bd = std::fabs(edited_of(samples[best]) - target);
        // Closeness on the edited axis decides. Samples of one grid line share that coordinate, so
        // ties are common, and the one whose other coordinate is nearest to its request wins.
        if (d < bd - 1e-12 ||
            (std::fabs(d - bd) <= 1e-12 &&
             std::fabs(other_of(samples[i]) - other) < std::fabs(other_of(samples[best]) - other))) {
            best = i;
        }
    }
    double q = other_of(samples[best]);
    // The sample fits, as LimitAlongAxis expects of its start, so w and q describe a fitting shift
    // from here on.
    double w = limit(edited_of(samples[best]), q);

    double step = edit_is_h ? (box.y_max - box.y_min) / kSampleGrid : (box.x_max - box.x_min) / kSampleGrid;
    // Tries to bring the edited axis nearer by sidestepping on the other one, starting with one
    // grid cell. Moves and halvings share the 40 rounds: from a step of 0.02, 25 halvings pass
    // below 1e-9, which leaves 15 rounds for moves.
    for (int i = 0; i < 40 && step > 1e-9 && std::fabs(w - target) > 1e-12; ++i) {
        bool moved = false;
        for (const double q_try : {q + step, q - step}) {
            if (!fits_at(w, q_try)) continue;
            const double w_try = limit(w, q_try);
            // Demanding a gain above 1e-12 keeps the climb from swinging between two equally good
            // positions.
            if (std::fabs(w_try - target) < std::fabs(w - target) - 1e-12) {
                w = w_try;
                q = q_try;
                moved = true;
                break;
            }
        }
        if (!moved) step /= 2.0;
    }

    // With the edited axis settled, the other one goes back towards its own request as far as it
    // fits at w. The order matters: restoring it earlier could give up what the climb gained.
    if (fits_at(w, other)) {
        q = other;
    } else {
        double lo = 0.0, hi = 1.0;
        for (int i = 0; i < 24; ++i) {
            const double m = (lo + hi) / 2.0;
            if (fits_at(w, q + (other - q) * m)) {
                lo = m;
            } else {
                hi = m;
            }
        }
        q = q + (other - q) * lo;
    }

    // The exact shift is nearest in the plane, not on the edited axis alone, so it replaces the
    // result only when it is closer there: with target 0.5, w = 0.42 and e_exact = 0.47, 0.03
    // beats 0.08.
    if (have_exact && std::fabs(w - target) - 1e-12 > std::fabs(e_exact - target)) {
        w = e_exact;
        q = q_exact;
    }
    output(w, q);
    return true;
}

}  // namespace common_ketra
