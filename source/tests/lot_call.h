// Calling a lot function in a test.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/projector_database.h"
#include "function_catalogue/calc_parity.h"
#include "function_catalogue/generator_lot_l8.h"
#include "function_catalogue/parity_compare.h"

namespace cinema {

// The text of the exception the lot raises for the call, or "(no error)" when it answers.
inline std::string LotErrorOf(ParityLotFunction lot, const std::string& function,
                              const nlohmann::json& input) {
    try {
        lot(function, input);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// The answer of lot "L8"'s generator side, or the error's text prefixed with "error: ".
inline nlohmann::json GeneratorL8Answer(const std::string& function, const nlohmann::json& input,
                                        const common_ketra::ProjectorDatabase* database = nullptr) {
    nlohmann::json out;
    try {
        GeneratorLotL8(out, function, input, database);
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
    return out;
}

// The runner's own comparison of an answer with its expected value: the texts of the differences, none when
// they match within the absolute tolerance.
inline std::vector<std::string> ParityDifferences(const nlohmann::json& got, const nlohmann::json& expected,
                                                  double tolerance = 1e-9) {
    double max_error = 0.0;
    std::vector<std::string> diffs;
    CompareParityValue(got, expected, tolerance, 0.0, std::string(), max_error, diffs);
    return diffs;
}

// Expects the answer to match the expected value as the runner compares them, numbers within 1e-12.
inline void ExpectParityAnswer(const nlohmann::json& actual, const nlohmann::json& expected,
                               const std::string& label) {
    const std::vector<std::string> diffs = ParityDifferences(actual, expected, 1e-12);
    EXPECT_TRUE(diffs.empty()) << label << ": " << actual.dump() << " expected " << expected.dump();
}

}  // namespace cinema
