// The library's mesh record (metres, library frame), the builders' working meshes and point bounds.
#pragma once

#include "math/vector3d.h"
#include "model/procedural_preset.h"

#include <cstdint>
#include <string>
#include <vector>

namespace common_ketra {

// Four point indices; d = -1 marks the triangle (a, b, c).
struct ModelPolygon {
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
    std::int32_t d = -1;

    bool IsTriangle() const { return d < 0; }
    bool operator==(const ModelPolygon&) const = default;
};

struct ModelUv {
    double u = 0.0;
    double v = 0.0;

    bool operator==(const ModelUv&) const = default;
};

struct ModelGeometry {
    std::vector<Vector3D> vertices;
    // One per point; a consumer uses them only when there are exactly as many as vertices.
    std::vector<ModelUv> uvs;
    std::vector<ModelPolygon> faces;
    // Material slot of each face (-1 for none); empty when the model has no slots.
    std::vector<std::int32_t> face_materials;
    // Slot names, indexed by the values of face_materials.
    std::vector<std::string> materials;
    bool has_box_origin = false;
    Vector3D box_origin;
    double box_origin_rotation_y = 0.0;
    bool has_direction_node = false;
    Vector3D direction_node;
    // Read from a procedural preset, which `preset` holds (the face list is then empty).
    bool procedural = false;
    ProceduralPreset preset;
};

// The builders' working mesh. A triangle uses a, b, c only.
struct MeshFace {
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
    std::int32_t d = 0;
    bool triangle = false;
};

struct MeshBuffer {
    std::vector<Vector3D> points;
    std::vector<MeshFace> faces;
};

// An index-list mesh: each polygon holds 3 or 4 point indices.
struct MeshData {
    std::vector<Vector3D> points;
    std::vector<std::vector<std::int32_t>> polygons;
};

struct PointBounds {
    Vector3D min;
    Vector3D max;
    bool valid = false;
};

// Maps every point p to (p.x, p.y, -p.z) * scale; the triangle (a, b, c) becomes (a, c, b, -1) and the quad
// (a, b, c, d) becomes (a, d, c, b), so that every face keeps its outward side after the mirror.
ModelGeometry ModelGeometryFromMesh(const MeshBuffer& mesh, double scale);

MeshData MakeMeshData(std::vector<Vector3D> points, std::vector<std::vector<std::int32_t>> polygons);

// Component-wise minimum and maximum; all zero and not valid for an empty list.
PointBounds ComputePointBounds(const std::vector<Vector3D>& points);
inline PointBounds ComputePointBounds(const ModelGeometry& geometry) { return ComputePointBounds(geometry.vertices); }

}  // namespace common_ketra
