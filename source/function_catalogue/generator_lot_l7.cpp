/*
 * Answers questions about a projector's accessories and material slots by name: one table maps
 * each name to a function, which gets the JSON input and a probe of database, projector id and
 * lens id. An answer decodes its input, builds the container, record or geometry that the
 * projector code works on, calls that code and wraps the result as JSON. Answers that need the
 * probe's database take it through one checked accessor; the others leave the probe alone. The
 * scratch objects built here live for a single call, so nothing in them carries over to the next
 * one.
 */
#include "function_catalogue/generator_lot_l7.h"

#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "host/container.h"
#include "json/json_int32.h"
#include "json/parity_dispatch.h"
#include "math/accessory_choices.h"
#include "model/model_geometry.h"
#include "projector/cones/accessory_choices_json.h"
#include "projector/cones/accessory_sweep.h"
#include "projector/cones/material_slots_json.h"
#include "projector/record/accessory_resolution.h"
#include "projector/record/projector_params.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

namespace {

using common_ketra::ProjectorDatabase;
using nlohmann::json;

constexpr std::string_view kUnknownL7Function = "unknown L7 function: ";

// What the lot hands with a case: the scratch catalogue and its probe projector and lens.
struct ProbeCatalogue {
    // Borrowed and possibly null, so answers go through NeededDatabase instead of dereferencing it
    // themselves.
    const ProjectorDatabase* database;
    std::int32_t id_projector;
    std::int32_t id_lens;
};

// The function name is passed along so that shared code can put it in its error texts, and so that
// one function can serve several names, as NoCounterpartAnswer does.
struct GeneratorL7Function {
    std::string_view name;
    json (*answer)(const std::string& function, const json& input, const ProbeCatalogue& probe);
};

// Turns the nullable pointer into a reference or raises an error that starts with the function's
// name. The place of this call within an answer decides which error wins when both the input and
// the database are missing, so moving it changes what a caller sees.
const ProjectorDatabase& NeededDatabase(const std::string& function, const ProbeCatalogue& probe) {
    if (!probe.database) throw std::runtime_error(function + ": a database is expected");
    return *probe.database;
}

// A fresh resolved projector, released on every way out.
class ScratchResolvedProjector {
public:
    // Init and Release are explicit calls on the record; tying them to this object's lifetime
    // means Release also runs when the resolution throws.
    ScratchResolvedProjector() { record_.Init(); }
    ~ScratchResolvedProjector() { record_.Release(); }
    // Copying is ruled out because a copy would run Release a second time over duplicated
    // contents.
    ScratchResolvedProjector(const ScratchResolvedProjector&) = delete;
    ScratchResolvedProjector& operator=(const ScratchResolvedProjector&) = delete;
    ResolvedProjector& get() { return record_; }

private:
    ResolvedProjector record_;
};

json ResolveAccessoriesAnswer(const std::string& function, const json& in, const ProbeCatalogue& probe) {
    const std::int32_t frame_choice = JsonToInt32(in.at("frame_choice"));
    // Only an absent key means no hand-added ids; a value that is present, whatever its type, goes
    // to the list reader.
    const auto hand = in.find("hand_ids");
    const std::vector<std::int32_t> hand_ids =
        hand != in.end() ? JsonInt32List(*hand) : std::vector<std::int32_t>{};
    // Fetched after the input is read, so a malformed input raises its JSON error even when there
    // is no database.
    const ProjectorDatabase& database = NeededDatabase(function, probe);
    BaseContainer container;
    container.SetInt32(kFrameChoice, frame_choice);
    json answer = ResolveAccessories(container, database, probe.id_projector, probe.id_lens, hand_ids);
    // Echoes the choice as it was asked for, not one that the resolution may have settled on.
    answer["frame_choice"] = frame_choice;
    return answer;
}

json ListAccessoryChoicesAnswer(const std::string& function, const json& in, const ProbeCatalogue& probe) {
    const bool frames = in.at("frames").get<bool>();
    const ProjectorDatabase& database = NeededDatabase(function, probe);
    json choices = json::array();
    // Keeps the order in which the choices come back and drops the value paired with each. The
    // loop holds the returned temporary until it ends, so moving out of its elements is fine.
    for (auto& [value, choice] :
         WriteAccessoryChoicesJson(database, probe.id_projector, probe.id_lens, frames)) {
        choices.push_back(std::move(choice));
    }
    return {{"choices", std::move(choices)}};
}

json ResolveStackFrameChoiceAnswer(const std::string&, const json& in, const ProbeCatalogue&) {
    const std::int32_t stored_choice = JsonToInt32(in.at("stored_choice"));
    // May be missing and then counts as false, while "stored_choice" is required.
    const bool legacy = in.value("legacy_custom_frame_enabled", false);
    BaseContainer container;
    // Both settings have to be in the container before the call below, which gets nothing but the
    // container.
    container.SetInt32(kFrameChoice, stored_choice);
    container.SetBool(kLegacyCustomFrame, legacy);
    return {{"choice", EffectiveFrameChoice(&container)}};
}

json AccessoryConflictBlocksAnswer(const std::string& function, const json&, const ProbeCatalogue& probe) {
    const ProjectorDatabase& database = NeededDatabase(function, probe);
    ScratchResolvedProjector record;
    // Left empty on purpose of the question: no frame choice or other setting is stored, so the
    // outcome rests on the projector and lens alone.
    const BaseContainer container;
    ResolveProjectorAccessories(&container, database, probe.id_projector, probe.id_lens, record.get(), false);
    // The resolution's result is reduced to one fact: "blocks" is true exactly when it left the
    // record without caps.
    return {{"blocks", record.get().caps.empty()}};
}

json IsAutomaticAccessoryTypeAnswer(const std::string& function, const json& in,
                                    const ProbeCatalogue& probe) {
    const ProjectorDatabase& database = NeededDatabase(function, probe);
    const common_ketra::AccessoryRecord* accessory =
        database.FindAccessory(JsonToInt32(in.at("id_accessory")));
    // The lookup gives null for an id without a row, which has to be caught before the dereference
    // below.
    if (!accessory) throw std::runtime_error("probe accessory missing");
    return {{"automatic", common_ketra::IsAutomaticAccessoryType(database, *accessory)}};
}

json WatchLensForClashingAccessoriesAnswer(const std::string&, const json& in, const ProbeCatalogue&) {
    // One watch is carried through all the steps, so an answer can depend on the steps before it
    // and their order matters. It starts with -1 for both ids.
    common_ketra::AccessoryLensWatch watch;
    watch.projector_id = -1;
    watch.lens_id = -1;
    json remove = json::array();
    for (const json& step : in.at("steps").get_ref<const json::array_t&>()) {
        const bool any_clashing = step.at("any_clashing").get<bool>();
        const std::int32_t lens = JsonToInt32(step.at("lens_ref"));
        const std::int32_t projector = JsonToInt32(step.at("projector_ref"));
        // Adds one entry per step, so three steps give three "remove" values. The call takes the
        // projector before the lens, the reverse of the order in which they are read above.
        remove.push_back(common_ketra::WatchLensForClashingAccessories(watch, projector, lens, any_clashing));
    }
    // "watch" is the state after the last step, as [projector, lens]; with no steps it is [-1, -1]
    // and "remove" is empty.
    return {{"remove", std::move(remove)}, {"watch", json::array({watch.projector_id, watch.lens_id})}};
}

// Only "slot_index" is required. A missing name reads as empty, missing ids as 0 and a missing
// "applied", which fills `used`, as false.
common_ketra::LensSlotFact ReadMaterialSlotJson(const json& zone) {
    common_ketra::LensSlotFact slot;
    slot.slot_index = JsonToInt32(zone.at("slot_index"));
    slot.slot_name = zone.value("slot_name", std::string());
    slot.id_rest = JsonInt32Value(zone, "id_pbr_material_rest", 0);
    slot.id_on = JsonInt32Value(zone, "id_pbr_material_on", 0);
    slot.used = zone.value("applied", false);
    return slot;
}

json FaceGroupsFromResolutionAnswer(const std::string&, const json& in, const ProbeCatalogue&) {
    const json& part = in.at("part");
    common_ketra::ModelMaterialFacts facts;
    for (const json& zone : part.at("zones").get_ref<const json::array_t&>()) {
        facts.slots.push_back(ReadMaterialSlotJson(zone));
    }
    const std::int32_t face_count = JsonToInt32(part.at("face_count"));
    common_ketra::ModelGeometry geometry;
    geometry.face_materials = JsonInt32List(part.at("face_materials"));
    // A face count other than the number of per-face slots gives no groups; only a matching one, which the
    // input's own list bounds, makes the faces.
    if (face_count < 0 || static_cast<std::size_t>(face_count) != geometry.face_materials.size()) {
        return {{"groups", json::array()}};
    }
    // The input describes no vertices, so the faces stay as constructed and only their number is
    // set. A face_count of 2 with face_materials [0, 1] makes two faces here; a face_count of 3
    // with the same list has already returned empty groups.
    geometry.faces.resize(geometry.face_materials.size());
    return {{"groups", WriteMaterialSlotsJson(facts, geometry)}};
}

json FaceGroupMaterialIdAnswer(const std::string&, const json& in, const ProbeCatalogue&) {
    const json& group = in.at("group");
    // The ids and the slot index fall back to 0 when missing, whereas "projecting" must be given.
    // Mind the order in the call below: the rest id goes before the on id, and both are plain
    // integers that could be swapped unnoticed.
    const std::int32_t id_on = JsonInt32Value(group, "id_pbr_material_on", 0);
    const std::int32_t id_rest = JsonInt32Value(group, "id_pbr_material_rest", 0);
    const std::int32_t slot_index = JsonInt32Value(group, "slot_index", 0);
    const bool projecting = in.at("projecting").get<bool>();
    return {{"id_pbr_material", FaceGroupMaterialId(slot_index, id_rest, id_on, projecting)}};
}

// The other host's list of hand-added accessories and its material slots have nothing to stand for here.
json NoCounterpartAnswer(const std::string& function, const json&, const ProbeCatalogue&) {
    // Both names stay in the table so that they raise this error and not the one for an unknown
    // name.
    throw std::runtime_error(function + ": no counterpart in this host");
}

// The probe is not handed on: the sweep looks for its own shared database, so a null probe
// database does not by itself stop it.
json DbScanAnswer(const std::string&, const json&, const ProbeCatalogue&) {
    json answer;
    accessory_sweep::DbScan(answer);
    return answer;
}

// Exact names, in the order they are tested.
constexpr GeneratorL7Function kGeneratorL7Functions[] = {
    {"ResolveAccessories", ResolveAccessoriesAnswer},
    {"ListAccessoryChoices", ListAccessoryChoicesAnswer},
    {"ResolveStackFrameChoice", ResolveStackFrameChoiceAnswer},
    {"AccessoryConflictBlocks", AccessoryConflictBlocksAnswer},
    {"IsAutomaticAccessoryType", IsAutomaticAccessoryTypeAnswer},
    {"WatchLensForClashingAccessories", WatchLensForClashingAccessoriesAnswer},
    {"FaceGroupsFromResolution", FaceGroupsFromResolutionAnswer},
    {"FaceGroupMaterialId", FaceGroupMaterialIdAnswer},
    {"FaceGroupOfEachFace", NoCounterpartAnswer},
    {"ListAddableAccessories", NoCounterpartAnswer},
    {"DbScan", DbScanAnswer},
};

}  // namespace

// The entry is a reference into a constant table and stays valid for the whole run. The braces
// fill ProbeCatalogue by position, so its two integer ids must keep the order projector, then
// lens.
json GeneratorLotL7(const std::string& function, const json& input, const ProjectorDatabase* database,
                    std::int32_t id_projector, std::int32_t id_lens) {
    const GeneratorL7Function& entry = EntryByName(
        std::span<const GeneratorL7Function>(kGeneratorL7Functions), function, kUnknownL7Function);
    return entry.answer(function, input, {database, id_projector, id_lens});
}

}  // namespace cinema
