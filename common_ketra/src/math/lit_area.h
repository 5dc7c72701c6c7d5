// How many square metres of receiving surfaces the projectors light: every beam's picture pyramid is clipped
// onto every receiving triangle, the footprints of all beams on a triangle are united exactly, and each
// triangle's lit area is then reduced by the share of a grid of sample points that no beam reaches unblocked,
// within a global budget of occlusion tests. Runs on the calling thread; world points in metres.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "math/light_source.h"
#include "math/matrix4x4.h"
#include "math/point2d.h"
#include "math/vector3d.h"

namespace common_ketra {

struct LitArea {
    double area = 0.0;         // square metres
    bool approximate = false;  // the test budget ran out: some triangles counted whole, unoccluded
};

struct LitAreaReceiver {
    std::vector<Vector3D> points;                        // world, metres
    std::vector<std::array<std::int32_t, 3>> triangles;  // indices into points
};

// a x + b y + c z + d; a point is inside when the value is <= 0.
using ClipPlane = std::array<double, 4>;

// One usable light's picture pyramid in its local frame (four sides through the lens and a near plane).
struct BeamClipVolume {
    std::int64_t light_index = 0;  // position in the caller's light list
    std::array<ClipPlane, 5> planes{};
    Matrix4x4 to_local;  // inverse of the light's frame
    Matrix4x4 frame;
};

// A receiving triangle that some beam reaches, with its footprints in the triangle's plane frame.
struct LitTriangle {
    Vector3D origin;
    Vector3D e1;
    Vector3D e2;
    std::vector<std::vector<Point2D>> footprints;  // convex, (u, v) along e1 and e2
    std::vector<double> signs;                     // orientation of each footprint, +1 or -1
    std::vector<std::int32_t> beams;               // index of each footprint's BeamClipVolume
    double union_area = 0.0;
};

// The area of the union of convex polygons (either orientation), exact up to rounding.
double UnionAreaOfConvexPolygons(const std::vector<std::vector<Point2D>>& polygons);

// Sutherland-Hodgman against five planes; empty, or at least three points.
std::vector<Vector3D> ClipPolygonToPlanes(std::vector<Vector3D> polygon,
                                          const std::array<ClipPlane, 5>& planes);

// `occluded` (may be empty) answers true when the light is blocked on its way to the world point. Throws the
// matrix error for a light whose frame cannot be inverted; exceptions of `occluded` pass through.
LitArea ComputeLitArea(const std::vector<ProjectorLightSource>& lights,
                       const std::vector<LitAreaReceiver>& receivers, const LightBlockingTest& occluded,
                       std::int32_t sample_budget, std::int32_t max_samples_per_triangle,
                       std::int32_t max_tests);

}  // namespace common_ketra
