/*
 * Turns a model's material slots into JSON groups, keeping the order in which they are listed, and
 * answers which material a single group shows.
 */
#include "projector/cones/material_slots_json.h"

namespace cinema {

nlohmann::json WriteMaterialSlotsJson(const common_ketra::ModelMaterialFacts& facts,
                                      const common_ketra::ModelGeometry& geometry) {
    nlohmann::json groups = nlohmann::json::array();
    for (const common_ketra::MaterialSlot& slot : common_ketra::ListModelMaterialSlots(facts, geometry)) {
        groups.push_back({{"slot_index", slot.slot_index},
                          {"slot_name", slot.slot_name},
                          {"id_pbr_material_rest", slot.id_pbr_material_rest},
                          {"id_pbr_material_on", slot.id_pbr_material_on},
                          {"faces", slot.faces}});
    }
    return groups;
}

std::int32_t FaceGroupMaterialId(std::int32_t slot_index, std::int32_t id_rest, std::int32_t id_on,
                                 bool projecting) {
    // A temporary slot without name or faces lets PbrMaterialId make the choice, so the rule stays
    // in one place. With rest 5 and lit 7, projecting gives 7; with lit 0 it gives 5.
    const common_ketra::MaterialSlot slot{slot_index, {}, id_rest, id_on, {}};
    return slot.PbrMaterialId(projecting);
}

}  // namespace cinema
