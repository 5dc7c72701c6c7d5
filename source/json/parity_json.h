// JSON forms of numbers, 3-vectors, host matrices and 4x4 matrices shared by the engine function lots, the
// scene description and the cone and light-source writers. Readers accept any JSON number type; writers
// always write floating numbers. A value of the wrong shape raises std::runtime_error with a text that quotes
// it.
#pragma once

#include <nlohmann/json.hpp>

#include "host/types.h"
#include "math/matrix4x4.h"
#include "math/vector3d.h"

namespace cinema {

// A JSON number as a double; anything else raises "number expected, got " + the value.
double ReadNumberJson(const nlohmann::json& value);

// [x, y, z] of exactly three numbers into the caller's vector; raises "[x, y, z] expected, got " + the value.
void ReadVec3Json(const nlohmann::json& value, common_ketra::Vector3D& out);
void ReadVec3Json(const nlohmann::json& value, Vector& out);
common_ketra::Vector3D ReadVec3JsonValue(const nlohmann::json& value);

// {"off", "v1", "v2", "v3"}, each a 3-vector, read in that order.
Matrix ReadMatrixJson(const nlohmann::json& value);

// 4 rows of exactly 4 numbers; element [r][c] is row r, column c.
common_ketra::Matrix4x4 ReadMatrix4x4Json(const nlohmann::json& value);

nlohmann::json WriteVec3Json(const common_ketra::Vector3D& v);
nlohmann::json WriteVec3Json(const Vector& v);
nlohmann::json WriteMatrixJson(const Matrix& m);
nlohmann::json WriteMatrix4x4Json(const common_ketra::Matrix4x4& m);

}  // namespace cinema
