// Lot "L5": stacked rigs and the lens-shift zone of a projector, answered by name. Each function runs the
// projector object's own stack and shift code on scratch parameters, a scratch record or a scratch projector
// generator built from the JSON inputs (lengths in metres, centimetres on the host side), or the library's
// rule on plain records.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cinema {

// Raises "unknown function: " + the name for a name it does not answer; "C4D always snaps to the display
// precision", "a stacked custom projector draws its circle from the container" and "C4D's custom frame floor
// is 1 cm" for the cases the host code does not have; "no scratch generator" when the host's allocator
// refuses the generator; the JSON library's errors for a missing or mistyped input.
nlohmann::json ParityLotL5(const std::string& function, const nlohmann::json& input);

}  // namespace cinema
