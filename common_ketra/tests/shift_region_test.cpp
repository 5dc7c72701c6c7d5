#include "math/shift_region.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "math/image_circle.h"
#include "math/stack_grid.h"

namespace common_ketra {
namespace {

// An image circle of n points: an ellipse, with every other point pulled in to `dent` for a concave one.
std::vector<Point2D> Circle(int n, double dent = 1.0) {
    std::vector<Point2D> p;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        const double k = i % 2 == 1 ? dent : 1.0;
        p.push_back({k * 1.1 * std::cos(a), k * 0.8 * std::sin(a)});
    }
    return p;
}

bool RigTouches(const std::vector<Point2D>& p, double w, double h, const std::vector<Point2D>& probes,
                const Point2D& s) {
    if (!RectInsidePolygon(true, w, h, p, s.x, s.y)) return false;
    for (const Point2D& o : probes)
        if (!RectInsidePolygon(true, w, h, p, s.x + o.x, s.y + o.y)) return false;
    return true;
}

bool RigFits(const std::vector<Point2D>& p, double w, double h, const std::vector<Point2D>& probes,
             const Point2D& s) {
    ImageCirclePolygon polygon;
    polygon.points = p;
    return ShiftFits(s.x, s.y, w, h, polygon, 0.0, probes);
}

struct RegionCase {
    const char* what;
    std::vector<Point2D> points;
    double w, h;
    std::vector<Point2D> probes;
};

std::vector<RegionCase> Cases() {
    std::vector<Point2D> rig;
    StackGrid{1, 2, 2, 0.1, 0.15}.UnitOffsets(1.0, rig);
    const std::vector<Point2D> ell = {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}};
    const std::vector<Point2D> square = {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}};
    const std::vector<Point2D> abreast = {{0.3, 0.0}, {-0.3, 0.0}};  // units a whole picture apart
    return {
        {"square", square, 1, 1, {}},
        {"L", ell, 0.5, 0.5, {}},
        {"L, two abreast", ell, 0.5, 0.5, {{1.0, 0.0}}},
        {"ellipse", Circle(64), 0.5, 0.28125, {}},
        {"ellipse, rig", Circle(64), 0.3, 0.16875, rig},
        {"zigzag", Circle(256, 0.93), 0.5, 0.28125, {}},
        {"zigzag, rig", Circle(256, 0.93), 0.3, 0.16875, rig},
        {"deep star, three abreast", Circle(40, 0.6), 0.15, 0.084375, abreast},
    };
}

// The region's boundary is where the rig touches the circle: on it the rig fits with the boundary counted,
// a little way out it does not fit, a little way in it fits.
TEST(FittingRegion, BoundaryIsWhereTheRigTouches) {
    for (const RegionCase& c : Cases()) {
        const std::optional<FittingRegion> region = FittingRegion::Build(c.points, c.w, c.h, c.probes);
        ASSERT_TRUE(region) << c.what;
        ASSERT_FALSE(region->Empty()) << c.what;
        // Walk a ring of targets around the region and look at the nearest boundary points.
        std::vector<Point2D> nearest;
        int in = 0, out = 0;
        for (int k = 0; k < 180; ++k) {
            const double a = 2 * std::numbers::pi * k / 180;
            const Point2D t{5 * std::cos(a), 5 * std::sin(a)};
            region->NearestBoundary(t, 0.0, nearest);
            ASSERT_FALSE(nearest.empty());
            const Point2D q = nearest[0];
            EXPECT_TRUE(RigTouches(c.points, c.w, c.h, c.probes, q))
                << c.what << " at " << q.x << ", " << q.y;
            // Toward the target lies outside, away from it inside (the nearest point of a closed set).
            const Point2D d = (t - q) * (1.0 / std::hypot(t.x - q.x, t.y - q.y));
            out += !RigFits(c.points, c.w, c.h, c.probes, q + d * 1e-6);
            in += RigFits(c.points, c.w, c.h, c.probes, q - d * 1e-6);
        }
        EXPECT_EQ(out, 180) << c.what;
        EXPECT_GT(in, 170) << c.what;  // a corner of the region may leave no room behind it
    }
}

TEST(FittingRegion, NothingFitsGivesAnEmptyRegion) {
    const std::vector<Point2D> square = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& [w, h] : std::vector<std::pair<double, double>>{{1.5, 0.5}, {0.5, 1.5}}) {
        const std::optional<FittingRegion> region = FittingRegion::Build(square, w, h, {});
        ASSERT_TRUE(region);
        EXPECT_TRUE(region->Empty());
    }
    // A rig whose outer units cannot both fit.
    const std::optional<FittingRegion> apart =
        FittingRegion::Build(square, 0.5, 0.5, std::vector<Point2D>{{1.2, 0}});
    ASSERT_TRUE(apart);
    EXPECT_TRUE(apart->Empty());
    // Degenerate requests build nothing.
    EXPECT_FALSE(FittingRegion::Build(std::vector<Point2D>{{0, 0}, {1, 1}}, 0.1, 0.1, {}));
    EXPECT_FALSE(FittingRegion::Build(square, 0.0, 0.1, {}));
}

TEST(FittingRegion, SearchSegmentsAreNumberedInTheOrderOfTheSearch) {
    const std::vector<Point2D> p = {{0, 0}, {4, 0}, {4, 3}};
    const std::vector<Point2D> probes = {{1, 2}};
    const double w = 0.5, h = 0.25;
    // Unit 1 (the probe), edge 1 from (4, 0) to (4, 3): number (1 * 3 + 1) * 8 + slot.
    const SearchSegment moved =
        SegmentOfTheSearch(p, w, h, probes, 4 * 8 + 2);  // by corner (u.x + w, u.y + h)
    EXPECT_EQ(moved.start, (Point2D{4 - 1.5, 0 - 2.25}));
    EXPECT_EQ(moved.dir, (Point2D{0, 3}));
    const SearchSegment right = SegmentOfTheSearch(p, w, h, probes, 4 * 8 + 4);
    EXPECT_EQ(right.start, (Point2D{3 + 0.5, -2 - 0.25}));
    EXPECT_EQ(right.dir, (Point2D{0, 0.5}));
    const SearchSegment top = SegmentOfTheSearch(p, w, h, probes, 4 * 8 + 6);
    EXPECT_EQ(top.start, (Point2D{3 - 0.5, -2 + 0.25}));
    EXPECT_EQ(top.dir, (Point2D{1, 0}));
    const SearchSegment bottom = SegmentOfTheSearch(p, w, h, probes, 0 * 8 + 7);  // base unit, edge 0
    EXPECT_EQ(bottom.start, (Point2D{-0.5, -0.25}));
}

// The half-plane construction and the clipping of the polygon by its moved copies give one region.
TEST(ConvexFittingRegion, MatchesTheClippedCopies) {
    std::mt19937 rng(206);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int c = 0; c < 60; ++c) {
        const int n = 3 + static_cast<int>(u(rng) * 120);
        ImageCirclePolygon polygon;
        std::vector<Point2D> ring;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * (i + 0.4 * u(rng)) / n;
            ring.push_back({0.1 + 1.2 * std::cos(a), -0.1 + 0.9 * std::sin(a)});
        }
        for (std::size_t i = 0; i < ring.size(); ++i) {
            polygon.points.push_back(ring[i]);
            // Now and then a point in the middle of an edge: a straight angle.
            if (c % 5 == 0 && i % 4 == 0)
                polygon.points.push_back((ring[i] + ring[(i + 1) % ring.size()]) * 0.5);
        }
        const std::vector<Point2D> convex = ConvexCounterClockwise(polygon.points);
        if (convex.empty()) continue;
        const double w = 0.1 + 0.5 * u(rng), h = 0.1 + 0.4 * u(rng);
        std::vector<Point2D> corners;
        std::vector<Point2D> units = {{0, 0}};
        if (c % 2) units = {{0, 0}, {0.2, 0.05}, {-0.2, 0.05}, {0.1, -0.1}};
        for (const Point2D& o : units)
            for (const Point2D k : {Point2D{-w, -h}, Point2D{w, -h}, Point2D{w, h}, Point2D{-w, h}})
                corners.push_back(o + k);
        const std::vector<Point2D> fast = ConvexFittingRegion(convex, corners);
        const std::vector<Point2D> clipped = RigLimitRegion(polygon, corners);
        ASSERT_EQ(fast.empty(), clipped.empty()) << c;
        if (fast.empty()) continue;
        // Every vertex of each lies on the other's boundary (within rounding), and the areas agree.
        const auto area = [](const std::vector<Point2D>& r) {
            double a = 0;
            for (std::size_t i = 0; i < r.size(); ++i) a += Cross2D(r[i], r[(i + 1) % r.size()]);
            return a / 2;
        };
        EXPECT_NEAR(area(fast), area(clipped), 1e-9) << c;
        const auto distance = [](const Point2D& q, const std::vector<Point2D>& r) {
            double best = INFINITY;
            for (std::size_t i = 0; i < r.size(); ++i) {
                const Point2D a = r[i], d = r[(i + 1) % r.size()] - a;
                const double len2 = Dot2D(d, d);
                const double t = len2 > 0 ? std::clamp(Dot2D(q - a, d) / len2, 0.0, 1.0) : 0.0;
                best = std::min(best, std::hypot(a.x + d.x * t - q.x, a.y + d.y * t - q.y));
            }
            return best;
        };
        for (const Point2D& q : fast) EXPECT_LT(distance(q, clipped), 1e-9) << c;
        for (const Point2D& q : clipped) EXPECT_LT(distance(q, fast), 1e-9) << c;
    }
    // Nothing left: a rectangle wider than the polygon.
    const std::vector<Point2D> square = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    EXPECT_TRUE(ConvexFittingRegion(square, std::vector<Point2D>{{-1.5, 0}, {1.5, 0}}).empty());
}

}  // namespace
}  // namespace common_ketra
