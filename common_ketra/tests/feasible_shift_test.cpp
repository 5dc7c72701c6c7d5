#include "math/feasible_shift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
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

        const FeasibleBox box = FeasibleBoxOf(hw, hh, p, 0.0, probes);
        double best = std::numeric_limits<double>::infinity();
        if (box.valid) {
            for (int i = 0; i < kGrid; ++i) {
                for (int j = 0; j < kGrid; ++j) {
                    const double x = box.x_min + (box.x_max - box.x_min) * (i + 0.5) / kGrid;
                    const double y = box.y_min + (box.y_max - box.y_min) * (j + 0.5) / kGrid;
                    if (ShiftFits(x, y, hw, hh, p, 0.0, probes))
                        best = std::min(best, Distance(x, y, th, tv));
                }
            }
        }

        double h = 0, v = 0;
        const bool found = NearestFeasibleShift(th, tv, hw, hh, p, 0.0, probes, h, v);
        if (!found) {
            EXPECT_TRUE(std::isinf(best)) << "case " << c << ": the grid found a fit the search missed";
            continue;
        }
        ++answered;
        concave_answered += concave;
        EXPECT_TRUE(ShiftFits(h, v, hw, hh, p, 0.0, probes)) << "case " << c;
        EXPECT_LE(Distance(h, v, th, tv), best + 1e-7) << "case " << c;

        if (concave) {
            double sh = 0, sv = 0;
            ASSERT_TRUE(NearestShiftOnSegments(th, tv, hw, hh, p, 0.0, probes, sh, sv)) << "case " << c;
            EXPECT_LE(Distance(sh, sv, th, tv), best + 1e-7) << "case " << c;
        }
        double fh = 0, fv = 0;
        if (FindFeasibleShift(hw, hh, p, 0.0, probes, fh, fv)) {
            EXPECT_TRUE(ShiftFits(fh, fv, hw, hh, p, 0.0, probes)) << "case " << c;
        }
        for (const bool edit_h : {true, false}) {
            double ch = 0, cv = 0;
            if (ClampAxisNearestFeasible(edit_h, edit_h ? th : tv, edit_h ? tv : th, hw, hh, p, 0.0, probes,
                                         ch, cv)) {
                EXPECT_TRUE(ShiftFits(ch, cv, hw, hh, p, 0.0, probes))
                    << "case " << c << " edit_h " << edit_h;
            }
        }
    }
    // The seed gives a fair share of answered cases of both kinds.
    EXPECT_GT(answered, 40);
    EXPECT_GT(concave_answered, 15);
}

}  // namespace
}  // namespace common_ketra
