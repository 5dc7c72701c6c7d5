// The projector generator's side of lot "L10": two catalogue queries answered by name, a brand's model cycle
// with display names and the frame data of an accessory a projector lists. No lot of the runner's table
// hands names to it; a caller passes the catalogue.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "db/projector_database.h"

namespace cinema {

// "ProjectorCycle" ("brand"; 0 or less every brand): [[projector id, display name], ...] stably sorted by
// display name (the label, else the reference, else "Projector"). "FrameOf" ("accessory", then "projector"):
// {"accessory", "ref", "label", "table", "ceiling"} (the largest stacks for table and ceiling mounting, -1
// when unknown), or null when the projector does not list the accessory or it is no frame. Raises "generator:
// no L10 function " + the name for any other name, and the JSON library's errors for a missing or mistyped
// input.
nlohmann::json GeneratorLotL10(const std::string& function, const nlohmann::json& input,
                               const common_ketra::ProjectorDatabase& database);

}  // namespace cinema
