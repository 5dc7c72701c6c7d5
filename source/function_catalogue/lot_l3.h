// Lot "L3": aim, bank and beam frames, and the axis hold on a build change, answered by name. Inputs and
// answers are in the library frame (metres, +Z up, radians).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cinema {

// Raises "unknown function: " + the name for a name it does not answer, the errors of the vector readers for
// a vector of the wrong shape, and the JSON library's errors for a missing or mistyped input.
nlohmann::json ParityLotL3(const std::string& function, const nlohmann::json& input);

}  // namespace cinema
