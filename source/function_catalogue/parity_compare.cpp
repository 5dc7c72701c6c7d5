/*
 * Walks the expected value recursively and lets its type choose the comparison, while one error
 * maximum and one list of differences are passed down through all levels. A mismatch is recorded
 * and the walk goes on with the next member or item, so one call gathers differences from the
 * whole tree.
 */
#include "function_catalogue/parity_compare.h"

#include <cmath>
#include <limits>

#include "util/bounded_json.h"

namespace cinema {

namespace {

using nlohmann::json;

// A value quoted in a difference text: its compact form, cut after this many characters.
constexpr std::size_t kDiffValueChars = 1024;

std::string Compact(const json& v) {
    return common_ketra::JsonTextPrefix(v, kDiffValueChars);
}

// At the root the path is empty and the key stands alone; below it, "a" and "b" give "a.b".
std::string MemberPath(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
}

}  // namespace

void CompareParityValue(const json& got, const json& expected, double tolerance, double rel_tolerance,
                        const std::string& path, double& max_error, std::vector<std::string>& diffs) {
    if (expected.is_number()) {
        if (!got.is_number()) {
            diffs.push_back(path + ": number expected, got " + Compact(got));
            return;
        }
        // Both sides are compared as doubles, so an integer 1 agrees with 1.0. The two tolerances
        // add up: with 0.01 absolute, 0.001 relative and 100 expected, up to about 0.11 is
        // allowed, so 100.1 passes and 100.2 does not. The maximum also counts differences within
        // tolerance.
        const double e = expected.get<double>();
        const double g = got.get<double>();
        const double d = g - e;
        const double a = std::fabs(d);
        if (std::isnan(d)) {
            max_error = std::numeric_limits<double>::infinity();
        } else if (a > max_error) {
            max_error = a;
        }
        // A NaN difference fails this test, so it never agrees.
        if (!(a <= tolerance + rel_tolerance * std::fabs(e))) {
            diffs.push_back(path + ": " + Compact(got) + " instead of " + Compact(expected));
        }
        return;
    }
    if (expected.is_object()) {
        if (!got.is_object()) {
            diffs.push_back(path + ": object expected, got " + Compact(got));
            return;
        }
        for (const auto& [key, value] : expected.items()) {
            const std::string member = MemberPath(path, key);
            const auto found = got.find(key);
            if (found == got.end()) {
                diffs.push_back(member + ": missing");
            } else {
                CompareParityValue(*found, value, tolerance, rel_tolerance, member, max_error, diffs);
            }
        }
        return;
    }
    if (expected.is_array()) {
        // A length mismatch gives one difference for the whole array; its items are not compared
        // and leave max_error alone.
        if (!got.is_array() || got.size() != expected.size()) {
            diffs.push_back(path + ": " + Compact(got) + " instead of " + Compact(expected));
            return;
        }
        for (std::size_t i = 0; i < expected.size(); ++i) {
            CompareParityValue(got[i], expected[i], tolerance, rel_tolerance,
                               path + "[" + std::to_string(i) + "]", max_error, diffs);
        }
        return;
    }
    // Null, string or boolean: the JSON library's equality (same type, same value).
    if (!(got == expected)) diffs.push_back(path + ": " + Compact(got) + " instead of " + Compact(expected));
}

}  // namespace cinema
