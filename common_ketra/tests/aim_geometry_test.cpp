/*
 * Checks the geometry that turns an aim direction into an upright picture, a beam frame and a body
 * rotation, and that holds the beam axis when the projector's build changes. The first tests
 * follow ResolveAimUp, which carries an AimState from call to call so that aims near the vertical
 * do not spin the picture. The next ones cover beam frames and the rotation that takes a body's
 * frame onto them. The AxisHold tests build on both: choosing a mode, telling builds apart, then
 * moving the body or sliding the lens.
 */
#include "math/aim_geometry.h"

#include <gtest/gtest.h>

#include "engine_math_checks.h"

#include <cmath>
#include <numbers>

namespace common_ketra {
namespace {

constexpr double kPi = std::numbers::pi;

using engine_math_checks::ExpectVec;

// For a level aim the edge is aim x world up, (1, 0, 0) x (0, 0, 1) = (0, -1, 0), and the up
// vector is edge x aim. With inverted set, the up vector turns over to (0, 0, -1).
TEST(ResolveAimUp, HorizontalAimSetsTheEdge) {
    AimState s;
    ExpectVec(ResolveAimUp({1, 0, 0}, s), {0, 0, 1});
    ExpectVec(s.edge, {0, -1, 0});
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.sweep, 0.0);

    AimState inverted;
    inverted.inverted = 1;
    ExpectVec(ResolveAimUp({1, 0, 0}, inverted), {0, 0, -1});
}

TEST(ResolveAimUp, CrossingTheVerticalDoesNotSpin) {
    AimState s;
    ResolveAimUp({1, 0, 0}, s);
    // Straight down: the picture's top keeps pointing the way the projector aimed before.
    ExpectVec(ResolveAimUp({0, 0, -1}, s), {1, 0, 0});
    // The edge is still the one of the level aim; up is now (0, -1, 0) x (0, 0, -1) = (1, 0, 0).
    ExpectVec(s.edge, {0, -1, 0});

    // Tilting down past the vertical, slightly to the other side: the up vector turns smoothly, no flip.
    Vector3D previous = ResolveAimUp({0, 0, -1}, s);
    Vector3D dir;
    // Steps of 0.01 rad lead from straight down to 1.2 rad, about 69 degrees, on the far side.
    // Neighbouring up vectors should differ by about one step, a dot product near 0.99995, so a
    // flip would fall far below the 0.99 limit.
    for (int i = 0; i <= 120; ++i) {
        const double a = i * 0.01;
        dir = Vector3D(-std::sin(a), 0.0, -std::cos(a));
        const Vector3D up = ResolveAimUp(dir, s);
        EXPECT_NEAR(up.Length(), 1.0, 1e-12);
        EXPECT_NEAR(up.Dot(dir), 0.0, 1e-12);
        EXPECT_GT(up.Dot(previous), 0.99) << "angle " << a;
        previous = up;
    }
    // Far from the vertical the edge follows the aim again, flipped: the picture keeps its orientation.
    EXPECT_TRUE(s.inverted);
    // Aiming towards -x, the world-up edge would be (0, 1, 0); inverted keeps it at (0, -1, 0), as
    // at the start.
    ExpectVec(s.edge, {0, -1, 0});
    ExpectVec(previous, s.edge.Cross(dir));
}

TEST(ResolveAimUp, VerticalFirstAimAndBlendBand) {
    AimState s;
    // With no earlier aim to follow, a vertical one still has to yield a level unit edge. The
    // length 2 shows that the direction need not be normalised.
    const Vector3D up = ResolveAimUp({0, 0, 2}, s);
    EXPECT_TRUE(s.valid);
    EXPECT_NEAR(s.edge.Length(), 1.0, 1e-12);
    EXPECT_NEAR(s.edge.z, 0.0, 1e-15);
    EXPECT_NEAR(up.Length(), 1.0, 1e-12);

    // Within the 20-40 degree band the sweep continues the stored turn and stays bounded.
    AimState band;
    ResolveAimUp({1, 0, 0}, band);
    // At 30 degrees from the vertical the aim heads along +y, whose edge is (1, 0, 0), while the
    // stored edge is (0, -1, 0): a quarter turn, hence a sweep of pi/2 in size. The sign is left
    // open.
    const double tilt = 30.0 * kPi / 180.0;
    const Vector3D dir(0, std::sin(tilt), std::cos(tilt));  // a quarter turn away from the edge's aim
    const Vector3D u = ResolveAimUp(dir, band);
    EXPECT_NEAR(u.Dot(dir), 0.0, 1e-12);
    EXPECT_NEAR(std::fabs(band.sweep), kPi / 2, 1e-12);
    // A zero direction has no frame of its own, so world up is answered.
    EXPECT_EQ(ResolveAimUp({0, 0, 0}, band), Vector3D(0, 0, 1));
}

TEST(MakeBeamFrame, AxesBankAndFallbacks) {
    BeamFrame f = MakeBeamFrame({1, 0, 0}, {0, 0, 1}, 0.0);
    ExpectVec(f.forward, {1, 0, 0});
    ExpectVec(f.right, {0, -1, 0});
    ExpectVec(f.up, {0, 0, 1});
    // A bank of a quarter turn takes right to the old -up and up to the old right.
    f = MakeBeamFrame({1, 0, 0}, {0, 0, 1}, kPi / 2);
    ExpectVec(f.right, {0, 0, -1});
    ExpectVec(f.up, {0, -1, 0});

    f = MakeBeamFrame({0, 0, 3}, {0, 0, 1}, 0.0);  // forward parallel to the reference: (1, 0, 0) instead
    ExpectVec(f.forward, {0, 0, 1});
    ExpectVec(f.right, Vector3D(0, 0, 1).Cross({1, 0, 0}));
    f = MakeBeamFrame({2, 0, 0}, {1, 0, 0}, 0.0);  // |F.x| >= 0.9: (0, 0, 1)
    ExpectVec(f.right, {0, -1, 0});

    // A zero forward falls back to (0, -1, 0), and the bank of 1.0 is not applied: up stays
    // exactly vertical.
    f = MakeBeamFrame({0, 0, 0}, {0, 0, 1}, 1.0);
    ExpectVec(f.forward, {0, -1, 0});
    ExpectVec(f.right, {-1, 0, 0});
    ExpectVec(f.up, {0, 0, 1});
}

// BankAngleFromFrame must undo MakeBeamFrame for the same reference. Half a turn is tested apart
// by its absolute value, since pi and -pi describe the same frame and rounding decides the sign.
TEST(MakeBeamFrame, BankRoundTrip) {
    const Vector3D dirs[] = {{1, 0, 0}, {0.3, -0.8, 0.2}, {0, 1, -1}, {-1, -1, 0.5}};
    for (const Vector3D& d : dirs) {
        for (double th = -kPi + 0.05; th <= kPi; th += 0.25) {
            EXPECT_NEAR(BankAngleFromFrame(MakeBeamFrame(d, {0, 0, 1}, th), {0, 0, 1}), th, 1e-12);
        }
        EXPECT_NEAR(std::fabs(BankAngleFromFrame(MakeBeamFrame(d, {0, 0, 1}, kPi), {0, 0, 1})), kPi, 1e-12);
    }
}

// The Y axis replaces world up only very close to the vertical: a sideways part of 1e-5 still
// gives Z, 1e-7 gives Y. Its sign follows that of the aim's z.
TEST(BeamUpReference, VerticalUsesYAxis) {
    EXPECT_EQ(BeamUpReference({0, 0, -2}), Vector3D(0, -1, 0));
    EXPECT_EQ(BeamUpReference({0, 0, 2}), Vector3D(0, 1, 0));
    EXPECT_EQ(BeamUpReference({1e-5, 0, 1}), Vector3D(0, 0, 1));
    EXPECT_EQ(BeamUpReference({1e-7, 0, 1}), Vector3D(0, 1, 0));
    const BeamFrame b = BodyBeamFrame({0, 0, -1});
    ExpectVec(b.forward, {0, 0, -1});
    ExpectVec(b.right, Vector3D(0, 0, -1).Cross({0, -1, 0}));
}

// One rotation must carry the body's three axes onto the target's, bank included and without
// translation. AimBodyRotation has to give exactly the same matrix from the aim, reference and
// bank.
TEST(FrameFromDirection, CarriesBodyFrameOntoBeam) {
    const BeamFrame target = MakeBeamFrame({0.2, 0.9, -0.3}, {0, 0, 1}, 0.4);
    const Vector3D body_dir(0, -1, 0);
    const Matrix4x4 r = FrameFromDirection(target, body_dir);
    const BeamFrame body = BodyBeamFrame(body_dir);
    ExpectVec(r.TransformDirection(body.forward), target.forward);
    ExpectVec(r.TransformDirection(body.right), target.right);
    ExpectVec(r.TransformDirection(body.up), target.up);
    EXPECT_EQ(r.Translation(), Vector3D());
    const Matrix4x4 a = AimBodyRotation({0.2, 0.9, -0.3}, {0, 0, 1}, body_dir, 0.4);
    EXPECT_EQ(a, r);
}

TEST(AxisHold, ChooseMode) {
    // Starting from a set of guards that slides the lens, the test changes them to show which ones
    // matter. Disarming the target handle turns the slide into a body move; g keeps that change
    // when from_database is cleared as well, and then nothing is held.
    AxisHoldGuards all{1, 1, 1, 1, 1, 1, 1, 1, 1};
    all.free_from_target = 0;
    EXPECT_EQ(ChooseAxisHold(all), AxisHoldMode::SlideLensAnchor);
    AxisHoldGuards g = all;
    g.target_handle_armed = 0;
    EXPECT_EQ(ChooseAxisHold(g), AxisHoldMode::MoveBody);
    g.from_database = 0;
    EXPECT_EQ(ChooseAxisHold(g), AxisHoldMode::NoHold);
    g = all;
    g.free_from_target = 1;
    EXPECT_EQ(ChooseAxisHold(g), AxisHoldMode::NoHold);
    g = all;
    g.automatic_switch = 0;
    EXPECT_EQ(ChooseAxisHold(g), AxisHoldMode::NoHold);
    g = all;
    g.previous_build = 2;  // only 1 counts as set here
    EXPECT_EQ(ChooseAxisHold(g), AxisHoldMode::NoHold);
    EXPECT_STREQ(AxisHoldModeName(AxisHoldMode::NoHold), "NoHold");
    EXPECT_STREQ(AxisHoldModeName(AxisHoldMode::MoveBody), "MoveBody");
    EXPECT_STREQ(AxisHoldModeName(AxisHoldMode::SlideLensAnchor), "SlideLensAnchor");
}

TEST(AxisHold, BuildKeys) {
    // The pivot is the sum of the first two arguments and the direction is normalised. A direction
    // that is absent, or as short as 1e-11, becomes (0, -1, 0).
    const AxisHoldBuildKey k = MakeAxisHoldBuildKey({1, 2, 3}, Vector3D(0.5, 0, 0), Vector3D(0, 0, -4));
    ExpectVec(k.pivot, {1.5, 2, 3});
    ExpectVec(k.direction, {0, 0, -1});
    const AxisHoldBuildKey d = MakeAxisHoldBuildKey({1, 2, 3}, std::nullopt, std::nullopt);
    ExpectVec(d.direction, {0, -1, 0});
    ExpectVec(MakeAxisHoldBuildKey({}, std::nullopt, Vector3D(1e-11, 0, 0)).direction, {0, -1, 0});
    EXPECT_FALSE(BuildKeyChanged(k, k, 1e-6, 1e-10));
    AxisHoldBuildKey moved = k;
    // The tolerances apply to squared distances: 0.002 gives 4e-6, above 1e-6, while 0.0005 gives
    // 2.5e-7, below it. For the direction, 1e-4 gives 1e-8, above 1e-10.
    moved.pivot.x += 0.002;
    EXPECT_TRUE(BuildKeyChanged(k, moved, 1e-6, 1e-10));
    moved = k;
    moved.pivot.x += 0.0005;
    EXPECT_FALSE(BuildKeyChanged(k, moved, 1e-6, 1e-10));
    moved.direction = {0, 1e-4, -1};
    EXPECT_TRUE(BuildKeyChanged(k, moved, 1e-6, 1e-10));
}

// With the old and new build equal and no target, the base stays put, and the lens is the base
// minus the rotated body offset.
TEST(AxisHold, SameBuildStaysInPlace) {
    const BeamFrame aim = MakeBeamFrame({0.3, 1, -0.2}, {0, 0, 1}, 0.0);
    const Vector3D dir(0, -1, 0), base_body(0.1, -0.4, 0.05), base_world(2, 3, 1);
    const AxisHoldResult r = HoldAxisOnBuildChange(aim, dir, base_body, base_world, dir, base_body,
                                                   std::nullopt, AimState{}, 0.0, 8);
    ExpectVec(r.base_world, base_world, 1e-12);
    ExpectVec(r.lens_world, base_world - FrameFromDirection(aim, dir).TransformDirection(base_body), 1e-12);
    ExpectVec(r.axis_dir, aim.forward, 1e-12);
    EXPECT_TRUE(r.on_target);
}

TEST(AxisHold, NewBaseKeepsTheAxisAndReachesTarget) {
    const BeamFrame aim = MakeBeamFrame({0, 1, 0}, {0, 0, 1}, 0.0);
    const Vector3D dir(0, -1, 0);
    const Vector3D base_world(0, 5, 1);
    // The new lens sits 0.2 further forward in the body: the body moves back along the axis.
    AxisHoldResult r = HoldAxisOnBuildChange(aim, dir, {0, -0.3, 0}, base_world, dir, {0, -0.5, 0},
                                             std::nullopt, AimState{}, 0.0, 8);
    ExpectVec(r.base_world, base_world, 1e-12);
    ExpectVec(r.lens_world, {0, 4.5, 1}, 1e-12);

    // With a target off the axis the body turns toward it.
    AimState state;
    ResolveAimUp(aim.forward, state);
    const Vector3D target(3, 9, 1.5);
    r = HoldAxisOnBuildChange(aim, dir, {0, -0.3, 0}, base_world, dir, {0, -0.5, 0}, target, state, 0.0, 8);
    const Vector3D beam = r.body_rotation.TransformDirection(dir);
    // A cosine of 0.99 allows about 8 degrees between the beam and the line from lens to target.
    EXPECT_GT((target - r.lens_world).Normalized().Dot(beam), 0.99);
    EXPECT_EQ(state.sweep, 0.0);  // the caller's state is not changed
}

TEST(AxisHold, SlideLensAnchor) {
    const BeamFrame aim = MakeBeamFrame({1, 0, 0}, {0, 0, 1}, 0.0);
    const AxisHoldBuildKey before = MakeAxisHoldBuildKey({0, -0.3, 0}, std::nullopt, std::nullopt);
    const AxisHoldBuildKey after = MakeAxisHoldBuildKey({0.05, -0.5, 0}, std::nullopt, std::nullopt);
    // The new key comes before the old one. The pivot moves by (0.05, -0.2, 0): 0.2 of it lies
    // along the direction (0, -1, 0) and 0.05 across. The lens follows the first part alone, from
    // x = 1 to 1.2, so it stays on its axis.
    const LensAnchorSlide s = SlideLensAnchorOnBuildChange(aim, after, before, {1, 2, 3});
    EXPECT_TRUE(s.slid);
    ExpectVec(s.axis_dir, {1, 0, 0});
    EXPECT_NEAR(s.along, 0.2, 1e-12);
    EXPECT_NEAR(s.across_left_to_body, 0.05, 1e-12);
    ExpectVec(s.lens_world, {1.2, 2, 3});
}

}  // namespace
}  // namespace common_ketra
