/*
 * Checks the builder that turns a LensSpec into a closed triangle mesh with an exit point and
 * direction. Type 0 is straight, type 1 bends by 90 degrees and type 2 by 180. The tests go from
 * refused specs and clamped counts to exact vertex and face counts, positions and materials, then
 * to the ring functions. They index vertices directly, so they depend on the build order: tube
 * rings from the root, back-cap centre, front rings, glass centre. The helpers from mesh_checks
 * test that the surface is closed and faces outward.
 */
#include "model/lens_mesh.h"

#include "mesh_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace common_ketra {
namespace {

using mesh_checks::ClosedMeshFault;
using mesh_checks::PolygonsOf;
using mesh_checks::SignedVolume;

// Comparisons with NaN are false, so a check written as "x <= 0" would let it through. The NaN
// rows below make sure that such a size is refused.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The order of the checks is part of the result, as some specs break several rules. With NaN as
// diameter and L2 at 0 the diameter is named; in a bent-90 lens with L1 and L2 both 0 it is L2. A
// failed build returns an empty mesh and -1 as first glass face, so no half-built geometry reaches
// the caller.
TEST(LensMesh, RefusesInvalidSpecsWithTheFirstFault) {
    struct Case {
        LensSpec lens;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{0, 0.0, 0.05, 0.2, 0.15, 0}, "lens diameter must be > 0"},
        {{1, kNaN, 0.0, 0.0, 0.0, 0}, "lens diameter must be > 0"},
        {{0, 0.1, 0.0, 0.2, 0.15, 0}, "straight lens: L1 must be > 0"},
        {{0, 0.1, kNaN, 0.2, 0.15, 0}, "straight lens: L1 must be > 0"},
        {{1, 0.1, 0.0, 0.0, 0.15, 0}, "bent lens: L2 must be > 0"},
        {{2, 0.1, 0.0, -1.0, 0.15, 0}, "bent lens: L2 must be > 0"},
        {{2, 0.1, 0.0, 0.3, 0.15, 0}, "bent-180 lens: L1 must be > 0"},
        {{1, 0.1, 0.0499, 0.2, 0.15, 0}, "bent-90 lens: L1 must be at least half the diameter"},
        {{1, 0.1, kNaN, 0.2, 0.15, 0}, "bent-90 lens: L1 must be at least half the diameter"},
        {{2, 0.1, 0.05, 0.1, 0.15, 0}, "bent-180 lens: L2 must exceed the diameter and L3 be > 0"},
        {{2, 0.1, 0.05, 0.3, 0.0, 0}, "bent-180 lens: L2 must exceed the diameter and L3 be > 0"},
        {{3, 0.1, 0.05, 0.2, 0.15, 0}, "unknown lens type"},
        {{-1, 0.1, 0.0, 0.0, 0.0, 0}, "unknown lens type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const LensGeometryResult result = BuildLensGeometry(c.lens, 24, 1);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.message);
        EXPECT_TRUE(result.mesh.vertices.empty());
        EXPECT_TRUE(result.mesh.faces.empty());
        EXPECT_EQ(result.glass_first_face, -1);
    }
    // The boundary of the bent-90 rule is valid.
    EXPECT_TRUE(BuildLensGeometry({1, 0.1, 0.05, 0.2, 0.15, 0}, 24, 1).ok);
}

// Counts above the limits must give the same mesh as the limits themselves, so a huge request
// can't exhaust memory or overflow the index arithmetic. The ring functions are called directly
// too, because they clamp on their own.
TEST(LensMesh, RingAndBendCountsAreClamped) {
    const LensGeometryResult most = BuildLensGeometry({0, 0.1, 0.2, 0.2, 0.15, 0}, kMaxLensSegments, 1);
    const LensGeometryResult more = BuildLensGeometry({0, 0.1, 0.2, 0.2, 0.15, 0}, 2147483647, 1);
    ASSERT_TRUE(more.ok);
    EXPECT_EQ(more.mesh.vertices.size(), static_cast<std::size_t>(8 * kMaxLensSegments + 2));
    EXPECT_EQ(more.mesh.vertices, most.mesh.vertices);
    const LensSpec bent{2, 0.1, 0.3, 0.3, 0.2, 0};
    const LensGeometryResult bends = BuildLensGeometry(bent, 8, kMaxLensBendSegments);
    const LensGeometryResult many = BuildLensGeometry(bent, 8, 2147483647);
    ASSERT_TRUE(many.ok) << many.error;
    EXPECT_EQ(many.mesh.vertices, bends.mesh.vertices);
    EXPECT_EQ(MakeRing({}, {0, 0, 1}, 1.0, 2147483647).size(), static_cast<std::size_t>(kMaxLensSegments));
    EXPECT_EQ(MakeArcRings({}, 1.0, 0.1, 4, 0.0, 1.0, 2147483647).size(),
              static_cast<std::size_t>(kMaxLensBendSegments) + 1);
    // No segment at all is one: the rings at both ends, never a division by zero.
    for (const std::int32_t m : {0, -3, -2147483647 - 1}) {
        const auto ends = MakeArcRings({}, 1.0, 0.1, 4, 0.0, 1.0, m);
        ASSERT_EQ(ends.size(), 2u) << m;
        // The first ring is centred at x = cos 0 = 1 and has a tube radius of 0.1, so its first
        // point lies within 0.11 of that.
        EXPECT_NEAR(ends[0][0].x - std::cos(0.0), 0.0, 0.11) << m;
        for (const auto& ring : ends)
            for (const Vector3D& p : ring) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z)) << m;
    }
}

// Fewer than three segments can't enclose a volume, so -5 and 2 build as 3. That gives 8 * 3 + 2 =
// 26 vertices and 27 faces, with the glass starting at face 21. The two extra vertices are the
// centres of the back cap and the glass.
TEST(LensMesh, StraightLensCountsExitAndMaterials) {
    for (const std::int32_t segments : {-5, 2, 3, 24, 61}) {
        SCOPED_TRACE(segments);
        const LensGeometryResult r = BuildLensGeometry({0, 0.1, 0.2, 0.2, 0.15, 0}, segments, 1);
        ASSERT_TRUE(r.ok);
        const std::int32_t n = std::max(3, segments);
        EXPECT_EQ(r.mesh.vertices.size(), static_cast<std::size_t>(8 * n + 2));
        EXPECT_EQ(r.mesh.faces.size(), static_cast<std::size_t>(9 * n));
        EXPECT_EQ(r.glass_first_face, 7 * n);  // back cap, two flange joins, front ring, three bezel joins
        ASSERT_EQ(r.mesh.face_materials.size(), r.mesh.faces.size());
        for (std::size_t i = 0; i < r.mesh.faces.size(); ++i) {
            // Material 0 is "LensOff" and 1 is "LensOn"; only the glass faces at the end of the
            // list use the second.
            EXPECT_EQ(r.mesh.face_materials[i], static_cast<std::int32_t>(i) >= 7 * n ? 1 : 0);
        }
        EXPECT_EQ(r.mesh.materials, (std::vector<std::string>{"LensOff", "LensOn"}));
        EXPECT_EQ(r.exit_point, Vector3D(0, 0, -0.2));
        EXPECT_EQ(r.exit_dir, Vector3D(0, 0, -1));
        EXPECT_EQ(r.smooth_angle_deg, 40.0);
        EXPECT_TRUE(r.mesh.uvs.empty());
        EXPECT_FALSE(r.mesh.procedural);
        EXPECT_EQ(r.mesh.preset.lens.l1, 0.05);  // the preset stays at its defaults
    }
}

TEST(LensMesh, StraightLensShape) {
    const LensGeometryResult r = BuildLensGeometry({0, 0.1, 0.2, 0.2, 0.15, 0}, 24, 1);
    ASSERT_TRUE(r.ok);
    const auto& v = r.mesh.vertices;
    // Ring 0 at the root, (-r cos t, -r sin t, 0).
    EXPECT_NEAR(v[0].x, -0.05, 1e-12);
    EXPECT_NEAR(v[0].y, 0.0, 1e-12);
    // With 24 points per ring, index 6 is a quarter turn, which puts the point at y = -r = -0.05.
    EXPECT_NEAR(v[6].y, -0.05, 1e-12);
    EXPECT_EQ(v[24], Vector3D());  // back-cap centre
    // The flange reaches 1.1 r; the glass lies behind the front plane z = -0.2.
    const PointBounds b = ComputePointBounds(r.mesh);
    EXPECT_NEAR(b.max.x, 0.055, 1e-12);
    EXPECT_NEAR(b.min.z, -0.2, 1e-12);
    EXPECT_NEAR(b.max.z, 0.0, 1e-12);
    const Vector3D glass_centre = v.back();
    EXPECT_NEAR(glass_centre.z, -0.198, 1e-12);  // 0.2 d2 behind the front, d2 = 0.1 D
    // Each glass vertex has to stay strictly behind the front plane, including those on the rim
    // and not just the centre.
    for (std::size_t f = static_cast<std::size_t>(r.glass_first_face); f < r.mesh.faces.size(); ++f) {
        const ModelPolygon& p = r.mesh.faces[f];
        for (const std::int32_t i : {p.a, p.b, p.c}) EXPECT_GT(v[i].z, -0.2 + 1e-9);
    }
}

// A closed surface with positive signed volume has its faces wound outward. Both checks are
// needed: a closed mesh may be inside out, and a volume alone doesn't reveal a hole.
TEST(LensMesh, EveryTypeIsAClosedOutwardSurface) {
    struct Case {
        LensSpec lens;
        std::int32_t bend_segments;
        // The root gives one ring. Each bend adds one ring when mitred (0 or 1 segments) and
        // segments + 1 when rounded. A bent-90 lens with 6 segments has 1 + 7 = 8, and a bent-180
        // lens with 5 has 1 + 6 + 6 = 13.
        std::size_t tube_rings;  // rings before the back-cap centre
        Vector3D exit_point;
        Vector3D exit_dir;
    };
    // With these sizes the bent-90 exit lies at x = 0.1 + 0.4 = 0.5, as L2 is counted from beyond
    // the diameter. The bent-180 exit lies at x = 0.4 and comes back to z = -(0.3 - 0.25) = -0.05.
    const double d = 0.1, l1 = 0.3, l2 = 0.4, l3 = 0.25;
    const std::vector<Case> cases = {
        {{0, d, l1, l2, l3, 0}, 1, 1, {0, 0, -l1}, {0, 0, -1}},
        {{1, d, l1, l2, l3, 0}, 1, 2, {d + l2, 0, -l1}, {1, 0, 0}},
        {{1, d, l1, l2, l3, 0}, 0, 2, {d + l2, 0, -l1}, {1, 0, 0}},
        {{1, d, l1, l2, l3, 0}, 6, 8, {d + l2, 0, -l1}, {1, 0, 0}},
        {{2, d, l1, l2, l3, 0}, 1, 3, {l2, 0, -(l1 - l3)}, {0, 0, 1}},
        {{2, d, l1, l2, l3, 0}, 5, 13, {l2, 0, -(l1 - l3)}, {0, 0, 1}},
        // A rounded fold with almost no straight stretch between its arcs.
        {{2, d, l1, 0.2, l3, 0}, 4, 11, {0.2, 0, -(l1 - l3)}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.lens.type << " bends " << c.bend_segments);
        const std::int32_t n = 16;
        const LensGeometryResult r = BuildLensGeometry(c.lens, n, c.bend_segments);
        ASSERT_TRUE(r.ok) << r.error;
        // For the straight case this is 16 + 1 + 112 + 1 = 130 vertices, matching the 8n + 2 of
        // the straight-lens test.
        EXPECT_EQ(r.mesh.vertices.size(), c.tube_rings * n + 1 + 7 * n + 1);
        EXPECT_EQ(r.mesh.faces.size(), (c.tube_rings - 1) * n + n + 7 * n + n);
        // Tube sides, back cap and the front rings come before the glass, so the start index grows
        // with the number of tube rings.
        EXPECT_EQ(r.glass_first_face, static_cast<std::int32_t>((c.tube_rings - 1) * n + n + 6 * n));
        const auto polygons = PolygonsOf(r.mesh);
        EXPECT_EQ(ClosedMeshFault(polygons, r.mesh.vertices.size()), "");
        EXPECT_GT(SignedVolume(polygons, r.mesh.vertices), 0.0);
        EXPECT_NEAR(r.exit_point.x, c.exit_point.x, 1e-12);
        EXPECT_NEAR(r.exit_point.y, c.exit_point.y, 1e-12);
        EXPECT_NEAR(r.exit_point.z, c.exit_point.z, 1e-12);
        EXPECT_EQ(r.exit_dir, c.exit_dir);
    }
}

// A single-segment bend is one shared ring tilted between two tubes. If its points left the mitre
// plane, one of the tubes would have a skewed end. Ring 0 is the root, so the bends start at n and
// 2n.
TEST(LensMesh, MitredElbowRingLiesInTheMitrePlane) {
    const std::int32_t n = 12;
    const LensGeometryResult r = BuildLensGeometry({2, 0.1, 0.3, 0.4, 0.25, 0}, n, 1);
    ASSERT_TRUE(r.ok);
    for (std::int32_t i = 0; i < n; ++i) {
        const Vector3D a = r.mesh.vertices[n + i];      // first bend: x + z = l1 (z negated by the finish)
        const Vector3D b = r.mesh.vertices[2 * n + i];  // second bend: x - z = l2 - l1
        EXPECT_NEAR(a.x - a.z, 0.3, 1e-12);
        EXPECT_NEAR(b.x + b.z, 0.4 - 0.3, 1e-12);
    }
}

// A flange on such a short arm is dropped together with its two rings and 2n faces: with n = 8
// that is 50 vertices and 56 faces instead of 66 and 72. The mesh must still close, with the cap
// joined straight to the bezel.
TEST(LensMesh, TinyArmBuildsNoFlange) {
    // An arm of 0.00015 working units gives d1 = 0.000075 <= 0.0001.
    const std::int32_t n = 8;
    const LensGeometryResult r = BuildLensGeometry({0, 0.1, 0.0000015, 0.2, 0.15, 0}, n, 1);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.mesh.vertices.size(), static_cast<std::size_t>(6 * n + 2));
    EXPECT_EQ(r.mesh.faces.size(), static_cast<std::size_t>(7 * n));
    // The bezel starts at the tube radius.
    const Vector3D front = r.mesh.vertices[n + 1];
    // Vertex n is the back-cap centre, so n + 1 opens the first ring after it. Its radius equals
    // the tube's 0.05, not the flange's 0.055.
    EXPECT_NEAR(std::hypot(front.x, front.y), 0.05, 1e-12);
    EXPECT_EQ(ClosedMeshFault(PolygonsOf(r.mesh), r.mesh.vertices.size()), "");
}

// The clamp changes only the lengths that would make a bend impossible. A fold with L2 below the
// diameter of 0.1 is raised to 0.11, and a bent-90 L1 of 0.02 to half the diameter, 0.05, which
// the builder accepts as the boundary. A straight lens keeps its lengths, even an L1 well under
// half its diameter.
TEST(LensMesh, ClampKeepsBentLensesBuildable) {
    LensSpec folded{2, 0.1, 0.3, 0.05, 0.2, 0};
    ClampProceduralLensParams(folded);
    EXPECT_DOUBLE_EQ(folded.l2, 0.11);
    LensSpec bent{1, 0.1, 0.02, 0.2, 0.2, 0};
    ClampProceduralLensParams(bent);
    EXPECT_DOUBLE_EQ(bent.l1, 0.05);
    EXPECT_TRUE(BuildLensGeometry(bent, 24, 1).ok);
    LensSpec straight{0, 0.3, 0.01, 0.05, 0.2, 0};
    ClampProceduralLensParams(straight);
    EXPECT_EQ(straight.l1, 0.01);
    EXPECT_EQ(straight.l2, 0.05);
}

// The axis has length 5 here, yet the ring keeps its radius of 2, so only the axis direction
// counts. Around centre (1, 2, 3) the first point has x = 1 - 2 = -1 and the second, a quarter
// turn on, has y = 2 - 2 = 0.
TEST(LensMesh, RingBuildingBlocks) {
    const std::vector<Vector3D> ring = MakeRing({1, 2, 3}, {0, 0, 5}, 2.0, 4);
    ASSERT_EQ(ring.size(), 4u);
    EXPECT_NEAR(ring[0].x, -1.0, 1e-12);  // (-r cos t, -r sin t) about the centre
    EXPECT_NEAR(ring[1].y, 0.0, 1e-12);
    EXPECT_NEAR(ring[1].x, 1.0, 1e-12);
    // An axis along y uses the second reference direction.
    for (const Vector3D& p : MakeRing({}, {0, 1, 0}, 1.0, 6)) {
        EXPECT_NEAR(p.y, 0.0, 1e-12);
        EXPECT_NEAR(p.Length(), 1.0, 1e-12);
    }
    // The arc runs from pi to pi / 2 in 3 segments, which makes 4 rings because both ends are
    // included. Centres follow (1 + cos t, 0, sin t), so the path starts at the origin. The last
    // ring must lie flat in the plane x = 1, or a straight tube joined to it would start askew.
    const auto arc = MakeArcRings({1, 0, 0}, 1.0, 0.1, 5, 3.14159265358979323846, 3.14159265358979323846 / 2, 3);
    ASSERT_EQ(arc.size(), 4u);
    EXPECT_NEAR(arc.back()[0].x - 1.0, 0.0, 1e-12);  // last centre (1, 0, 1), ring normal to +x
    for (const Vector3D& p : arc.back()) EXPECT_NEAR(p.x, 1.0, 1e-12);
}

}  // namespace
}  // namespace common_ketra
