/*
 * Pins down the mesh that BuildSondeGeometry makes: its counts, closedness, orientation,
 * proportions and scaling. The unit shape is measured once, and other radii are then compared with
 * it point by point, so a deliberate change of shape means updating the counts and bounds
 * together.
 */
#include "model/sonde_mesh.h"

#include "mesh_checks.h"

#include <gtest/gtest.h>

namespace common_ketra {
namespace {

TEST(SondeMesh, FixedCountsOfAClosedShape) {
    const MeshData mesh = BuildSondeGeometry(1.0);
    EXPECT_EQ(mesh.points.size(), 257u);
    ASSERT_EQ(mesh.polygons.size(), 264u);
    int quads = 0, triangles = 0;
    for (const auto& polygon : mesh.polygons) {
        // Triangles are stored as four indices with the last one repeated, so 246 quads and 18
        // triangles give the 264 polygons.
        ASSERT_EQ(polygon.size(), 4u);
        (polygon[2] == polygon[3] ? triangles : quads) += 1;
    }
    EXPECT_EQ(quads, 246);
    EXPECT_EQ(triangles, 18);
    const auto polygons = mesh_checks::PolygonsOf(mesh);
    EXPECT_EQ(mesh_checks::ClosedMeshFault(polygons, mesh.points.size()), "");
    // Each closed part (head, bracket) faces outwards.
    std::vector<mesh_checks::Polygon> head, bracket;
    // The split relies on point order: polygons starting at an index below 110 belong to the head.
    // Separate volumes matter, since a small part turned inside out could hide in a positive
    // total.
    for (const auto& p : polygons) (p[0] < 110 ? head : bracket).push_back(p);
    EXPECT_GT(mesh_checks::SignedVolume(head, mesh.points), 0.0);
    EXPECT_GT(mesh_checks::SignedVolume(bracket, mesh.points), 0.0);
}

TEST(SondeMesh, ProportionsOfTheUnitShape) {
    const PointBounds b = ComputePointBounds(BuildSondeGeometry(1.0).points);
    EXPECT_NEAR(b.min.x, -0.1368, 1e-4);
    EXPECT_NEAR(b.max.x, 0.1025, 1e-4);
    EXPECT_NEAR(b.min.y, -0.2516, 1e-4);
    EXPECT_NEAR(b.max.y, 0.2516, 1e-4);
    EXPECT_NEAR(b.min.z, -0.7452, 1e-4);
    EXPECT_NEAR(b.max.z, 0.2516, 0.005);
    // The bracket below the head stays within y = +-0.2.
    for (const Vector3D& p : BuildSondeGeometry(1.0).points) {
        if (p.z < -0.3) {
            EXPECT_LE(std::abs(p.y), 0.2 + 1e-12);
        }
    }
}

TEST(SondeMesh, ScalesByTheRadius) {
    // Radius 15: about 3.6 deep in x (-2.05 .. 1.54), 7.5 wide in y and 14.9 tall in z.
    const MeshData mesh = BuildSondeGeometry(15.0);
    const PointBounds b = ComputePointBounds(mesh.points);
    EXPECT_NEAR(b.min.x, -2.05, 0.01);
    EXPECT_NEAR(b.max.x, 1.54, 0.01);
    EXPECT_NEAR(b.max.y - b.min.y, 7.5, 0.05);
    EXPECT_NEAR(b.max.z - b.min.z, 14.9, 0.05);
    const MeshData unit = BuildSondeGeometry(1.0);
    // Exact equality holds only if each point is the unit point times the radius, with no separate
    // rounding on the way.
    for (std::size_t i = 0; i < mesh.points.size(); ++i) EXPECT_EQ(mesh.points[i], unit.points[i] * 15.0);
    EXPECT_EQ(mesh.polygons, unit.polygons);

    // Radius 0 moves all points to the origin but keeps the polygon list, so callers still get the
    // full count.
    const MeshData collapsed = BuildSondeGeometry(0.0);
    for (const Vector3D& p : collapsed.points) EXPECT_EQ(p.Length(), 0.0);
    EXPECT_EQ(collapsed.polygons.size(), 264u);
}

}  // namespace
}  // namespace common_ketra
