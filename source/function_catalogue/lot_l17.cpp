/*
 * Answers questions about stacked projector rigs from JSON. Each handler builds a local StackCase,
 * a parameter container plus a projector record, and switches the rig on or off with
 * SetCatalogueRig. ResolveStackFrame then turns the pair into a stack layout, from which the
 * machine count, load, light emission or frame kind is taken. ParityLotL17 picks the handler by
 * name from kL17Functions.
 */
#include "function_catalogue/lot_l17.h"

#include "json/json_int32.h"
#include "json/parity_dispatch.h"
#include "function_catalogue/stack_case_json.h"
#include "math/stack_grid.h"
#include "projector/record/projector_params.h"
#include "projector/record/stack_frame.h"

namespace cinema {

namespace {

using nlohmann::json;

// Container lengths are in centimetres, so a typed pitch of 0.42 m is stored as 42.
constexpr double kCmPerMetre = 100.0;
// The datasheet pitch of the rigs whose frame kind and node emission are asked, metres.
constexpr double kCaseDatasheetPitch = 0.42;

constexpr std::string_view kUnknownL17Function = "generator: no L17 function ";

bool StrictFlag(const json& in, const char* key) {
    return in.at(key).get<bool>();
}

std::int32_t Integer(const json& in, const char* key) {
    return JsonToInt32(in.at(key));
}

double Number(const json& in, const char* key) {
    return in.at(key).get<double>();
}

// A catalogue projector's rig switched on or off with that many units each way.
void SetCatalogueRig(BaseContainer& bc, bool enabled, std::int32_t units, std::int32_t units_cross) {
    bc.SetInt32(kProjectorKind, kCatalogueProjector);
    bc.SetBool(kStackEnabled, enabled);
    bc.SetInt32(kStackUnits, units);
    bc.SetInt32(kStackUnitsCross, units_cross);
}

// The count comes from the resolved grid rather than from the requested units, so the container
// and record must be filled before this is called.
std::int32_t MachineCountOf(const StackCase& c) {
    return common_ketra::MachineCount(ResolveStackFrame(&c.container, &c.record).Grid());
}

json MachineCountAnswer(const json& in) {
    const json& frame = in.at("frame");
    const std::int32_t units_cross = Integer(frame, "units_cross");
    const std::int32_t units = Integer(frame, "units");
    const bool enabled = StrictFlag(frame, "enabled");
    StackCase c;
    SetCatalogueRig(c.container, enabled, units, units_cross);
    c.record.from_database = true;
    // The record mixes units: stack_height stays in metres, while body_size is in centimetres, so
    // a cross pitch of 0.5 m is stored as 50. Either pitch is 0 when left out.
    c.record.stack_height = frame.value("pitch", 0.0);
    c.record.body_size.x = frame.value("cross_pitch", 0.0) * kCmPerMetre;
    // Lumens and loss are passed as 0 because only the machine count of the result is answered.
    const common_ketra::RigLoadTotals load =
        common_ketra::RigLoad(0.0, c.record.weight, c.record.power, 0.0, MachineCountOf(c));
    return {{"machines", load.machines}};
}

json RigNodeEmitsAnswer(const json& in) {
    const bool stacked = StrictFlag(in, "stacked");
    const double throw_ratio = Number(in, "throw_ratio");
    StackCase c;
    // Two units one way and one the other is the smallest rig that can pass the test for at least
    // two units below.
    SetCatalogueRig(c.container, stacked, stacked ? 2 : 1, 1);
    c.container.SetFloat(kProjectorThrowRatio, throw_ratio);
    c.record.from_database = true;
    c.record.stack_height = kCaseDatasheetPitch;
    const StackFrameInfo stack = ResolveStackFrame(&c.container, &c.record);
    const double stored = c.container.GetFloat(kProjectorThrowRatio);
    // Being marked as stacked is not enough: the resolved grid must also hold two units or more.
    const bool cut = stack.stacked && stack.Grid().UnitCount() >= 2;
    // A ratio of zero or less is replaced by 1.0, so 0 is passed on as 1.0 while 1.8 stays 1.8.
    return {{"emits", common_ketra::RigNodeEmits(cut, stored > 0.0 ? stored : 1.0)}};
}

json ResolveStackAnswer(const json& in) {
    // Units default to 1 each way and the rig to off, but the two frame ids further down are
    // required.
    const std::int32_t units_cross = JsonInt32Value(in, "units_cross", 1);
    const std::int32_t units = JsonInt32Value(in, "units", 1);
    const bool enabled = in.value("enabled", false);
    StackCase c;
    SetCatalogueRig(c.container, enabled, units, units_cross);
    c.container.SetInt32(kFrameChoice, Integer(in, "frame_choice_id"));
    const std::int32_t accessory = Integer(in, "db_frame_accessory_id");
    // An accessory id of 0 or less means the record has no frame; the id is stored either way.
    c.record.frame_valid = accessory > 0;
    c.record.frame_id = accessory;
    c.container.SetFloat(kStackTypedPitch, in.value("typed_pitch_m", 0.0) * kCmPerMetre);
    c.container.SetFloat(kStackExtraCrossGap, in.value("extra_gap_cross_m", 0.0) * kCmPerMetre);
    // The rest of the record is read before the resolve call, which needs container and record
    // complete.
    ReadStackRecordJson(in, c.record);
    return WriteResolvedStackJson(ResolveStackFrame(&c.container, &c.record));
}

json RigLoadAnswer(const json& in) {
    const std::int32_t n = Integer(in, "n");
    StackCase c;
    // The n units are stacked in one direction only, with a single unit across.
    SetCatalogueRig(c.container, true, n, 1);
    c.record.from_database = true;
    c.record.weight = Number(in, "unit_weight");
    c.record.power = Number(in, "unit_power");
    const double loss = Number(in, "loss_pct");
    const double lumens = Number(in, "unit_lumens");
    const common_ketra::RigLoadTotals t =
        common_ketra::RigLoad(lumens, c.record.weight, c.record.power, loss, MachineCountOf(c));
    // The library's flags are compared with 0 so that the answer holds JSON booleans, not numbers.
    return {{"machines", t.machines},
            {"lumens_published", t.lumens_published != 0},
            {"rig_lumens", t.rig_lumens},
            {"loss_percent", t.loss_percent},
            {"on_screen_lumens", t.on_screen_lumens},
            {"has_weight", t.has_weight != 0},
            {"has_power", t.has_power != 0},
            {"load_published", t.load_published != 0},
            {"weight_kg", t.weight_kg},
            {"power_w", t.power_w}};
}

json StackFrameKindForAnswer(const json& in) {
    const bool has_database = StrictFlag(in, "has_database");
    const std::int32_t choice = Integer(in, "frame_choice_id");
    const std::int32_t accessory = Integer(in, "db_frame_accessory_id");
    StackCase c;
    SetCatalogueRig(c.container, true, 2, 1);
    c.record.from_database = has_database;
    c.record.stack_height = kCaseDatasheetPitch;
    c.container.SetInt32(kFrameChoice, choice);
    c.record.frame_valid = accessory > 0;
    c.record.frame_id = accessory;
    // This must follow SetCatalogueRig, which sets the catalogue kind. Without a database the
    // resolve call also gets a null record, so the record values filled above are not passed on.
    if (!has_database) c.container.SetInt32(kProjectorKind, kCustomProjector);
    const StackFrameInfo stack = ResolveStackFrame(&c.container, has_database ? &c.record : nullptr);
    const char* kind = "NONE";
    // The custom test comes first, so a frame that is both custom and present is answered as
    // "CUSTOM", not "DB".
    if (stack.frame_is_custom) {
        kind = "CUSTOM";
    } else if (stack.has_frame) {
        kind = "DB";
    }
    return {{"kind", kind}};
}

constexpr ParityEngineFunction kL17Functions[] = {
    {"MachineCount", MachineCountAnswer},           {"RigNodeEmits", RigNodeEmitsAnswer},
    {"ResolveStack", ResolveStackAnswer},           {"RigLoad", RigLoadAnswer},
    {"StackFrameKindFor", StackFrameKindForAnswer},
};

}  // namespace

json ParityLotL17(const std::string& function, const json& input) {
    return AnswerByName(kL17Functions, function, input, kUnknownL17Function);
}

}  // namespace cinema
