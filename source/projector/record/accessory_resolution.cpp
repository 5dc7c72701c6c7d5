/*
 * Turns the frame and hand accessory choices of a container into the accessory part of a projector
 * record. ResolveProjectorAccessories resets that part, lets the catalogue select what fits the
 * projector and lens, and copies the selection over with lengths in centimetres.
 * ChosenAccessoryEntries later narrows the record's clash list to the choices in force at that
 * moment. ResolveAccessories uses both for a base answer without a hand accessory, then resolves a
 * whole list of hand ids in a single catalogue query. It borrows the container's hand accessory
 * parameter while doing so, which ends up as 0.
 */
#include "projector/record/accessory_resolution.h"

#include <algorithm>

#include "json/json_int32.h"
#include "json/json_list.h"
#include "math/accessory_choices.h"
#include "math/frame_choice.h"
#include "projector/record/model_placement.h"
#include "projector/record/projector_params.h"

namespace cinema {
namespace {

using common_ketra::AccessoryIdFromFrameChoice;
using nlohmann::json;

// Doubles as the mesh scale and the factor for the frame's bounds, so a fitted frame's mesh and
// its size come out in the same unit.
constexpr double kCmPerMetre = 100.0;

// The host arrays of a model at scale 100, when the model loads.
void LoadMesh(const common_ketra::ProjectorDatabase& database, const std::string& model_name,
              HostMeshArrays& out) {
    // A model name the database cannot resolve is no error: the output arrays are left as they
    // were, which for a newly made part means empty.
    if (const common_ketra::ModelGeometry* geometry = database.ModelGeometry(model_name)) {
        MeshPart::ToHostArrays(*geometry, out, kCmPerMetre);
    }
}

// The geometry flag is copied whether or not meshes are loaded, so a caller that skips loading can
// still tell that the part has a model.
AccessoryPart PartOf(const common_ketra::ProjectorDatabase& database,
                     const common_ketra::FittedAccessory& fitted, bool load_meshes) {
    AccessoryPart part;
    part.id_accessory = fitted.id_accessory;
    part.label = fitted.name;
    part.conflict = fitted.conflict_type;
    part.pbr_material = fitted.id_pbr_material;
    part.has_geometry = fitted.has_geometry;
    if (load_meshes && fitted.has_geometry) LoadMesh(database, fitted.model_name, part.mesh);
    return part;
}

// Every field of the accessory part back to the record's defaults.
void ResetAccessoryPart(ResolvedProjector& r) {
    // Scalar defaults are taken from a fresh record instead of being repeated here, so they follow
    // a change in its definition. The list of fields is kept by hand, however: a new accessory
    // field has to be added below, or a re-fill would carry its old value over.
    const ResolvedProjector defaults;
    r.frame_valid = defaults.frame_valid;
    r.frame_id = defaults.frame_id;
    r.frame_label.clear();
    r.frame_type = defaults.frame_type;
    r.frame_stack_max_table = defaults.frame_stack_max_table;
    r.frame_stack_max_ceiling = defaults.frame_stack_max_ceiling;
    r.frame_stack_height = defaults.frame_stack_height;
    r.frame_weight = defaults.frame_weight;
    r.frame_conflict = defaults.frame_conflict;
    r.frame_pbr_material = defaults.frame_pbr_material;
    r.frame_has_geometry = defaults.frame_has_geometry;
    r.frame_mesh = HostMeshArrays{};
    r.frame_size = defaults.frame_size;
    r.caps.clear();
    r.has_hand_accessory = false;
    r.hand_accessory = AccessoryPart{};
    r.clashing.clear();
}

// Puts the hand accessory back to 0 when the engine function leaves, however it leaves.
class HandAccessoryCleared {
public:
    // Keeps a reference, so the container has to outlive this object.
    explicit HandAccessoryCleared(BaseContainer& container) : container_(container) {}
    ~HandAccessoryCleared() { container_.SetInt32(kHandAccessory, 0); }
    HandAccessoryCleared(const HandAccessoryCleared&) = delete;
    HandAccessoryCleared& operator=(const HandAccessoryCleared&) = delete;

private:
    BaseContainer& container_;
};

json ClashJson(const ClashEntry& entry) {
    return {{"id_accessory", entry.id_accessory}, {"is_frame", entry.is_frame}, {"label", entry.label}};
}

}  // namespace

// The reset comes first because the code below only fills in what was found: without a frame, the
// frame fields keep their defaults. The container is only read, and both choices are reduced to
// catalogue ids or a frame choice before the query.
void ResolveProjectorAccessories(const BaseContainer* container,
                                 const common_ketra::ProjectorDatabase& database, std::int32_t id_projector,
                                 std::int32_t id_lens, ResolvedProjector& r, bool load_meshes) {
    ResetAccessoryPart(r);
    // Without a container the id is 0, which stands for no hand accessory.
    const std::int32_t hand_id =
        container ? AccessoryIdFromFrameChoice(container->GetInt32(kHandAccessory)) : 0;
    const std::int32_t frame_choice = EffectiveFrameChoice(container);
    const common_ketra::AccessorySelection s =
        common_ketra::ResolveFittedAccessories(database, id_projector, id_lens, frame_choice, {hand_id});

    if (s.frame.has_frame) {
        const common_ketra::FittedFrame& f = s.frame;
        r.frame_valid = true;
        r.frame_id = f.id_accessory;
        r.frame_label = f.name;
        r.frame_type = f.id_frame_type;
        r.frame_stack_max_table = f.stack_max_table;
        r.frame_stack_max_ceiling = f.stack_max_ceiling;
        r.frame_stack_height = f.stack_height;
        r.frame_weight = f.weight;
        r.frame_conflict = f.conflict_type;
        r.frame_pbr_material = f.id_pbr_material;
        // The size is written only when the catalogue knows the bounds; otherwise the default from
        // the reset remains. A frame 0.6 m wide becomes 60 here.
        if (f.has_bounds)
            r.frame_size = {f.size_x * kCmPerMetre, f.size_y * kCmPerMetre, f.size_z * kCmPerMetre};
        // A frame has geometry when its model loads as a stored mesh with points and faces.
        r.frame_has_geometry = f.has_faces;
        if (load_meshes && r.frame_has_geometry) LoadMesh(database, f.model_name, r.frame_mesh);
    }
    r.caps.reserve(s.automatic.size());
    for (const common_ketra::FittedAccessory& a : s.automatic)
        r.caps.push_back(PartOf(database, a, load_meshes));
    // Only one hand id was passed in, so the first entry is the one wanted. An empty list means
    // that it does not fit, and the flag stays false.
    if (!s.hand.empty()) {
        r.hand_accessory = PartOf(database, s.hand.front(), load_meshes);
        r.has_hand_accessory = true;
    }
    r.clashing.reserve(s.collisions.size());
    for (const common_ketra::AccessoryCollision& c : s.collisions) {
        r.clashing.push_back({c.id_accessory, c.is_frame, c.name});
    }
}

std::vector<ClashEntry> ChosenAccessoryEntries(const BaseContainer* container,
                                               const ResolvedProjector* record) {
    std::vector<ClashEntry> chosen;
    if (container == nullptr || record == nullptr || !record->from_database) return chosen;
    const std::int32_t frame_id = AccessoryIdFromFrameChoice(EffectiveFrameChoice(container));
    const std::int32_t hand_id = AccessoryIdFromFrameChoice(container->GetInt32(kHandAccessory));
    for (const ClashEntry& entry : record->clashing) {
        // Frames and hand accessories are compared with different choices. An entry with id 12
        // that is marked as a frame counts only if 12 is the chosen frame, even when the hand
        // accessory also has id 12.
        if (entry.id_accessory == (entry.is_frame ? frame_id : hand_id)) chosen.push_back(entry);
    }
    return chosen;
}

json ResolveAccessories(BaseContainer& container, const common_ketra::ProjectorDatabase& database,
                        std::int32_t id_projector, std::int32_t id_lens,
                        const std::vector<std::int32_t>& hand_ids) {
    // Declared before the first write and before anything that can throw, so the parameter is put
    // back on an exception as well as on a normal return.
    const HandAccessoryCleared cleared(container);
    ResolvedProjector base;
    // Set by hand because the accessory resolution does not touch this flag, and
    // ChosenAccessoryEntries would return an empty list without it.
    base.from_database = true;
    // Leaves the base resolution with frame and caps only. Hand clashes are added further down,
    // one for each fitted id that collides.
    container.SetInt32(kHandAccessory, 0);
    ResolveProjectorAccessories(&container, database, id_projector, id_lens, base, false);

    json caps = json::array();
    for (const AccessoryPart& part : base.caps) caps.push_back(WriteFittedAccessoryJson(part));
    json clashing = json::array();
    for (const ClashEntry& entry : ChosenAccessoryEntries(&container, &base))
        clashing.push_back(ClashJson(entry));

    // Every hand id resolved against one collection of the rows: each as if it were the only hand
    // accessory (an id the container's menu value cannot hold fits nothing), a repeated id once.
    std::vector<std::int32_t> ids;
    ids.reserve(hand_ids.size());
    for (const std::int32_t id : hand_ids)
        ids.push_back(AccessoryIdFromFrameChoice(common_ketra::FrameChoiceFromAccessoryId(id)));
    // Uses the same frame choice as the base resolution, so the hand accessories are judged beside
    // the frame reported in the answer.
    const common_ketra::AccessorySelection fitted = common_ketra::ResolveFittedAccessories(
        database, id_projector, id_lens, EffectiveFrameChoice(&container), ids);
    json hand = json::array();
    for (const common_ketra::FittedAccessory& a : fitted.hand) {
        hand.push_back(WriteFittedAccessoryJson(PartOf(database, a, false)));
        // Only a body conflict adds a clash entry. An accessory with another conflict type is
        // still listed under "hand", with that type in its "conflict" field.
        if (a.conflict_type == common_ketra::kBodyConflict) clashing.push_back(ClashJson({a.id_accessory, false, a.name}));
    }

    // Present even when no frame was resolved: "valid" then tells the reader that the remaining
    // values are just defaults.
    json frame = {{"valid", base.frame_valid},
                  {"id_accessory", base.frame_id},
                  {"label", base.frame_label},
                  {"conflict", base.frame_conflict}};
    return {{"frame_is_custom", EffectiveFrameChoice(&container) == 1},
            {"frame", std::move(frame)},
            {"caps", std::move(caps)},
            {"hand", std::move(hand)},
            {"clashing", std::move(clashing)}};
}

std::vector<std::int32_t> ReadIdListJson(const json& value) {
    std::vector<std::int32_t> ids;
    ForEachJsonListItem(value, [&](const json& item) { ids.push_back(JsonToInt32(item)); });
    return ids;
}

json WriteFittedAccessoryJson(const AccessoryPart& part) {
    return {{"id_accessory", part.id_accessory}, {"label", part.label}, {"conflict", part.conflict}};
}

}  // namespace cinema
