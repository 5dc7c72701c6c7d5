/*
 * Checks Vector3D against small hand-computed results, and pins down which degenerate inputs raise
 * std::invalid_argument and which let NaN through.
 */
#include "math/vector3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace common_ketra {
namespace {

// Gives the message of a std::invalid_argument, or an empty string when nothing is raised; an
// exception of another type escapes and fails the test.
std::string ErrorOf(auto&& fn) {
    try {
        fn();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "";
}

TEST(Vector3D, LengthAndNormalisation) {
    // A 3-4-5 triangle: the length is sqrt(9 + 16) = 5, so the unit vector is (3/5, 4/5, 0).
    const Vector3D v(3, 4, 0);
    EXPECT_DOUBLE_EQ(v.Length(), 5.0);
    const Vector3D n = v.Normalized();
    EXPECT_DOUBLE_EQ(n.x, 0.6);
    EXPECT_DOUBLE_EQ(n.y, 0.8);
    EXPECT_DOUBLE_EQ(n.z, 0.0);
    EXPECT_EQ(Vector3D(), Vector3D(0, 0, 0));
}

TEST(Vector3D, ArithmeticAndProducts) {
    const Vector3D a(1, 2, 3), b(-4, 5, 0.5);
    EXPECT_EQ(a + b, Vector3D(-3, 7, 3.5));
    EXPECT_EQ(a - b, Vector3D(5, -3, 2.5));
    EXPECT_EQ(-a, Vector3D(-1, -2, -3));
    EXPECT_EQ(a * 2.0, Vector3D(2, 4, 6));
    EXPECT_DOUBLE_EQ(a.Dot(b), -4 + 10 + 1.5);
    EXPECT_EQ(Vector3D(1, 0, 0).Cross(Vector3D(0, 1, 0)), Vector3D(0, 0, 1));
    EXPECT_EQ(Vector3D(0, 1, 0).Cross(Vector3D(0, 0, 1)), Vector3D(1, 0, 0));
    // The cross product is orthogonal to both factors.
    const Vector3D c = a.Cross(b);
    // Here c is (-14, -12.5, 13), so c.Dot(a) is -14 - 25 + 39 = 0.
    EXPECT_NEAR(c.Dot(a), 0.0, 1e-12);
    EXPECT_NEAR(c.Dot(b), 0.0, 1e-12);
}

TEST(Vector3D, DivisionByZeroRaises) {
    const Vector3D v(1, 2, 3);
    EXPECT_EQ(ErrorOf([&] { v.Divide(0.0); }), "Vector3D: division by zero");
    // Negative zero compares equal to zero, so it must raise too.
    EXPECT_EQ(ErrorOf([&] { v.Divide(-0.0); }), "Vector3D: division by zero");
    // NaN is not equal to zero, so the division goes ahead and each component becomes NaN.
    const Vector3D nan = v.Divide(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(nan.x) && std::isnan(nan.y) && std::isnan(nan.z));
    EXPECT_EQ(v.Divide(2.0), Vector3D(0.5, 1, 1.5));
}

TEST(Vector3D, NormalisingZeroRaises) {
    EXPECT_EQ(ErrorOf([] { Vector3D().Normalized(); }), "Vector3D: cannot normalize zero vector");
    // The squared length underflows to 0.
    EXPECT_EQ(ErrorOf([] { Vector3D(1e-200, 0, 0).Normalized(); }), "Vector3D: cannot normalize zero vector");
    // A NaN length is not zero either, so no error is expected.
    const Vector3D nan(std::numeric_limits<double>::quiet_NaN(), 0, 0);
    EXPECT_EQ(ErrorOf([&] { nan.Normalized(); }), "");
}

}  // namespace
}  // namespace common_ketra
