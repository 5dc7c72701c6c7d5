/*
 * Checks how model geometry becomes host meshes and how a projector record is filled from a body
 * and a lens model. MeshPart::ToHostArrays scales the points, negates Z and turns the face winding
 * to match; PlaceDatabaseModelMeshes yields such meshes in the record along with sizes, points and
 * directions, each guarded by a validity flag. The placement tests start from a record full of
 * marker values, so a field that was left alone can be told from one that was written. Expected
 * values come from hand-worked numbers or from ComputeDbModelPlacement run on the same models.
 */
#include "projector/record/model_placement.h"

#include <gtest/gtest.h>

#include <random>

#include "model/db_model_placement.h"

namespace cinema {
namespace {

using common_ketra::ModelGeometry;
using common_ketra::ModelPolygon;

// Each coordinate changes with the index, so swapped or shifted points show up, and the 0.5 offset
// gives even point 0 a Z whose sign can be checked. Faces are left empty for the caller, and the
// two counts are independent so that they can disagree.
ModelGeometry Mesh(std::size_t points, std::size_t uvs) {
    ModelGeometry g;
    for (std::size_t i = 0; i < points; ++i) g.vertices.push_back({0.01 * i, -0.02 * i, 0.03 * i + 0.5});
    for (std::size_t i = 0; i < uvs; ++i) g.uvs.push_back({0.1 * i, 1.0 - 0.1 * i});
    return g;
}

// Negating Z turns faces inside out, so the corners after the first are reversed. The triangle 4,
// 5, 6 becomes 4, 6, 5, and its last corner is repeated to fill the fourth place, where the model
// format has -1.
TEST(MeshPartToHostArrays, WindingIsReversedForTheMirror) {
    ModelGeometry g = Mesh(8, 8);
    g.faces = {ModelPolygon{4, 5, 6, -1}, ModelPolygon{0, 1, 2, 3}};
    HostMeshArrays out;
    out.points.push_back({9, 9, 9});  // cleared first
    MeshPart::ToHostArrays(g, out, 100.0);
    ASSERT_EQ(out.polygons.size(), 2u);
    EXPECT_EQ(out.polygons[0], (HostPolygon{4, 6, 5, 5}));
    EXPECT_EQ(out.polygons[1], (HostPolygon{0, 3, 2, 1}));
    ASSERT_EQ(out.points.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        const common_ketra::Vector3D& p = g.vertices[i];
        EXPECT_EQ(out.points[i], Vector(p.x * 100.0, p.y * 100.0, -p.z * 100.0)) << i;
    }
    ASSERT_EQ(out.uvs.size(), 8u);
    // Texture coordinates are neither scaled nor flipped; the third component is filled with 0.
    EXPECT_EQ(out.uvs[3], Vector(0.1 * 3, 1.0 - 0.1 * 3, 0.0));
}

// With 8 points, one coordinate too few, one too many and none at all must each give an empty
// list. The planted entry shows that old coordinates are cleared as well.
TEST(MeshPartToHostArrays, UvsOnlyWithOnePerPoint) {
    for (const std::size_t uvs : {std::size_t{7}, std::size_t{9}, std::size_t{0}}) {
        HostMeshArrays out;
        out.uvs.push_back({1, 2, 3});
        MeshPart::ToHostArrays(Mesh(8, uvs), out, 100.0);
        EXPECT_EQ(out.points.size(), 8u);
        EXPECT_TRUE(out.uvs.empty()) << uvs;
    }
}

TEST(MeshPartToHostArrays, ScaleAndMirrorSweep) {
    // The fixed seed repeats the same meshes on every run.
    std::mt19937 random(23);
    std::uniform_real_distribution<double> coordinate(-3.0, 3.0);
    for (int round = 0; round < 50; ++round) {
        ModelGeometry g;
        // Gives 3 to 9 points, and so 1 to 7 faces below.
        const std::size_t count = 3 + round % 7;
        for (std::size_t i = 0; i < count; ++i)
            g.vertices.push_back({coordinate(random), coordinate(random), coordinate(random)});
        for (std::size_t i = 0; i + 2 < count; ++i) {
            const auto a = static_cast<std::int32_t>(i);
            // Odd faces are triangles and even ones quads that start at point 0. The first quad is
            // 0, 0, 1, 2, so a repeated corner is covered too.
            g.faces.push_back(i % 2 ? ModelPolygon{a, a + 1, a + 2, -1} : ModelPolygon{0, a, a + 1, a + 2});
        }
        // A scale of 1 in even rounds shows the mirroring apart from the scaling.
        const double scale = round % 2 ? 100.0 : 1.0;
        HostMeshArrays out;
        MeshPart::ToHostArrays(g, out, scale);
        ASSERT_EQ(out.points.size(), g.vertices.size());
        ASSERT_EQ(out.polygons.size(), g.faces.size());
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(out.points[i].x, g.vertices[i].x * scale);
            EXPECT_EQ(out.points[i].z, -g.vertices[i].z * scale);
        }
        for (std::size_t i = 0; i < g.faces.size(); ++i) {
            // Same corners, first corner kept, the rest in reverse order.
            const ModelPolygon& f = g.faces[i];
            const HostPolygon& h = out.polygons[i];
            EXPECT_EQ(h.a, f.a);
            if (f.IsTriangle()) {
                EXPECT_EQ((HostPolygon{f.a, f.c, f.b, f.b}), h);
            } else {
                EXPECT_EQ((HostPolygon{f.a, f.d, f.c, f.b}), h);
            }
        }
    }
}

// A record whose flagged values hold markers, to tell which fields the placement wrote.
ResolvedProjector Marked() {
    ResolvedProjector r;
    const Vector marker(-7, -7, -7);
    r.body_centre = r.body_base_point = r.mesh_shift = r.proj_dir = marker;
    r.lens_diameter = r.lens_protrusion = -7.0;
    r.casing_spec.body_width = -7.0;
    r.casing_builds_lens = true;
    r.casing_mount = marker;
    r.fallback_lens_casing.body_width = -7.0;
    r.body_mesh.points.push_back(marker);
    r.lens_mesh.points.push_back(marker);
    r.body_front_point = r.body_bottom_point = marker;
    r.body_size = marker;
    // Flags start opposite to what a call without models must leave, so a flag that is not written
    // fails the test.
    r.body_centre_valid = r.body_base_valid = r.mesh_shift_valid = r.proj_dir_valid = true;
    r.lens_size_valid = r.body_mesh_valid = r.lens_mesh_valid = r.body_is_procedural = true;
    r.fallback_lens = false;
    return r;
}

TEST(PlaceDatabaseModelMeshes, WithoutModelsOnlyTheAlwaysWrittenValuesChange) {
    ResolvedProjector r = Marked();
    PlaceDatabaseModelMeshes(r, nullptr, nullptr);
    // Always written: the flags, the body size, front point and base pivot of the default body.
    EXPECT_FALSE(r.body_mesh_valid);
    EXPECT_FALSE(r.lens_mesh_valid);
    EXPECT_FALSE(r.body_centre_valid);
    EXPECT_FALSE(r.body_base_valid);
    EXPECT_FALSE(r.mesh_shift_valid);
    EXPECT_FALSE(r.proj_dir_valid);
    EXPECT_FALSE(r.lens_size_valid);
    EXPECT_FALSE(r.body_is_procedural);
    EXPECT_FALSE(r.lens_is_procedural);
    EXPECT_TRUE(r.fallback_lens);
    // The products are spelled out because the comparison is exact and 1.1 * 100 is not exactly
    // 110 in double arithmetic.
    EXPECT_EQ(r.body_size, Vector(0.8 * 100, 0.4 * 100, 1.1 * 100));
    EXPECT_EQ(r.body_front_point, Vector());
    EXPECT_EQ(r.body_bottom_point.y, -20.0);
    // The pivot lies half the height of 40 below the origin and half the depth of 110 along Z; the
    // tolerance absorbs rounding.
    EXPECT_NEAR(r.body_bottom_point.z, 55.0, 1e-12);
    // The fallback lens: the default body, offsets 0, a straight lens of 10 cm by 5 cm.
    EXPECT_EQ(r.fallback_lens_casing, (CasingParams{80, 40, 1.1 * 100, 0, 0, 0, 10, 5, 5, 5, 0}));
    // Behind a clear flag the record keeps what it held.
    const ResolvedProjector marked = Marked();
    EXPECT_EQ(r.body_centre, marked.body_centre);
    EXPECT_EQ(r.body_base_point, marked.body_base_point);
    EXPECT_EQ(r.mesh_shift, marked.mesh_shift);
    EXPECT_EQ(r.proj_dir, marked.proj_dir);
    EXPECT_EQ(r.lens_diameter, -7.0);
    EXPECT_EQ(r.lens_protrusion, -7.0);
    EXPECT_EQ(r.casing_spec.body_width, -7.0);
    EXPECT_TRUE(r.casing_builds_lens);
    EXPECT_EQ(r.casing_mount, marked.casing_mount);
    EXPECT_EQ(r.body_mesh, marked.body_mesh);
    EXPECT_EQ(r.lens_mesh, marked.lens_mesh);
}

TEST(PlaceDatabaseModelMeshes, MatchesTheLibraryPlacementInHostUnits) {
    ModelGeometry body = Mesh(4, 4);
    // Replaces the helper's points but keeps its four texture coordinates. The counts still match,
    // so the coordinates reach the body mesh.
    body.vertices = {{0, 0, 0}, {0.6, 0, 0}, {0.6, 0.3, 0.9}, {0, 0.3, 0.9}};
    body.faces = {ModelPolygon{0, 1, 2, 3}};
    ModelGeometry lens;
    lens.vertices = {{-0.05, -0.05, 0}, {0.05, 0.05, 0.12}};
    lens.faces = {ModelPolygon{0, 1, 0, -1}};
    lens.has_box_origin = true;
    lens.box_origin = {0.01, 0.02, 0.03};
    lens.has_direction_node = true;
    // One unit from the box origin along Z, so the lens has a direction to take over.
    lens.direction_node = {0.01, 0.02, 1.03};
    const common_ketra::DbModelPlacement p = common_ketra::ComputeDbModelPlacement(&body, &lens);
    // Without these parts the record would keep its markers and the comparisons below would mean
    // nothing.
    ASSERT_TRUE(p.has_body_mesh && p.has_lens_mesh && p.has_mesh_shift && p.has_proj_dir);

    ResolvedProjector r = Marked();
    PlaceDatabaseModelMeshes(r, &body, &lens);
    EXPECT_TRUE(r.body_mesh_valid);
    EXPECT_EQ(r.body_mesh.uvs.size(), 4u);
    EXPECT_EQ(r.body_mesh.points[2], Vector(60, 30, -90));
    EXPECT_TRUE(r.lens_mesh_valid);
    // The triangle 0, 1, 0 reversed after its first corner is 0, 0, 1, with the last corner
    // repeated.
    EXPECT_EQ(r.lens_mesh.polygons[0], (HostPolygon{0, 0, 1, 1}));
    // Sizes are lengths, so they are scaled but keep their sign, unlike the points below, whose Z
    // is negated.
    EXPECT_EQ(r.body_size, Vector(p.body_size[0] * 100, p.body_size[1] * 100, p.body_size[2] * 100));
    EXPECT_EQ(r.body_centre, Vector(p.body_center.x * 100, p.body_center.y * 100, -p.body_center.z * 100));
    EXPECT_EQ(r.body_base_point, Vector(p.body_base.x * 100, p.body_base.y * 100, -p.body_base.z * 100));
    EXPECT_EQ(r.body_front_point,
              Vector(p.body_box_origin.x * 100, p.body_box_origin.y * 100, -p.body_box_origin.z * 100));
    EXPECT_EQ(r.body_bottom_point, Vector(p.base_pivot.x * 100, p.base_pivot.y * 100, -p.base_pivot.z * 100));
    EXPECT_EQ(r.mesh_shift, Vector(p.mesh_shift.x * 100, p.mesh_shift.y * 100, -p.mesh_shift.z * 100));
    EXPECT_EQ(r.proj_dir, Vector(p.proj_dir.x, p.proj_dir.y, -p.proj_dir.z));  // not scaled
    EXPECT_EQ(r.lens_diameter, p.lens_diameter * 100);
    EXPECT_EQ(r.lens_protrusion, p.lens_protrusion * 100);
    EXPECT_FALSE(r.fallback_lens);
    EXPECT_EQ(r.fallback_lens_casing.body_width, -7.0);  // no fallback lens: kept
    EXPECT_FALSE(r.body_is_procedural);
    EXPECT_EQ(r.casing_spec.body_width, -7.0);  // not procedural: kept
}

}  // namespace
}  // namespace cinema
