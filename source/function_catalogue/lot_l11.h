// Lot "L11": the pictures and picture parameters of the engine: the numbered test card (lot_l11_cards), the
// gobo window and edge, the beam fade ramp, the screen fill and icon tiles and the name band (through the
// generator side, GeneratorLotL11), the white attribute icons, the shade of one luma-map pixel, and the fade
// gradients and casing texture (lot_l11_fade_casing), answered by name; pictures as pixel digests.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cinema {

// Raises "unknown L11 function " + the name for a name it does not answer (matched exactly), "no fade ramp"
// and "no screen tile" when the generator side answers no bitmap, the refusals of the two names this host
// cannot replay, and the errors of the test-card, fade and casing cases, of the generator side and of the
// JSON library unchanged.
nlohmann::json ParityLotL11(const std::string& function, const nlohmann::json& input);

}  // namespace cinema
