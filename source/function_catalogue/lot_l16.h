// Lot "L16": emission, beam and screen colours and the projector manager's groups by name. "ProjectorEmits"
// is answered here on a scratch null object, "BeamColour", "SourceLights" and "ScreenColour" by the
// generator side of the lot, every other name by the manager's functions, which refuse what they do not
// answer.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cinema {

// The target's answer or error, unchanged. "ProjectorEmits" reads the required booleans "active", "lamp"
// and "muted" and answers {"value": lit}; it raises "no null object" when the host makes none.
nlohmann::json ParityLotL16(const std::string& function, const nlohmann::json& input);

}  // namespace cinema
