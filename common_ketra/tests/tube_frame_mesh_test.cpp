/*
 * Builds box frames of square tubes from three side lengths and a thickness t, and checks the
 * resulting meshes by their counts, coordinates and closure. An axis whose side is at most 7 t
 * collapses: its stub ends meet in the middle, which takes away 32 vertices and 32 faces. The full
 * frame's 336 vertices and 352 faces are therefore the base from which the other tests subtract. A
 * thickness that can't be used is replaced, whereas a side that can't be used is refused.
 */
#include "model/tube_frame_mesh.h"

#include "mesh_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace common_ketra {
namespace {

using mesh_checks::ClosedMeshFault;
using mesh_checks::PolygonsOf;
using mesh_checks::SignedVolume;

std::size_t TriangleCount(const ModelGeometry& g) {
    std::size_t count = 0;
    for (const ModelPolygon& f : g.faces) count += f.IsTriangle() ? 1 : 0;
    return count;
}

// With t = 0.09 the limit 7 t is 0.63, well below the sides of 2, so no axis collapses and the
// counts are the full ones.
TEST(TubeFrameMesh, FullFrameCountsAndClosure) {
    const TubeFrameResult r = BuildTubeFrameGeometry(2, 2, 2, 0.09);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.smooth_angle_deg, 40.0);
    EXPECT_EQ(r.mesh.vertices.size(), 336u);
    EXPECT_EQ(r.mesh.faces.size(), 352u);
    EXPECT_EQ(TriangleCount(r.mesh), 16u);
    const auto polygons = PolygonsOf(r.mesh);
    // The check returns a description of the fault, so comparing with an empty text prints what is
    // wrong when it fails.
    EXPECT_EQ(ClosedMeshFault(polygons, r.mesh.vertices.size()), "");
    // Closure alone doesn't tell inside from outside: the volume would be negative if all faces
    // were wound the other way.
    EXPECT_GT(SignedVolume(polygons, r.mesh.vertices), 0.0);
}

TEST(TubeFrameMesh, OuterInnerAndStubPlanesOfATwoMetreCube) {
    const TubeFrameResult r = BuildTubeFrameGeometry(2, 2, 2, 0.09);
    ASSERT_TRUE(r.ok);
    // Outer faces at 1, inner faces at 0.91, bevels at 1 - 0.108 t and 1 - 0.892 t, stub ends at 0.685.
    const std::set<double> expected = {0.685, 1 - 0.892 * 0.09, 0.91, 1 - 0.108 * 0.09, 1.0};
    // Checked both ways on each axis: every vertex must lie on an expected plane, and every
    // expected plane must be used. The stub ends follow from 1 - 3.5 * 0.09 = 0.685.
    for (int axis = 0; axis < 3; ++axis) {
        std::set<double> seen;
        for (const Vector3D& p : r.mesh.vertices) {
            const double c = std::abs(axis == 0 ? p.x : axis == 1 ? p.y : p.z);
            bool matched = false;
            for (const double e : expected) {
                if (std::abs(c - e) < 1e-12) {
                    // Stores the expected value, not the computed one, so that rounding can't make
                    // the sets differ.
                    seen.insert(e);
                    matched = true;
                }
            }
            EXPECT_TRUE(matched) << c;
        }
        EXPECT_EQ(seen, expected);
    }
    const PointBounds b = ComputePointBounds(r.mesh);
    EXPECT_EQ(b.min, Vector3D(-1, -1, -1));
    EXPECT_EQ(b.max, Vector3D(1, 1, 1));
}

TEST(TubeFrameMesh, UnusableThicknessBecomesAQuarterOfTheSmallestSide) {
    // For a 2 x 6 x 6 box a quarter of the smallest side is 0.5: the inner faces of x lie at 1 - 0.5 and x
    // collapses (1 - 3.5 * 0.5 < 0), so its stub ends meet on the middle plane.
    for (const double thickness : {0.0, -0.2, 1.0, 1.5, std::nan("")}) {
        // 1.0 is exactly half the smallest side, so the limit itself is already unusable.
        SCOPED_TRACE(thickness);
        const TubeFrameResult r = BuildTubeFrameGeometry(2, 6, 6, thickness);
        ASSERT_TRUE(r.ok);
        std::set<double> xs;
        for (const Vector3D& p : r.mesh.vertices) xs.insert(std::abs(p.x));
        EXPECT_EQ(xs, (std::set<double>{0.0, 1 - 0.892 * 0.5, 0.5, 1 - 0.108 * 0.5, 1.0}));
        // Only x collapses: 7 * 0.5 = 3.5 is more than 2 but less than 6.
        EXPECT_EQ(r.mesh.vertices.size(), 336u - 32u);
    }
    // Just below half the smallest side a thickness is kept.
    const TubeFrameResult kept = BuildTubeFrameGeometry(2, 6, 6, 0.99);
    double inner = 1.0;
    // x is collapsed here too, so the vertices on the middle plane are passed over; the smallest
    // distance left is the inner face at 0.01. A replaced thickness would give 0.5.
    for (const Vector3D& p : kept.mesh.vertices) inner = std::min(inner, std::abs(p.x) > 1e-9 ? std::abs(p.x) : 1.0);
    EXPECT_NEAR(inner, 1 - 0.99, 1e-12);
}

TEST(TubeFrameMesh, ShortSidesCollapseTheirAxis) {
    struct Case {
        double width, height, depth;
        int collapsed_axes;
    };
    const Case cases[] = {
        {0.63, 2, 2, 1},    // 7 t exactly: collapses
        {0.64, 2, 2, 0},
        {2, 0.5, 2, 1},
        {2, 2, 0.3, 1},
        {0.5, 0.5, 2, 2},
        {0.4, 0.4, 0.4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.depth);
        const TubeFrameResult r = BuildTubeFrameGeometry(c.width, c.height, c.depth, 0.09);
        ASSERT_TRUE(r.ok);
        // For the 0.4 cube all three axes collapse: 336 - 96 = 240 vertices and 352 - 96 = 256
        // faces. The 16 triangles stay in every case.
        EXPECT_EQ(r.mesh.vertices.size(), 336u - 32u * c.collapsed_axes);
        EXPECT_EQ(r.mesh.faces.size(), 352u - 32u * c.collapsed_axes);
        EXPECT_EQ(TriangleCount(r.mesh), 16u);
        const auto polygons = PolygonsOf(r.mesh);
        EXPECT_EQ(ClosedMeshFault(polygons, r.mesh.vertices.size()), "");
        EXPECT_GT(SignedVolume(polygons, r.mesh.vertices), 0.0);
    }
}

TEST(TubeFrameMesh, RefusesSidesThatAreNotPositive) {
    // NaN needs its own row because every ordered comparison with it is false, so a test for "zero
    // or less" would let it through.
    for (const auto& size : {Vector3D(0, 1, 1), Vector3D(1, -1, 1), Vector3D(1, 1, std::nan(""))}) {
        const TubeFrameResult r = BuildTubeFrameGeometry(size.x, size.y, size.z, 0.1);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.mesh.vertices.empty());
        EXPECT_TRUE(r.mesh.faces.empty());
    }
}

}  // namespace
}  // namespace common_ketra
