/*
 * Builds the gate as points and polygons in a working frame with the lens at the origin, then
 * turns the result into the output frame and converts it to a ModelGeometry. One of two shapes is
 * made: a collar between the gate rectangle and the cone points, or an open box with a window.
 * Both append the slide quad after their other faces, because the slide's face number and texture
 * coordinates are found by counting back from the end. The polygons have three or four corners,
 * which the final conversion relies on.
 */
#include "model/projection_gate_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace common_ketra {
namespace {

using Polygon = std::vector<std::int32_t>;

constexpr double kTwoPi = 2.0 * std::numbers::pi;

void AppendMesh(MeshData& to, const MeshData& from) {
    // Taken before the insert: the old point count is the shift that makes the copied indices fit
    // the joined list.
    const auto base = static_cast<std::int32_t>(to.points.size());
    to.points.insert(to.points.end(), from.points.begin(), from.points.end());
    for (Polygon polygon : from.polygons) {
        for (std::int32_t& i : polygon) i += base;
        to.polygons.push_back(std::move(polygon));
    }
}

// Four quads from the outer points 4..7 to the gate rectangle 0..3.
void AddFallbackBand(MeshData& mesh) {
    for (std::int32_t i = 0; i < 4; ++i) {
        mesh.polygons.push_back({4 + i, 4 + (i + 1) % 4, (i + 1) % 4, i});
    }
}

// Points `first` .. `first` + 3 ordered by ascending angle; equal angles keep their order.
std::array<std::int32_t, 4> SortedByAngle(const std::vector<double>& angle, std::int32_t first) {
    std::array<std::int32_t, 4> ring = {first, first + 1, first + 2, first + 3};
    for (int i = 1; i < 4; ++i) {
        for (int j = i; j > 0 && angle[ring[j]] < angle[ring[j - 1]]; --j) std::swap(ring[j], ring[j - 1]);
    }
    return ring;
}

// Stitches the gate rectangle (points 0..3) to the cone points (4..7) by eight triangles, walking both rings
// by angle about the cone's mean direction. Falls back to four quads when that direction is not usable.
void AddCollarBand(MeshData& mesh) {
    const std::vector<Vector3D>& p = mesh.points;
    Vector3D sum;
    for (int k = 4; k < 8; ++k) {
        const double length = p[k].Length();
        if (length <= 1e-12) return AddFallbackBand(mesh);
        // Unit directions are summed, so a distant cone point weighs no more than a near one.
        // Opposed directions can cancel out, which the length test below catches.
        sum += p[k] * (1.0 / length);
    }
    const double sum_length = sum.Length();
    if (sum_length <= 1e-9) return AddFallbackBand(mesh);
    const Vector3D n = sum * (1.0 / sum_length);
    for (int k = 0; k < 8; ++k) {
        // Each point must lie in front of the plane through the lens, since its depth along n is a
        // divisor below. The negated test also sends NaN to the fallback.
        if (!(p[k].Dot(n) > 1e-9)) return AddFallbackBand(mesh);
    }
    // The axis must not be nearly parallel to n, or along would shrink towards zero and u would
    // lose its direction.
    const Vector3D reference = std::abs(n.x) < 0.9 ? Vector3D(1, 0, 0) : Vector3D(0, 1, 0);
    const Vector3D along = reference - n * reference.Dot(n);
    const Vector3D u = along * (1.0 / along.Length());
    const Vector3D v = n.Cross(u);

    double plane_x[8], plane_y[8];
    for (int k = 0; k < 8; ++k) {
        const double depth = p[k].Dot(n);
        // Dividing by depth projects along rays from the lens, so points at different distances
        // can be compared by angle. The angles are then taken about the mean of the four projected
        // gate points.
        plane_x[k] = p[k].Dot(u) / depth;
        plane_y[k] = p[k].Dot(v) / depth;
    }
    const double cx = (plane_x[0] + plane_x[1] + plane_x[2] + plane_x[3]) / 4.0;
    const double cy = (plane_y[0] + plane_y[1] + plane_y[2] + plane_y[3]) / 4.0;
    std::vector<double> angle(8);
    for (int k = 0; k < 8; ++k) angle[k] = std::atan2(plane_y[k] - cy, plane_x[k] - cx);

    const auto inner = SortedByAngle(angle, 0);
    const auto outer = SortedByAngle(angle, 4);
    // j0 is the first cone point whose angle is not below that of the first gate point. It may
    // reach 4; the modulo and the added turn below handle the wrap.
    int j0 = 0;
    while (j0 < 4 && angle[outer[j0]] < angle[inner[0]]) ++j0;

    const auto inner_angle = [&](int i) { return angle[inner[i % 4]] + kTwoPi * (i / 4); };
    const auto outer_angle = [&](int j) { return angle[outer[j % 4]] + kTwoPi * (j / 4); };
    int i = 0, j = 0;
    while (i < 4 || j < 4) {
        // Steps on the ring whose next point comes first; a tie steps on the gate ring. With both
        // rings at -135, -45, 45 and 135 degrees, the first triangle advances the gate to -45, the
        // second the cone. Four steps per ring give eight triangles.
        const bool outer_step = i >= 4 || (j < 4 && outer_angle(j0 + j + 1) < inner_angle(i + 1));
        if (outer_step) {
            mesh.polygons.push_back({inner[i % 4], outer[(j0 + j) % 4], outer[(j0 + j + 1) % 4]});
            ++j;
        } else {
            mesh.polygons.push_back({inner[i % 4], outer[(j0 + j) % 4], inner[(i + 1) % 4]});
            ++i;
        }
    }
}

// Turns every face away from the lens at the origin.
void OrientAwayFromOrigin(MeshData& mesh) {
    for (Polygon& polygon : mesh.polygons) {
        const Vector3D& a = mesh.points[polygon[0]];
        const Vector3D& b = mesh.points[polygon[1]];
        const Vector3D& c = mesh.points[polygon[2]];
        // The normal of the first three corners is compared with the direction to their centre.
        // Keeping the first index turns 0, 1, 2, 3 into 0, 3, 2, 1. The slide quad already faces
        // +x and is not turned.
        if ((b - a).Cross(c - a).Dot(a + b + c) <= 0.0) std::reverse(polygon.begin() + 1, polygon.end());
    }
}

MeshData BuildCollarMesh(const GateSpec& spec) {
    // Limits the scale to 0.001 .. 1000; zero, negative and NaN values all give 0.001. The scale
    // moves the gate along its rays from the lens and leaves the cone points alone.
    const double s = std::max(0.001, std::min(spec.collar_scale, 1000.0));
    MeshData mesh;
    const double x = spec.depth * s;
    const double left = (spec.offset_right - spec.width / 2.0) * s, right = (spec.offset_right + spec.width / 2.0) * s;
    const double bottom = (spec.offset_up - spec.height / 2.0) * s, top = (spec.offset_up + spec.height / 2.0) * s;
    mesh.points = {{x, left, bottom}, {x, right, bottom}, {x, right, top}, {x, left, top}};
    // Library corner (1, 2, -5) becomes (5, 1, 2) here. These must follow the gate rectangle
    // directly, as AddCollarBand expects them at 4..7.
    for (const Vector3D& c : spec.corners) mesh.points.emplace_back(-c.z, c.x, c.y);
    AddCollarBand(mesh);
    if (spec.show_slide) {
        AppendMesh(mesh, BuildSlideFaceMesh(spec.width * s, spec.height * s, spec.depth * s, spec.offset_right * s,
                                            spec.offset_up * s));
    }
    OrientAwayFromOrigin(mesh);
    return mesh;
}

}  // namespace

std::int32_t AddGateRect(MeshData& mesh, double x, double a, double b, double oy, double oz) {
    const auto first = static_cast<std::int32_t>(mesh.points.size());
    // AddRectCap and AddRectSides depend on this corner order. It makes the sides face outwards
    // when the second rectangle lies at the larger x.
    mesh.points.insert(mesh.points.end(),
                       {{x, oy - a, oz - b}, {x, oy + a, oz - b}, {x, oy + a, oz + b}, {x, oy - a, oz + b}});
    return first;
}

void AddRectCap(MeshData& mesh, std::int32_t r) { mesh.polygons.push_back({r + 3, r + 2, r + 1, r}); }

void AddRectSides(MeshData& mesh, std::int32_t a, std::int32_t b) {
    mesh.polygons.push_back({a, a + 1, b + 1, b});
    mesh.polygons.push_back({a + 2, a + 3, b + 3, b + 2});
    mesh.polygons.push_back({a + 3, a, b, b + 3});
    mesh.polygons.push_back({a + 1, a + 2, b + 2, b + 1});
}

MeshData BuildSlideFaceMesh(double width, double height, double x, double offset_right, double offset_up) {
    MeshData mesh;
    AddGateRect(mesh, x, width / 2.0, height / 2.0, offset_right, offset_up);
    mesh.polygons.push_back({0, 1, 2, 3});
    return mesh;
}

MeshData BuildOpenBoxMesh(double width, double height, double depth, double offset_right, double offset_up,
                          bool show_slide) {
    const double hw = width / 2.0, hh = height / 2.0;
    // w and h are half sizes. For width 2 and no offset w is 2; with offset 1 it is 2.6, so the
    // window stays inside the front wall.
    const double w = std::max(1.6 * hw + std::abs(offset_right), 2.0 * hw);
    const double h = std::max(1.6 * hh + std::abs(offset_up), 2.0 * hh);
    const double box = std::max(w, h);
    const double length = std::min(depth, box);
    // The window is the gate shrunk towards the lens: with depth 4 and box 2, the front wall
    // stands at 2, k is 0.5 and the window has half the gate's size and offset.
    const double k = length / depth;

    MeshData mesh;
    const std::int32_t r0 = AddGateRect(mesh, -box / 2.0, w, h, 0.0, 0.0);
    const std::int32_t r1 = AddGateRect(mesh, length, w, h, 0.0, 0.0);
    const std::int32_t r2 = AddGateRect(mesh, length, hw * k, hh * k, offset_right * k, offset_up * k);
    AddRectCap(mesh, r0);
    AddRectSides(mesh, r0, r1);
    for (std::int32_t i = 0; i < 4; ++i) {
        mesh.polygons.push_back({r1 + i, r1 + (i + 1) % 4, r2 + (i + 1) % 4, r2 + i});
    }
    if (k < 0.999) {  // the window is smaller than the gate: a tunnel leads on to the gate plane
        const std::int32_t r3 = AddGateRect(mesh, depth, hw, hh, offset_right, offset_up);
        AddRectSides(mesh, r2, r3);
    }
    if (show_slide) AppendMesh(mesh, BuildSlideFaceMesh(width, height, depth, offset_right, offset_up));
    return mesh;
}

GateGeometryResult BuildProjectionGateGeometry(const GateSpec& spec) {
    GateGeometryResult result;
    if (!(spec.width > 0.0) || !(spec.height > 0.0) || !(spec.depth > 0.0)) return result;
    // A single corner at the origin selects the enclosure. collar_built stays true even if
    // AddCollarBand falls back to quads.
    result.collar_built = spec.collar && std::all_of(std::begin(spec.corners), std::end(spec.corners), [](const Vector3D& c) {
                              return std::abs(c.x) + std::abs(c.y) + std::abs(c.z) >= 1e-9;
                          });
    const MeshData working =
        result.collar_built ? BuildCollarMesh(spec)
                            : BuildOpenBoxMesh(spec.width, spec.height, spec.depth, spec.offset_right, spec.offset_up,
                                               spec.show_slide);

    MeshBuffer buffer;
    buffer.points.reserve(working.points.size());
    // A pure rotation, so the faces keep their winding: (5, 1, 2) becomes (-1, 2, -5).
    for (const Vector3D& p : working.points) buffer.points.emplace_back(-p.y, p.z, -p.x);
    for (const Polygon& polygon : working.polygons) {
        if (polygon.size() == 3) {
            buffer.faces.push_back({polygon[0], polygon[1], polygon[2], polygon[2], true});
        } else {
            buffer.faces.push_back({polygon[0], polygon[1], polygon[2], polygon[3], false});
        }
    }
    result.mesh = ModelGeometryFromMesh(buffer, 1.0);
    if (spec.show_slide && !result.mesh.faces.empty()) {
        result.slide_face = static_cast<std::int32_t>(result.mesh.faces.size()) - 1;
        result.mesh.uvs.assign(result.mesh.vertices.size(), ModelUv{});
        // Counts on the slide's corners being the last four vertices, in AddGateRect order. The
        // second texture coordinate is 1 at the lower edge and 0 at the upper.
        const std::size_t last = result.mesh.uvs.size() - 4;
        result.mesh.uvs[last] = {0, 1};
        result.mesh.uvs[last + 1] = {1, 1};
        result.mesh.uvs[last + 2] = {1, 0};
        result.mesh.uvs[last + 3] = {0, 0};
    }
    return result;
}

}  // namespace common_ketra
