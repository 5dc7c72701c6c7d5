#include "model/projection_gate_mesh.h"

#include "mesh_checks.h"

#include <gtest/gtest.h>

#include <map>

namespace common_ketra {
namespace {

// A 4 x 3 gate 10 units in front of the lens, the cone corners (library frame, light along -z) further out.
GateSpec ConeGate() {
    GateSpec spec;
    spec.width = 4;
    spec.height = 3;
    spec.depth = 10;
    spec.collar = true;
    spec.corners[0] = {-3, -2.5, -12};
    spec.corners[1] = {3, -2.5, -12};
    spec.corners[2] = {3, 2.5, -12};
    spec.corners[3] = {-3, 2.5, -12};
    return spec;
}

// How often each undirected edge is used.
std::map<std::pair<std::int32_t, std::int32_t>, int> EdgeUse(const std::vector<mesh_checks::Polygon>& polygons) {
    std::map<std::pair<std::int32_t, std::int32_t>, int> use;
    for (const auto& p : polygons) {
        for (std::size_t k = 0; k < p.size(); ++k) {
            const auto a = p[k], b = p[(k + 1) % p.size()];
            ++use[{std::min(a, b), std::max(a, b)}];
        }
    }
    return use;
}

TEST(ProjectionGateMesh, CollarIsABandOfEightTrianglesFacingAway) {
    GateSpec spec = ConeGate();
    spec.show_slide = true;
    const GateGeometryResult r = BuildProjectionGateGeometry(spec);
    EXPECT_TRUE(r.collar_built);
    ASSERT_EQ(r.mesh.vertices.size(), 12u);
    ASSERT_EQ(r.mesh.faces.size(), 9u);
    EXPECT_EQ(r.slide_face, 8);
    for (int f = 0; f < 8; ++f) EXPECT_TRUE(r.mesh.faces[f].IsTriangle());
    // A band: the four gate edges and the four cone edges are its borders, each edge between them is shared
    // by two triangles. The slide has points of its own.
    int gate_border = 0, cone_border = 0, slide_border = 0;
    for (const auto& [edge, count] : EdgeUse(mesh_checks::PolygonsOf(r.mesh))) {
        const bool gate = edge.second < 4, cone = edge.first >= 4 && edge.second < 8, slide = edge.first >= 8;
        EXPECT_EQ(count, gate || cone || slide ? 1 : 2) << edge.first << "-" << edge.second;
        gate_border += gate;
        cone_border += cone;
        slide_border += slide;
    }
    EXPECT_EQ(gate_border, 4);
    EXPECT_EQ(cone_border, 4);
    EXPECT_EQ(slide_border, 4);
    for (const ModelPolygon& f : r.mesh.faces) {
        const Vector3D a = r.mesh.vertices[f.a], b = r.mesh.vertices[f.b], c = r.mesh.vertices[f.c];
        EXPECT_GT((b - a).Cross(c - a).Dot(a + b + c), 0.0);
    }
    // The gate rectangle lies at the depth along the light (library -z after the finish: (-y, z, x)).
    EXPECT_EQ(r.mesh.vertices[0], Vector3D(2, -1.5, 10));
    EXPECT_EQ(r.mesh.vertices[4], Vector3D(3, -2.5, 12));  // corner (cx, cy, cz) ends at (-cx, cy, -cz)
    ASSERT_EQ(r.mesh.uvs.size(), 12u);
    EXPECT_EQ(r.mesh.uvs[7], ModelUv{});
    EXPECT_EQ(r.mesh.uvs[8], (ModelUv{0, 1}));
    EXPECT_EQ(r.mesh.uvs[9], (ModelUv{1, 1}));
    EXPECT_EQ(r.mesh.uvs[10], (ModelUv{1, 0}));
    EXPECT_EQ(r.mesh.uvs[11], (ModelUv{0, 0}));
}

TEST(ProjectionGateMesh, CollarScaleIsClamped) {
    for (const auto& [scale, used] : std::vector<std::pair<double, double>>{{0, 0.001}, {5000, 1000}, {2, 2}}) {
        GateSpec spec = ConeGate();
        spec.collar_scale = scale;
        spec.offset_right = 1;
        const GateGeometryResult r = BuildProjectionGateGeometry(spec);
        ASSERT_TRUE(r.collar_built);
        EXPECT_DOUBLE_EQ(r.mesh.vertices[0].z, 10 * used);
        EXPECT_DOUBLE_EQ(r.mesh.vertices[0].x, -(1 - 2) * used);
        EXPECT_TRUE(r.mesh.uvs.empty());
        EXPECT_EQ(r.slide_face, -1);
    }
}

TEST(ProjectionGateMesh, UnusableConeFallsBackToFourQuads) {
    GateSpec behind = ConeGate();
    behind.corners[2] = {3, 2.5, 5};  // behind the lens plane
    GateSpec parallel = ConeGate();
    parallel.corners[1] = {0, 0, 1e-6};
    for (const GateSpec& spec : {behind, parallel}) {
        const GateGeometryResult r = BuildProjectionGateGeometry(spec);
        EXPECT_TRUE(r.collar_built);
        ASSERT_EQ(r.mesh.faces.size(), 4u);
        for (const ModelPolygon& f : r.mesh.faces) EXPECT_FALSE(f.IsTriangle());
    }
}

TEST(ProjectionGateMesh, EnclosureWhenTheConeIsMissing) {
    GateSpec spec = ConeGate();
    spec.corners[3] = {0, 0, 0};
    spec.show_slide = true;
    const GateGeometryResult r = BuildProjectionGateGeometry(spec);
    EXPECT_FALSE(r.collar_built);
    // B = max(1.6 * 2, 4, 1.6 * 1.5, 3) = 4 < 0.999 * 10: back cap, four walls, front wall, tunnel, slide.
    EXPECT_EQ(r.mesh.vertices.size(), 20u);
    EXPECT_EQ(r.mesh.faces.size(), 1u + 4u + 4u + 4u + 1u);
    EXPECT_EQ(r.slide_face, 13);
    const PointBounds b = ComputePointBounds(r.mesh);
    EXPECT_DOUBLE_EQ(b.min.z, -2);  // back wall at -B / 2
    EXPECT_DOUBLE_EQ(b.max.z, 10);  // tunnel to the gate plane
    EXPECT_DOUBLE_EQ(b.max.x, 4);

    spec.collar = false;
    spec.corners[3] = {-3, 2.5, -12};
    spec.depth = 4;  // depth at most B: the window is the gate, no tunnel
    spec.show_slide = false;
    const GateGeometryResult short_box = BuildProjectionGateGeometry(spec);
    EXPECT_FALSE(short_box.collar_built);
    EXPECT_EQ(short_box.mesh.vertices.size(), 12u);
    EXPECT_EQ(short_box.mesh.faces.size(), 9u);
    EXPECT_TRUE(short_box.mesh.uvs.empty());
    EXPECT_EQ(short_box.slide_face, -1);
    // Open box: the window's four edges are the only ones used once.
    int open = 0;
    for (const auto& [edge, count] : EdgeUse(mesh_checks::PolygonsOf(short_box.mesh))) open += count == 1;
    EXPECT_EQ(open, 4);
}

TEST(ProjectionGateMesh, UnusableSizeGivesNothing) {
    for (const auto& size : {Vector3D(4, 3, 0), Vector3D(0, 3, 10), Vector3D(4, -3, 10)}) {
        GateSpec spec = ConeGate();
        spec.width = size.x;
        spec.height = size.y;
        spec.depth = size.z;
        spec.show_slide = true;
        const GateGeometryResult r = BuildProjectionGateGeometry(spec);
        EXPECT_TRUE(r.mesh.vertices.empty());
        EXPECT_TRUE(r.mesh.faces.empty());
        EXPECT_EQ(r.slide_face, -1);
        EXPECT_FALSE(r.collar_built);
    }
}

TEST(ProjectionGateMesh, RectanglePieces) {
    MeshData mesh;
    EXPECT_EQ(AddGateRect(mesh, 1, 2, 3, 0.5, -0.5), 0);
    EXPECT_EQ(mesh.points[0], Vector3D(1, -1.5, -3.5));
    EXPECT_EQ(mesh.points[2], Vector3D(1, 2.5, 2.5));
    EXPECT_EQ(AddGateRect(mesh, 4, 2, 3, 0, 0), 4);
    AddRectCap(mesh, 0);
    AddRectSides(mesh, 0, 4);
    AddRectCap(mesh, 4);
    // A cap, four sides and the opposite cap reversed make a closed box.
    std::reverse(mesh.polygons.back().begin(), mesh.polygons.back().end());
    EXPECT_EQ(mesh_checks::ClosedMeshFault(mesh_checks::PolygonsOf(mesh), mesh.points.size()), "");
    const MeshData slide = BuildSlideFaceMesh(4, 2, 7, 1, 0);
    ASSERT_EQ(slide.points.size(), 4u);
    EXPECT_EQ(slide.points[0], Vector3D(7, -1, -1));
    EXPECT_EQ(slide.polygons, (std::vector<std::vector<std::int32_t>>{{0, 1, 2, 3}}));
}

}  // namespace
}  // namespace common_ketra
