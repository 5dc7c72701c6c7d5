#include "math/feasible_shift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <thread>
#include <tuple>
#include <vector>

#include "math/stack_grid.h"

namespace common_ketra {
namespace {

constexpr double kHalfW = 0.5;
constexpr double kHalfH = 0.28125;

ImageCirclePolygon Square(double r) {
    return {{{-r, -r}, {r, -r}, {r, r}, {-r, r}}, 1.0, 0.5625};
}

// The square [0, 4]^2 without its upper-right quarter, for a 1 x 1 picture.
ImageCirclePolygon Ell() {
    return {{{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}}, 1.0, 1.0};
}

double Distance(double ax, double ay, double bx, double by) {
    return std::hypot(ax - bx, ay - by);
}

TEST(FeasibleShift, FittingTargetIsReturnedExactly) {
    const ImageCirclePolygon p = Square(1.0);
    const double th = 0.123456789, tv = -0.3141592653589793;
    double h = 9, v = 9;
    ASSERT_TRUE(NearestFeasibleShift(th, tv, kHalfW, kHalfH, p, 0.0, {}, h, v));
    EXPECT_EQ(h, th);
    EXPECT_EQ(v, tv);
}

TEST(FeasibleShift, ConvexOutlineAnswerLiesOnTheChamfer) {
    const ShiftTravel t = CustomShiftTravelRaw(1, 1, 1, 1, 1920, 1080);
    const ImageCirclePolygon p = CustomLensShiftOutline(t);
    const double hw = ImageCircleHalfWidth(p), hh = ImageCircleHalfHeight(p);
    // Far out along the normal of the chamfer that joins (0.5, 0) and (0, 0.28125).
    const double tx = 0.25 + 2 * 0.28125, ty = 0.140625 + 2 * 0.5;
    double h = 0, v = 0;
    ASSERT_TRUE(NearestFeasibleShift(tx, ty, hw, hh, p, 0.0, {}, h, v));
    EXPECT_TRUE(ShiftFits(h, v, hw, hh, p, 0.0));
    EXPECT_NEAR(h, 0.25, 1e-6);
    EXPECT_NEAR(v, 0.140625, 1e-6);
    // On the chamfer up to the zone's 1e-7 margin, just inside it.
    EXPECT_NEAR(h / 0.5 + v / 0.28125, 1.0, 1e-6);
    EXPECT_FALSE(ShiftFits(h + 1e-6, v + 1e-6, hw, hh, p, 0.0));
    // Beyond a corner of the zone the answer is the corner.
    ASSERT_TRUE(NearestFeasibleShift(2.0, 0.01, hw, hh, p, 0.0, {}, h, v));
    EXPECT_NEAR(h, 0.5, 1e-6);
    EXPECT_NEAR(v, 0.0, 1e-6);
}

TEST(FeasibleShift, NothingFitsLeavesOutputsUntouched) {
    const ImageCirclePolygon tiny = Square(0.2);
    double h = 7, v = 8;
    EXPECT_FALSE(FindFeasibleShift(kHalfW, kHalfH, tiny, 0.0, {}, h, v));
    EXPECT_FALSE(NearestFeasibleShift(0.3, 0.1, kHalfW, kHalfH, tiny, 0.0, {}, h, v));
    EXPECT_FALSE(ClampAxisNearestFeasible(true, 0.3, 0.1, kHalfW, kHalfH, tiny, 0.0, {}, h, v));
    EXPECT_FALSE(NearestShiftOnSegments(0.3, 0.1, kHalfW, kHalfH, tiny, 0.0, {}, h, v));
    EXPECT_EQ(h, 7);
    EXPECT_EQ(v, 8);
    const ImageCirclePolygon two{{{0, 0}, {1, 1}}, 1.0, 1.0};
    EXPECT_FALSE(NearestShiftOnSegments(0.3, 0.1, kHalfW, kHalfH, two, 0.0, {}, h, v));
}

TEST(FeasibleShift, ConcaveAnswerTouchesTheBoundary) {
    const ImageCirclePolygon ell = Ell();
    double h = 0, v = 0;
    ASSERT_TRUE(NearestFeasibleShift(3.0, 2.8, 0.5, 0.5, ell, 0.0, {}, h, v));
    EXPECT_TRUE(ShiftFits(h, v, 0.5, 0.5, ell, 0.0));
    // The picture's top edge touches the L's inner edge y = 2.
    EXPECT_LT(Distance(h, v, 3.0, 1.5), 2e-8);
    double sh = 0, sv = 0;
    ASSERT_TRUE(NearestShiftOnSegments(3.0, 2.8, 0.5, 0.5, ell, 0.0, {}, sh, sv));
    EXPECT_EQ(sh, h);
    EXPECT_EQ(sv, v);

    // Around the inner corner the nearest fit is the corner of the two arms' fitting strips.
    ASSERT_TRUE(NearestFeasibleShift(2.5, 2.5, 0.5, 0.5, ell, 0.0, {}, h, v));
    EXPECT_TRUE(ShiftFits(h, v, 0.5, 0.5, ell, 0.0));
    EXPECT_NEAR(std::min(Distance(h, v, 2.5, 1.5), Distance(h, v, 1.5, 2.5)), 0.0, 2e-8);
}

TEST(FeasibleShift, ClampAxisKeepsOtherAxisAndLimit) {
    const ImageCirclePolygon p = CustomLensShiftOutline(CustomShiftTravelRaw(1, 1, 1, 1, 1920, 1080));
    const double hw = ImageCircleHalfWidth(p), hh = ImageCircleHalfHeight(p);
    for (const bool edit_h : {true, false}) {
        const double limit = edit_h ? 0.5 : 0.28125;
        double h = 5, v = 5;
        ASSERT_TRUE(ClampAxisNearestFeasible(edit_h, 0.9, 0.0, hw, hh, p, 0.0, {}, h, v));
        const double edited = edit_h ? h : v;
        const double other = edit_h ? v : h;
        EXPECT_EQ(other, 0.0);
        EXPECT_TRUE(ShiftFits(h, v, hw, hh, p, 0.0));
        EXPECT_LE(edited, limit + 1e-7);
        EXPECT_GT(edited, limit - 1e-5);
    }
}

TEST(FeasibleShift, AnySearchAndSegmentHelpers) {
    const ImageCirclePolygon p = Square(1.0);
    const std::vector<Point2D> rig = {{-0.2, 0.1}, {0.2, 0.1}, {-0.2, -0.1}, {0.2, -0.1}};
    double h = 9, v = 9;
    ASSERT_TRUE(FindFeasibleShift(kHalfW, kHalfH, p, 0.0, rig, h, v));
    EXPECT_EQ(h, 0.0);
    EXPECT_EQ(v, 0.0);

    // An off-centre polygon: the centred rig does not fit, the samples give a fitting shift.
    ImageCirclePolygon off = p;
    for (Point2D& q : off.points) q.x += 0.45;
    ASSERT_TRUE(FindFeasibleShift(kHalfW, kHalfH, off, 0.0, rig, h, v));
    EXPECT_TRUE(ShiftFits(h, v, kHalfW, kHalfH, off, 0.0, rig));
    EXPECT_NEAR(h, 0.45, 0.05);

    const Point2D b = BisectShiftTowards({0, 0}, {2, 0}, kHalfW, kHalfH, p, 0.0);
    EXPECT_NEAR(b.x, 0.5, 2e-6);
    EXPECT_LT(b.x, 0.5);
    EXPECT_EQ(BisectShiftTowards({0, 0}, {0.1, 0}, kHalfW, kHalfH, p, 0.0).x,
              0.1 * (1 - std::ldexp(1.0, -20)));

    EXPECT_EQ(LimitAlongAxis(true, kHalfW, kHalfH, p, 0.0, {}, 0.3, 0.0, 0.0), 0.3);
    const double lim = LimitAlongAxis(false, kHalfW, kHalfH, p, 0.0, {}, 2.0, 0.0, 0.4);
    EXPECT_NEAR(lim, 1.0 - kHalfH, 1e-6);
    EXPECT_TRUE(ShiftFits(0.4, lim, kHalfW, kHalfH, p, 0.0));

    double ew = 0, eh = 0;
    FeasibleBoxExtent(kHalfW, kHalfH, p, 0.0, rig, ew, eh);
    EXPECT_DOUBLE_EQ(ew, 2 * (1.0 - kHalfW - 0.2));
    EXPECT_DOUBLE_EQ(eh, 2 * (1.0 - kHalfH - 0.1));
    FeasibleBoxExtent(kHalfW, kHalfH, Square(0.2), 0.0, {}, ew, eh);
    EXPECT_EQ(ew, 0.0);
    EXPECT_EQ(eh, 0.0);

    const std::vector<Point2D> samples =
        SampleFeasibleShifts(FeasibleBoxOf(kHalfW, kHalfH, p, 0.0), kHalfW, kHalfH, p, 0.0);
    EXPECT_EQ(samples.size(), 48u * 48u);  // a square: every sample of the box fits
    EXPECT_TRUE(SampleFeasibleShifts(FeasibleBox{}, kHalfW, kHalfH, p, 0.0).empty());
}

// A random image circle: a convex polygon on an ellipse, or a star whose points alternate in radius.
ImageCirclePolygon RandomCircle(std::mt19937& rng, bool concave) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int n = 6 + static_cast<int>(u(rng) * 18);
    const double cx = -0.2 + 0.4 * u(rng), cy = -0.2 + 0.4 * u(rng);
    const double rx = 0.8 + 0.6 * u(rng), ry = 0.6 + 0.6 * u(rng);
    const double dent = 0.55 + 0.35 * u(rng);
    const double phase = u(rng) * 2 * std::numbers::pi;
    ImageCirclePolygon p;
    p.aspect = 0.5625;
    for (int i = 0; i < n; ++i) {
        const double a = phase + 2 * std::numbers::pi * (i + 0.3 * (u(rng) - 0.5)) / n;
        const double k = concave && i % 2 == 1 ? dent : 1.0;
        p.points.push_back({cx + k * rx * std::cos(a), cy + k * ry * std::sin(a)});
    }
    return p;
}

double BruteForceNearest(const ImageCirclePolygon& p, double hw, double hh,
                         const std::vector<Point2D>& probes, double th, double tv, int grid) {
    const FeasibleBox box = FeasibleBoxOf(hw, hh, p, 0.0, probes);
    double best = std::numeric_limits<double>::infinity();
    if (!box.valid) return best;
    for (int i = 0; i < grid; ++i) {
        for (int j = 0; j < grid; ++j) {
            const double x = box.x_min + (box.x_max - box.x_min) * (i + 0.5) / grid;
            const double y = box.y_min + (box.y_max - box.y_min) * (j + 0.5) / grid;
            if (ShiftFits(x, y, hw, hh, p, 0.0, probes)) best = std::min(best, Distance(x, y, th, tv));
        }
    }
    return best;
}

// Every search answer fits, and the nearest searches are never beaten by the brute-force grid. True when
// the nearest search found a shift.
bool ExpectSearchesMatchBruteForce(const ImageCirclePolygon& p, double hw, double hh,
                                   const std::vector<Point2D>& probes, double th, double tv, int grid,
                                   bool concave, int c) {
    const double best = BruteForceNearest(p, hw, hh, probes, th, tv, grid);
    double h = 0, v = 0;
    const bool found = NearestFeasibleShift(th, tv, hw, hh, p, 0.0, probes, h, v);
    if (!found) {
        EXPECT_TRUE(std::isinf(best)) << "case " << c << ": the grid found a fit the search missed";
        return false;
    }
    EXPECT_TRUE(ShiftFits(h, v, hw, hh, p, 0.0, probes)) << "case " << c;
    EXPECT_LE(Distance(h, v, th, tv), best + 1e-7) << "case " << c;
    // (For a target that fits, the segment search answers the nearest touching shift instead.)
    if (concave && !ShiftFits(th, tv, hw, hh, p, 0.0, probes)) {
        double sh = 0, sv = 0;
        EXPECT_TRUE(NearestShiftOnSegments(th, tv, hw, hh, p, 0.0, probes, sh, sv)) << "case " << c;
        EXPECT_LE(Distance(sh, sv, th, tv), best + 1e-7) << "case " << c;
    }
    double fh = 0, fv = 0;
    if (FindFeasibleShift(hw, hh, p, 0.0, probes, fh, fv)) {
        EXPECT_TRUE(ShiftFits(fh, fv, hw, hh, p, 0.0, probes)) << "case " << c;
    }
    for (const bool edit_h : {true, false}) {
        double ch = 0, cv = 0;
        if (ClampAxisNearestFeasible(edit_h, edit_h ? th : tv, edit_h ? tv : th, hw, hh, p, 0.0, probes, ch,
                                     cv)) {
            EXPECT_TRUE(ShiftFits(ch, cv, hw, hh, p, 0.0, probes)) << "case " << c << " edit_h " << edit_h;
        }
    }
    return true;
}

// Every search answer fits, and the nearest search is never beaten by a fine brute-force grid.
TEST(FeasibleShift, SearchesMatchBruteForceOnRandomCircles) {
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    constexpr int kGrid = 90;
    int answered = 0, concave_answered = 0;
    for (int c = 0; c < 80; ++c) {
        const bool concave = c % 2 == 1;
        const ImageCirclePolygon p = RandomCircle(rng, concave);
        const double hw = ImageCircleHalfWidth(p), hh = ImageCircleHalfHeight(p);
        const StackGrid grid{1, 1 + static_cast<int>(u(rng) * 3), 1 + static_cast<int>(u(rng) * 2),
                             0.02 + 0.2 * u(rng), 0.02 + 0.3 * u(rng)};
        std::vector<Point2D> probes;
        grid.UnitOffsets(1.0, probes);
        const double th = -1.5 + 3 * u(rng), tv = -1.5 + 3 * u(rng);
        if (!ExpectSearchesMatchBruteForce(p, hw, hh, probes, th, tv, kGrid, concave, c)) continue;
        ++answered;
        concave_answered += concave;
    }
    // The seed gives a fair share of answered cases of both kinds.
    EXPECT_GT(answered, 40);
    EXPECT_GT(concave_answered, 15);
}

// A zigzag image circle of n points: an ellipse with every other point pulled in to `dent`.
ImageCirclePolygon Zigzag(int n, double dent) {
    ImageCirclePolygon p;
    p.aspect = 0.5625;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        const double k = i % 2 == 1 ? dent : 1.0;
        p.points.push_back({k * 1.1 * std::cos(a), k * 0.8 * std::sin(a)});
    }
    return p;
}

// Concave rigs of up to 256 points: the nearest search is never beaten by a grid of fitting shifts.
TEST(FeasibleShift, SearchesMatchBruteForceOnConcaveRigsUpTo256Points) {
    std::mt19937 rng(2562);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int answered = 0;
    for (int c = 0; c < 16; ++c) {
        const int n = std::array{32, 64, 128, 256}[c % 4];
        const ImageCirclePolygon p = Zigzag(n, 0.75 + 0.2 * u(rng));
        const double hw = 0.25 + 0.2 * u(rng), hh = hw * 0.5625;
        std::vector<Point2D> probes;
        StackGrid{1, 2, 1 + c % 2, 0.02 + 0.1 * u(rng), 0.02 + 0.1 * u(rng)}.UnitOffsets(2 * hw, probes);
        const double th = -1.2 + 2.4 * u(rng), tv = -1 + 2 * u(rng);
        answered += ExpectSearchesMatchBruteForce(p, hw, hh, probes, th, tv, 60, true, c);
    }
    EXPECT_GT(answered, 10);
}

// Polygons the region must not trip over: axis-aligned steps and arms, repeated points, clockwise order,
// deep stars, and rigs whose units stand a whole picture apart.
std::vector<ImageCirclePolygon> AwkwardCircles(std::mt19937& rng) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<ImageCirclePolygon> out;
    const auto add = [&](std::vector<Point2D> points) {
        ImageCirclePolygon p;
        p.points = std::move(points);
        p.aspect = 0.5625;
        out.push_back(p);
    };
    add({{-1, -0.8}, {1, -0.8}, {1, 0}, {0, 0}, {0, 0.8}, {-1, 0.8}});  // an L
    add({{-1.3, -0.27},
         {-0.39, -0.27},
         {-0.39, -0.9},
         {0.39, -0.9},
         {0.39, -0.27},
         {1.3, -0.27},
         {1.3, 0.27},
         {0.39, 0.27},
         {0.39, 0.9},
         {-0.39, 0.9},
         {-0.39, 0.27},
         {-1.3, 0.27}});  // a plus
    add({{-1.2, -0.9},
         {1.2, -0.9},
         {1.2, -0.3},
         {0.9, -0.3},
         {0.9, 0.3},
         {0.6, 0.3},
         {0.6, 0.9},
         {-1.2, 0.9}});                                         // steps
    add({{-1.2, -0.9}, {1.2, 0.9}, {1.2, -0.9}, {-1.2, 0.9}});  // crossing itself
    add({{-1.2, -0.9}, {1.2, -0.9}, {1.2, 0.9}, {0.1, 0.9}, {0.0, -0.2}, {-0.1, 0.9}, {-1.2, 0.9}});  // a
                                                                                                      // notch
    for (int k = 0; k < 6; ++k) {
        std::vector<Point2D> star;
        const int n = 5 + static_cast<int>(u(rng) * 40);
        for (int i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * i / n;
            const double r = 0.65 + 0.5 * u(rng);
            star.push_back({r * 1.2 * std::cos(a), r * 0.9 * std::sin(a)});
            if (i % 5 == 0) star.push_back(star.back());
        }
        if (k % 2) std::reverse(star.begin(), star.end());
        add(star);
    }
    out.push_back(Zigzag(48, 0.7));
    out.push_back(Zigzag(256, 0.93));
    return out;
}

// The search near the fitting region's boundary answers as the search over every candidate: the same
// shift, up to the 1e-8 move inside, which may take another direction where a tie of candidates on an
// axis-aligned edge falls the other way.
TEST(FeasibleShift, RegionSearchGivesTheAnswerOfEveryCandidate) {
    std::mt19937 rng(2063);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int found_both = 0, same = 0, cases = 0;
    const NearestShiftCounts before = NearestShiftCountsOfThisThread();
    for (const ImageCirclePolygon& p : AwkwardCircles(rng)) {
        for (int k = 0; k < 8; ++k) {
            const double hw = 0.2 + 0.25 * u(rng), hh = hw * 0.5625;
            std::vector<Point2D> probes;
            if (p.points.size() < 100) {
                if (k % 3 == 1) StackGrid{1, 2, 2, k % 2 ? 0.0 : 0.05, 0.08}.UnitOffsets(2 * hw, probes);
                if (k % 3 == 2) probes = {{2 * hw, 0}, {-2 * hw, 0}};
            }
            const double th = k == 0 ? 0.0 : -1.4 + 2.8 * u(rng), tv = k == 0 ? 0.0 : -1.1 + 2.2 * u(rng);
            double h1 = 0, v1 = 0, h2 = 0, v2 = 0;
            const bool a = NearestShiftOnSegments(th, tv, hw, hh, p, 0.0, probes, h1, v1);
            const bool b = NearestShiftOnSegmentsOfAllCandidates(th, tv, hw, hh, p, 0.0, probes, h2, v2);
            ++cases;
            ASSERT_EQ(a, b) << "circle of " << p.points.size() << " points, case " << k;
            if (!a) continue;
            ++found_both;
            same += h1 == h2 && v1 == v2;
            EXPECT_LT(Distance(h1, v1, h2, v2), 3e-8)
                << "circle of " << p.points.size() << " points, case " << k;
            EXPECT_NEAR(Distance(h1, v1, th, tv), Distance(h2, v2, th, tv), 3e-8);
        }
    }
    EXPECT_GT(found_both, cases / 2);
    EXPECT_GT(same, found_both * 3 / 4);
    // Every one of them came from the region, none from the search over every candidate.
    const NearestShiftCounts after = NearestShiftCountsOfThisThread();
    EXPECT_EQ(after.from_region - before.from_region, static_cast<std::uint64_t>(cases));
    EXPECT_EQ(after.every_candidate, before.every_candidate);
}

// A drag keeps the region of its polygon, half-sizes and probes; answers are those of a fresh search.
TEST(FeasibleShift, KeptRegionAnswersAsAFreshSearch) {
    const ImageCirclePolygon a = Zigzag(64, 0.8), b = Ell();
    const std::vector<Point2D> rig = {{0.2, 0.05}, {-0.2, 0.05}};
    struct Ask {
        const ImageCirclePolygon* p;
        double th, tv;
    };
    const std::vector<Ask> asks = {
        {&a, 0.6, 0.3}, {&a, 0.62, 0.31}, {&b, 3.0, 2.8}, {&a, 0.64, 0.32}, {&b, 2.5, 2.5}};
    const auto answer = [&](const Ask& q) {
        double h = 0, v = 0;
        const bool found = NearestFeasibleShift(q.th, q.tv, 0.3, 0.2, *q.p, 0.0, rig, h, v);
        return std::tuple(found, h, v);
    };
    std::vector<std::tuple<bool, double, double>> kept;
    for (const Ask& q : asks) kept.push_back(answer(q));
    for (std::size_t i = 0; i < asks.size(); ++i) {
        std::tuple<bool, double, double> fresh;
        std::thread([&] { fresh = answer(asks[i]); }).join();  // a thread of its own keeps nothing yet
        EXPECT_EQ(kept[i], fresh) << i;
    }
}

}  // namespace
}  // namespace common_ketra
