/*
 * Converts a builder's mesh into the library's record by scaling and mirroring it, wraps index
 * lists as a mesh, and measures the box around a set of points.
 */
#include "model/model_geometry.h"

#include <algorithm>

namespace common_ketra {

ModelGeometry ModelGeometryFromMesh(const MeshBuffer& mesh, double scale) {
    ModelGeometry geometry;
    geometry.vertices.reserve(mesh.points.size());
    geometry.faces.reserve(mesh.faces.size());
    for (const Vector3D& p : mesh.points) geometry.vertices.emplace_back(p.x * scale, p.y * scale, -p.z * scale);
    for (const MeshFace& f : mesh.faces) {
        // The mirror alone would turn faces inside out, so the corners after a are listed in
        // reverse.
        geometry.faces.push_back(f.triangle ? ModelPolygon{f.a, f.c, f.b, -1} : ModelPolygon{f.a, f.d, f.c, f.b});
    }
    return geometry;
}

MeshData MakeMeshData(std::vector<Vector3D> points, std::vector<std::vector<std::int32_t>> polygons) {
    return MeshData{std::move(points), std::move(polygons)};
}

PointBounds ComputePointBounds(const std::vector<Vector3D>& points) {
    PointBounds bounds;
    if (points.empty()) return bounds;
    // Starting from a real point, not from zero, keeps the origin out of the box: points at x = 2
    // and 5 give 2 to 5.
    bounds.min = bounds.max = points.front();
    for (const Vector3D& p : points) {
        bounds.min = {std::min(bounds.min.x, p.x), std::min(bounds.min.y, p.y), std::min(bounds.min.z, p.z)};
        bounds.max = {std::max(bounds.max.x, p.x), std::max(bounds.max.y, p.y), std::max(bounds.max.z, p.z)};
    }
    bounds.valid = true;
    return bounds;
}

}  // namespace common_ketra
