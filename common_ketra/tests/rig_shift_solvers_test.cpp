#include "math/rig_shift_solvers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/feasible_shift.h"

namespace common_ketra {
namespace {

// A 16:9 picture (half-sizes 0.5 x 0.28125) in the box [-x, x] x [-y, y].
ImageCirclePolygon Box(double x, double y) {
    return {{{-x, -y}, {x, -y}, {x, y}, {-x, y}}, 1.0, 0.5625};
}

ImageCirclePolygon CustomZone() {
    return CustomLensShiftOutline(CustomShiftTravelRaw(1, 1, 1, 1, 1920, 1080));
}

// The box [-1.1, 1.1] x [-0.6, 0.6] with a notch cut up from the bottom edge to (0, -0.1): low pictures fit
// beside the notch, a centred picture only above its tip (v >= 0.18125).
ImageCirclePolygon Notched() {
    return {{{-1.1, -0.6}, {-0.05, -0.6}, {0, -0.1}, {0.05, -0.6}, {1.1, -0.6}, {1.1, 0.6}, {-1.1, 0.6}},
            1.0,
            0.5625};
}

TEST(ClampShiftAxisFollow, InvalidPolygonPassesTargetUnsnapped) {
    const ImageCirclePolygon none{{{0, 0}, {1, 1}}, 1.0, 0.5625};
    const Point2D r = ClampShiftAxisFollow(true, 0.1, 0.200001, 0.3000001, none, {}, true);
    EXPECT_EQ(r.x, 0.3000001);
    EXPECT_EQ(r.y, 0.200001);
    const Point2D s = ClampShiftAxisFollow(false, 0.1, 0.2, 7.0, none, {}, true);
    EXPECT_EQ(s.x, 0.1);
    EXPECT_EQ(s.y, 7.0);
}

TEST(ClampShiftAxisFollow, OtherAxisGivesWayOnConvexZone) {
    const ImageCirclePolygon zone = CustomZone();
    // Target h 0.4 fits only with |v| <= 0.28125 x (1 - 0.4 / 0.5) = 0.05625.
    const Point2D r = ClampShiftAxisFollow(true, 0.0, 0.2, 0.4, zone, {}, false);
    EXPECT_EQ(r.x, 0.4);
    EXPECT_NEAR(r.y, 0.05625, 1e-6);
    EXPECT_TRUE(ShiftFits(r.x, r.y, 0.5, 0.28125, zone, 0.0));
    const Point2D snapped = ClampShiftAxisFollow(true, 0.0, 0.2, 0.4, zone, {}, true);
    EXPECT_DOUBLE_EQ(snapped.y, RoundToStep(r.y, 0.5625 * 5e-5));

    // A target beyond the limit: the edited axis runs to the limit with the other at 0.
    const Point2D far = ClampShiftAxisFollow(false, 0.1, 0.1, 0.9, zone, {}, false);
    EXPECT_EQ(far.x, 0.0);
    EXPECT_NEAR(far.y, 0.28125, 1e-6);
    EXPECT_TRUE(ShiftFits(far.x, far.y, 0.5, 0.28125, zone, 0.0));

    // A fitting target is taken as it is.
    const Point2D fits = ClampShiftAxisFollow(true, 0.0, 0.05, 0.1, zone, {}, false);
    EXPECT_EQ(fits.x, 0.1);
    EXPECT_EQ(fits.y, 0.05);
}

TEST(ClampShiftAxisFollow, ConcaveZoneUsesTheSearch) {
    const ImageCirclePolygon zone = Notched();
    ASSERT_TRUE(ShiftFits(-0.58, -0.3, 0.5, 0.28125, zone, 0.0));
    // The centred target only fits above the notch: the other axis follows as little as it can.
    const Point2D r = ClampShiftAxisFollow(true, -0.58, -0.3, 0.0, zone, {}, false);
    EXPECT_TRUE(ShiftFits(r.x, r.y, 0.5, 0.28125, zone, 0.0));
    EXPECT_NEAR(r.x, 0.0, 1e-9);
    EXPECT_NEAR(r.y, 0.18125, 1e-6);
}

TEST(HoldShiftNearest, FitsNearestOrSeed) {
    const ImageCirclePolygon zone = CustomZone();
    Point2D r = HoldShiftNearest(0.1, 0.05, 0.0, 0.0, zone, {}, true);
    EXPECT_DOUBLE_EQ(r.x, 0.1);
    EXPECT_NEAR(r.y, 0.05, 0.5625 * 5e-5);
    r = HoldShiftNearest(2.0, 2.0, 0.0, 0.0, zone, {}, false);
    EXPECT_TRUE(ShiftFits(r.x, r.y, 0.5, 0.28125, zone, 0.0));
    EXPECT_GT(r.x, 0.1);
    // Nothing fits: the seed, snapped.
    r = HoldShiftNearest(0.3, 0.3, 0.100012, 0.2, Box(0.3, 0.3), {}, true);
    EXPECT_DOUBLE_EQ(r.x, 0.1);
    EXPECT_DOUBLE_EQ(r.y, RoundToStep(0.2, 0.5625 * 5e-5));
    const ImageCirclePolygon none;
    r = HoldShiftNearest(5.0, -5.0, 0.0, 0.0, none, {}, true);
    EXPECT_EQ(r.x, 5.0);
    EXPECT_EQ(r.y, -5.0);
}

TEST(ClampStoredShift, SingleAndRig) {
    const ImageCirclePolygon zone = CustomZone();
    const StackGrid single{0, 1, 1, 0.0, 0.0};
    StoredShiftClamp c = ClampStoredShift(0.9, 0.0, single, 2.0, zone, true);
    EXPECT_EQ(c.h, 0.9);
    EXPECT_FALSE(c.changed);
    EXPECT_TRUE(c.rig_fits);

    c = ClampStoredShift(0.9, 0.0, single, 2.0, zone, false);
    EXPECT_TRUE(c.changed);
    EXPECT_TRUE(c.rig_fits);
    EXPECT_NEAR(c.h, 0.5, 1e-4);
    EXPECT_LE(c.h, 0.5 + 1e-7);
    EXPECT_EQ(c.v, 0.0);
    EXPECT_TRUE(ShiftFits(c.h, c.v, 0.5, 0.28125, zone, 0.0));

    c = ClampStoredShift(0.1, 0.0, single, 2.0, zone, false);
    EXPECT_FALSE(c.changed);
    EXPECT_EQ(c.h, 0.1);

    // Two rows 0.2 apart on a 2-wide screen: the probes are +-0.05 vertically.
    const StackGrid rig{1, 2, 1, 0.2, 0.5};
    const ImageCirclePolygon box = Box(0.8, 0.4);
    c = ClampStoredShift(0.0, 0.3, rig, 2.0, box, false);
    EXPECT_TRUE(c.rig_fits);
    EXPECT_TRUE(c.changed);
    EXPECT_NEAR(c.v, 0.4 - 0.28125 - 0.05, 1e-4);
    EXPECT_TRUE(ShiftFits(c.h, c.v, 0.5, 0.28125, box, 0.0, std::vector<Point2D>{{0, 0.05}, {0, -0.05}}));

    // Rows too far apart for any common shift.
    const StackGrid tall{1, 2, 1, 0.5, 0.5};
    c = ClampStoredShift(0.0, 0.0, tall, 2.0, box, false);
    EXPECT_FALSE(c.rig_fits);
    EXPECT_FALSE(c.changed);

    // Concave zone: the nearest search, then the snapped pair.
    c = ClampStoredShift(0.0, -0.3, single, 2.0, Notched(), false);
    EXPECT_TRUE(c.changed);
    EXPECT_TRUE(ShiftFits(c.h, c.v, 0.5, 0.28125, Notched(), 0.0));
}

TEST(ClampStackGap, GapIsLoweredToWholeMillimetres) {
    // One row of two columns on a 2-wide screen: the columns fit while cross pitch / 4 + 0.5 < x.
    const double m = 0.5;
    const double limit = m + 0.0239;
    const ImageCirclePolygon box = Box(0.5 + limit / 4.0, 0.4);
    const StackGrid rig{1, 1, 2, 0.3, m + 0.1};
    EXPECT_NEAR(LargestFittingCrossPitch(rig, m, 2.0, box), limit, 1e-8);
    StackGapClamp c = ClampStackGap(rig, m, 0.1, false, 2.0, box);
    EXPECT_DOUBLE_EQ(c.gap_m, 0.023);
    EXPECT_TRUE(c.changed);
    EXPECT_TRUE(c.held);

    // The stored gap already fits: unchanged, and held only while 2 mm more would not fit.
    const StackGrid fitted{1, 1, 2, 0.3, m + 0.023};
    c = ClampStackGap(fitted, m, 0.023, false, 2.0, box);
    EXPECT_DOUBLE_EQ(c.gap_m, 0.023);
    EXPECT_FALSE(c.changed);
    EXPECT_FALSE(c.held);
    c = ClampStackGap(fitted, m, 0.023, true, 2.0, box);
    EXPECT_TRUE(c.held);
    const StackGrid narrow{1, 1, 2, 0.3, m + 0.01};
    c = ClampStackGap(narrow, m, 0.01, true, 2.0, box);
    EXPECT_FALSE(c.held);

    // Rows only: nothing to do.
    c = ClampStackGap({1, 2, 1, 0.3, m + 0.1}, m, 0.1, true, 2.0, box);
    EXPECT_FALSE(c.held || c.changed);
    EXPECT_EQ(LargestFittingCrossPitch({1, 1, 2, 0.3, 3.0}, 2.9, 2.0, box),
              3.0);  // no fit even at the minimum
}

TEST(ShiftDragGain, SlowsNearTheLimits) {
    const ImageCirclePolygon box = Box(0.55, 0.78125);                 // feasible spans 0.1 wide and 1.0 high
    EXPECT_NEAR(ShiftDragGain(box, {}, 50.0, 10, 0.02), 0.25, 1e-12);  // 5 px and 50 px
    EXPECT_DOUBLE_EQ(ShiftDragGain(box, {}, 10.0, 10, 0.02), 0.02);    // 1 px
    EXPECT_DOUBLE_EQ(ShiftDragGain(box, {}, -1000.0, 10, 0.02), 1.0);
    EXPECT_DOUBLE_EQ(ShiftDragGain(box, {}, 1e-10, 10, 0.02), 1.0);
    EXPECT_DOUBLE_EQ(ShiftDragGain(box, {}, 50.0, 0, 0.02), 1.0);
    EXPECT_DOUBLE_EQ(ShiftDragGain(ImageCirclePolygon{}, {}, 50.0, 10, 0.02), 1.0);
    // A span of zero width does not count: the other one decides.
    EXPECT_NEAR(ShiftDragGain(Box(0.5, 0.78125), {}, 5.0, 10, 0.02), 0.25, 1e-12);
}

TEST(RigSolvers, MoveHoldAndRefuse) {
    const Point2D moved = ShiftAfterRigMove(0.1, 0.2, {0.5, 0.5}, 2.0);
    EXPECT_DOUBLE_EQ(moved.x, 0.35);
    EXPECT_DOUBLE_EQ(moved.y, -0.05);
    EXPECT_EQ(ShiftAfterRigMove(0.1, 0.2, {0.5, 0.5}, 0.0), (Point2D{0.1, 0.2}));

    // Rows 0.1 image widths apart, seen from the bottom row: row n - 1 needs a shift of -(n - 1) x 0.1.
    const StackGrid four{1, 4, 1, 0.2, 0.5};
    const ImageCirclePolygon box = Box(0.8, 0.45);
    EXPECT_FALSE(RigHoldsThePicture(four, 2.0, 0.0, 0.0, {}, box));
    EXPECT_TRUE(RigHoldsThePicture({1, 2, 1, 0.2, 0.5}, 2.0, 0.0, 0.0, {}, box));
    EXPECT_EQ(RefusedStackCount(four, false, 2.0, 0.0, 0.0, {}, box), 2);
    EXPECT_EQ(RefusedStackCount(four, false, 2.0, 0.0, 0.0, {}, Box(0.8, 0.2)), 1);
    EXPECT_EQ(RefusedStackCount(four, true, 2.0, 0.0, 0.0, {}, box), 1);  // columns cannot help
    // Seen from the rig centre the four rows fit.
    EXPECT_EQ(RefusedStackCount(four, false, 2.0, 0.0, 0.0, StackOriginFromAnchor(four), box), 4);
    EXPECT_TRUE(RigHoldsThePicture({1, 1, 1, 0.2, 0.5}, 2.0, 5.0, 5.0, {}, box));
}

TEST(RigSolvers, RefusedCountsBeyondTheLargestLayoutAnswerAtOnce) {
    const ImageCirclePolygon box = Box(0.8, 0.45);
    // Rows beyond any layout that cannot hold the picture go on from the largest laid-out count, and so come
    // down to the same answer as a rig of that many rows.
    EXPECT_EQ(RefusedStackCount({1, 2147483647, 1, 0.2, 0.5}, false, 2.0, 0.0, 0.0, {}, box), 2);
    EXPECT_EQ(RefusedStackCount({1, 2147483647, 2147483647, 0.2, 0.5}, false, 2.0, 0.0, 0.0, {}, box), 1);
    // Two rows leave room for three columns 0.25 image widths apart.
    EXPECT_EQ(RefusedStackCount({1, 2, 2147483647, 0.2, 0.5}, true, 2.0, 0.0, 0.0, {}, box), 3);
    EXPECT_EQ(RefusedStackCount({1, 2, 2048, 0.2, 0.5}, true, 2.0, 0.0, 0.0, {}, box), 3);
    // 4096 rows on a screen wide enough for all of them hold as they are; 8192 rows, beyond every layout,
    // start again from 4096.
    const double wide = 1e6;
    EXPECT_EQ(RefusedStackCount({1, 4096, 1, 0.2, 0.5}, false, wide, 0.0, 0.0, {}, box), 4096);
    EXPECT_EQ(RefusedStackCount({1, 8192, 1, 0.2, 0.5}, false, 1e3, 0.0, 0.0, {}, box),
              RefusedStackCount({1, 4096, 1, 0.2, 0.5}, false, 1e3, 0.0, 0.0, {}, box));
    // A huge rig that nothing limits is left as it is.
    EXPECT_EQ(RefusedStackCount({1, 2147483647, 1, 0.2, 0.5}, false, 2.0, 0.0, 0.0, {}, ImageCirclePolygon{}),
              2147483647);
}

TEST(RigSolvers, LimitOutlines) {
    const std::vector<Point2D> deltas = {{0, 0}, {0.2, 0}};
    const std::vector<std::vector<Point2D>> convex = RigShiftLimitOutlines(Box(1, 1), deltas);
    ASSERT_EQ(convex.size(), 1u);
    EXPECT_GE(convex[0].size(), 4u);
    EXPECT_TRUE(RigShiftLimitOutlines(Box(1, 1), std::vector<Point2D>{{0, 0}, {3, 0}}).empty());
    EXPECT_TRUE(RigShiftLimitOutlines(Box(1, 1), {}).empty());
    const std::vector<std::vector<Point2D>> concave = RigShiftLimitOutlines(Notched(), deltas);
    ASSERT_EQ(concave.size(), 2u);
    EXPECT_EQ(concave[1][0], (Notched().points[0] - Point2D{0.2, 0}));
}

TEST(SolveStackLayout, PlacesEveryUnit) {
    const StackGrid rows{1, 2, 1, 0.5, 0.0};
    std::vector<StackPlacement> p = SolveStackLayout(rows, 2.0, 0.0, 0.0, Box(1, 1), true);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].row, 0);
    EXPECT_DOUBLE_EQ(p[0].y, -0.25);
    EXPECT_DOUBLE_EQ(p[0].shift_v, 0.125);
    EXPECT_EQ(p[1].row, 1);
    EXPECT_DOUBLE_EQ(p[1].y, 0.25);
    EXPECT_DOUBLE_EQ(p[1].shift_v, -0.125);
    EXPECT_FALSE(ShiftResidual::Any(p[0]) || ShiftResidual::Any(p[1]));

    // A rig that does not fit as a whole: each unit is clamped on its own and keeps a residual.
    const StackGrid wide{1, 1, 2, 0.0, 1.2};
    p = SolveStackLayout(wide, 2.0, 0.0, 0.0, Box(0.7, 0.5), false);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[1].col, 1);
    EXPECT_DOUBLE_EQ(p[1].x, 0.6);
    EXPECT_TRUE(ShiftResidual::Any(p[1]));
    EXPECT_NEAR(p[1].shift_h, 0.2, 1e-6);
    EXPECT_NEAR(p[1].resid_h, 0.1, 1e-6);
    EXPECT_NEAR(p[0].resid_h, -0.1, 1e-6);

    // Counts no rig reaches answer no placement instead of reserving rows x columns of them.
    EXPECT_EQ(SolveStackLayout({1, 64, 64, 0.5, 0.5}, 2.0, 0.0, 0.0, Box(1, 1), true).size(), 4096u);
    EXPECT_TRUE(SolveStackLayout({1, 4097, 1, 0.5, 0.5}, 2.0, 0.0, 0.0, Box(1, 1), true).empty());
    EXPECT_TRUE(SolveStackLayout({1, 100000, 100000, 0.5, 0.5}, 2.0, 0.0, 0.0, Box(1, 1), true).empty());
    EXPECT_TRUE(SolveStackLayout({1, 2147483647, 2147483647, 0.5, 0.5}, 2.0, 0, 0, Box(1, 1), false).empty());

    p = SolveStackLayout({0, 2, 2, 0.5, 0.5}, 2.0, 0.1, 0.2, Box(1, 1), false);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].shift_h, 0.1);
    EXPECT_EQ(p[0].shift_v, 0.2);

    StackPlacement miss;
    miss.resid_h = 0.003;
    miss.resid_v = 0.004;
    EXPECT_DOUBLE_EQ(StackUnitMissDistance(miss, 400), 2.0);
    EXPECT_DOUBLE_EQ(StackUnitMissDistance(miss, -1), 0.0);
}

TEST(StackGrid, UnitsWithinImageCircle) {
    const ImageCirclePolygon box = Box(0.8, 0.4);
    EXPECT_TRUE((StackGrid{1, 2, 1, 0.2, 0.5}).UnitsWithinImageCircle(2.0, box));
    EXPECT_FALSE((StackGrid{1, 2, 1, 0.5, 0.5}).UnitsWithinImageCircle(2.0, box));
    EXPECT_TRUE((StackGrid{0, 2, 1, 0.5, 0.5}).UnitsWithinImageCircle(2.0, box));
    EXPECT_TRUE((StackGrid{1, 2, 1, 0.5, 0.5}).UnitsWithinImageCircle(0.0, box));
    EXPECT_TRUE((StackGrid{1, 2, 1, 0.5, 0.5}).UnitsWithinImageCircle(2.0, ImageCirclePolygon{}));
}

}  // namespace
}  // namespace common_ketra
