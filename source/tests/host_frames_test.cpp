/*
 * Checks the conversions between host and library coordinates, then the axis hold in host terms.
 * The host measures in centimetres with Y up and the library in units of 100 cm with Z up, so
 * points are scaled and have y and z swapped, while directions are only swapped. The tests go from
 * hand-computed values to bit-exact round trips over random input, and end with a lens change
 * whose expected positions are simple sums along one axis.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>

#include "host_frames.h"
#include "math/aim_geometry.h"

namespace cinema {
namespace {

using common_ketra::AimState;
using common_ketra::BeamFrame;
using common_ketra::Matrix4x4;
using common_ketra::Vector3D;

// Comparing bytes lets a NaN match itself and tells 0.0 from -0.0; the == operator does the
// opposite on both counts.
bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameBits(const Vector3D& a, const Vector3D& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

// Values that a conversion must carry unchanged, signs of zeros and non-finite values included.
double Component(std::mt19937& rng) {
    static const double kSpecial[] = {0.0,
                                      -0.0,
                                      1.0,
                                      -1.0,
                                      1e-300,
                                      -7.25,
                                      std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::quiet_NaN()};
    // Draws 0 to 7 pick a special value and 8 to 15 an ordinary number, so about half the
    // components are special.
    std::uniform_int_distribution<int> pick(0, 15);
    const int i = pick(rng);
    if (i < 8) return kSpecial[i];
    return std::uniform_real_distribution<double>(-10.0, 10.0)(rng);
}

Vector3D RandomVector(std::mt19937& rng) {
    const double x = Component(rng);
    const double y = Component(rng);
    return {x, y, Component(rng)};
}

TEST(HostFrames, PlainConversions) {
    EXPECT_EQ(ToKetraPoint(Vector(100, 200, 300)), Vector3D(1, 3, 2));
    EXPECT_EQ(FromKetraPoint(Vector3D(1, 3, 2)), Vector(100, 200, 300));
    EXPECT_EQ(ToKetraDir(Vector(1, 2, 3)), Vector3D(1, 3, 2));
    EXPECT_EQ(FromKetraDir(Vector3D(1, 3, 2)), Vector(1, 2, 3));
    const Matrix4x4 frame = ToKetraFrame(Matrix());
    EXPECT_EQ(frame.Right(), Vector3D(1, 0, 0));
    EXPECT_EQ(frame.Up(), Vector3D(0, 0, 1));
    EXPECT_EQ(frame.Forward(), Vector3D(0, 1, 0));
    EXPECT_EQ(FromKetraRot(ToKetraFrame(Matrix(Vector(5, 6, 7), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}))), Matrix());
}

TEST(HostFrames, BeamFrameOfABodyMatrix) {
    // A body looks along its host -Z axis with its image right along host -X.
    const BeamFrame frame =
        BeamFrameFromHostMatrix(Matrix(Vector(10, 20, 30), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
    // Forward is v3 with y and z swapped and the sign turned, right is v1 treated likewise, and up
    // is v2 swapped with its sign kept.
    EXPECT_EQ(frame.forward, Vector3D(-0.0, -1, -0.0));
    EXPECT_EQ(frame.right, Vector3D(-1, -0.0, -0.0));
    EXPECT_EQ(frame.up, Vector3D(0, 0, 1));
    const Matrix back = HostMatrixFromBeamFrame(frame);
    EXPECT_EQ(back, Matrix());  // the offset is not carried
}

TEST(HostFrames, ConversionsAreExactInverses) {
    std::mt19937 rng(21);
    for (int i = 0; i < 500; ++i) {
        // These axes are neither unit length nor orthogonal, so the conversion may only move and
        // negate components. Negating twice restores both zeros, whereas 0.0 - x would turn each
        // of them into 0.0 and fail here.
        const BeamFrame frame{RandomVector(rng), RandomVector(rng), RandomVector(rng)};
        const BeamFrame back = BeamFrameFromHostMatrix(HostMatrixFromBeamFrame(frame));
        EXPECT_TRUE(SameBits(back.forward, frame.forward)) << i;
        EXPECT_TRUE(SameBits(back.right, frame.right)) << i;
        EXPECT_TRUE(SameBits(back.up, frame.up)) << i;

        const Matrix4x4 rotation =
            Matrix4x4::FromBasis({0, 0, 0}, RandomVector(rng), RandomVector(rng), RandomVector(rng));
        const Matrix host = HostMatrixFromBodyRotation(rotation);
        EXPECT_EQ(host.off, Vector(0, 0, 0));
        const Matrix4x4 again = BodyRotationFromHostMatrix(host);
        for (int k = 0; k < 16; ++k) EXPECT_TRUE(SameBits(again.m[k], rotation.m[k])) << i << " " << k;
    }
}

TEST(HostFrames, BodyRotationAxesInHostForm) {
    // The library's forward column is the host's second axis and its up column the third.
    const Matrix4x4 rotation = Matrix4x4::FromBasis({0, 0, 0}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9});
    const Matrix host = HostMatrixFromBodyRotation(rotation);
    EXPECT_EQ(host.v1, Vector(1, 3, 2));
    // The pairing differs from ToKetraFrame, where v2 goes with Up: here v2 is the third basis
    // vector, (7, 8, 9) swapped to (7, 9, 8).
    EXPECT_EQ(host.v2, Vector(7, 9, 8));
    EXPECT_EQ(host.v3, Vector(4, 6, 5));
}

TEST(HostFrames, BankAngleInHostForm) {
    const Vector3D level_up(0, 0, 1);
    for (int i = -7; i <= 8; ++i) {
        const double bank = i * std::numbers::pi / 8;
        const BeamFrame frame = common_ketra::MakeBeamFrame({0.3, 0.8, -0.2}, level_up, bank);
        const double got = HostBankAngleFromFrame(HostMatrixFromBeamFrame(frame), FromKetraDir(level_up));
        // The remainder drops whole turns, so a result of -pi for a bank of pi passes: the
        // difference of -2 pi leaves 0.
        EXPECT_NEAR(std::remainder(got - bank, 2 * std::numbers::pi), 0.0, 1e-12) << i;
        EXPECT_LE(std::fabs(got), std::numbers::pi);
    }
}

// A level body aimed along library +Y, projecting along its own -Z (host), whose lens base moves 15 cm
// forward in the new build.
struct HoldFixture {
    Matrix aim = HostMatrixFromBeamFrame(common_ketra::MakeBeamFrame({0, 1, 0}, {0, 0, 1}, 0));
    Vector proj_dir{0, 0, -1};
    // In body coordinates the old base lies 20 cm along the beam, so with base_world_old at z =
    // 300 the old body origin is at z = 280.
    Vector base_body_old{0, 0, -20};
    Vector base_body_new{0, 0, -35};
    Vector base_world_old{100, 150, 300};
};

TEST(HostFrames, AxisHoldWithoutTargetKeepsTheBaseOnTheOldAxis) {
    const HoldFixture f;
    const HostAxisHoldResult hold =
        HostHoldAxisOnBuildChange(f.aim, f.proj_dir, f.base_body_old, f.base_world_old, f.proj_dir,
                                  f.base_body_new, nullptr, AimState(), 0.0);
    EXPECT_TRUE(hold.held);
    EXPECT_NEAR(hold.axis_dir.x, 0, 1e-15);
    EXPECT_NEAR(hold.axis_dir.y, 0, 1e-15);
    EXPECT_NEAR(hold.axis_dir.z, 1, 1e-15);  // library +Y is host +Z
    // The base stays where it was; the body moves back by the 15 cm the base moved inside it.
    EXPECT_NEAR((hold.base_world - f.base_world_old).GetLength(), 0, 1e-12);
    // The new base is 35 cm ahead of the origin, so the origin ends at z = 300 - 35 = 265, which
    // is 15 behind the old 280.
    EXPECT_NEAR((hold.lens_world - (f.base_world_old - Vector(0, 0, 35))).GetLength(), 0, 1e-12);
    EXPECT_EQ(hold.body_rotation.off, Vector(0, 0, 0));
    const Vector beam = hold.body_rotation.TransformDirection(f.proj_dir);
    EXPECT_NEAR((beam - hold.axis_dir).GetLength(), 0, 1e-12);
}

TEST(HostFrames, AxisHoldReAimsAtTheTarget) {
    const HoldFixture f;
    const Vector target(400, 50, 900);
    for (const double bank : {0.0, 0.4}) {
        const HostAxisHoldResult hold =
            HostHoldAxisOnBuildChange(f.aim, f.proj_dir, f.base_body_old, f.base_world_old, f.proj_dir,
                                      f.base_body_new, &target, AimState(), bank);
        EXPECT_TRUE(hold.held) << bank;
        const Vector beam = hold.body_rotation.TransformDirection(f.proj_dir).GetNormalized();
        const Vector to_target = (target - hold.lens_world).GetNormalized();
        // This bound allows an aiming error of about 4.5e-5 radians, since 1 - cos is close to
        // half the angle squared.
        EXPECT_GT(Dot(beam, to_target), 0.999999999) << bank;
        // The lens point stays on the old axis.
        const Vector off_axis = hold.lens_world - f.base_world_old;
        // The length of the cross product is the distance from the old axis, so sliding along it
        // passes and moving sideways fails.
        EXPECT_NEAR(Cross(off_axis, hold.axis_dir).GetLength(), 0, 1e-9) << bank;
    }
}

}  // namespace
}  // namespace cinema
