/*
 * Checks how 4x4 frames are laid out, how they map points and directions, and how they are
 * inverted. Inverses are verified by multiplying back to the identity with a product written here,
 * independent of the class under test. Failed inversions are compared by their message text,
 * through a helper that turns the exception into a string.
 */
#include "math/matrix4x4.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace common_ketra {
namespace {

void ExpectNear(const Matrix4x4& a, const Matrix4x4& b, double tol) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

// Row-major product: the element in row i and column j sits at 4 * i + j.
Matrix4x4 Multiply(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k) s += a.m[4 * i + k] * b.m[4 * k + j];
            r.m[4 * i + j] = s;
        }
    }
    return r;
}

// An empty string means that the inversion went through; the inverse itself is dropped.
std::string SingularError(const Matrix4x4& m) {
    try {
        m.Inverse();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(Matrix4x4, IdentityAndBasisColumns) {
    ExpectNear(Matrix4x4::Identity().Inverse(), Matrix4x4::Identity(), 0.0);
    // The axes fill the columns, so local x points along world y here. The point (1, 0, 0)
    // therefore lands on (1, 2, 3) + (0, 1, 0) = (1, 3, 3), while a direction leaves the
    // translation out.
    const Matrix4x4 f = Matrix4x4::FromBasis({1, 2, 3}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
    EXPECT_EQ(f.Right(), Vector3D(0, 1, 0));
    EXPECT_EQ(f.Up(), Vector3D(-1, 0, 0));
    EXPECT_EQ(f.Forward(), Vector3D(0, 0, 1));
    EXPECT_EQ(f.Translation(), Vector3D(1, 2, 3));
    EXPECT_EQ(f.m[12], 0.0);
    EXPECT_EQ(f.m[15], 1.0);
    EXPECT_EQ(f.TransformPoint({0, 0, 0}), Vector3D(1, 2, 3));
    EXPECT_EQ(f.TransformDirection({1, 0, 0}), Vector3D(0, 1, 0));
    EXPECT_EQ(f.TransformPoint({1, 0, 0}), Vector3D(1, 3, 3));
}

TEST(Matrix4x4, InverseOfOrthonormalFrameIsTransposeWithMappedOrigin) {
    const double c = std::cos(0.7), s = std::sin(0.7);
    const Vector3D right(c, s, 0), up(-s, c, 0), forward(0, 0, 1), pos(4, -2, 7);
    const Matrix4x4 f = Matrix4x4::FromBasis(pos, right, up, forward);
    const Matrix4x4 inv = f.Inverse();
    // Rows of the inverse are the axes.
    EXPECT_NEAR(inv.m[0], right.x, 1e-15);
    EXPECT_NEAR(inv.m[1], right.y, 1e-15);
    EXPECT_NEAR(inv.m[4], up.x, 1e-15);
    EXPECT_NEAR(inv.m[5], up.y, 1e-15);
    const Vector3D origin = inv.TransformPoint(pos);
    EXPECT_NEAR(origin.x, 0.0, 1e-14);
    EXPECT_NEAR(origin.y, 0.0, 1e-14);
    EXPECT_NEAR(origin.z, 0.0, 1e-14);
}

TEST(Matrix4x4, PermutationNeedsRowExchange) {
    Matrix4x4 p;
    // The first diagonal element is 0, so elimination must fetch its pivot from the third row
    // instead of dividing by it.
    p.m = {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    ExpectNear(Multiply(p, p.Inverse()), Matrix4x4::Identity(), 1e-15);
}

TEST(Matrix4x4, RandomInverseRoundTrips) {
    // The fixed seed gives the same matrices on each run with a given standard library.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> d(-3.0, 3.0);
    for (int n = 0; n < 200; ++n) {
        Matrix4x4 m;
        for (double& e : m.m) e = d(rng);
        Matrix4x4 inv;
        try {
            inv = m.Inverse();
        } catch (const std::runtime_error&) {
            // A random matrix may fall under the singularity limit; it has no inverse to check and
            // is skipped.
            continue;
        }
        ExpectNear(Multiply(m, inv), Matrix4x4::Identity(), 1e-8);
    }
}

TEST(Matrix4x4, SingularMatricesRaise) {
    // A zero right axis leaves the first column without any pivot.
    EXPECT_EQ(SingularError(Matrix4x4::FromBasis({1, 2, 3}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1})),
              "Matrix4x4: singular matrix, cannot invert");
    Matrix4x4 zero;
    zero.m.fill(0.0);
    EXPECT_EQ(SingularError(zero), "Matrix4x4: singular matrix, cannot invert");
    // Two equal rows.
    Matrix4x4 twin;
    // Subtracting the first row from the second leaves zeros. After the third row has served
    // column 1, no remaining row has a pivot for column 2.
    twin.m = {1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(SingularError(twin), "Matrix4x4: singular matrix, cannot invert");
    // A pivot just below the threshold.
    Matrix4x4 tiny = Matrix4x4::Identity();
    // Row 2 has no other entry and no later row can replace it, so this element is the pivot
    // itself. The values 9e-13 and 2e-12 enclose the limit from both sides.
    tiny.m[10] = 9e-13;
    EXPECT_EQ(SingularError(tiny), "Matrix4x4: singular matrix, cannot invert");
    tiny.m[10] = 2e-12;
    EXPECT_EQ(SingularError(tiny), "");
}

}  // namespace
}  // namespace common_ketra
