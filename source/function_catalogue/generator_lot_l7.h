// The projector generator's side of lot "L7": the projector object's own accessory code answered by name (the
// accessory resolution, the frame and accessory menus, the automatic-accessory test, the lens watch that
// removes clashing accessories, the stack frame choice, the face groups and material ids of model material
// slots, and the catalogue's accessory sweep).
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "db/projector_database.h"

namespace cinema {

// Answers the function for the projector and lens of the catalogue (the probe rows of a scratch copy; 0 and 0
// without a catalogue). Raises "unknown L7 function: " + the name for a name it does not answer (matched
// exactly); the name + ": no counterpart in this host" for "FaceGroupOfEachFace" and
// "ListAddableAccessories"; the name + ": a database is expected" when "ResolveAccessories",
// "ListAccessoryChoices" (both after reading their input), "AccessoryConflictBlocks" or
// "IsAutomaticAccessoryType" (both before) has no catalogue; "probe accessory missing" for an accessory id
// without a row; the accessory sweep's "no shared database"; and the JSON library's errors for a missing or
// mistyped input.
nlohmann::json GeneratorLotL7(const std::string& function, const nlohmann::json& input,
                              const common_ketra::ProjectorDatabase* database, std::int32_t id_projector,
                              std::int32_t id_lens);

}  // namespace cinema
