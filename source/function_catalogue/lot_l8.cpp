/*
 * Answers axis, text, naming and luma functions by exact name, through a table of small adapters
 * with one shared signature. An adapter hands the input to the generator side, to the gadgets or
 * to both, or reads its members and calls a host routine directly. The public helpers below the
 * table turn host results into JSON and, for solo flags and group names, first build temporary
 * objects or a document for the host rule to work on. Failures travel as exceptions, so an answer
 * is either complete or not returned.
 */
#include "function_catalogue/lot_l8.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "database_access.h"
#include "function_catalogue/generator_lot_l8.h"
#include "function_catalogue/generator_lot_l8_sweep.h"
#include "function_catalogue/lot_l8_sweep.h"
#include "function_catalogue/scratch_catalogue.h"
#include "json/host_handles.h"
#include "json/json_int32.h"
#include "json/json_list.h"
#include "json/parity_dispatch.h"
#include "json/picture_json.h"
#include "math/manager_rules.h"
#include "projector/illumination/luma_overlay_draw.h"
#include "projector/illumination/luma_videopost.h"
#include "projector/record/row_state.h"
#include "ui/gui/am_gadgets.h"

namespace cinema {

namespace {

using nlohmann::json;

constexpr std::string_view kUnknownL8Function = "unknown L8 function ";
constexpr const char* kDefaultGradientName = "LumaDefaultGradient";

// Strict on purpose of the callers: a missing key or a value that is no number raises instead of
// falling back to a default.
double Number(const json& in, const char* key) {
    return in.at(key).get<double>();
}

// Wraps the out-parameter call into a returned value. The database stays null except for
// ComposeAutoName, which passes its scratch copy.
json Generator(const std::string& function, const json& in,
               const common_ketra::ProjectorDatabase* database = nullptr) {
    json answer;
    GeneratorLotL8(answer, function, in, database);
    return answer;
}

json Gadget(const std::string& function, const json& in) {
    json answer;
    GadgetL8Function(answer, function, in);
    return answer;
}

// The member of an answer object, null when it has none.
json MemberOrNull(const json& answer, const char* key) {
    const auto it = answer.is_object() ? answer.find(key) : answer.end();
    return it == answer.end() ? json(nullptr) : *it;
}

// The names answered by one side alone.
json GeneratorSideAnswer(const std::string& function, const json& in) {
    return Generator(function, in);
}

json GadgetAnswer(const std::string& function, const json& in) {
    return Gadget(function, in);
}

// Runs the same input through both sides and puts the gadget's ticks beside the generator's own
// members as "ticks_am"; that member is null when the gadget gives none.
json LogAxisTicksAnswer(const std::string& function, const json& in) {
    json answer = Generator(function, in);
    answer["ticks_am"] = MemberOrNull(Gadget(function, in), "ticks");
    return answer;
}

json FormatThrowRatioAnswer(const std::string& function, const json& in) {
    const std::string style = in.at("style").get<std::string>();
    // Only the exact style "Gauge" goes to the generator side; every other text goes to the
    // gadget, and a missing style raises.
    return style == "Gauge" ? Generator(function, in) : Gadget(function, in);
}

json FormatImageRatioAnswer(const std::string& function, const json& in) {
    // A missing flag counts as true. That branch joins the generator's answer with the gadget's
    // text, asked for under the different name "InfoSheetRatio"; the false branch uses neither and
    // returns "text" alone.
    if (in.value("eight_five_as_sixteen_ten", true)) {
        json answer = Generator(function, in);
        answer["sheet"] = MemberOrNull(Gadget("InfoSheetRatio", in), "text");
        return answer;
    }
    const double ratio_h = Number(in, "ratio_h");
    const double ratio_v = Number(in, "ratio_v");
    const std::int32_t matrix_h = JsonToInt32(in.at("matrix_h"));
    const std::int32_t matrix_v = JsonToInt32(in.at("matrix_v"));
    return {{"text", RoundedCardRatioText(ratio_h, ratio_v, matrix_h, matrix_v)}};
}

json ComposeAutoNameAnswer(const std::string& function, const json& in) {
    ScratchCatalogue scratch;
    PrepareAutoNameScratchDatabase(scratch, in);
    // The request holds just the two ids the copy assigned, so the names have to come from the
    // rows prepared above; `scratch` owns the database and must outlive the call.
    const json request = {{"projector_id", scratch.projector_id}, {"lens_id", scratch.lens_id}};
    return Generator(function, request, scratch.database.get());
}

json SampleGradientAnswer(const std::string&, const json& in) {
    const json& knots = in.at("knots");
    // The type is tested first because get_ref raises the library's own type error on a value that
    // is no string, which would hide the message below.
    if (!knots.is_string() || knots.get_ref<const std::string&>() != kDefaultGradientName) {
        throw std::runtime_error("the host only renders its own default ramp");
    }
    return SampleLumaGradientJson(Number(in, "t"));
}

json LumaRangeAnswer(const std::string&, const json& in) {
    const bool auto_range = in.at("auto_range").get<bool>();
    const double max_lux = Number(in, "max_lux");
    const double min_lux = Number(in, "min_lux");
    const double peak_lux = Number(in, "peak_lux");
    // The members are read by key in another order than they are passed: the call takes peak,
    // minimum, maximum, and a swap would compile unnoticed since all three are doubles.
    return {{"range", LumaRangeJson(peak_lux, min_lux, max_lux, auto_range)}};
}

json FormatLuxAnswer(const std::string&, const json& in) {
    return {{"text", FormatLuxText(Number(in, "lux"))}};
}

json ReconcileSoloAnswer(const std::string&, const json& in) {
    return {{"muted", ReconcileSoloOnScratchObjects(in.at("solo"))}};
}

json UniqueGroupNameAnswer(const std::string&, const json& in) {
    const std::string wanted = in.at("wanted").get<std::string>();
    return {{"text", UniqueGroupNameInScratchDocument(in.at("taken"), wanted)}};
}

json DbScanAnswer(const std::string&, const json& in) {
    return l8_sweep::DbScan(in);
}

// Listed in the table so that this name raises its specific reason rather than the
// unknown-function error.
json ComputeLuxStatsAnswer(const std::string&, const json&) {
    throw std::runtime_error(
        "ComputeLuxStats cannot be replayed: the host keeps no lux statistics, and the recorded ones were "
        "taken by the engine in another host application");
}

// Each adapter receives the function name as well, which lets one adapter such as
// GeneratorSideAnswer serve several entries.
struct L8Function {
    std::string_view name;
    json (*answer)(const std::string& function, const json& input);
};

// Exact names.
constexpr L8Function kL8Functions[] = {
    {"LogAxisTicks", LogAxisTicksAnswer},
    {"SplitAutoName", GeneratorSideAnswer},
    {"LensWindowMidTr", GeneratorSideAnswer},
    {"RenameWithAutoName", GeneratorSideAnswer},
    {"BuildBrandCatalogue", GeneratorSideAnswer},
    {"ThrowRatioSpectralColor", GeneratorSideAnswer},
    {"EvenAxisTicks", GadgetAnswer},
    {"TrScaleGraduation", GadgetAnswer},
    {"FormatThrowRatio", FormatThrowRatioAnswer},
    {"FormatImageRatio", FormatImageRatioAnswer},
    {"ComposeAutoName", ComposeAutoNameAnswer},
    {"SampleGradient", SampleGradientAnswer},
    {"LumaRange", LumaRangeAnswer},
    {"FormatLux", FormatLuxAnswer},
    {"ReconcileSolo", ReconcileSoloAnswer},
    {"UniqueGroupName", UniqueGroupNameAnswer},
    {"ComputeLuxStats", ComputeLuxStatsAnswer},
    {"DbScan", DbScanAnswer},
};

}  // namespace

json ParityLotL8(const std::string& function, const json& input) {
    return EntryByName(std::span<const L8Function>(kL8Functions), function, kUnknownL8Function)
        .answer(function, input);
}

json SampleLumaGradientJson(double position) {
    // The parameter is viewed as a span of one, which is valid because the call finishes before
    // the parameter goes out of scope.
    json samples = SampleLumaGradientsJson(std::span(&position, 1));
    return std::move(samples.at(0));
}

json SampleLumaGradientsJson(std::span<const double> positions) {
    std::vector<common_ketra::RgbColour> colours;
    std::vector<common_ketra::RgbColour> table_colours;
    if (!SampleLumaGradient(positions, colours, table_colours)) {
        throw std::runtime_error("the default Luma gradient could not be rendered");
    }
    // Starts as an array, so no positions give [] and not null.
    json samples = json::array();
    // Both colour vectors are indexed by position, so this loop relies on each holding one entry
    // per position, in the same order.
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const common_ketra::RgbColour& colour = colours[i];
        const common_ketra::RgbColour& table_colour = table_colours[i];
        samples.push_back(
            {{"rgb", WriteColorJson(Vector(colour.r, colour.g, colour.b))},
             {"rgb_lut", WriteColorJson(Vector(table_colour.r, table_colour.g, table_colour.b))}});
    }
    return samples;
}

json LumaRangeJson(double peak, double minimum, double maximum, bool auto_range) {
    const auto [bottom, top] = LumaMapRange(peak, minimum, maximum, auto_range);
    return json::array({bottom, top});
}

// Works in three passes: create all objects with their solo flags, apply the rule once to the
// whole list, then read the muted flags. The rule gets the complete list in one call, so it must
// not run while objects are still being added.
json ReconcileSoloOnScratchObjects(const json& solo) {
    std::vector<ObjectHandle> objects;
    for (const json& flag : JsonArrayItems(solo)) {
        ObjectHandle object(BaseObject::Alloc(kNullObjectType));
        if (!object || !object->GetDataInstance()) throw std::runtime_error("no null object");
        object->GetDataInstance()->SetBool(kRowSolo, flag.get<bool>());
        objects.push_back(std::move(object));
    }
    // These pointers are borrowed; the handles in `objects` keep ownership.
    std::vector<BaseObject*> list;
    list.reserve(objects.size());
    for (const ObjectHandle& object : objects) list.push_back(object.get());
    ApplySolo(list);
    json muted = json::array();
    for (ObjectHandle& object : objects) {
        muted.push_back(object->GetDataInstance()->GetBool(kRowMuted, false));
        // Frees each object once its flag is read, so `list` must not be used from this loop on.
        object.reset();
    }
    return muted;
}

// Writes the taken names into a new document's group table, checks that they read back, and only
// then asks the host for a name, since a lost table would give an answer that ignores `taken`.
std::string UniqueGroupNameInScratchDocument(const json& taken, const std::string& wanted) {
    const DocumentHandle document(BaseDocument::Alloc());
    if (!document) throw std::runtime_error("no document");
    std::vector<common_ketra::ManagerGroup> groups;
    std::size_t named = 0;
    for (const json& name : JsonArrayItems(taken)) {
        groups.push_back({name.get<std::string>(), false});
        // Empty names are written but not counted, as the check below expects them to be absent on
        // reading: "Stage", "" and "Stage.1" must read back as 2 groups. A repeated name counts
        // each time.
        if (!groups.back().name.empty()) ++named;
    }
    WriteProjectorGroups(document.get(), groups);
    // Compares the number of groups, not their texts.
    if (ReadProjectorGroups(document.get()).size() != named) {
        throw std::runtime_error("the group table did not reach the scratch document");
    }
    return NewProjectorGroupName(document.get(), wanted);
}

}  // namespace cinema
