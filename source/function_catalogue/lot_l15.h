// Lot "L15": defaults and small conversions by name: sRGB components to linear light (table and exact), the
// file-name stem of a text, the test card's default custom-text and overlay positions and the defaults of a
// new "Frame" and "Lens Generator". The defaults are read back from freshly made host objects; every other
// name goes to the generator side of the lot.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "host/container.h"
#include "image/test_card_params.h"

namespace cinema {

// Raises "no custom text " + i for a block outside 0 to 2 (before any shader is made), "cannot allocate
// object " + the plugin id or "cannot allocate the test card" when the host makes none, "the test card gave
// no parameters", the generator side's errors (its refusal of unknown names included) and the JSON library's
// errors for a missing or mistyped input. Every host object made is freed before the call returns.
nlohmann::json ParityLotL15(const std::string& function, const nlohmann::json& input);

// A copy of the data container of a just made object of the plugin type (freed again).
BaseContainer ObjectDefaultsContainer(std::int32_t plugin_id);
// The parameters of a just made "Test Pattern" shader (freed again); the caller destroys the record.
void TestCardDefaults(common_ketra::TestCardParams& params);

}  // namespace cinema
