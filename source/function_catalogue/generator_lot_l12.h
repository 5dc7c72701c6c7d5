// The projector generator's side of lot "L12": a model's spec-card id, published lumens and commercial
// throw-ratio window, the brand list, the Info tab texts, the effect of picking a model and the data card,
// answered by name. The catalogue functions run the projector object's own code on a scratch container.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "db/projector_database.h"

namespace cinema {

// The answer of the function: a bare number for "SpecParseId" and "PublishedLumens", an object otherwise.
// "SpecParseId", "CommercialWindow" and "PublishedLumens" need no catalogue; every other name raises
// "generator: L12 " + the name + " needs a database" without one, and "generator: no L12 function " + the
// name with one when it is not "InfoTab", "Brands", "Pick" or "SpecCard" (matched exactly). The JSON
// library's errors for a missing or mistyped input reach the caller.
nlohmann::json GeneratorLotL12(const std::string& function, const nlohmann::json& input,
                               const common_ketra::ProjectorDatabase* database);

}  // namespace cinema
