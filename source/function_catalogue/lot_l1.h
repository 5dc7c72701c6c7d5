// Lot "L1": lens throw-ratio windows, throw-ratio formulas and relation records, answered by name.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/catalogue_records.h"
#include "math/lens_window.h"

namespace cinema {

// Raises "unknown function: " + the name for a name it does not answer, "unknown mode: " + the text for an
// optics mode other than "SW", "L", "Pixel" and "Lux", and the JSON library's errors for a missing or
// mistyped input.
nlohmann::json ParityLotL1(const std::string& function, const nlohmann::json& input);

// The JSON form of a lens window: its fields under keys of the same names.
nlohmann::json WriteLensWindowJson(const common_ketra::LensWindow& window);
// A relation from its catalogue column names; every key optional, other fields as a new record.
common_ketra::RelationRecord ReadLensRelationJson(const nlohmann::json& value);

}  // namespace cinema
