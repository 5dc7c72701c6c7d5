/*
 * Checks the geometry that wraps a light cone, a gate and a collar around a projected picture
 * given by throw ratio, height to width ratio and two shifts in picture widths. Each test passes
 * plain numbers and compares the tangents, axes or corners it gets back, so the tests share no
 * state. The fit looks along +z, while the tilted cone and the collar use light along -z. Later
 * tests cover caps, unusable input and frames built from a direction.
 */
#include "math/projection_cone.h"

#include <gtest/gtest.h>

#include "engine_math_checks.h"

#include <cmath>

namespace common_ketra {
namespace {

using engine_math_checks::ExpectVec;

TEST(ProjectionCone, UnshiftedFit) {
    const ConeFit fit = FitConeCorners(2.0, 0.5625, 0.0, 0.0, 1.02, 11.43);
    ExpectVec(fit.right, {1, 0, 0});
    ExpectVec(fit.up, {0, 1, 0});
    ExpectVec(fit.forward, {0, 0, 1});
    // Half the picture width over the throw ratio, times the margin: 0.5 / 2 * 1.02 = 0.255. The
    // vertical tangent is 0.5625 of that.
    EXPECT_NEAR(fit.max_u, 0.255, 1e-12);
    EXPECT_NEAR(fit.max_v, 0.1434375, 1e-12);

    const TiltedCone cone = FitTiltedProjectionCone(2.0, 0.5625, 0.0, 0.0, 1.02, 11.43);
    ExpectVec(cone.axis, {0, 0, -1});
    ExpectVec(cone.tilt_z, {0, 0, 1});
    ExpectVec(cone.tilt_x, {1, 0, 0});
    EXPECT_NEAR(cone.max_v, 0.1434375, 1e-12);

    EXPECT_NEAR(ProjectionGateScale(2.0, 0.5625, 0.0, 0.0, 0.05), 0.025, 1e-15);
    const CollarCornerSet collar = CollarCorners(2.0, 0.5625, 0.0, 0.0, 0.05, 1.1);
    ASSERT_TRUE(collar.ok);
    // The collar takes the 1.02 margin and its own factor: 0.025 / 2 * 1.02 * 1.1 = 0.014025.
    // Corners run bottom left, bottom right, top right, top left.
    ExpectVec(collar.corners[0], {-0.014025, -0.0078890625, -0.05});
    ExpectVec(collar.corners[1], {0.014025, -0.0078890625, -0.05});
    ExpectVec(collar.corners[2], {0.014025, 0.0078890625, -0.05});
    ExpectVec(collar.corners[3], {-0.014025, 0.0078890625, -0.05});
}

TEST(ProjectionCone, ShiftedFitTiltsTowardThePicture) {
    const ConeFit fit = FitConeCorners(2.0, 0.5625, 0.0, 0.25, 1.02, 11.43);
    // The axis goes through the picture's centre, at a tangent of 0.25 / 2 = 0.125, so forward is
    // (0, 0.125, 1) normalised.
    ExpectVec(fit.forward, {0, 0.124035, 0.992278}, 1e-6);
    ExpectVec(fit.up, {0, 0.992278, -0.124035}, 1e-6);
    // Wider than the unshifted 0.255 because the bottom corners lie less deep along the tilted
    // axis: 0.25 / 0.99034 * 1.02.
    EXPECT_NEAR(fit.max_u, 0.257487, 1e-6);
    EXPECT_NEAR(fit.max_v, 0.143718, 1e-6);
    const TiltedCone cone = FitTiltedProjectionCone(2.0, 0.5625, 0.0, 0.25, 1.02, 11.43);
    ExpectVec(cone.axis, {0, 0.124035, -0.992278}, 1e-6);
    ExpectVec(cone.tilt_z, -cone.axis);
}

TEST(ProjectionCone, CapsAndFallbacks) {
    const ConeFit short_throw = FitConeCorners(0.04, 0.5625, 0.0, 0.0, 1.02, 11.43);
    EXPECT_DOUBLE_EQ(short_throw.max_u, 11.43);  // 12.75 would be needed
    // The cap works on each tangent separately: 12.5 * 0.5625 * 1.02 stays below 11.43, so the
    // ratio of the two is no longer 0.5625.
    EXPECT_NEAR(short_throw.max_v, 7.171875, 1e-12);
    // A throw ratio of 0 or below counts as 1.
    const ConeFit zero = FitConeCorners(0.0, 0.5625, 0.0, 0.0, 1.0, 11.43);
    EXPECT_NEAR(zero.max_u, 0.5, 1e-12);
    EXPECT_EQ(FitConeCorners(-3.0, 0.5625, 0, 0, 1.0, 11.43).max_u, zero.max_u);
    // A very short throw with shift: the left corners lie behind the plane of the tilted fit.
    EXPECT_FALSE(CollarCorners(0.1, 1.0, 0.2, 0.0, 0.05, 1.1).ok);
    // With the axis at 0.2 / 0.3 and the left edge at -0.3 / 0.3, the depth 1 - 0.667 stays
    // positive. At 0.1 it is 1 - 2 * 3 = -5.
    EXPECT_TRUE(CollarCorners(0.3, 1.0, 0.2, 0.0, 0.05, 1.1).ok);
}

TEST(ProjectionCone, UntiltedConeAndGobo) {
    // An untilted round cone must reach the farthest corner: sqrt(0.25^2 + 0.140625^2) * 1.02.
    EXPECT_NEAR(FitUntiltedConeTangent(2.0, 0.5625, 0.0, 0.0, 1.02, 11.43), 0.292574, 1e-6);
    const GoboSquare g = UntiltedGoboWindow(2.0, 0.5625, 0.0, 0.0);
    EXPECT_NEAR(g.cone_tangent, 0.292574, 1e-6);
    // The square's side is in picture widths, 2 * 0.292574 * 2. u0 is (1 - side) / 2, and v0 does
    // the same in picture heights, with side / 0.5625.
    EXPECT_NEAR(g.side, 1.170294, 1e-6);
    EXPECT_NEAR(g.u0, -0.085147, 1e-6);
    EXPECT_NEAR(g.v0, -0.540262, 1e-6);
    EXPECT_DOUBLE_EQ(FitUntiltedConeTangent(std::nan(""), 0.5625, 0.0, 0.0, 1.0, 11.43),
                     FitUntiltedConeTangent(1.0, 0.5625, 0.0, 0.0, 1.0, 11.43));
}

TEST(ProjectionCone, GateBoxAndClearance) {
    EXPECT_DOUBLE_EQ(OpenBoxCacheScale(0.5, 5), 10);
    EXPECT_DOUBLE_EQ(OpenBoxCacheScale(0.2, 5), 25);
    // A throw ratio of 0 gives the same scale as 0.5 instead of dividing by zero.
    EXPECT_DOUBLE_EQ(OpenBoxCacheScale(0.0, 5), 10);
    const GateBoxFit box = FitGateBoxToBeam(0.2, 0.5625, 0.1, -0.2, 5);
    EXPECT_DOUBLE_EQ(box.scale, 25);
    EXPECT_DOUBLE_EQ(box.width, 25);
    EXPECT_DOUBLE_EQ(box.height, 0.5625 * 25);
    EXPECT_DOUBLE_EQ(box.depth, 5);
    EXPECT_DOUBLE_EQ(box.offset_right, 2.5);
    // Both offsets scale with the width, also the vertical one: -0.2 * 25, not -0.2 * 14.0625.
    EXPECT_DOUBLE_EQ(box.offset_up, -5);

    EXPECT_DOUBLE_EQ(ShadowGateClearanceFor(10), 0.02);
    // One step of 1.15 on the base 0.02; at 100 there are eight, and the result stops at 0.25.
    EXPECT_NEAR(ShadowGateClearanceFor(40), 0.023, 1e-15);
    EXPECT_NEAR(ShadowGateClearanceFor(100), 0.02 * std::pow(1.15, 8), 1e-15);
    EXPECT_NEAR(ShadowGateClearanceFor(100), 0.06118, 1e-5);
    EXPECT_DOUBLE_EQ(ShadowGateClearanceFor(1000), 0.25);
    EXPECT_DOUBLE_EQ(ShadowGateClearanceFor(1e9), 0.25);
    EXPECT_DOUBLE_EQ(ShadowGateClearanceFor(std::nan("")), 0.02);
}

TEST(ProjectionCone, FrameFromDirectionAndRoll) {
    Matrix4x4 m = FrameFromDirectionAndRoll({0, 1, 0}, {0, 1, 0}, 0.0);  // hint parallel: (1, 0, 0) instead
    ExpectVec(m.Forward(), {0, 1, 0});
    ExpectVec(m.Right(), Vector3D(1, 0, 0).Cross({0, 1, 0}));
    EXPECT_NEAR(m.Up().Length(), 1.0, 1e-12);
    EXPECT_NEAR(m.Up().Dot(m.Right()), 0.0, 1e-12);
    EXPECT_EQ(FrameFromDirectionAndRoll({0, 0, 0}, {0, 1, 0}, 0.3), Matrix4x4::Identity());
    m = FrameFromDirectionAndRoll({0, 0, 2}, {0, 1, 0}, std::acos(-1.0) / 2);
    // Without roll, right is (1, 0, 0) and up is (0, 1, 0); the quarter turn takes right to up and
    // up to -right.
    ExpectVec(m.Right(), {0, 1, 0});
    ExpectVec(m.Up(), {-1, 0, 0});
    EXPECT_EQ(m.Translation(), Vector3D());
}

}  // namespace
}  // namespace common_ketra
