// The catalogue's accessory sweep: every projector, lens and frame / hand-accessory combination resolved the
// way a projector's build fills its record and the way the stacking summary does, with counts and
// order-weighted checksums of the accessory meshes, as one JSON document. Reads only; no document is made.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/container.h"
#include "projector/record/resolved_projector.h"

namespace cinema::accessory_sweep {

// The frame choice the sweep also tries: the menu value of accessory 987654.
inline constexpr std::int32_t kProbeChoice = 988654;

// What one combination needs of its projector and lens; the combination appends to `builds` and counts.
struct AccessoryScanContext {
    const std::int32_t& id_projector;
    const std::int32_t& id_lens;
    nlohmann::json& builds;
    std::int32_t& combos;
};

// Fills `answer` with {"models": [{"projector", "lenses": [{"lens", "frame_list", "hand_list", "builds"}]}],
// "combos"} over the shared catalogue. Raises "no shared database" without one; on any error the answer is
// left as it was.
void DbScan(nlohmann::json& answer);

// Resolves one combination on a scratch container (catalogue kind, the context's model and lens, the given
// frame and hand choices and older custom-frame flag) into a build record and a stack record, and appends
// {"frame_choice", "hand_choice", "legacy", "build", "stack"}; only the build entry carries materials, and
// only when asked.
void AppendAccessoryScanCombo(AccessoryScanContext& context, std::int32_t frame_choice,
                              std::int32_t hand_choice, bool legacy, bool with_materials);

// One resolved state: "valid", "lens", "frame", "caps", "has_hand", "hand", "clashing" (the chosen clashing
// accessories) and "stack_frame_choice", with materials also "body_mat", "lens_mat", "body_zones",
// "lens_zones" and "lens_on".
nlohmann::json WriteAccessoryScanEntry(const BaseContainer* container, const ResolvedProjector& record,
                                       bool with_materials);

// {"id", "label", "conflict", "mat", "has_mesh", "np", "nf", "nuv", "psum", "fsum"}.
nlohmann::json WriteAccessoryPartJson(const AccessoryPart& part);

// One {"slot", "rest", "on", "n", "sum", "now_rest", "now_lit"} per slot.
nlohmann::json WriteMaterialZonesJson(const std::vector<ModelMaterialSlot>& slots);

// Sum over the points i of ((i mod 7) + 1) x + ((i mod 11) + 1) y + ((i mod 13) + 1) z.
double MeshPointChecksum(const std::vector<Vector>& points);
// Sum over the polygons i of ((i mod 5) + 1) times a + 3b + 5c + 7d, wrapped to 32 bits.
double MeshFaceChecksum(const std::vector<HostPolygon>& polygons);

}  // namespace cinema::accessory_sweep
