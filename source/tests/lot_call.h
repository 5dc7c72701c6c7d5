// Calling a lot function in a test.
#pragma once

#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "function_catalogue/calc_parity.h"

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

}  // namespace cinema
