// The projection gate ("OpenBox") in front of a lens: a collar stitched between the gate rectangle and the
// light cone, or an open enclosure with a window and a tunnel to the gate plane, and an optional slide face.
// The builder has no unit of its own: it works in the caller's length unit.
#pragma once

#include "math/vector3d.h"
#include "model/model_geometry.h"

#include <cstdint>

namespace common_ketra {

struct GateSpec {
    double width = 0.0;
    double height = 0.0;
    double depth = 0.0;  // distance of the gate rectangle from the lens
    double offset_right = 0.0;
    double offset_up = 0.0;
    bool show_slide = false;
    bool collar = false;
    Vector3D corners[4];  // points on the four cone edges, library frame
    double collar_scale = 1.0;
};

struct GateGeometryResult {
    ModelGeometry mesh;
    std::int32_t slide_face = -1;
    bool collar_built = false;
};

// Builds the collar when `collar` is set and every corner is away from the origin, the enclosure otherwise.
// Empty when width, height or depth is not > 0.
GateGeometryResult BuildProjectionGateGeometry(const GateSpec& spec);

// Working frame of the pieces below: x along the depth (lens towards gate), y across the width, z up.

// The enclosure around the lens with a window in its front wall (unscaled).
MeshData BuildOpenBoxMesh(double width, double height, double depth, double offset_right, double offset_up,
                          bool show_slide);

// Appends the rectangle of half sizes a, b centred on (oy, oz) at depth x; answers its first point.
std::int32_t AddGateRect(MeshData& mesh, double x, double a, double b, double oy, double oz);
// Closes rectangle r by one quad.
void AddRectCap(MeshData& mesh, std::int32_t r);
// Joins rectangles a and b by four quads.
void AddRectSides(MeshData& mesh, std::int32_t a, std::int32_t b);

// The slide: the gate rectangle at depth x and its quad (0, 1, 2, 3).
MeshData BuildSlideFaceMesh(double width, double height, double x, double offset_right, double offset_up);

}  // namespace common_ketra
