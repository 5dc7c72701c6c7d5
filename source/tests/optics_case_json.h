// The context of a custom projector's optics case, as the engine functions give it.
#pragma once

#include <nlohmann/json.hpp>

namespace cinema::testing {

// No relations, range 0.8..1.6, 1920 x 1200, 6000 lumens, lens loss off.
inline nlohmann::json CustomCaseContext() {
    return {{"relations", nlohmann::json::array()},
            {"id_projector", 0},
            {"db_mode", false},
            {"has_db_data", false},
            {"lumens", 6000},
            {"selected_lens_id", 0},
            {"lens_locked", false},
            {"use_formula_range", false},
            {"custom_tr_min", 0.8},
            {"custom_tr_max", 1.6},
            {"matrix_h", 1920},
            {"matrix_v", 1200},
            {"lens_loss_preference", false}};
}

// One lens relation of a case, in the catalogue's column names.
inline nlohmann::json RelationRowJson(int projector, int lens, double tr_min, double tr_max) {
    return {{"IdProjector", projector},
            {"IdLens", lens},
            {"CommercialRatioMin", tr_min},
            {"CommercialRatioMax", tr_max}};
}

}  // namespace cinema::testing
