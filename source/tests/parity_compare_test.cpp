#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "function_catalogue/parity_compare.h"

namespace cinema {
namespace {

using nlohmann::json;

struct Comparison {
    std::vector<std::string> diffs;
    double max_error = 0.0;
};

Comparison Compare(const json& got, const json& expected, double tolerance = 1e-6, double rel_tolerance = 0.0,
                   const std::string& path = "") {
    Comparison c;
    CompareParityValue(got, expected, tolerance, rel_tolerance, path, c.max_error, c.diffs);
    return c;
}

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(CompareParityValue, NumbersWithinAbsoluteAndRelativeTolerance) {
    struct Row {
        json got, expected;
        double tolerance, rel_tolerance;
        bool agree;
        double max_error;
    };
    const Row rows[] = {
        {1.0000005, 1, 1e-6, 0, true, 5e-7},
        {100.5, 100, 0, 0.01, true, 0.5},
        {100.5, 100, 0, 0, false, 0.5},
        {-100.5, -100, 0, 0.01, true, 0.5},  // the magnitude of the expected number
        {1.5, 1, 0.5, 0, true, 0.5},         // a difference equal to the limit agrees
        {1, 1, 0, 0, true, 0},
        {1.0000000001, 1, 0, 0, false, 1.000000082740371e-10},
        {1, 1, -1e-9, 0, false, 0},  // a negative limit makes every pair differ
        {3u, -3, 10, 0, true, 6},    // unsigned, signed and floating numbers mix
    };
    for (const Row& r : rows) {
        const Comparison c = Compare(r.got, r.expected, r.tolerance, r.rel_tolerance);
        EXPECT_EQ(c.diffs.empty(), r.agree) << r.got << " vs " << r.expected;
        EXPECT_NEAR(c.max_error, r.max_error, 1e-15) << r.got << " vs " << r.expected;
    }
}

TEST(CompareParityValue, DiffTexts) {
    struct Row {
        json got, expected;
        std::string path;
        std::vector<std::string> diffs;
    };
    const Row rows[] = {
        {2, 1, "", {": 2 instead of 1"}},
        {100.5, 100, "w", {"w: 100.5 instead of 100"}},
        {true, 1, "w", {"w: number expected, got true"}},
        {kNan, nullptr, "w", {"w: null instead of null"}},
        {json{{"a", 1}, {"c", 3}}, json{{"a", 1}, {"b", 2}}, "", {"b: missing"}},
        {json{1, 2, 3}, json{1, 2}, "", {": [1,2,3] instead of [1,2]"}},
        {json{{"p", {0, {{"x", 2}}}}}, json{{"p", {0, {{"x", 1}}}}}, "", {"p[1].x: 2 instead of 1"}},
        {json::array({json::array({5})}), json::array({json::array({6})}), "", {"[0][0]: 5 instead of 6"}},
        {json{{"x", 1}}, json{{"x", 1}}, "dims", {}},
        {5, json{{"w", 1}}, "dims", {"dims: object expected, got 5"}},
        {json{{"w", "a"}}, json{{"w", 1}}, "dims", {"dims.w: number expected, got \"a\""}},
        {"abc", "abd", "name", {"name: \"abc\" instead of \"abd\""}},
        {"é", "é", "", {}},
        {1, true, "b", {"b: 1 instead of true"}},
        {false, true, "", {": false instead of true"}},
        {0, nullptr, "", {": 0 instead of null"}},
        {json{{"a b", 1}}, json{{"a b", 2}}, "x", {"x.a b: 1 instead of 2"}},  // keys are used as they stand
        {json::object(), json::array(), "", {": {} instead of []"}},
        {json{{"k", "ü"}}, json{{"k", "u"}}, "", {"k: \"ü\" instead of \"u\""}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Compare(r.got, r.expected, 1e-6, 0, r.path).diffs, r.diffs)
            << r.got << " vs " << r.expected;
    }
}

TEST(CompareParityValue, TextsComeInWalkOrderDepthFirst) {
    const json expected = {{"b", {1, {{"y", 1}, {"x", 1}}}}, {"a", 1}, {"c", {{"d", 1}}}};
    const json got = {{"b", {2, {{"y", 2}, {"x", 2}}}}, {"a", 2}, {"c", {{"d", 2}}}};
    EXPECT_EQ(Compare(got, expected).diffs,
              (std::vector<std::string>{"a: 2 instead of 1", "b[0]: 2 instead of 1", "b[1].x: 2 instead of 1",
                                        "b[1].y: 2 instead of 1", "c.d: 2 instead of 1"}));
}

TEST(CompareParityValue, MaxErrorRules) {
    // Raised by every pair of numbers, also those within tolerance, and kept as the largest.
    EXPECT_DOUBLE_EQ(Compare(json{1.25, 2.5, 3.0}, json{1, 2, 3}, 1).max_error, 0.5);
    // Not raised by a type mismatch, so a failing case can report 0.
    const Comparison mismatch = Compare(true, 1);
    EXPECT_EQ(mismatch.max_error, 0.0);
    EXPECT_EQ(mismatch.diffs.size(), 1u);
    // Not raised by the items of arrays of another length.
    EXPECT_EQ(Compare(json{10, 20, 30}, json{1, 2}).max_error, 0.0);
    // Equal infinities and any NaN give a NaN difference: infinity, and a difference.
    for (const auto& [got, expected] : {std::pair{kInf, kInf}, {kNan, 1.0}, {1.0, kNan}}) {
        const Comparison c = Compare(got, expected, 1e9, 1e9);
        EXPECT_EQ(c.max_error, kInf) << got << " " << expected;
        EXPECT_EQ(c.diffs.size(), 1u);
    }
    // An existing max_error is only raised.
    double max_error = 7.0;
    std::vector<std::string> diffs;
    CompareParityValue(1.5, 1, 1, 0, "", max_error, diffs);
    EXPECT_EQ(max_error, 7.0);
}

TEST(CompareParityValue, QuotingInvalidUtf8RaisesTheLibraryTypeError) {
    EXPECT_THROW(Compare(std::string("\xFF"), "a"), json::type_error);
    // Equal strings are not quoted.
    EXPECT_TRUE(Compare(std::string("\xFF"), std::string("\xFF")).diffs.empty());
}

}  // namespace
}  // namespace cinema
