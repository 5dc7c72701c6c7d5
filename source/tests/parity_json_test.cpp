/*
 * Checks the JSON readers and writers for numbers, three-component vectors and two kinds of
 * matrix. Readers get hand-built json values and must give the exact doubles or raise an error
 * that quotes the offending value. ErrorOf turns such an error into text, so tables of bad inputs
 * can be compared as strings. Writers are compared by their dumped text, and both matrix kinds
 * also go through writer and reader to come back equal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json/parity_json.h"

namespace cinema {
namespace {

using common_ketra::Matrix4x4;
using common_ketra::Vector3D;
using nlohmann::json;

// The text of the std::runtime_error that reading raises.
template <typename Read>
std::string ErrorOf(Read read) {
    // Catches std::runtime_error only. The library's own json exceptions do not derive from it, so
    // they pass through and need a try block of their own.
    try {
        read();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    // A read that raises nothing yields this text, which matches no expected message, so the
    // comparison fails.
    return "(no error)";
}

TEST(ParityJson, NumberReader) {
    EXPECT_EQ(ReadNumberJson(json(3)), 3.0);
    EXPECT_EQ(ReadNumberJson(json(3u)), 3.0);
    EXPECT_EQ(ReadNumberJson(json(-2.5)), -2.5);
    // Only real numbers count: true is not taken as 1, nor "5" as 5. In braces, json{1} is an
    // array of one element, while json{{"a", 1}} is an object, because its only element is a pair
    // that starts with a string.
    const std::pair<json, std::string> errors[] = {
        {true, "number expected, got true"},
        {"5", "number expected, got \"5\""},
        {nullptr, "number expected, got null"},
        {json{1}, "number expected, got [1]"},
        {json{{"a", 1}}, "number expected, got {\"a\":1}"},
        {"é", "number expected, got \"é\""},
    };
    for (const auto& [value, text] : errors) EXPECT_EQ(ErrorOf([&] { ReadNumberJson(value); }), text);
}

TEST(ParityJson, VectorReaders) {
    Vector3D v;
    ReadVec3Json(json{1, 2, 3}, v);
    EXPECT_EQ(v, Vector3D(1.0, 2.0, 3.0));
    // The reader fills either vector type. The mix of float, signed and unsigned elements shows
    // that each number kind is converted.
    Vector h;
    ReadVec3Json(json{0.5, -1, 2u}, h);
    EXPECT_EQ(h, Vector(0.5, -1.0, 2.0));
    EXPECT_EQ(ReadVec3JsonValue(json{4, 5, 6}), Vector3D(4.0, 5.0, 6.0));

    // A wrong shape quotes the whole value, but a bad element in an array of three quotes just
    // that element.
    const std::pair<json, std::string> errors[] = {
        {json{1, 2}, "[x, y, z] expected, got [1,2]"},
        {json{1, 2, 3, 4}, "[x, y, z] expected, got [1,2,3,4]"},
        {json{1, "a", 3}, "number expected, got \"a\""},
        {json{{"x", 1}}, "[x, y, z] expected, got {\"x\":1}"},
        {nullptr, "[x, y, z] expected, got null"},
    };
    for (const auto& [value, text] : errors) {
        EXPECT_EQ(ErrorOf([&] { ReadVec3JsonValue(value); }), text);
        // Both forms, returning a value and filling an argument, must give the same text.
        EXPECT_EQ(ErrorOf([&] { ReadVec3Json(value, h); }), text);
    }
}

TEST(ParityJson, WritersWriteFloatingNumbers) {
    // The ".0" proves that the elements are stored as floating numbers; stored as integers they
    // would dump as [1,2,3].
    EXPECT_EQ(WriteVec3Json(Vector3D(1, 2, 3)).dump(), "[1.0,2.0,3.0]");
    EXPECT_EQ(WriteVec3Json(Vector(0, 1, 0)).dump(), "[0.0,1.0,0.0]");
    // JSON has no infinity or NaN, so the dump prints them as null, while negative zero keeps its
    // sign.
    EXPECT_EQ(WriteVec3Json(Vector3D(std::numeric_limits<double>::infinity(), std::nan(""), -0.0)).dump(),
              "[null,null,-0.0]");
    EXPECT_EQ(WriteMatrixJson(Matrix()).dump(),
              R"({"off":[0.0,0.0,0.0],"v1":[1.0,0.0,0.0],"v2":[0.0,1.0,0.0],"v3":[0.0,0.0,1.0]})");
    EXPECT_EQ(WriteMatrix4x4Json(Matrix4x4::Identity()).dump(),
              "[[1.0,0.0,0.0,0.0],[0.0,1.0,0.0,0.0],[0.0,0.0,1.0,0.0],[0.0,0.0,0.0,1.0]]");
}

TEST(ParityJson, HostMatrixReader) {
    // Twelve different numbers, so that swapped members or components would show.
    const Matrix m = ReadMatrixJson(json{{"off", {1, 2, 3}},
                                         {"v1", {4, 5, 6}},
                                         {"v2", {7, 8, 9}},
                                         {"v3", {10, 11, 12}},
                                         {"extra", "ignored"}});
    EXPECT_EQ(m, Matrix(Vector(1, 2, 3), Vector(4, 5, 6), Vector(7, 8, 9), Vector(10, 11, 12)));
    EXPECT_EQ(ReadMatrixJson(WriteMatrixJson(m)), m);

    // A missing key raises the library's out_of_range, which ErrorOf does not catch.
    try {
        (void)ReadMatrixJson(json{{"off", {0, 0, 0}}, {"v1", {1, 0, 0}}, {"v2", {0, 1, 0}}});
        FAIL() << "no error for a missing v3";
    } catch (const json::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("key 'v3' not found"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ErrorOf([] { ReadMatrixJson(json{1, 2}); }), "{off, v1, v2, v3} expected, got [1,2]");
    // Members are read in the order off, v1, v2, v3: the first malformed one decides.
    EXPECT_EQ(ErrorOf([] {
                  ReadMatrixJson(json{{"off", {0, 0}}, {"v1", {1}}, {"v2", {0, 1, 0}}, {"v3", {0, 0, 1}}});
              }),
              "[x, y, z] expected, got [0,0]");
    EXPECT_EQ(
        ErrorOf([] {
            // v2 holds three elements but one is true, and v3 is too short. The error is v2's, as
            // it is read first.
            ReadMatrixJson(json{{"off", {0, 0, 0}}, {"v1", {1, 0, 0}}, {"v2", {0, true, 0}}, {"v3", {0}}});
        }),
        "number expected, got true");
}

TEST(ParityJson, Matrix4x4Reader) {
    Matrix4x4 m;
    // Gives mostly fractions without an exact binary form, such as 0.4 - 0.7 for i = 4, so any
    // loss of precision on the way would break the equality.
    for (int i = 0; i < 16; ++i) m.m[i] = 0.1 * i - 0.7 * (i % 3);
    const Matrix4x4 back = ReadMatrix4x4Json(WriteMatrix4x4Json(m));
    EXPECT_EQ(back, m);
    // Element [r][c] is row r, column c.
    const Matrix4x4 rows =
        ReadMatrix4x4Json(json{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
    // Row 1 is 5, 6, 7, 8, so its column 2 holds 7 and lands at index 6 of the flat array; a
    // transposed read would give 10.
    EXPECT_EQ(rows.m[1 * 4 + 2], 7.0);
    EXPECT_EQ(rows.m[3 * 4 + 0], 13.0);

    const json three_rows = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    EXPECT_EQ(ErrorOf([&] { ReadMatrix4x4Json(three_rows); }),
              "4 rows of 4 expected, got [[1,0,0,0],[0,1,0,0],[0,0,1,0]]");
    // A short row quotes the whole value, not the row.
    const json short_row = {{1, 0, 0, 0}, {0, 1, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    EXPECT_EQ(ErrorOf([&] { ReadMatrix4x4Json(short_row); }),
              "4 rows of 4 expected, got [[1,0,0,0],[0,1,0],[0,0,1,0],[0,0,0,1]]");
    // The shape is right here, so the error comes from the number reader and quotes the element
    // alone.
    const json bad_element = {{1, 0, 0, 0}, {0, 1, "x", 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    EXPECT_EQ(ErrorOf([&] { ReadMatrix4x4Json(bad_element); }), "number expected, got \"x\"");
    EXPECT_EQ(ErrorOf([] { ReadMatrix4x4Json(json::object()); }), "4 rows of 4 expected, got {}");
}

}  // namespace
}  // namespace cinema
