/*
 * Joins a projector's accessory links with their type, frame and lens-conflict records into flat
 * rows, from which everything else here is derived. One path turns the rows into a sorted menu.
 * The other resolves a stored frame choice and a list of hand-picked ids into a selection, without
 * touching the database. Geometry facts are loaded afterwards, since they need the ids that the
 * resolved selection carries. The lens watcher stands apart and works only on the state its caller
 * keeps.
 */
#include "math/accessory_choices.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "db/model_materials.h"
#include "db/projector_database.h"
#include "math/frame_choice.h"
#include "model/model_geometry.h"

namespace common_ketra {
namespace {

// The result can still be empty when both texts are; only the menu puts a generic word in their
// place.
const std::string& NameOf(const AccessoryRow& row) {
    return !row.label.empty() ? row.label : row.ref;
}

// A model that loads as a stored mesh (not a procedural preset) with at least one point.
const ModelGeometry* StoredMesh(const ProjectorDatabase& database, const std::string& model_name) {
    if (model_name.empty()) return nullptr;
    const ModelGeometry* geometry = database.ModelGeometry(model_name);
    // Procedural presets are turned away here, so an item that uses one ends up with neither
    // bounds nor has_geometry.
    if (geometry == nullptr || geometry->procedural || geometry->vertices.empty()) return nullptr;
    return geometry;
}

// Fills only what a row knows. The material, model name and has_geometry keep their defaults until
// LoadHandAccessoryGeometry runs.
FittedAccessory Fitted(const AccessoryRow& row) {
    FittedAccessory f;
    f.id_accessory = row.id_accessory;
    f.name = NameOf(row);
    f.conflict_type = row.conflict_type;
    return f;
}

}  // namespace

// Only the letters A to Z are folded, so the result does not depend on the locale: "CAP" and "Cap"
// match, "caps" and "cap " fail on their length.
bool IsAutomaticTypeLabel(const std::string& type_label) {
    if (type_label.size() != 3) return false;
    std::string lower = type_label;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower == "cap";
}

// An accessory whose type record is missing counts as not automatic, as does a row with an empty
// type label.
bool IsAutomaticAccessoryType(const ProjectorDatabase& database, const AccessoryRecord& accessory) {
    const LookupRow* type = database.FindAccessoryType(accessory.IdAccessoryType);
    return type != nullptr && IsAutomaticTypeLabel(type->Label);
}

std::vector<AccessoryRow> CollectAccessoryRows(const ProjectorDatabase& database, int32_t projector_id,
                                               int32_t lens_id) {
    std::vector<AccessoryRow> rows;
    if (projector_id <= 0) return rows;
    // The pair's first conflict row of each accessory, found once rather than once per link.
    std::unordered_map<int32_t, int32_t> conflicts;
    // Without a lens the map stays empty and every row below gets conflict type 0.
    if (lens_id > 0) {
        for (const ConflictRow* conflict : database.ConflictsOf(projector_id, lens_id))
            conflicts.try_emplace(conflict->IdAccessory, conflict->ConflictType);
    }
    const std::vector<const ProjectorAccessoryRow*> links = database.ProjectorAccessories(projector_id);
    rows.reserve(links.size());
    for (const ProjectorAccessoryRow* link : links) {
        const AccessoryRecord* accessory = database.FindAccessory(link->IdAccessory);
        // A link to an accessory that does not exist is dropped, so there may be fewer rows than
        // links.
        if (accessory == nullptr) continue;
        AccessoryRow row;
        row.id_accessory = accessory->IdAccessory;
        row.label = accessory->Label;
        row.ref = accessory->Ref;
        if (const LookupRow* type = database.FindAccessoryType(accessory->IdAccessoryType))
            row.type_label = type->Label;
        // The mere presence of a frame record makes the row a frame, even when its frame type
        // cannot be found and the label stays empty.
        if (const AccessoryFrameRow* frame = database.FindAccessoryFrame(accessory->IdAccessory)) {
            row.is_frame = true;
            if (const LookupRow* frame_type = database.FindFrameType(frame->IdFrameType)) {
                row.frame_type_label = frame_type->Label;
            }
        }
        const auto conflict = conflicts.find(accessory->IdAccessory);
        row.conflict_type = conflict != conflicts.end() ? conflict->second : 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<AccessoryChoice> ListAccessoryChoices(const ProjectorDatabase& database, int32_t projector_id,
                                                  int32_t lens_id, bool frames) {
    std::vector<AccessoryChoice> choices;
    for (const AccessoryRow& row : CollectAccessoryRows(database, projector_id, lens_id)) {
        if (row.is_frame != frames) continue;
        // Automatic accessories are fitted without being asked for, so the menu does not offer
        // them.
        if (!frames && IsAutomaticTypeLabel(row.type_label)) continue;
        AccessoryChoice c;
        c.id_accessory = row.id_accessory;
        c.value = FrameChoiceFromAccessoryId(row.id_accessory);
        c.is_frame = frames;
        c.label = !row.label.empty() ? row.label
                  : !row.ref.empty() ? row.ref
                                     : std::string(frames ? "Frame" : "Accessory");
        c.kind_label = frames ? row.frame_type_label : row.type_label;
        // A frame reads "Label (Kind)" and an accessory "Kind - Label". As the list is sorted by
        // this text, accessories of one kind end up together, while frames are ordered by their
        // own label.
        if (frames) {
            c.name = c.kind_label.empty() ? c.label : c.label + " (" + c.kind_label + ")";
        } else {
            c.name = c.kind_label.empty() ? c.label : c.kind_label + " - " + c.label;
        }
        // Both conflicts add a warning to the text, but only a body conflict sets `collides`.
        if (row.conflict_type == kShadowConflict) c.name += " -- shadowed by the lens";
        if (row.conflict_type == kBodyConflict) c.name += " -- collides with the lens";
        c.conflict_type = row.conflict_type;
        c.collides = row.conflict_type == kBodyConflict;
        choices.push_back(std::move(c));
    }
    // Sorting compares bytes, so capitals come before small letters. Equal names keep their link
    // order.
    std::stable_sort(choices.begin(), choices.end(),
                     [](const AccessoryChoice& a, const AccessoryChoice& b) { return a.name < b.name; });
    return choices;
}

// Works on the rows alone, so ids that are not linked to the projector can never enter the
// selection.
AccessorySelection ResolveAccessorySelection(const std::vector<AccessoryRow>& rows, int32_t frame_choice,
                                             const std::vector<int32_t>& hand_accessory_ids) {
    AccessorySelection s;
    s.frame_choice = frame_choice;
    s.legacy_custom_frame = frame_choice == 1;

    const int32_t frame_id = AccessoryIdFromFrameChoice(frame_choice);
    // has_frame stays false when the choice gives no positive id or when no frame row carries that
    // id.
    if (frame_id > 0) {
        for (const AccessoryRow& row : rows) {
            if (row.id_accessory != frame_id || !row.is_frame) continue;
            s.frame.has_frame = true;
            s.frame.id_accessory = frame_id;
            s.frame.name = NameOf(row);
            s.frame.conflict_type = row.conflict_type;
            break;
        }
    }

    for (const AccessoryRow& row : rows) {
        // An automatic accessory that hits the lens body is left out and not reported as a
        // collision. One that only casts a shadow conflict is still fitted.
        if (!row.is_frame && IsAutomaticTypeLabel(row.type_label) && row.conflict_type != kBodyConflict) {
            s.automatic.push_back(Fitted(row));
        }
    }

    // Each id's first row that a hand may fit, so that many ids cost one pass over the rows.
    std::unordered_map<int32_t, const AccessoryRow*> hand_rows;
    if (!hand_accessory_ids.empty()) {
        for (const AccessoryRow& row : rows) {
            // Frames and automatic accessories cannot be fitted by hand, even if their ids are
            // asked for. The stored pointers lead into `rows`, which outlives the map.
            if (!row.is_frame && !IsAutomaticTypeLabel(row.type_label)) hand_rows.try_emplace(row.id_accessory, &row);
        }
    }
    std::unordered_set<int32_t> taken;
    for (const int32_t id : hand_accessory_ids) {
        // Repeated ids count once and the asked order is kept: for {9, 5, 9, 7} with 7 not linked,
        // the result is 9, 5.
        if (id <= 0 || taken.count(id) != 0) continue;
        const auto row = hand_rows.find(id);
        if (row == hand_rows.end()) continue;
        s.hand.push_back(Fitted(*row->second));
        taken.insert(id);
    }

    // The frame is listed before the hand-fitted items. Colliding items are only reported here and
    // remain in the selection.
    if (s.frame.has_frame && s.frame.conflict_type == kBodyConflict) {
        s.collisions.push_back({s.frame.id_accessory, true, s.frame.name});
    }
    for (const FittedAccessory& a : s.hand) {
        if (a.conflict_type == kBodyConflict) s.collisions.push_back({a.id_accessory, false, a.name});
    }
    return s;
}

// Expects id_accessory to be set already and adds to the name and conflict type found earlier.
void LoadFrameAccessoryGeometry(const ProjectorDatabase& database, FittedFrame& frame) {
    const AccessoryRecord* accessory = database.FindAccessory(frame.id_accessory);
    const AccessoryFrameRow* row = database.FindAccessoryFrame(frame.id_accessory);
    if (accessory == nullptr || row == nullptr) {
        // Clears has_frame and the id as well, so a frame with an incomplete record is treated as
        // no frame.
        frame = FittedFrame{};
        return;
    }
    frame.id_frame_type = row->IdFrameType;
    frame.stack_max_table = row->StackMaxTableMount;
    frame.stack_max_ceiling = row->StackMaxCeilingMount;
    frame.stack_height = row->StackHeight;
    frame.weight = accessory->Weight;
    frame.id_pbr_material = DescribeModelMaterials(database, *accessory).material_id;
    frame.model_name = accessory->Model3DName;
    // Without a stored mesh has_bounds stays false and the sizes stay 0, so has_bounds must be
    // checked before the sizes are used.
    if (const ModelGeometry* mesh = StoredMesh(database, frame.model_name)) {
        const PointBounds bounds = ComputePointBounds(*mesh);
        frame.has_bounds = bounds.valid;
        frame.size_x = std::fabs(bounds.max.x - bounds.min.x);
        frame.size_y = std::fabs(bounds.max.y - bounds.min.y);
        frame.size_z = std::fabs(bounds.max.z - bounds.min.z);
        // A mesh may have points but no faces; it then has bounds without has_faces.
        frame.has_faces = !mesh->faces.empty();
    }
}

// Serves the automatic accessories too. With no record the item is left as it was, unlike a frame,
// which is reset.
void LoadHandAccessoryGeometry(const ProjectorDatabase& database, FittedAccessory& accessory) {
    const AccessoryRecord* record = database.FindAccessory(accessory.id_accessory);
    if (record == nullptr) return;
    accessory.id_pbr_material = DescribeModelMaterials(database, *record).material_id;
    accessory.model_name = record->Model3DName;
    if (!accessory.model_name.empty())
        accessory.has_geometry = StoredMesh(database, accessory.model_name) != nullptr;
}

AccessorySelection ResolveFittedAccessories(const ProjectorDatabase& database, int32_t projector_id,
                                            int32_t lens_id, int32_t frame_choice,
                                            const std::vector<int32_t>& hand_accessory_ids) {
    // The rows are a temporary; the selection holds copies of their texts and ids, so nothing
    // refers to them afterwards.
    AccessorySelection s = ResolveAccessorySelection(CollectAccessoryRows(database, projector_id, lens_id),
                                                     frame_choice, hand_accessory_ids);
    if (s.frame.has_frame) LoadFrameAccessoryGeometry(database, s.frame);
    for (FittedAccessory& a : s.automatic) LoadHandAccessoryGeometry(database, a);
    for (FittedAccessory& a : s.hand) LoadHandAccessoryGeometry(database, a);
    return s;
}

FittedFrame ResolveFrameOfChoice(const ProjectorDatabase& database, int32_t projector_id, int32_t lens_id,
                                 int32_t frame_accessory_id) {
    if (frame_accessory_id <= 0) return {};
    // Goes through the same resolution as a full selection, with no hand accessories, so the id
    // must belong to a frame linked to this projector.
    FittedFrame frame = ResolveAccessorySelection(CollectAccessoryRows(database, projector_id, lens_id),
                                                  FrameChoiceFromAccessoryId(frame_accessory_id), {})
                            .frame;
    if (frame.has_frame) LoadFrameAccessoryGeometry(database, frame);
    return frame;
}

// Traced from a fresh state with accessories fitted: (3, 10) gives false as the projector is new,
// (3, 12) gives true, (3, 12) again gives false, and (4, 12) gives false because the projector
// changed.
bool WatchLensForClashingAccessories(AccessoryLensWatch& state, int32_t projector_id, int32_t lens_id,
                                     bool accessories_fitted) {
    if (state.projector_id == projector_id && state.lens_id == lens_id) return false;
    const bool same_projector = state.projector_id == projector_id;
    const bool had_lens = state.lens_id >= 0;
    // The pair is stored whatever the result, so a lens change seen while nothing is fitted is
    // used up and not reported later.
    state.projector_id = projector_id;
    state.lens_id = lens_id;
    return same_projector && had_lens && accessories_fitted;
}

}  // namespace common_ketra
