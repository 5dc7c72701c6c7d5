// The face groups of a model's material slots as JSON, and the PBR material a face group shows at rest or
// while its projector projects.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "db/model_materials.h"
#include "model/model_geometry.h"

namespace cinema {

// One object {"slot_index", "slot_name", "id_pbr_material_rest", "id_pbr_material_on", "faces"} per applied
// zone of the facts that some face of the geometry uses, in zone order; [] when no zone is applied or the
// geometry has not one slot index per face.
nlohmann::json WriteMaterialSlotsJson(const common_ketra::ModelMaterialFacts& facts,
                                      const common_ketra::ModelGeometry& geometry);

// The lit material while projecting when it is above 0, else the rest material; the slot index plays no part.
std::int32_t FaceGroupMaterialId(std::int32_t slot_index, std::int32_t id_rest, std::int32_t id_on,
                                 bool projecting);

}  // namespace cinema
