/*
 * Checks the conversion of a mesh buffer into model geometry, together with the model's defaults,
 * its move, its point bounds and the building of plain mesh data. The conversion scales the
 * points, negates z and reverses the corner order of each face. The last two steps belong
 * together: changing one without the other would turn the faces inside out. Each test builds its
 * own small mesh, so none depends on another.
 */
#include "model/model_geometry.h"

#include <gtest/gtest.h>

namespace common_ketra {
namespace {

TEST(ModelGeometry, StartsEmptyWithThePresetDefaults) {
    // The scale applies to mesh points alone: with an empty mesh the preset sizes below keep their
    // default values and are not multiplied by 0.01.
    const ModelGeometry g = ModelGeometryFromMesh(MeshBuffer{}, 0.01);
    EXPECT_TRUE(g.vertices.empty());
    EXPECT_TRUE(g.uvs.empty());
    EXPECT_TRUE(g.faces.empty());
    EXPECT_TRUE(g.face_materials.empty());
    EXPECT_TRUE(g.materials.empty());
    EXPECT_FALSE(g.has_box_origin);
    EXPECT_EQ(g.box_origin, Vector3D());
    EXPECT_EQ(g.box_origin_rotation_y, 0.0);
    EXPECT_FALSE(g.has_direction_node);
    EXPECT_EQ(g.direction_node, Vector3D());
    EXPECT_FALSE(g.procedural);
    EXPECT_EQ(g.preset.kind, 0);
    EXPECT_EQ(g.preset.name, "");
    EXPECT_EQ(g.preset.body.width, 0.8);
    EXPECT_EQ(g.preset.body.height, 0.4);
    EXPECT_EQ(g.preset.body.depth, 1.1);
    EXPECT_EQ(g.preset.body.offsetX, 0.0);
    EXPECT_EQ(g.preset.lens.type, 0);
    EXPECT_EQ(g.preset.lens.diameter, 0.1);
    EXPECT_EQ(g.preset.lens.l1, 0.05);
    EXPECT_EQ(g.preset.lens.l2, 0.2);
    EXPECT_EQ(g.preset.lens.l3, 0.15);
    EXPECT_EQ(g.preset.lens.rotationDeg, 0.0);
}

TEST(ModelGeometry, ConversionMirrorsZAndReversesTheWinding) {
    MeshBuffer mesh;
    mesh.points = {{1, 2, 3}, {0, 0, 0}, {4, 5, 6}, {-1, 0, 1}, {0, 1, 0}, {1, 1, 1}, {2, 2, 2}};
    // The last member marks a triangle, whose fourth index is then ignored. The 99 lies outside
    // the seven points and would be a bad index if it were carried over.
    mesh.faces = {{0, 1, 2, 3, false}, {4, 5, 6, 99, true}, {4, 5, 6, 4, true}};
    const ModelGeometry g = ModelGeometryFromMesh(mesh, 0.01);
    ASSERT_EQ(g.vertices.size(), 7u);
    EXPECT_DOUBLE_EQ(g.vertices[0].x, 0.01);
    EXPECT_DOUBLE_EQ(g.vertices[0].y, 0.02);
    EXPECT_DOUBLE_EQ(g.vertices[0].z, -0.03);
    ASSERT_EQ(g.faces.size(), 3u);
    // The first corner stays in place and the others are reversed, so 0, 1, 2, 3 becomes 0, 3, 2,
    // 1 and a face still starts at the same vertex.
    EXPECT_EQ(g.faces[0], (ModelPolygon{0, 3, 2, 1}));
    EXPECT_EQ(g.faces[1], (ModelPolygon{4, 6, 5, -1}));  // d = -1 whatever d held
    EXPECT_EQ(g.faces[2], (ModelPolygon{4, 6, 5, -1}));
    EXPECT_TRUE(g.faces[1].IsTriangle());
    EXPECT_FALSE(g.faces[0].IsTriangle());
    EXPECT_TRUE(g.uvs.empty());
    EXPECT_TRUE(g.face_materials.empty());

    // The mirror and the reversed order together keep each face's normal pointing the same way in the
    // mirrored frame: the face normal's z flips sign, x and y stay.
    MeshBuffer tri;
    // Worked through: the edges (1, 0, 1) and (0, 1, 0) give the normal (-1, 0, 1). After
    // conversion the edges are (0, 1, 0) and (1, 0, -1), with the normal (-1, 0, -1). The scale of
    // 1 keeps the lengths equal, so the vectors can be compared exactly.
    tri.points = {{0, 0, 0}, {1, 0, 1}, {0, 1, 0}};
    tri.faces = {{0, 1, 2, 0, true}};
    const ModelGeometry m = ModelGeometryFromMesh(tri, 1.0);
    const Vector3D n0 = (tri.points[1] - tri.points[0]).Cross(tri.points[2] - tri.points[0]);
    const ModelPolygon f = m.faces[0];
    const Vector3D n1 = (m.vertices[f.b] - m.vertices[f.a]).Cross(m.vertices[f.c] - m.vertices[f.a]);
    EXPECT_EQ(n1, Vector3D(n0.x, n0.y, -n0.z));
}

TEST(ModelGeometry, MovingTransfersTheLists) {
    ModelGeometry g;
    g.vertices.assign(3, Vector3D(1, 2, 3));
    g.materials = {"LensOff", "LensOn"};
    g.preset.name = "moved";
    g.box_origin_rotation_y = 1.5;
    // Only the target is looked at afterwards, as the moved-from lists and strings are left in an
    // unspecified state.
    ModelGeometry moved = std::move(g);
    EXPECT_EQ(moved.vertices.size(), 3u);
    EXPECT_EQ(moved.materials.size(), 2u);
    EXPECT_EQ(moved.preset.name, "moved");
    EXPECT_EQ(moved.box_origin_rotation_y, 1.5);
}

TEST(PointBounds, CoversEveryPoint) {
    const PointBounds empty = ComputePointBounds(std::vector<Vector3D>{});
    // The zero corners of an empty result look like a box around a point at the origin; the valid
    // flag is what tells the two apart.
    EXPECT_FALSE(empty.valid);
    EXPECT_EQ(empty.min, Vector3D());
    EXPECT_EQ(empty.max, Vector3D());

    // The bounds must start from the first point, not from zero: a box begun at the origin would
    // report a maximum x of 0 here instead of -1.
    const PointBounds one = ComputePointBounds(std::vector<Vector3D>{{-1, 2, 5}});
    EXPECT_TRUE(one.valid);
    EXPECT_EQ(one.min, Vector3D(-1, 2, 5));
    EXPECT_EQ(one.max, Vector3D(-1, 2, 5));

    ModelGeometry g;
    // Each axis is taken on its own, so the corners need not be points of the mesh: the minimum
    // takes x from the second point, y from the first and z from the third.
    g.vertices = {{3, -1, 2}, {-4, 0, 7}, {0, 9, -8}};
    const PointBounds b = ComputePointBounds(g);
    EXPECT_TRUE(b.valid);
    EXPECT_EQ(b.min, Vector3D(-4, -1, -8));
    EXPECT_EQ(b.max, Vector3D(3, 9, 7));
}

TEST(MeshData, CopiesBothLists) {
    // Polygons are index lists into the points, and they keep their corner order here, unlike in
    // the conversion above.
    const MeshData data = MakeMeshData({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    EXPECT_EQ(data.points.size(), 3u);
    ASSERT_EQ(data.polygons.size(), 1u);
    EXPECT_EQ(data.polygons[0], (std::vector<std::int32_t>{0, 1, 2}));
}

}  // namespace
}  // namespace common_ketra
