/*
 * Checks how a body model and a lens model, either of which may be null, turn into sizes, offsets
 * and build flags for drawing a projector. Small helpers make mesh or procedural models, and the
 * tests walk through their combinations: neither, a mesh body, a mesh lens, a procedural body
 * alone or behind a lens mesh, and a procedural lens on a mesh body. The last test calls the
 * procedural casing resolver directly with absent and out-of-range specs. Values taken over
 * unchanged or clamped are mostly compared exactly, computed ones mostly within 1e-12.
 */
#include "model/db_model_placement.h"

#include "model/box_body_mesh.h"

#include <gtest/gtest.h>

namespace common_ketra {
namespace {

void ExpectNear(const Vector3D& actual, const Vector3D& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.z, expected.z, 1e-12);
}

// A mesh model spanning the box from `min` to `max` (one quad per corner set is enough for the bounds).
ModelGeometry BoxModel(const Vector3D& min, const Vector3D& max) {
    ModelGeometry g;
    g.vertices = {min, max, {min.x, max.y, min.z}, {max.x, min.y, max.z}};
    // The face matters as much as the bounds: a model with points but no faces is not treated as a
    // mesh.
    g.faces = {{0, 1, 2, 3}};
    return g;
}

// Fills both presets whatever the kind is; the tests pass 0 for a body and 1 for a lens. The body
// values are width, height and depth, then the x and y offsets of the lens from the mount.
ModelGeometry ProceduralModel(std::int32_t kind) {
    ModelGeometry g;
    g.procedural = true;
    g.preset.kind = kind;
    g.preset.body = {0.6, 0.3, 0.9, 0.1, 0.05};
    g.preset.lens = {0, 0.12, 0.08, 0.2, 0.15, 0};
    return g;
}

TEST(DbModelPlacement, NoModelsAtAll) {
    const DbModelPlacement p = ComputeDbModelPlacement(nullptr, nullptr);
    EXPECT_EQ(p.body_size, (BodySize{0.8, 0.4, 1.1}));
    EXPECT_TRUE(p.fallback_body);
    EXPECT_TRUE(p.fallback_lens);
    EXPECT_FALSE(p.has_body_center);
    EXPECT_EQ(p.body_box_origin, Vector3D());
    // Bottom centre of the default 0.8 x 0.4 x 1.1 body, whose front face is at the origin: y =
    // -0.4 / 2 and z = -1.1 / 2.
    ExpectNear(p.base_pivot, {0, -0.2, -0.55});
    EXPECT_EQ(p.fallback_lens_params.type, 0);
    EXPECT_EQ(p.fallback_lens_params.diameter, 0.1);
    EXPECT_EQ(p.fallback_lens_params.l1, 0.05);
    EXPECT_EQ(p.fallback_lens_params.l2, 0.05);
    EXPECT_EQ(p.fallback_lens_params.l3, 0.05);
    EXPECT_EQ(p.fallback_lens_frame.l1_eff, 0.05);
    EXPECT_EQ(p.fallback_lens_frame.lens_exit, Vector3D(0, 0, 0.05));
    EXPECT_EQ(p.fallback_lens_frame.proj_dir, Vector3D(0, 0, 1));
    // The filled frame is turned half a turn about x, so its z axis points against the projection
    // direction.
    EXPECT_EQ(p.fallback_lens_frame.lens_axis_y, Vector3D(0, -1, 0));
    EXPECT_EQ(p.fallback_lens_frame.lens_axis_z, Vector3D(0, 0, -1));
    EXPECT_FALSE(p.procedural.build_body);
    EXPECT_FALSE(p.procedural.build_lens);
}

TEST(DbModelPlacement, AxesOfAnUnfilledFallbackFrame) {
    // Nothing has been computed here, so the axes are still the identity, unlike the flipped y and
    // z that a computed fallback lens gets.
    const DbModelPlacement fresh;
    EXPECT_EQ(fresh.fallback_lens_frame.lens_axis_x, Vector3D(1, 0, 0));
    EXPECT_EQ(fresh.fallback_lens_frame.lens_axis_y, Vector3D(0, 1, 0));
    EXPECT_EQ(fresh.fallback_lens_frame.lens_axis_z, Vector3D(0, 0, 1));
}

TEST(DbModelPlacement, BodyMeshGivesSizeCentreAndBase) {
    const ModelGeometry body = BuildBoxBodyMesh(0.5, 0.3, 0.7);
    const DbModelPlacement p = ComputeDbModelPlacement(&body, nullptr);
    EXPECT_TRUE(p.has_body_mesh);
    EXPECT_FALSE(p.fallback_body);
    EXPECT_NEAR(p.body_size[0], 0.5, 1e-12);
    EXPECT_NEAR(p.body_size[1], 0.3, 1e-12);
    EXPECT_NEAR(p.body_size[2], 0.7, 1e-12);
    ExpectNear(p.body_center, {0, 0, -0.35});
    ExpectNear(p.body_base, {0, -0.15, -0.35});
    // The box origin is the centre of the front face, half the depth ahead of the body centre:
    // -0.35 + 0.7 / 2 = 0.
    ExpectNear(p.body_box_origin, {0, 0, 0});
    ExpectNear(p.base_pivot, p.body_base);

    // A flat body (no z extent) keeps the default depth.
    const ModelGeometry flat = BoxModel({-0.3, -0.1, 0.2}, {0.3, 0.1, 0.2});
    const DbModelPlacement q = ComputeDbModelPlacement(&flat, nullptr);
    EXPECT_NEAR(q.body_size[0], 0.6, 1e-12);
    EXPECT_NEAR(q.body_size[1], 0.2, 1e-12);
    EXPECT_EQ(q.body_size[2], 1.1);
    // The substituted depth also moves the box origin: the flat mesh lies at z = 0.2, and half of
    // 1.1 is added to it.
    ExpectNear(q.body_box_origin, {0, 0, 0.2 + 0.55});
}

TEST(DbModelPlacement, LensMeshWithMarkerNodes) {
    ModelGeometry lens = BoxModel({-0.06, -0.04, 0.0}, {0.06, 0.04, 0.2});
    lens.has_box_origin = true;
    lens.box_origin = {0.1, 0.2, 0.3};
    lens.has_direction_node = true;
    // The direction node lies 2 units from the box origin, so the unit vector expected below also
    // shows that the distance between the nodes drops out.
    lens.direction_node = {0.1, 0.2, 0.3 + 2.0};
    const DbModelPlacement p = ComputeDbModelPlacement(nullptr, &lens);
    EXPECT_TRUE(p.has_lens_mesh);
    EXPECT_TRUE(p.has_lens_geometry);
    // The mesh is 0.12 wide and 0.08 high, and the diameter is 0.08.
    EXPECT_NEAR(p.lens_diameter, 0.08, 1e-12);
    EXPECT_NEAR(p.lens_protrusion, 0.2, 1e-12);
    EXPECT_FALSE(p.fallback_lens);
    // Nodes turned by -90 degrees about y: (x, y, z) -> (x cos 90 - z, y, z cos 90 + x).
    ExpectNear(p.box_origin, {-0.3, 0.2, 0.1});
    // The shift is the negated box origin, which brings the turned node to the origin.
    ExpectNear(p.mesh_shift, {0.3, -0.2, -0.1});
    EXPECT_TRUE(p.has_proj_dir);
    ExpectNear(p.proj_dir, {-1, 0, 0});

    lens.direction_node = lens.box_origin;  // coinciding nodes give no direction
    EXPECT_FALSE(ComputeDbModelPlacement(nullptr, &lens).has_proj_dir);

    // A tiny mesh still gives a usable diameter and protrusion.
    const ModelGeometry dot = BoxModel({0, 0, 0}, {0.001, 0.002, 0});
    const DbModelPlacement tiny = ComputeDbModelPlacement(nullptr, &dot);
    EXPECT_EQ(tiny.lens_diameter, 0.01);
    EXPECT_EQ(tiny.lens_protrusion, 1e-5);
}

// A lens model without faces gives the same default lens as a null one, with diameter 0.1.
TEST(DbModelPlacement, MeshLensWithoutGeometryUsesTheFallbackOfItsSize) {
    ModelGeometry nodes_only;
    nodes_only.vertices = {{0, 0, 0}};  // points but no faces: not a mesh
    const DbModelPlacement p = ComputeDbModelPlacement(nullptr, &nodes_only);
    EXPECT_FALSE(p.has_lens_mesh);
    EXPECT_TRUE(p.fallback_lens);
    EXPECT_EQ(p.fallback_lens_params.diameter, 0.1);
}

TEST(DbModelPlacement, ProceduralBodyBringsItsOwnLens) {
    const ModelGeometry body = ProceduralModel(0);
    const DbModelPlacement p = ComputeDbModelPlacement(&body, nullptr);
    EXPECT_TRUE(p.has_procedural_body);
    EXPECT_FALSE(p.has_procedural_lens);
    EXPECT_TRUE(p.procedural.build_body);
    // The body alone is enough to have a lens built, although has_procedural_lens stays false
    // because no lens model was passed.
    EXPECT_TRUE(p.procedural.build_lens);
    EXPECT_EQ(p.body_size, (BodySize{0.6, 0.3, 0.9}));
    EXPECT_FALSE(p.has_body_mesh);
    // This flag stays set beside build_body because there is no body mesh, whereas the lens
    // fallback is cleared by the procedural lens.
    EXPECT_TRUE(p.fallback_body);
    EXPECT_FALSE(p.fallback_lens);
    // The body hangs behind its front face at the origin; the default lens (0.1, l1 0.05) sits at the offsets.
    ExpectNear(p.body_center, {0, 0, -0.45});
    ExpectNear(p.body_base, {0, -0.15, -0.45});
    ExpectNear(p.body_box_origin, {0, 0, 0});
    ExpectNear(p.base_pivot, {0, -0.15, -0.45});
    // Minus the lens exit: the offsets 0.1 and 0.05 in x and y, and the default l1 of 0.05 in z.
    ExpectNear(p.mesh_shift, {-0.1, -0.05, -0.05});
    EXPECT_EQ(p.proj_dir, Vector3D(0, 0, 1));
    // The default lens is used, not the one in the body model's preset, which contains neither 0.1
    // nor 0.05.
    EXPECT_EQ(p.lens_diameter, 0.1);
    EXPECT_EQ(p.lens_protrusion, 0.05);
}

TEST(DbModelPlacement, ProceduralBodyIsFittedBehindALensMesh) {
    const ModelGeometry body = ProceduralModel(0);
    const ModelGeometry lens = BoxModel({0.2, -0.1, 0.05}, {0.4, 0.1, 0.25});
    const DbModelPlacement p = ComputeDbModelPlacement(&body, &lens);
    EXPECT_TRUE(p.procedural.build_body);
    EXPECT_FALSE(p.procedural.build_lens);
    EXPECT_TRUE(p.has_lens_mesh);
    EXPECT_FALSE(p.fallback_lens);
    // Mount under the middle of the lens mesh minus the lens offsets, front face at the mesh's back end.
    ExpectNear(p.procedural.mount, {0.3 - 0.1, 0 - 0.05, 0.05});
    // The centre keeps the mount's x and y and lies half of the 0.9 depth behind it.
    ExpectNear(p.body_center, {0.2, -0.05, 0.05 - 0.45});
    ExpectNear(p.body_box_origin, {0.2, -0.05, 0.05});
    EXPECT_NEAR(p.lens_diameter, 0.2, 1e-12);
}

TEST(DbModelPlacement, ProceduralLensOnAMeshBody) {
    const ModelGeometry body = BuildBoxBodyMesh(0.5, 0.3, 0.7);
    ModelGeometry lens = ProceduralModel(1);
    // Type 1 is the lens bent by 90 degrees, so it projects along +y instead of +z.
    lens.preset.lens = {1, 0.1, 0.02, 0.1, 0.15, 0};
    const DbModelPlacement p = ComputeDbModelPlacement(&body, &lens);
    EXPECT_TRUE(p.has_procedural_lens);
    EXPECT_FALSE(p.procedural.build_body);
    EXPECT_TRUE(p.procedural.build_lens);
    EXPECT_TRUE(p.has_body_mesh);
    EXPECT_FALSE(p.fallback_lens);
    // Mount at the mesh body's front face; a bent-90 lens exits at (0, 0.2, 0.07) in front of it.
    ExpectNear(p.procedural.mount, {0, 0, 0});
    ExpectNear(p.mesh_shift, {0, -0.2, -0.07});
    ExpectNear(p.proj_dir, {0, 1, 0});
    // Protrusion counts only the distance in front of the mount along z, not the 0.2 that the exit
    // is raised.
    EXPECT_NEAR(p.lens_protrusion, 0.07, 1e-12);
}

TEST(ResolveProceduralDbCasing, DefaultsAndSanitising) {
    const ProceduralDbCasing fallback =
        ResolveProceduralDbCasing(std::nullopt, std::nullopt, {0.5, 0.25, 0.75}, Vector3D(1, 2, 3), std::nullopt, false);
    EXPECT_FALSE(fallback.build_body);
    EXPECT_FALSE(fallback.build_lens);
    EXPECT_EQ(fallback.body.width, 0.5);
    // Without a body spec the mount comes from the given size and centre: z = 3 + 0.75 / 2. The
    // centre itself is not copied to body_center, which stays zero.
    ExpectNear(fallback.mount, {1, 2, 3.375});
    EXPECT_EQ(fallback.body_center, Vector3D());
    EXPECT_FALSE(fallback.has_mesh_shift);

    const ProceduralDbCasing odd = ResolveProceduralDbCasing(BodySpec{0, 0.2, 0.3, 0, 0}, LensSpec{7, 1, 0, 0, 0, -30},
                                                             {0.8, 0.4, 1.1}, std::nullopt, std::nullopt, true);
    EXPECT_TRUE(odd.build_body);
    EXPECT_TRUE(odd.build_lens);
    // Out-of-range input is corrected, not rejected: width 0 becomes 0.01, type 7 becomes 2 and
    // -30 degrees wraps to 330.
    EXPECT_EQ(odd.body.width, 0.01);
    EXPECT_EQ(odd.lens.type, 2);
    EXPECT_EQ(odd.lens.diameter, 0.01);
    EXPECT_EQ(odd.lens.rotationDeg, 330);
    // The protrusion stays above zero here too, but its floor is 0.001, not the 1e-5 that a flat
    // lens mesh gets.
    EXPECT_EQ(odd.lens_protrusion, 0.001);
}

}  // namespace
}  // namespace common_ketra
