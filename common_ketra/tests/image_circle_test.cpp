/*
 * Checks the geometry that decides how far a frame can shift inside an outline polygon. The lower
 * steps, point and rectangle containment, come first; shift tests, clipped regions and feasible
 * boxes follow and place the same half sizes at a shifted centre. The custom zone tests turn
 * travel limits into such an outline and check it against the direct clamping of a shift pair. The
 * last test covers rounding shifts to the steps that the display shows.
 */
#include "math/image_circle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace common_ketra {
namespace {

const std::vector<Point2D> kSquare = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

// An L: the square [0, 4]^2 without its upper-right quarter [2, 4]^2.
const std::vector<Point2D> kEll = {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}};

TEST(ImageCircle, ValidityAndHalfSizes) {
    // Half the width is 1.0 / 2 = 0.5, and the half height is that times the aspect: 0.5 * 0.5625
    // = 0.28125. An aspect of 0 below counts as 1, so both halves become 0.5.
    ImageCirclePolygon p{kSquare, 1.0, 0.5625};
    EXPECT_TRUE(p.IsValid());
    EXPECT_DOUBLE_EQ(ImageCircleHalfWidth(p), 0.5);
    EXPECT_DOUBLE_EQ(ImageCircleHalfHeight(p), 0.28125);
    p.aspect = 0.0;
    EXPECT_DOUBLE_EQ(ImageCircleHalfHeight(p), 0.5);
    p.matrix_width = 1e-7;
    EXPECT_FALSE(p.IsValid());
    EXPECT_FALSE((ImageCirclePolygon{{{0, 0}, {1, 0}}, 1.0, 1.0}).IsValid());
}

TEST(ImageCircle, PointInPolygonBoundary) {
    // The strict test is half-open: points on the left and bottom edges are inside, points on the
    // right and top edges are not. With the boundary counted, a point up to 1e-9 outside still
    // passes, which absorbs rounding.
    struct Case {
        double x, y;
        bool strict, with_boundary;
    } cases[] = {
        {0, 0, true, true},  {1, 0, false, true},    {-1, 0, true, true},         {0, 1, false, true},
        {0, -1, true, true}, {1.1, 0, false, false}, {1 + 1e-10, 0, false, true},  // within 1e-9 of the right
                                                                                   // edge
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PointInPolygon(false, kSquare, c.x, c.y), c.strict) << c.x << ", " << c.y;
        EXPECT_EQ(PointInPolygon(true, kSquare, c.x, c.y), c.with_boundary) << c.x << ", " << c.y;
    }
    const std::vector<Point2D> two = {{0, 0}, {1, 1}};
    EXPECT_FALSE(PointInPolygon(true, two, 0.5, 0.5));
}

TEST(ImageCircle, RectInsideRejectsNotchBetweenCorners) {
    // A square [0, 4]^2 with a narrow notch cut down from the top edge to (2, 1).
    const std::vector<Point2D> notch = {{0, 0}, {4, 0}, {4, 4}, {2.2, 4}, {2, 1}, {1.8, 4}, {0, 4}};
    for (const Point2D& c : std::vector<Point2D>{{1, 2}, {3, 2}, {3, 3}, {1, 3}}) {
        EXPECT_TRUE(PointInPolygon(false, notch, c.x, c.y));
    }
    // The rectangle spans x 1 to 3 and y 2 to 3, so its corners are the four points just tested.
    // The notch tip at (2, 1) lies below it and the notch runs through it, so corner tests alone
    // would wrongly accept it. The next rectangle ends at y 0.9, under the tip.
    EXPECT_FALSE(RectInsidePolygon(false, 1.0, 0.5, notch, 2.0, 2.5));
    EXPECT_TRUE(RectInsidePolygon(false, 1.0, 0.4, notch, 2.0, 0.5));
    // A rectangle thinner than 2e-9 is judged by its corners.
    EXPECT_TRUE(RectInsidePolygon(false, 1.0, 1e-10, notch, 2.0, 2.5));
    // An L stood on its corner (a V): a level rectangle across both arms has its corners in the arms while
    // the notch between them cuts into it.
    std::vector<Point2D> vee;
    // Turns the L by 45 degrees: the inner corner (2, 2) goes to (0, 2.83) and the ends (4, 0) and
    // (0, 4) go to (2.83, 2.83) and (-2.83, 2.83).
    for (const Point2D& q : kEll) vee.push_back({(q.x - q.y) / std::sqrt(2.0), (q.x + q.y) / std::sqrt(2.0)});
    for (const Point2D& c : std::vector<Point2D>{{-1.8, 2.9}, {1.8, 2.9}, {1.8, 3.5}, {-1.8, 3.5}}) {
        EXPECT_TRUE(PointInPolygon(false, vee, c.x, c.y));
    }
    EXPECT_FALSE(RectInsidePolygon(false, 1.8, 0.3, vee, 0.0, 3.2));
    EXPECT_TRUE(RectInsidePolygon(false, 0.3, 0.2, vee, 1.5, 2.2));
    // The L: a rectangle reaching into the missing quarter has a corner outside.
    EXPECT_TRUE(RectInsidePolygon(false, 0.9, 0.9, kEll, 1.0, 1.0));
    // The upper-right corner is (1.5 + 0.9, 1.5 + 0.9) = (2.4, 2.4), which lies in the missing
    // quarter.
    EXPECT_FALSE(RectInsidePolygon(false, 0.9, 0.9, kEll, 1.5, 1.5));
    // Touching the boundary: outside on the right and top edges unless the boundary counts.
    EXPECT_FALSE(RectInsidePolygon(false, 1.0, 1.0, kSquare, 0.0, 0.0));
    EXPECT_TRUE(RectInsidePolygon(true, 1.0, 1.0, kSquare, 0.0, 0.0));
}

TEST(ImageCircle, ShiftFitsWithProbesAndMargin) {
    const ImageCirclePolygon square{kSquare, 1.0, 1.0};
    // The frame's right edge is shift plus half width: 0.4 + 0.5 = 0.9 fits within 1, and 0.6 +
    // 0.5 = 1.1 does not. A margin of 0.2 is enough to allow that overhang of 0.1.
    EXPECT_TRUE(ShiftFits(0.4, 0.0, 0.5, 0.5, square, 0.0));
    EXPECT_FALSE(ShiftFits(0.6, 0.0, 0.5, 0.5, square, 0.0));
    EXPECT_TRUE(ShiftFits(0.6, 0.0, 0.5, 0.5, square, 0.2));
    // Probes are offsets added to the shift, and the frame must fit at those places too. A shift
    // of 0.3 alone reaches 0.8, but with the probe it reaches 0.3 + 0.3 + 0.5 = 1.1 and fails.
    const std::vector<Point2D> probes = {{0.0, 0.3}, {0.0, -0.3}};
    EXPECT_TRUE(ShiftFits(0.0, 0.0, 0.5, 0.5, square, 0.0, probes));
    EXPECT_FALSE(ShiftFits(0.0, 0.3, 0.5, 0.5, square, 0.0, probes));
}

TEST(ImageCircle, ConvexCounterClockwise) {
    const std::vector<Point2D> clockwise(kSquare.rbegin(), kSquare.rend());
    const std::vector<Point2D> ccw = ConvexCounterClockwise(clockwise);
    EXPECT_EQ(ccw, kSquare);
    // A point in the middle of a straight edge is kept and does not make the polygon concave. A
    // concave outline or one without area gives an empty result, so callers can take empty as "not
    // usable for convex clipping".
    const std::vector<Point2D> collinear = {{-1, -1}, {0, -1}, {1, -1}, {1, 1}, {-1, 1}};
    EXPECT_EQ(ConvexCounterClockwise(collinear).size(), 5u);
    EXPECT_TRUE(ConvexCounterClockwise(kEll).empty());
    EXPECT_TRUE(ConvexCounterClockwise(std::vector<Point2D>{{0, 0}, {1, 1}, {2, 2}}).empty());
    EXPECT_FALSE(IsConvexPolygon(ImageCirclePolygon{kEll, 1.0, 1.0}));
    EXPECT_TRUE(IsConvexPolygon(ImageCirclePolygon{clockwise, 1.0, 1.0}));
}

TEST(ImageCircle, ClipAndRigLimitRegion) {
    std::vector<Point2D> region = kSquare;
    // The edge is directed, and the side to its left is kept. It points up here, so swapping the
    // two points would keep x >= 0 instead.
    ClipPolygonToEdge(region, {0, -5}, {0, 5});  // keep x <= 0
    ASSERT_EQ(region.size(), 4u);
    for (const Point2D& p : region) EXPECT_LE(p.x, 0.0);
    std::vector<Point2D> empty;
    ClipPolygonToEdge(empty, {0, 0}, {1, 0});
    EXPECT_TRUE(empty.empty());

    const ImageCirclePolygon unit{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1.0, 1.0};
    const std::vector<Point2D> deltas = {{0, 0}, {0.5, 0}};
    // The region holds the points p for which p + delta stays inside for both deltas. Moving by
    // 0.5 in x limits x to [0, 0.5] and leaves y at [0, 1]. Bounds are compared instead of
    // vertices, so their order and repeats do not matter.
    const std::vector<Point2D> r = RigLimitRegion(unit, deltas);
    ASSERT_GE(r.size(), 4u);
    double minx = 9, maxx = -9, miny = 9, maxy = -9;
    for (const Point2D& p : r) {
        minx = std::min(minx, p.x);
        maxx = std::max(maxx, p.x);
        miny = std::min(miny, p.y);
        maxy = std::max(maxy, p.y);
    }
    EXPECT_NEAR(minx, 0.0, 1e-12);
    EXPECT_NEAR(maxx, 0.5, 1e-12);
    EXPECT_NEAR(miny, 0.0, 1e-12);
    EXPECT_NEAR(maxy, 1.0, 1e-12);
    EXPECT_EQ(RigLimitRegion(unit, {}), unit.points);
    // A delta of 2 is wider than the unit square, so no point satisfies both deltas.
    EXPECT_TRUE(RigLimitRegion(unit, std::vector<Point2D>{{0, 0}, {2, 0}}).empty());
    EXPECT_TRUE(RigLimitRegion(ImageCirclePolygon{kEll, 1.0, 1.0}, deltas).empty());
}

TEST(ImageCircle, FeasibleBox) {
    const ImageCirclePolygon square{kSquare, 1.0, 1.0};
    FeasibleBox box = FeasibleBoxOf(0.5, 0.25, square, 0.0);
    EXPECT_TRUE(box.valid);
    // The limits are the outline's bounds less the half sizes: 1 - 0.5 = 0.5 in x and 1 - 0.25 =
    // 0.75 in y.
    EXPECT_DOUBLE_EQ(box.x_min, -0.5);
    EXPECT_DOUBLE_EQ(box.x_max, 0.5);
    EXPECT_DOUBLE_EQ(box.y_min, -0.75);
    EXPECT_DOUBLE_EQ(box.y_max, 0.75);
    const std::vector<Point2D> probes = {{0.2, 0.0}};
    box = FeasibleBoxOf(0.5, 0.25, square, 0.0, probes);
    // The probe at +0.2 takes its offset from the right limit: 1 - 0.5 - 0.2 = 0.3. The left limit
    // stays at -0.5, because the frame without a probe must still fit.
    EXPECT_DOUBLE_EQ(box.x_max, 0.3);
    EXPECT_DOUBLE_EQ(box.x_min, -0.5);
    EXPECT_FALSE(FeasibleBoxOf(1.5, 0.25, square, 0.0).valid);
    EXPECT_FALSE(FeasibleBoxOf(0.5, 0.25, ImageCirclePolygon{{{0, 0}, {1, 1}}, 1.0, 1.0}, 0.0).valid);
}

TEST(CustomShiftZone, TravelOutlineAndHold) {
    // An input of 25 is read as a percentage, while 10 passes through as a plain factor; negative
    // input becomes 0.
    EXPECT_DOUBLE_EQ(ShiftFractionFromInput(25), 0.25);
    EXPECT_DOUBLE_EQ(ShiftFractionFromInput(10), 10);
    EXPECT_DOUBLE_EQ(ShiftFractionFromInput(-3), 0);

    const ShiftTravel t = CustomShiftTravelRaw(1, 1, 1, 1, 1920, 1080);
    // Travel is measured in matrix widths on both axes. A factor of 1 means half the matrix, so it
    // gives 0.5 sideways but 0.5 * 1080 / 1920 = 0.28125 up and down.
    EXPECT_DOUBLE_EQ(t.up, 0.28125);
    EXPECT_DOUBLE_EQ(t.down, 0.28125);
    EXPECT_DOUBLE_EQ(t.left, 0.5);
    EXPECT_DOUBLE_EQ(t.right, 0.5);
    EXPECT_DOUBLE_EQ(t.aspect, 0.5625);
    EXPECT_DOUBLE_EQ(CustomShiftTravelRaw(1, 1, 1, 1, 0, 1).aspect, 1.0);

    const ImageCirclePolygon outline = CustomLensShiftOutline(t);
    // The allowed shifts form a diamond with its tips at the four limits. Sweeping the frame
    // rectangle over it gives eight corners. The shift (0.3, 0.2) fails below although both values
    // are within their limits: 0.3 / 0.5 + 0.2 / 0.28125 is about 1.31, above 1.
    ASSERT_EQ(outline.points.size(), 8u);
    EXPECT_DOUBLE_EQ(outline.matrix_width, 1.0);
    EXPECT_DOUBLE_EQ(outline.aspect, 0.5625);
    EXPECT_TRUE(IsConvexPolygon(outline));
    const double hw = ImageCircleHalfWidth(outline), hh = ImageCircleHalfHeight(outline);
    EXPECT_TRUE(ShiftFits(0.5, 0.0, hw, hh, outline, 0.0));
    EXPECT_TRUE(ShiftFits(0.0, 0.28125, hw, hh, outline, 0.0));
    EXPECT_TRUE(ShiftFits(-0.5, 0.0, hw, hh, outline, 0.0));
    EXPECT_TRUE(ShiftFits(0.0, -0.28125, hw, hh, outline, 0.0));
    EXPECT_FALSE(ShiftFits(0.3, 0.2, hw, hh, outline, 0.0));
    EXPECT_FALSE(ShiftFits(0.5001, 0.0, hw, hh, outline, 0.0));

    double h = 0.5, v = 0.28125;
    // Both shares of the travel are 1, so their sum is 2 and the pair is halved. Scaling both
    // values keeps the direction of the shift. The next pair sums to about 0.86 and is left alone.
    HoldCustomShiftInZone(t, h, v);
    EXPECT_DOUBLE_EQ(h, 0.25);
    EXPECT_DOUBLE_EQ(v, 0.140625);
    h = 0.25;
    v = 0.1;
    HoldCustomShiftInZone(t, h, v);
    EXPECT_DOUBLE_EQ(h, 0.25);
    EXPECT_DOUBLE_EQ(v, 0.1);
    h = -2.0;
    v = 0.0;
    HoldCustomShiftInZone(t, h, v);
    EXPECT_DOUBLE_EQ(h, -0.5);

    ShiftTravel no_up = t;
    no_up.up = 0.0;  // a zero limit does not divide by zero
    h = 0.1;
    v = 0.2;
    HoldCustomShiftInZone(no_up, h, v);
    EXPECT_DOUBLE_EQ(h, 0.1);
    EXPECT_DOUBLE_EQ(v, 0.0);

    // Clamping one axis ignores the other, unlike the hold above, and the sign picks the limit:
    // -0.7 vertically stops at the downward travel.
    EXPECT_DOUBLE_EQ(ClampShiftAxis(t, true, 0.7), 0.5);
    EXPECT_DOUBLE_EQ(ClampShiftAxis(t, false, -0.7), -0.28125);
    EXPECT_DOUBLE_EQ(ClampShiftAxis(t, false, 0.1), 0.1);
}

TEST(ShiftDisplay, Rounding) {
    EXPECT_DOUBLE_EQ(RoundToStep(0.00012, 5e-5), 0.0001);
    EXPECT_DOUBLE_EQ(RoundToStep(-0.00012, 5e-5), -0.0001);
    EXPECT_DOUBLE_EQ(RoundToStep(0.0001498, 5e-5), 0.00015);
    // The halfway value goes to 2, so std::round, which gives 3 here, cannot stand in for this
    // function. A step of 0 returns the value as it is.
    EXPECT_DOUBLE_EQ(RoundToStep(2.5, 1.0), 2.0);
    EXPECT_DOUBLE_EQ(RoundToStep(2.996, 1.0), 3.0);
    EXPECT_DOUBLE_EQ(RoundToStep(0.123, 0.0), 0.123);

    const Point2D s = SnapShiftPairToDisplayPrecision(0.00012, 0.00012, 0.5625);
    EXPECT_DOUBLE_EQ(s.x, 0.0001);
    // The vertical step is scaled by the aspect: 5e-5 * 0.5625 = 2.8125e-5. The input holds about
    // 4.27 of these and snaps to 4. With an aspect of 0 the horizontal step is used.
    EXPECT_NEAR(s.y, 4 * 0.5625 * 5e-5, 1e-18);
    EXPECT_DOUBLE_EQ(SnapShiftPairToDisplayPrecision(0, 0.00012, 0).y, 0.0001);

    EXPECT_DOUBLE_EQ(ShiftDisplayScale(true, 1920, 1080), 2.0);
    EXPECT_DOUBLE_EQ(ShiftDisplayScale(false, 1920, 1080), 2.0 * 1920 / 1080);
    EXPECT_DOUBLE_EQ(ShiftDisplayScale(false, 0, 1080), 1.0);
    EXPECT_NEAR(ShiftToDisplayPercent(0.25, true, 1920, 1080), 50.0, 1e-9);
    // The vertical scale is 2 * 1920 / 1080, about 3.556, so 0.140625 shows as 50 percent, just as
    // 0.25 does horizontally. A step of 5e-5 horizontally is 0.01 percent, hence the two decimals
    // in the last case.
    EXPECT_NEAR(ShiftToDisplayPercent(0.140625, false, 1920, 1080), 50.0, 1e-9);
    EXPECT_NEAR(ShiftToDisplayPercent(-0.123456, true, 1920, 1080), -24.69, 1e-9);
}

}  // namespace
}  // namespace common_ketra
