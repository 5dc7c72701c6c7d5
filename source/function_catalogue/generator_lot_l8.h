// The projector generator's side of lot "L8": axis ticks, the gauge's throw-ratio text, image-ratio texts,
// the middle throw ratio of a lens window, the spectral colour of a throw ratio, auto names and their
// renaming, the brand catalogue, and the sweeps over a catalogue and over a sample grid, answered by name.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "db/projector_database.h"
#include "math/auto_names.h"

namespace cinema {

// Replaces `output` with the answer of the function and returns it; `database` is read by "ComposeAutoName"
// and "DbScanPg" only. Raises "generator: no L8 function " + the name for a name it does not answer (matched
// exactly), "ComposeAutoName needs a database" and "DbScanPg needs a database" without one, and the JSON
// library's errors for a missing or mistyped input; `output` is then left as it was.
nlohmann::json& GeneratorLotL8(nlohmann::json& output, const std::string& function,
                               const nlohmann::json& input, const common_ketra::ProjectorDatabase* database);

// {"head", "model", "lens", "full"}: the parts as they are and the full auto name.
void ComposeAutoNameText(nlohmann::json& output, const common_ketra::AutoNameParts& parts);
// The same, the parts' texts moved into the answer.
void ComposeAutoNameText(nlohmann::json& output, common_ketra::AutoNameParts&& parts);
// The same with "lens_id" set to `lens_id`: an entry of the catalogue scan's "names".
nlohmann::json AutoNameTextWithLensId(common_ketra::AutoNameParts&& parts, std::int32_t lens_id);

// [new object name, auto name to remember] after the rename, or null when the object keeps its name.
void RenameWithAutoNameString(nlohmann::json& output, const std::string& current,
                              const std::string& remembered, const common_ketra::AutoNameParts& fresh);

}  // namespace cinema
