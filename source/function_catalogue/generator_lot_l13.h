// The projector generator's side of lot "L13": throw distances, the locked lens's cover count, the throw
// ratio to pick a lens again, the pixel size after the quad-pixel switch, the custom throw-ratio range and
// the optics update, answered by name on a scratch parameter container (or an optics case) through the
// projector object's own optics code. JSON lengths in metres, parameters in centimetres.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cinema {

// Raises "generator: no L13 function " + the name for a name it does not answer (matched exactly), "C4D
// measures against 0.001 cm only" for another floor, the optics case readers' errors and the JSON library's
// errors for a missing or mistyped input (a strict boolean must be a JSON boolean). A lens-loss override and
// published relations end with the call, on every way out.
nlohmann::json GeneratorLotL13(const std::string& function, const nlohmann::json& input);

}  // namespace cinema
