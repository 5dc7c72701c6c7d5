// Library meshes as host polygon objects: points and polygons copied from host arrays, with a UVW tag when
// there is one UV per point.
#pragma once

#include "host/polygon_object.h"
#include "model/model_geometry.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

// A new polygon object of the arrays (free, unnamed; the caller owns it) with a UVW tag of the polygons'
// corner UVs when `uvs` has one entry per point, sent the update message. None for no points or no
// polygons, a polygon index outside the points, counts the host refuses or a failed allocation.
PolygonObject* PolygonObjectFromArrays(const HostMeshArrays& arrays);

// MeshPart::ToHostArrays at the scale (100 for meshes in metres, 1 for meshes built in centimetres), then
// PolygonObjectFromArrays.
PolygonObject* MeshToPolygonObject(const common_ketra::ModelGeometry& mesh, double scale);

}  // namespace cinema
