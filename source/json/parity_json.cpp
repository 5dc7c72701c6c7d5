/*
 * Reads and writes numbers, 3-vectors and matrices as JSON. The overloads for the library's and
 * the host's vectors share two templates, so both follow one format. Each component read passes
 * through ReadNumberJson, so a bad number inside a matrix is reported by its own text, not the
 * whole matrix's.
 */
#include "json/parity_json.h"

#include <stdexcept>
#include <string>

#include "util/bounded_json.h"

namespace cinema {

namespace {

using common_ketra::JsonTextPrefix;
using nlohmann::json;

template <typename Vec>
void ReadVec3Into(const json& value, Vec& out) {
    // The size is tested first because indexing a const JSON array does no range check.
    if (!value.is_array() || value.size() != 3) {
        throw std::runtime_error("[x, y, z] expected, got " + JsonTextPrefix(value));
    }
    // When a later element is bad, the earlier ones have already been stored in the caller's
    // vector.
    out.x = ReadNumberJson(value[0]);
    out.y = ReadNumberJson(value[1]);
    out.z = ReadNumberJson(value[2]);
}

template <typename Vec>
json WriteVec3(const Vec& v) {
    // Explicit doubles, so whole values are written as floating numbers (1.0, not 1).
    return json::array(
        {json(static_cast<double>(v.x)), json(static_cast<double>(v.y)), json(static_cast<double>(v.z))});
}

}  // namespace

double ReadNumberJson(const json& value) {
    // Tested first so that a boolean or string raises std::runtime_error with its text, not the
    // library's type error.
    if (!value.is_number()) throw std::runtime_error("number expected, got " + JsonTextPrefix(value));
    return value.get<double>();
}

void ReadVec3Json(const json& value, common_ketra::Vector3D& out) {
    ReadVec3Into(value, out);
}

void ReadVec3Json(const json& value, Vector& out) {
    ReadVec3Into(value, out);
}

common_ketra::Vector3D ReadVec3JsonValue(const json& value) {
    common_ketra::Vector3D v;
    ReadVec3Into(value, v);
    return v;
}

Matrix ReadMatrixJson(const json& value) {
    // Covers only the kind of value; a missing key raises the library's own error from at().
    if (!value.is_object())
        throw std::runtime_error("{off, v1, v2, v3} expected, got " + JsonTextPrefix(value));
    Matrix m;
    ReadVec3Json(value.at("off"), m.off);
    ReadVec3Json(value.at("v1"), m.v1);
    ReadVec3Json(value.at("v2"), m.v2);
    ReadVec3Json(value.at("v3"), m.v3);
    return m;
}

common_ketra::Matrix4x4 ReadMatrix4x4Json(const json& value) {
    // A lambda, so the text is built only on failure; it quotes the whole value even when a single
    // row is wrong.
    const auto shape_error = [&] {
        return std::runtime_error("4 rows of 4 expected, got " + JsonTextPrefix(value));
    };
    if (!value.is_array() || value.size() != 4) throw shape_error();
    common_ketra::Matrix4x4 m = common_ketra::Matrix4x4::Identity();
    for (std::size_t r = 0; r < 4; ++r) {
        const json& row = value[r];
        if (!row.is_array() || row.size() != 4) throw shape_error();
        // Elements are stored row by row: r = 1, c = 2 lands at index 6. WriteMatrix4x4Json uses
        // the same index.
        for (std::size_t c = 0; c < 4; ++c) m.m[r * 4 + c] = ReadNumberJson(row[c]);
    }
    return m;
}

json WriteVec3Json(const common_ketra::Vector3D& v) {
    return WriteVec3(v);
}

json WriteVec3Json(const Vector& v) {
    return WriteVec3(v);
}

json WriteMatrixJson(const Matrix& m) {
    return json{{"off", WriteVec3Json(m.off)},
                {"v1", WriteVec3Json(m.v1)},
                {"v2", WriteVec3Json(m.v2)},
                {"v3", WriteVec3Json(m.v3)}};
}

json WriteMatrix4x4Json(const common_ketra::Matrix4x4& m) {
    json rows = json::array();
    for (std::size_t r = 0; r < 4; ++r) {
        json row = json::array();
        for (std::size_t c = 0; c < 4; ++c) row.push_back(json(m.m[r * 4 + c]));
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace cinema
