// The generator side of lot "L6": where the projector object places a catalogue projector's 3D models and
// its procedural casing, answered through the projector's own record in host units. Lengths in metres in the
// library's frame; the record's host form (centimetres, Z negated) is written back with the mirrored writers.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "model/model_geometry.h"

namespace cinema {

// Answers "ResolveProceduralDbCasing" and "ResolveDbModelPlacement". Raises "unknown function: " + the name
// for any other name, "no null object" when the host cannot make the Null object that gives the fallback
// lens its frame, the vector readers' errors, the model reader's errors and the JSON library's errors for a
// missing or mistyped input.
nlohmann::json GeneratorLotL6(const std::string& function, const nlohmann::json& input);

// Reads a model description into `model` (as constructed): null is no model (false, the record untouched);
// an object holding "procedural" is a preset ("kind" "projector" a body of "body" {width, height, depth,
// offsetX, offsetY}, any other kind a lens of "lens" {type, diameter, l1, l2, l3, rotationDeg}); any other
// value is a mesh of "vertices" ([x, y, z] each), "faces" (three or more point indexes each; a fourth makes
// a quad) and the optional nodes "box_origin" and "direction" ({"position", "rotation_y"}). True for every
// description but null. Raises "face N names no point" for a face index below 0 or past the vertices, the
// vector readers' errors, and the JSON library's errors for a missing key, a wrong type or a short face.
bool ReadModelGeometryJson(const nlohmann::json& description, common_ketra::ModelGeometry& model);

}  // namespace cinema
