// A projector's frame and accessory menus for a lens, with their texts, menu values and lens-conflict
// warnings; the resolved selection (the chosen frame, the automatic "cap" accessories and those added by
// hand, and what collides with the lens) with the geometry facts of the fitted items; and a watcher of lens
// changes while accessories are fitted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/catalogue_records.h"

namespace common_ketra {

class ProjectorDatabase;

struct AccessoryRow {
    int32_t id_accessory = 0;
    std::string label;
    std::string ref;
    std::string type_label;        // empty when the type is missing
    bool is_frame = false;         // an AccessoryFrame row exists
    std::string frame_type_label;  // empty when not a frame or the type is missing
    int32_t conflict_type = 0;     // with the given lens (kShadowConflict, kBodyConflict); 0 without lens
};

struct AccessoryChoice {
    int32_t id_accessory = 0;
    int32_t value = 0;  // id_accessory + 1000
    bool is_frame = false;
    std::string label;       // label, else ref, else "Frame" / "Accessory"
    std::string kind_label;  // frame type label (frames) or accessory type label
    std::string name;        // the text shown in the menu
    int32_t conflict_type = 0;
    bool collides = false;
};

struct FittedAccessory {
    int32_t id_accessory = 0;
    std::string name;  // label, else ref (possibly empty)
    int32_t conflict_type = 0;
    int32_t id_pbr_material = 0;
    std::string model_name;
    bool has_geometry = false;  // the model loads as a stored mesh with at least one point
};

struct FittedFrame {
    bool has_frame = false;
    int32_t id_accessory = 0;
    std::string name;
    int32_t conflict_type = 0;
    int32_t id_frame_type = 0;
    int32_t stack_max_table = -1;
    int32_t stack_max_ceiling = -1;
    double stack_height = -1.0;
    double weight = -1.0;
    int32_t id_pbr_material = 0;
    std::string model_name;
    bool has_bounds = false;
    double size_x = 0.0;  // extents of the model's points, metres
    double size_y = 0.0;
    double size_z = 0.0;
    bool has_faces = false;
};

struct AccessoryCollision {
    int32_t id_accessory = 0;
    bool is_frame = false;
    std::string name;
};

struct AccessorySelection {
    int32_t frame_choice = 0;
    bool legacy_custom_frame = false;  // frame_choice is 1
    FittedFrame frame;
    std::vector<FittedAccessory> automatic;  // row order
    std::vector<FittedAccessory> hand;       // in the order asked
    std::vector<AccessoryCollision> collisions;
};

// The projector and lens last seen; the lens starts negative, meaning none yet.
struct AccessoryLensWatch {
    int32_t projector_id = 0;
    int32_t lens_id = -1;
};

// The type label, lower-cased byte by byte, is exactly "cap".
bool IsAutomaticTypeLabel(const std::string& type_label);
bool IsAutomaticAccessoryType(const ProjectorDatabase& database, const AccessoryRecord& accessory);

// The accessories linked to the projector, in link order; empty for a projector id of 0 or less.
std::vector<AccessoryRow> CollectAccessoryRows(const ProjectorDatabase& database, int32_t projector_id,
                                               int32_t lens_id);

// The frame menu (`frames`) or the accessory menu (no frames, no automatic accessories), sorted by name.
std::vector<AccessoryChoice> ListAccessoryChoices(const ProjectorDatabase& database, int32_t projector_id,
                                                  int32_t lens_id, bool frames);

// The selection from the rows alone, without geometry facts.
AccessorySelection ResolveAccessorySelection(const std::vector<AccessoryRow>& rows, int32_t frame_choice,
                                             const std::vector<int32_t>& hand_accessory_ids);

// The selection with the geometry facts of the fitted frame and accessories.
AccessorySelection ResolveFittedAccessories(const ProjectorDatabase& database, int32_t projector_id,
                                            int32_t lens_id, int32_t frame_choice,
                                            const std::vector<int32_t>& hand_accessory_ids);

// The frame of a frame accessory id, with its geometry facts; no frame for an id of 0 or less.
FittedFrame ResolveFrameOfChoice(const ProjectorDatabase& database, int32_t projector_id, int32_t lens_id,
                                 int32_t frame_accessory_id);

void LoadFrameAccessoryGeometry(const ProjectorDatabase& database, FittedFrame& frame);
void LoadHandAccessoryGeometry(const ProjectorDatabase& database, FittedAccessory& accessory);

// True when the lens of the same projector changed while accessories are fitted; remembers the pair.
bool WatchLensForClashingAccessories(AccessoryLensWatch& state, int32_t projector_id, int32_t lens_id,
                                     bool accessories_fitted);

}  // namespace common_ketra
