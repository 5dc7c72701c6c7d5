// Host polygon objects as JSON: counts, bounds and the vertices, faces and texture coordinates a case asks
// for by index ("probes"), in the library's metric, Z-mirrored form; and the facts the mesh cases read from
// host objects (the first face of a named polygon selection, the smoothing angle).
//
// Mirrored form: host centimetres become metres with Z negated. The mirror turns faces inside out, so the
// written faces list their points in reversed order: a quad (a, b, c, d) as [a, d, c, b], a triangle
// (a, b, c, c) as [a, c, b, -1].
#pragma once

#include <nlohmann/json.hpp>

#include "host/object.h"
#include "host/polygon_object.h"
#include "host/types.h"

namespace cinema {

// The mesh answer of a polygon object placed by `placement` (the identity or the object's placement):
//   "vertex_count", "face_count" always; "bounds" [[min], [max]] when there are points;
//   "vertices" [[k, [x, y, z]], ...], "faces" [[k, [i0, i1, i2, i3]], ...] and "uvs" [[k, [u, v]], ...] for
//   the indexes the probe object lists under those keys (an array in order, an object by its values, one
//   number, null none; each entry read as a 32-bit integer); "uv_count" (= vertex_count) when the object
//   has a texture-coordinate tag. The per-point texture coordinates are the polygons' corners stored at
//   their points in polygon order, a later polygon winning a shared point; "uvs" is empty without the tag.
// Raises "probe vertex out of range", "probe face out of range" or "probe uv out of range" for an index
// outside the mesh, and the JSON library's type error for an entry that is no number or boolean.
nlohmann::json WriteMeshJson(const PolygonObject& object, const nlohmann::json& probe,
                             const Matrix& placement);

// [x * 0.01, y * 0.01, z * -0.01]: a host point in metres with Z negated.
nlohmann::json WriteMirroredPointJson(const Vector& point);
// [x, y, -z]: a host direction with Z negated.
nlohmann::json WriteMirroredVectorJson(const Vector& direction);

// The first selected polygon of the object's first polygon selection named `name`, when the selection is
// one run that reaches polygon `polygon_count` - 1; -1 without such a selection (or with nothing selected,
// or a count below 1); -2 when the selection has a gap or stops before the last polygon.
Int32 FindTailSelectionStart(const BaseObject& object, const char* name, Int32 polygon_count);

// The smoothing angle of the object's first smoothing tag in degrees; -1 without one.
double SmoothingAngleDegrees(const BaseObject& object);

}  // namespace cinema
