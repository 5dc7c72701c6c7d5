// Rooms for the benchmarks: quads given by a corner and two edges, gathered into one polygon object.
#pragma once

#include <algorithm>
#include <vector>

#include "host/polygon_object.h"

namespace halyx_bench {

inline void AddQuadFace(std::vector<cinema::Vector>& points, std::vector<cinema::CPolygon>& polygons,
                        const cinema::Vector& o, const cinema::Vector& a, const cinema::Vector& b) {
    const auto base = static_cast<cinema::Int32>(points.size());
    points.insert(points.end(), {o, o + a, o + a + b, o + b});
    polygons.emplace_back(base, base + 1, base + 2, base + 3);
}

// A polygon object of the quads, announced as changed.
inline cinema::PolygonObject* MakeQuadMesh(const std::vector<cinema::Vector>& points,
                                           const std::vector<cinema::CPolygon>& polygons) {
    cinema::PolygonObject* mesh = cinema::PolygonObject::Alloc(static_cast<cinema::Int32>(points.size()),
                                                               static_cast<cinema::Int32>(polygons.size()));
    std::copy(points.begin(), points.end(), mesh->GetPointW());
    std::copy(polygons.begin(), polygons.end(), mesh->GetPolygonW());
    mesh->Message(cinema::kMsgUpdate);
    return mesh;
}

}  // namespace halyx_bench
