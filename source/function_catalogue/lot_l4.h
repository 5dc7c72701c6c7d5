// Lot "L4": the picture a projector throws (its rectangle and corners at a distance, single image points,
// the frames of a lens change, one rig unit's cone), the tilted and untilted projection cones, the gate and
// its collar, the gate box and shadow gate sizes, and the functions about its camera, light source and
// measures (lot_l4_lens), answered by name.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cinema {

// Reads the lens shift ("shift_h", "shift_v", default 0) before it matches the name, so an input that is no
// object raises the JSON library's value() type error for every name. Raises "unknown function: " + the
// name for a name it does not answer, the handlers' errors of lot_l4_lens, the vector readers' errors and
// the JSON library's errors for a missing or mistyped input.
nlohmann::json ParityLotL4(const std::string& function, const nlohmann::json& input);

}  // namespace cinema
