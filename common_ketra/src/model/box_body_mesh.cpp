/*
 * Lays the six sides of a box out in one texture atlas and builds the quad mesh that samples it.
 * BuildBoxBodyMesh takes the rectangles from ComputeBoxAtlasLayout and divides them by the atlas
 * size to get UVs. Both functions rely on one face order, so a change to the order of the
 * rectangles needs the same change in the corner table.
 */
#include "model/box_body_mesh.h"

#include <algorithm>
#include <cmath>

namespace common_ketra {
namespace {

bool PositiveFinite(double v) { return std::isfinite(v) && v > 0.0; }

}  // namespace

BoxAtlasLayout ComputeBoxAtlasLayout(double width, double height, double depth) {
    const double w = width * 100.0;
    const double h = height * 100.0;
    const double d = depth * 100.0;
    BoxAtlasLayout layout;
    // Two columns and three gutters of 2: the right column holds the side faces, d wide, and the
    // bottom, w wide, hence the max. A body of 0.8 x 0.4 x 1.1 gives 80 + 110 + 6 = 196 wide and
    // 80 + 110 + 8 = 198 high.
    layout.width = w + std::max(d, w) + 6.0;
    layout.height = 2.0 * h + d + 8.0;
    layout.faces[0] = {2.0, 2.0, w + 2.0, h + 2.0};
    layout.faces[1] = {2.0, h + 4.0, w + 2.0, 2.0 * h + 4.0};
    layout.faces[2] = {w + 4.0, 2.0, w + d + 4.0, h + 2.0};
    layout.faces[3] = {w + 4.0, h + 4.0, w + d + 4.0, 2.0 * h + 4.0};
    layout.faces[4] = {2.0, 2.0 * h + 6.0, w + 2.0, 2.0 * h + d + 6.0};
    layout.faces[5] = {w + 4.0, 2.0 * h + 6.0, 2.0 * w + 4.0, 2.0 * h + d + 6.0};
    return layout;
}

ModelGeometry BuildBoxBodyMesh(double width, double height, double depth) {
    ModelGeometry geometry;
    // NaN and infinity stop here too, so the divisions by the atlas size below get a finite
    // divisor of at least 6.
    if (!PositiveFinite(width) || !PositiveFinite(height) || !PositiveFinite(depth)) return geometry;

    const BoxAtlasLayout layout = ComputeBoxAtlasLayout(width, height, depth);
    const double w = width / 2.0;
    const double h = height / 2.0;
    const double d = depth;
    // Per face, the points paired with the rectangle's top-left, bottom-left, bottom-right, top-right corner.
    const Vector3D corners[6][4] = {
        {{-w, h, 0}, {-w, -h, 0}, {w, -h, 0}, {w, h, 0}},      // front
        {{w, h, -d}, {w, -h, -d}, {-w, -h, -d}, {-w, h, -d}},  // back
        {{w, h, 0}, {w, -h, 0}, {w, -h, -d}, {w, h, -d}},      // right side
        {{-w, h, -d}, {-w, -h, -d}, {-w, -h, 0}, {-w, h, 0}},  // left side
        {{-w, h, -d}, {-w, h, 0}, {w, h, 0}, {w, h, -d}},      // top
        {{w, -h, -d}, {w, -h, 0}, {-w, -h, 0}, {-w, -h, -d}},  // bottom
    };
    geometry.vertices.reserve(24);
    geometry.uvs.reserve(24);
    geometry.faces.reserve(6);
    for (int face = 0; face < 6; ++face) {
        const BoxAtlasRect& r = layout.faces[face];
        const double u0 = r.x0 / layout.width, u1 = r.x1 / layout.width;
        const double v0 = r.y0 / layout.height, v1 = r.y1 / layout.height;
        const ModelUv uvs[4] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
        // Taken before the four pushes, so it is the index of this face's first point: 0, 4, 8 and
        // so on. Corners are not shared between faces because each face needs its own UV there.
        const auto n = static_cast<std::int32_t>(geometry.vertices.size());
        for (int k = 0; k < 4; ++k) {
            geometry.vertices.push_back(corners[face][k]);
            geometry.uvs.push_back(uvs[k]);
        }
        geometry.faces.push_back({n, n + 1, n + 2, n + 3});
    }
    return geometry;
}

}  // namespace common_ketra
