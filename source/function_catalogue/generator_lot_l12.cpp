/*
 * Answers catalogue questions by searching two tables in turn. The first holds functions that work
 * from the JSON input alone. A name missing from it needs the database and goes on to the second
 * table, where an unknown name raises. The catalogue functions build their parameter container,
 * record or line list inside the call, run the projector's code on it and read the outcome back,
 * so one call leaves nothing for the next.
 */
#include "function_catalogue/generator_lot_l12.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "db/catalogue_json.h"
#include "db/catalogue_queries.h"
#include "db/catalogue_records.h"
#include "function_catalogue/scratch_record.h"
#include "json/json_int32.h"
#include "json/parity_dispatch.h"
#include "math/frame_choice.h"
#include "projector/record/catalogue_fill.h"
#include "projector/record/projector_params.h"
#include "projector/record/resolved_projector.h"
#include "projector/record/spec_texts.h"

namespace cinema {

namespace {

using common_ketra::ProjectorDatabase;
using nlohmann::json;

constexpr std::string_view kUnknownGeneratorL12Function = "generator: no L12 function ";

// What a pick starts from: the lens's throw ratio before the pick, the frame choice of accessory 7 and the
// hand accessory 8.
constexpr double kPickStartThrowRatio = 1.234;
constexpr std::int32_t kPickStartFrame = 1007;
// Not 0, so a reset to 0 can be told from the starting state in "reset_accessory".
constexpr std::int32_t kPickStartHandAccessory = 1008;

json SpecParseIdAnswer(const json& in) {
    return common_ketra::ParseId(in.at("text").get<std::string>());
}

// Both bounds are required. The other fields of the relation keep the values a new record has.
json CommercialWindowAnswer(const json& in) {
    common_ketra::RelationRecord relation;
    relation.CommercialRatioMin = in.at("commercial_ratio_min").get<double>();
    relation.CommercialRatioMax = in.at("commercial_ratio_max").get<double>();
    const common_ketra::CommercialWindow window = common_ketra::CommercialThrowWindow(relation);
    return {{"lo", window.min}, {"hi", window.max}};
}

// A figure left out of the input goes in as -1.0 instead of raising, so either one can be asked
// about alone. A figure that is present but is not a number still raises.
json PublishedLumensAnswer(const json& in) {
    common_ketra::ProjectorRecord projector;
    projector.LumensNormalISO = in.value("lumens_normal_iso", -1.0);
    projector.LumensNormalANSI = in.value("lumens_normal_ansi", -1.0);
    return common_ketra::PublishedLumens(projector);
}

constexpr ParityEngineFunction kPureFunctions[] = {
    {"SpecParseId", SpecParseIdAnswer},
    {"CommercialWindow", CommercialWindowAnswer},
    {"PublishedLumens", PublishedLumensAnswer},
};

// Only the projector id is required. The lens falls back to 0, and the kind to a catalogue
// projector.
json InfoTabAnswer(const json& in, const ProjectorDatabase& database) {
    const bool custom = in.value("custom", false);
    const std::int32_t projector = JsonToInt32(in.at("id_projector"));
    const std::int32_t lens = JsonInt32Value(in, "id_lens", 0);
    const bool quad_pixel = in.value("quad_pixel", false);
    BaseContainer bc;
    bc.SetInt32(kProjectorKind, custom ? kCustomProjector : kCatalogueProjector);
    bc.SetInt32(kProjectorModel, projector);
    bc.SetInt32(kProjectorLens, lens);
    bc.SetBool(kProjectorQuadPixel, quad_pixel);
    InfoTab(bc, &database);
    json texts = json::object();
    // The answer is keyed by the parameter id in decimal, not by a label. Each id in the list gets
    // an entry, whether or not InfoTab wrote a text for it.
    for (const Int32 id : kInfoTabParameters) texts[std::to_string(id)] = bc.GetString(id).Utf8();
    return texts;
}

// The two arrays run in parallel: the same index in "ids" and "labels" is the same brand. They
// start as arrays, so a catalogue without brands answers two empty arrays, not null.
json BrandsAnswer(const json&, const ProjectorDatabase& database) {
    json ids = json::array();
    json labels = json::array();
    for (const common_ketra::CatalogueEntry& brand : common_ketra::ListBrands(database)) {
        ids.push_back(brand.id);
        labels.push_back(brand.label);
    }
    return {{"ids", std::move(ids)}, {"labels", std::move(labels)}};
}

// Builds the state before a pick, runs the resets, then fills a record from the same container.
// The fill comes second so that it sees the lens, ratio and frame the resets left. The answers are
// read after both calls.
json PickAnswer(const json& in, const ProjectorDatabase& database) {
    const std::int32_t projector = JsonToInt32(in.at("id_projector"));
    const std::int32_t lens = JsonInt32Value(in, "current_lens_id", 0);
    const double throw_ratio = in.value("current_tr", kPickStartThrowRatio);
    const std::int32_t frame = JsonInt32Value(in, "frame", kPickStartFrame);
    BaseContainer bc;
    bc.SetInt32(kProjectorKind, kCatalogueProjector);
    bc.SetInt32(kProjectorModel, projector);
    bc.SetInt32(kProjectorLens, lens);
    bc.SetFloat(kProjectorThrowRatio, throw_ratio);
    bc.SetInt32(kFrameChoice, frame);
    bc.SetInt32(kHandAccessory, kPickStartHandAccessory);
    // Starts switched on, so "quad_pixel_off" is true only when one of the two calls below
    // switched it off.
    bc.SetBool(kProjectorQuadPixel, true);
    const bool has_relation = ApplyModelPickResets(bc, &database, true);
    ScratchRecord scratch;
    ResolvedProjector& record = scratch.record;
    FillResolvedProjectorFromDatabase(&bc, record, &database);
    const double tr_after = bc.GetFloat(kProjectorThrowRatio);
    const std::int32_t frame_after = bc.GetInt32(kFrameChoice);
    // "throw_ratio" is 0.0 without a relation, while "tr_after" is the container's value as it
    // stands: a ratio of 1.234 that nothing touched, with no relation, gives 0.0 and 1.234. The
    // reset flags describe the end state, not a change, so an input frame that already maps below
    // accessory 1 and stays there also answers true.
    return {{"has_projector", record.from_database},
            {"has_relation", has_relation},
            {"lens_id", bc.GetInt32(kProjectorLens)},
            {"throw_ratio", has_relation ? tr_after : 0.0},
            {"tr_after", tr_after},
            {"frame_after", frame_after},
            {"reset_frame", common_ketra::AccessoryIdFromFrameChoice(frame_after) < 1},
            {"reset_accessory", bc.GetInt32(kHandAccessory) == 0},
            {"quad_pixel_off", !bc.GetBool(kProjectorQuadPixel)}};
}

json SpecCardAnswer(const json& in, const ProjectorDatabase& database) {
    const std::int32_t frame = JsonInt32Value(in, "frame", 0);
    const std::int32_t projector = JsonToInt32(in.at("id_projector"));
    std::vector<SpecCardLine> lines;
    const bool found = SpecCard(&database, projector, frame, lines);
    // Each cell is a [label, value] pair in the order of the card's lines. The list stays an array
    // when no line was produced, so "found" is what tells whether the model exists.
    json cells = json::array();
    for (const SpecCardLine& line : lines)
        cells.push_back(json::array({line.label.Utf8(), line.value.Utf8()}));
    return {{"found", found}, {"cells", std::move(cells)}};
}

// The functions take the database by reference, which is why the caller must rule out a null
// pointer before it reaches this table.
struct CatalogueFunction {
    std::string_view name;
    json (*answer)(const json& input, const ProjectorDatabase& database);
};

constexpr CatalogueFunction kCatalogueFunctions[] = {
    {"InfoTab", InfoTabAnswer},
    {"Brands", BrandsAnswer},
    {"Pick", PickAnswer},
    {"SpecCard", SpecCardAnswer},
};

}  // namespace

json GeneratorLotL12(const std::string& function, const json& input, const ProjectorDatabase* database) {
    for (const ParityEngineFunction& pure : kPureFunctions) {
        if (function == pure.name) return pure.answer(input);
    }
    // Runs ahead of the lookup, so a misspelt name without a database reports the missing database
    // and not the unknown name.
    if (database == nullptr) throw std::runtime_error("generator: L12 " + function + " needs a database");
    const CatalogueFunction& entry = EntryByName(std::span<const CatalogueFunction>(kCatalogueFunctions),
                                                 function, kUnknownGeneratorL12Function);
    return entry.answer(input, *database);
}

}  // namespace cinema
