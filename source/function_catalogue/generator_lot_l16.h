// The projector generator's side of lot "L16": a projector's screen and beam colours and whether its light
// source lights the scene, answered by name on a scratch host object set up from the JSON inputs, through
// the same functions that drawing and lighting ask.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cinema {

// Raises "generator: no L16 function " + the name for a name other than "ScreenColour", "SourceLights" and
// "BeamColour" (matched exactly), "unknown slide source " + the text for a source other than "Pattern",
// "Image" and "Color", "no null object" or "no projector generator" when the host makes no scratch object,
// the colour reader's errors and the JSON library's errors for a missing or mistyped input (a strict
// boolean must be a JSON boolean). The scratch object is freed on every way out.
nlohmann::json GeneratorLotL16(const std::string& function, const nlohmann::json& input);

}  // namespace cinema
