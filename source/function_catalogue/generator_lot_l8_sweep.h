// The two sweeps of lot "L8" on the projector generator's side, reached through GeneratorLotL8: "DbScanPg"
// runs the auto names, image-ratio texts and brand catalogues over every projector and brand of a catalogue,
// "GridPg" the throw-ratio, tick, image-ratio and auto-name operations over a grid of sample values.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "db/projector_database.h"

namespace cinema {

// {"projectors": one {"id", "brand", "names", "info_ratio", "card_ratio", "sheet_ratio"} per projector in
// catalogue order, "names" holding the auto name of the lens ids 0, -1, 999999 and of each of its lenses;
// "catalogues": the brand catalogue of the brand ids 0, -1, 999999 and of each brand, with "brand"}. The
// brand catalogues are rebuilt from the shared catalogue, as the configuration's menus are. Raises "DbScanPg
// needs a database" without a database.
nlohmann::json DbScanPgJson(const common_ketra::ProjectorDatabase* database);

// {"colours", "gauge", "mids", "log_ticks", "ratios", "renames", "splits"}, one entry per element of the
// input's "trs", "spans" ([low, high]), "ratios" ([ratio_h, ratio_v, matrix_h, matrix_v]) and "renames"
// ([current name, remembered auto name, fresh head, fresh lens]), in input order. Raises the JSON library's
// errors for a missing key, a list that is not an array, an element too short or of the wrong type.
nlohmann::json GridPgJson(const nlohmann::json& input);

// The test card's image-ratio text of a catalogue projector: the ratios rounded half away from zero (negative
// results 0), the matrix sides raised to at least 1.
std::string RoundedCardRatioText(double ratio_h, double ratio_v, std::int32_t matrix_h,
                                 std::int32_t matrix_v);

}  // namespace cinema
