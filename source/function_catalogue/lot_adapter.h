// Lot "adapter": the conversions between host frames and library frames, signed angles, aim sweeps and the
// light source of a cone, answered by name.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cinema {

// Raises "unknown function: " + the name for a name it does not answer, and the JSON library's or the codecs'
// errors for a missing or malformed input.
nlohmann::json ParityLotAdapter(const std::string& function, const nlohmann::json& input);

}  // namespace cinema
