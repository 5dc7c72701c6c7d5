/*
 * Checks the conversion between three rotation angles and a HostLayoutMatrix for the order codes 0
 * to 6, in both directions. RotationAnglesToMatrix is first compared with matrices known by hand,
 * then serves as the yardstick for MatrixToRotationAngles. Where several sets of angles describe
 * one rotation, the tests turn the returned angles back into a matrix and compare the matrices,
 * because the angles themselves may rightly differ.
 */
#include "math/rotation_orders.h"

#include <gtest/gtest.h>

#include "engine_math_checks.h"

#include <cmath>
#include <numbers>
#include <random>

namespace common_ketra {
namespace {

constexpr double kPi = std::numbers::pi;

using engine_math_checks::ExpectVec;

// Compares only the three axes; the offset of either matrix is ignored, so a test that cares about
// it has to check it separately.
void ExpectRotation(const HostLayoutMatrix& got, const HostLayoutMatrix& want, double tol) {
    ExpectVec(got.v1, want.v1, tol);
    ExpectVec(got.v2, want.v2, tol);
    ExpectVec(got.v3, want.v3, tol);
}

TEST(RotationOrders, ZeroAnglesGiveIdentity) {
    for (std::uint8_t code = 0; code <= 6; ++code) {
        EXPECT_EQ(RotationAnglesToMatrix({0, 0, 0}, code), HostLayoutMatrix{}) << int(code);
        ExpectVec(MatrixToRotationAngles(HostLayoutMatrix{}, code, true), {0, 0, 0});
    }
}

TEST(RotationOrders, HeadingPitchBankAxes) {
    HostLayoutMatrix m = RotationAnglesToMatrix({kPi / 2, 0, 0}, kRotationHPB);
    ExpectVec(m.v1, {0, 0, 1});
    ExpectVec(m.v3, {-1, 0, 0});
    m = RotationAnglesToMatrix({0, kPi / 2, 0}, kRotationHPB);
    ExpectVec(m.v2, {0, 0, -1});
    ExpectVec(m.v3, {0, 1, 0});
    m = RotationAnglesToMatrix({0, 0, kPi / 2}, kRotationHPB);
    ExpectVec(m.v1, {0, -1, 0});
    ExpectVec(m.v2, {1, 0, 0});
    EXPECT_EQ(m.off, Vector3D());

    // Code 6 is code 3 with the first two angles swapped.
    const Vector3D a(0.3, -0.7, 1.9);
    ExpectRotation(RotationAnglesToMatrix(a, kRotationHPB),
                   RotationAnglesToMatrix({a.y, a.x, a.z}, kRotationYXZ), 1e-15);
}

TEST(RotationOrders, HeadingPitchBankRanges) {
    // Heading and bank come back as non-negative turns: -pi/2 returns as 2 pi - pi/2 = 3 pi/2, and
    // a bank of -0.1 as 2 pi - 0.1.
    ExpectVec(MatrixToRotationAngles(RotationAnglesToMatrix({-kPi / 2, 0, 0}, 6), 6, true),
              {3 * kPi / 2, 0, 0});
    ExpectVec(MatrixToRotationAngles(RotationAnglesToMatrix({0, 0, -0.1}, 6), 6, true),
              {0, 0, 2 * kPi - 0.1});
    // Z axis straight up: heading 0 and the whole turn in the bank.
    const HostLayoutMatrix up = RotationAnglesToMatrix({0.8, kPi / 2, 0.3}, 6);
    // At a pitch of pi/2 heading and bank turn about the same line, so 0.8 and 0.3 cannot be told
    // apart again. Only the matrix rebuilt from the answer can be compared.
    const Vector3D a = MatrixToRotationAngles(up, 6, true);
    EXPECT_EQ(a.x, 0.0);
    EXPECT_DOUBLE_EQ(a.y, kPi / 2);
    ExpectRotation(RotationAnglesToMatrix(a, 6), up, 1e-9);
}

TEST(RotationOrders, ScaledAxesNeedNormalising) {
    const Vector3D angles(0.4, -0.3, 1.1);
    for (std::uint8_t code = 0; code <= 6; ++code) {
        HostLayoutMatrix m = RotationAnglesToMatrix(angles, code);
        const Vector3D unscaled = MatrixToRotationAngles(m, code, true);
        // All three axes get the same factor and the offset is filled, so the angles may change
        // only if the length of the axes or the offset leaks into them.
        m.v1 *= 2.0;
        m.v2 *= 2.0;
        m.v3 *= 2.0;
        m.off = {5, 6, 7};
        ExpectVec(MatrixToRotationAngles(m, code, false), unscaled, 1e-12);
        // With true the axes are taken as unit length already, so the doubled ones must give
        // visibly different angles. This proves that the flag matters in every order.
        const Vector3D wrong = MatrixToRotationAngles(m, code, true);
        EXPECT_GT((wrong - unscaled).Length(), 1e-3) << int(code);
    }
    HostLayoutMatrix degenerate;
    degenerate.v1 = {};
    const Vector3D a = MatrixToRotationAngles(degenerate, 6, false);  // a zero axis stays zero, no NaN
    EXPECT_FALSE(std::isnan(a.x) || std::isnan(a.y) || std::isnan(a.z));
}

// Angles to matrix to angles to matrix gives the rotation back in every order, also in gimbal lock.
TEST(RotationOrders, RoundTripInEveryOrder) {
    // The fixed seed repeats the same angles on each run, so a reported failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> angle(-kPi, kPi);
    const double locks[] = {kPi / 2, -kPi / 2};
    for (std::uint8_t code = 0; code <= 6; ++code) {
        for (int i = 0; i < 300; ++i) {
            Vector3D a(angle(rng), angle(rng), angle(rng));
            // One round in ten is a locked one: i = 0 takes +pi/2, i = 10 takes -pi/2, and so on,
            // 15 of each sign per order.
            if (i % 10 == 0) {
                // The order's first angle at +-pi/2 locks the other two together.
                const double lock = locks[(i / 10) % 2];
                switch (code) {
                    case 0:
                    case 3:
                        a.x = lock;
                        break;
                    case 1:
                    case 4:
                        a.z = lock;
                        break;
                    case 2:
                    case 5:
                        a.y = lock;
                        break;
                    default:
                        // Code 6 is code 3 with the first two angles swapped, so the lock that
                        // code 3 has in x sits in y here.
                        a.y = lock;
                        break;  // pitch
                }
            }
            const HostLayoutMatrix m = RotationAnglesToMatrix(a, code);
            const Vector3D back = MatrixToRotationAngles(m, code, true);
            ExpectRotation(RotationAnglesToMatrix(back, code), m, 1e-9);
            // The checks above do not stop the test, so it ends itself at the first bad rotation
            // and names the order and angles instead of repeating the failure hundreds of times.
            if (::testing::Test::HasFailure()) {
                ADD_FAILURE() << "code " << int(code) << " angles " << a.x << ", " << a.y << ", " << a.z;
                return;
            }
        }
    }
}

}  // namespace
}  // namespace common_ketra
