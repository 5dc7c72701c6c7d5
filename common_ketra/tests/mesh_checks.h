// Topology checks of meshes for the tests: closed surfaces, consistent winding, enclosed volume.
#pragma once

#include "model/model_geometry.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace common_ketra::mesh_checks {

using Polygon = std::vector<std::int32_t>;

// The corners of each face; a triangle written with a repeated index (or d = -1) has three.
inline std::vector<Polygon> PolygonsOf(const ModelGeometry& g) {
    std::vector<Polygon> polygons;
    for (const ModelPolygon& f : g.faces) {
        polygons.push_back(f.IsTriangle() ? Polygon{f.a, f.b, f.c} : Polygon{f.a, f.b, f.c, f.d});
    }
    return polygons;
}

inline std::vector<Polygon> PolygonsOf(const MeshData& m) {
    std::vector<Polygon> polygons;
    for (const auto& p : m.polygons) {
        Polygon clean;
        for (const std::int32_t i : p) {
            if (clean.empty() || (clean.back() != i && clean.front() != i)) clean.push_back(i);
        }
        polygons.push_back(clean);
    }
    return polygons;
}

// Empty when every edge of the mesh is used once in each direction (closed, consistently wound);
// otherwise a description of the first faulty edge.
inline std::string ClosedMeshFault(const std::vector<Polygon>& polygons, std::size_t point_count) {
    std::map<std::pair<std::int32_t, std::int32_t>, int> directed;
    for (std::size_t f = 0; f < polygons.size(); ++f) {
        const Polygon& p = polygons[f];
        if (p.size() < 3) return "face " + std::to_string(f) + " has fewer than 3 corners";
        for (std::size_t k = 0; k < p.size(); ++k) {
            const std::int32_t a = p[k], b = p[(k + 1) % p.size()];
            if (a < 0 || b < 0 || static_cast<std::size_t>(a) >= point_count ||
                static_cast<std::size_t>(b) >= point_count) {
                return "face " + std::to_string(f) + " has an index outside the point list";
            }
            ++directed[{a, b}];
        }
    }
    for (const auto& [edge, count] : directed) {
        const auto reverse = directed.find({edge.second, edge.first});
        if (count != 1 || reverse == directed.end() || reverse->second != 1) {
            return "edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second) + " used " +
                   std::to_string(count) + " times, reversed " +
                   std::to_string(reverse == directed.end() ? 0 : reverse->second) + " times";
        }
    }
    return "";
}

// The signed volume enclosed by a closed mesh, positive when its faces point outwards.
inline double SignedVolume(const std::vector<Polygon>& polygons, const std::vector<Vector3D>& points) {
    double volume = 0.0;
    for (const Polygon& p : polygons) {
        for (std::size_t k = 1; k + 1 < p.size(); ++k) {
            volume += points[p[0]].Dot(points[p[k]].Cross(points[p[k + 1]])) / 6.0;
        }
    }
    return volume;
}

}  // namespace common_ketra::mesh_checks
