// The JSON form of a brand catalogue menu: the catalogue itself and the answers of the menu queries the
// configuration relies on (group of a model, models shown per group, first model).
#pragma once

#include <nlohmann/json.hpp>

#include "ui/manager/brand_catalogue_menu.h"

namespace cinema {

// {"item_refs", "has_all", "groups", "family_count", "group_of_ref_3", "group_of", "visible", "first_model"}.
// "visible" has one list per group index from 0 up to and including the number of groups (the last one, past
// the end, lists every item). Uses the menu's current group and group models as working state: on return the
// current group is the group of model 3 (or 0) and the group models list every item. The catalogue is not
// changed.
void WriteBrandCatalogueJson(nlohmann::json& output, BrandCatalogueMenu& menu);

// "BuildBrandCatalogue": the catalogue built from the input's "items" (each "ref" and "name" required,
// "series" and "lumens" optional), answered in the form above. The JSON library's errors for a missing key
// or a wrong type; `output` is written only when the answer is complete.
void BuildBrandCatalogueJson(nlohmann::json& output, const nlohmann::json& input);

}  // namespace cinema
