/*
 * Checks the box mesh and the texture atlas that belongs to it. Each of the six faces has four
 * points of its own, so that each can have its own rectangle in the atlas. Atlas positions are
 * compared with sums worked out from the size, at 100 atlas units per unit of length. The checks
 * for closedness and volume need shared corners, so the mesh is first welded by position.
 */
#include "model/box_body_mesh.h"

#include "mesh_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <tuple>

namespace common_ketra {
namespace {

// The faces with coincident points merged, for closure checks of meshes that share no point between faces.
std::vector<mesh_checks::Polygon> WeldedPolygons(const ModelGeometry& g, std::vector<Vector3D>& welded_points) {
    std::map<std::tuple<double, double, double>, std::int32_t> ids;
    std::vector<std::int32_t> remap;
    // A point seen for the first time gets the next index in welded_points, and remap notes the
    // new index for each old one. Positions must be exactly equal to merge; 0.0 and -0.0 do, since
    // neither orders before the other.
    for (const Vector3D& p : g.vertices) {
        const auto [it, inserted] = ids.try_emplace({p.x, p.y, p.z}, static_cast<std::int32_t>(welded_points.size()));
        if (inserted) welded_points.push_back(p);
        remap.push_back(it->second);
    }
    auto polygons = mesh_checks::PolygonsOf(g);
    for (auto& polygon : polygons) {
        for (auto& i : polygon) i = remap[i];
    }
    return polygons;
}

TEST(BoxBodyMesh, AtlasOfTheDefaultBody) {
    const ModelGeometry g = BuildBoxBodyMesh(0.8, 0.4, 1.1);
    ASSERT_EQ(g.vertices.size(), 24u);
    ASSERT_EQ(g.uvs.size(), 24u);
    ASSERT_EQ(g.faces.size(), 6u);
    // W, H and D are 80, 40 and 110: the width is W + D + 6 = 196 and the height 2H + D + 8 = 198,
    // with margins of 2 around and between the faces.
    const BoxAtlasLayout layout = ComputeBoxAtlasLayout(0.8, 0.4, 1.1);
    EXPECT_NEAR(layout.width, 196.0, 1e-9);
    EXPECT_NEAR(layout.height, 198.0, 1e-9);
    // Front: (-w, h, 0) at the top-left corner (2/196, 2/198), (w, -h, 0) at the bottom-right (82/196, 42/198).
    EXPECT_EQ(g.vertices[0], Vector3D(-0.4, 0.2, 0));
    EXPECT_NEAR(g.uvs[0].u, 2.0 / 196, 1e-12);
    EXPECT_NEAR(g.uvs[0].v, 2.0 / 198, 1e-12);
    EXPECT_EQ(g.vertices[2], Vector3D(0.4, -0.2, 0));
    EXPECT_NEAR(g.uvs[2].u, 82.0 / 196, 1e-12);
    EXPECT_NEAR(g.uvs[2].v, 42.0 / 198, 1e-12);
    // The bottom face's rectangle: x from W + 4 to 2W + 4, y from 2H + 6 to 2H + D + 6.
    EXPECT_NEAR(g.uvs[20].u, 84.0 / 196, 1e-12);
    EXPECT_NEAR(g.uvs[21].v, 196.0 / 198, 1e-12);
    EXPECT_NEAR(g.uvs[22].u, 164.0 / 196, 1e-12);
    for (std::int32_t face = 0; face < 6; ++face) {
        EXPECT_EQ(g.faces[face], (ModelPolygon{4 * face, 4 * face + 1, 4 * face + 2, 4 * face + 3}));
    }
    // Every UV inside the atlas; the rest of the record at its defaults.
    for (const ModelUv& uv : g.uvs) {
        EXPECT_GT(uv.u, 0.0);
        EXPECT_LT(uv.u, 1.0);
        EXPECT_GT(uv.v, 0.0);
        EXPECT_LT(uv.v, 1.0);
    }
    EXPECT_TRUE(g.face_materials.empty());
    EXPECT_EQ(g.preset.body.width, 0.8);
}

TEST(BoxBodyMesh, ShallowBodyWidensTheSecondColumnToTheWidth) {
    // D is 30 here, less than W, so the bottom face and not the side faces sets the width of the
    // second column.
    const BoxAtlasLayout layout = ComputeBoxAtlasLayout(0.8, 0.4, 0.3);
    EXPECT_NEAR(layout.width, 80 + 80 + 6, 1e-9);
    EXPECT_NEAR(layout.height, 80 + 30 + 8, 1e-9);
    EXPECT_NEAR(layout.faces[5].x1, 164, 1e-9);  // the bottom face reaches 2W + 4
    EXPECT_NEAR(layout.faces[2].x1, 114, 1e-9);  // the side faces stay D wide
}

TEST(BoxBodyMesh, IsAClosedOutwardBoxOnceCornersAreMerged) {
    for (const Vector3D size : {Vector3D(0.8, 0.4, 1.1), Vector3D(0.3, 0.9, 0.05)}) {
        const ModelGeometry g = BuildBoxBodyMesh(size.x, size.y, size.z);
        std::vector<Vector3D> points;
        const auto polygons = WeldedPolygons(g, points);
        EXPECT_EQ(points.size(), 8u);
        EXPECT_EQ(mesh_checks::ClosedMeshFault(polygons, points.size()), "");
        // The sign counts: with the faces wound inwards the volume would come out negative.
        EXPECT_NEAR(mesh_checks::SignedVolume(polygons, points), size.x * size.y * size.z, 1e-12);
        const PointBounds b = ComputePointBounds(g);
        EXPECT_EQ(b.min, Vector3D(-size.x / 2, -size.y / 2, -size.z));
        EXPECT_EQ(b.max, Vector3D(size.x / 2, size.y / 2, 0));
    }
}

TEST(BoxBodyMesh, UnusableSizeGivesAnEmptyMesh) {
    const double inf = std::numeric_limits<double>::infinity();
    // One unusable side is enough, whether zero, negative, NaN or infinite; the answer is a mesh
    // with empty lists, not an exception.
    for (const Vector3D size : {Vector3D(0.8, 0.4, 0), Vector3D(-0.8, 0.4, 1), Vector3D(0.8, std::nan(""), 1),
                                Vector3D(inf, 0.4, 1)}) {
        const ModelGeometry g = BuildBoxBodyMesh(size.x, size.y, size.z);
        EXPECT_TRUE(g.vertices.empty());
        EXPECT_TRUE(g.uvs.empty());
        EXPECT_TRUE(g.faces.empty());
    }
}

}  // namespace
}  // namespace common_ketra
