// Lot "L13": the calculation block's requests and the custom throw-ratio range by name. "HonourRequest",
// "FloorCalcBlockInput" and "FloorThrowRatioInput" go to the calculation-block gadget functions, every other
// name to the generator side of the lot, which refuses what it does not answer.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cinema {

// The target's answer or error, unchanged.
nlohmann::json ParityLotL13(const std::string& function, const nlohmann::json& input);

}  // namespace cinema
