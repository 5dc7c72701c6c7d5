/*
 * Answers lookups on a projector catalogue by name and gathers the results into JSON. ParityLotL12
 * first tries the functions that take no catalogue from the case, then imports or reuses the
 * case's own one and picks a handler from a second table. The values come from GeneratorLotL12,
 * the gadget model and the database itself; SpecSheetOf joins three such answers and reads plain
 * fields out of their texts. ScanCatalogue runs the same building blocks over each projector
 * record. The case catalogue stays in a static cache between calls, so a reference to it lasts
 * only until a case with another catalogue arrives.
 */
#include "function_catalogue/lot_l12.h"

#include <cctype>
#include <filesystem>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "database_access.h"
#include "db/catalogue_records.h"
#include "db/json_import.h"
#include "function_catalogue/generator_lot_l12.h"
#include "json/json_int32.h"
#include "json/parity_dispatch.h"
#include "math/frame_choice.h"
#include "ui/gui/am_gadgets.h"

namespace cinema {

namespace {

using common_ketra::ProjectorDatabase;
using nlohmann::json;

// A model identifier no catalogue uses.
constexpr std::int32_t kUnknownModel = 999999;
// The throw ratio the sheet of a sweep is drawn at.
constexpr double kSheetLiveThrowRatio = 1.5;

// The catalogue built from the last case that carried one, with the compact text of its "database" value.
// Main thread only; never cleared.
struct CaseDatabaseCache {
    // `text` describes `database` and is replaced together with it, after an import has succeeded;
    // changing one alone would make a later case hit the wrong catalogue.
    std::unique_ptr<ProjectorDatabase> database;
    std::string text;
};

CaseDatabaseCache& TheCaseDatabaseCache() {
    static CaseDatabaseCache cache;
    return cache;
}

// Compares the dumped text, not the parsed value. Objects keep their keys sorted, so {"a":1,"b":2}
// and {"b":2,"a":1} give the same text and share one import, while a reordered array causes a new
// one.
const ProjectorDatabase& CaseDatabase(const json& database_value) {
    CaseDatabaseCache& cache = TheCaseDatabaseCache();
    std::string text = database_value.dump();
    if (cache.database && cache.text == text) return *cache.database;
    // The import fills a separate object, so the cached catalogue is not left half replaced when
    // the import fails.
    auto fresh = std::make_unique<ProjectorDatabase>(std::filesystem::path());
    std::string message;
    if (!common_ketra::ImportDatabaseJson(*fresh, text, &message)) {
        throw std::runtime_error("database: " + message);
    }
    // Destroys the previous catalogue, and with it whatever an earlier returned reference pointed
    // to.
    cache.database = std::move(fresh);
    cache.text = std::move(text);
    return *cache.database;
}

// Gives the gadget model a local `output` to write into and returns the answer by value, so
// callers can nest the call inside a JSON initialiser.
json Gadget(const std::string& name, const json& input, const ProjectorDatabase* database) {
    json output;
    return std::move(GadgetInfoSheetModel(output, name, input, database));
}

// Sets only the two normal ratings and leaves the rest of the record at its defaults, so
// "report_lumens" does not depend on the eco values of the input, while "lumens" is given all
// four.
double ReportLumens(double normal_iso, double normal_ansi) {
    common_ketra::ProjectorRecord projector;
    projector.LumensNormalISO = normal_iso;
    projector.LumensNormalANSI = normal_ansi;
    return common_ketra::PublishedLumens(projector);
}

json LumensInput(double normal_iso, double normal_ansi, double eco_iso, double eco_ansi) {
    return {{"lumens_normal_iso", normal_iso},
            {"lumens_normal_ansi", normal_ansi},
            {"lumens_eco_iso", eco_iso},
            {"lumens_eco_ansi", eco_ansi}};
}

json PublishedLumensAnswer(const json& in) {
    // An absent rating is passed on as -1, so an empty object sends -1 four times; a rating
    // present with a non-numeric value raises.
    const double normal_iso = in.value("lumens_normal_iso", -1.0);
    const double normal_ansi = in.value("lumens_normal_ansi", -1.0);
    const double eco_iso = in.value("lumens_eco_iso", -1.0);
    const double eco_ansi = in.value("lumens_eco_ansi", -1.0);
    return {{"lumens", GeneratorLotL12("PublishedLumens",
                                       LumensInput(normal_iso, normal_ansi, eco_iso, eco_ansi), nullptr)},
            {"report_lumens", ReportLumens(normal_iso, normal_ansi)}};
}

// Runs the same input through both parsers and keeps the answers side by side, so a difference
// between them shows in one result.
json ParseForeignKeyAnswer(const json& in) {
    return {{"id", Gadget("ParseId", in, nullptr)},
            {"id_spec_card", GeneratorLotL12("SpecParseId", in, nullptr)}};
}

json CommercialWindowOfAnswer(const json& in) {
    return GeneratorLotL12("CommercialWindow", in, nullptr);
}

json DbScanAnswer(const json&) {
    // Holding the shared pointer keeps this catalogue alive for the whole scan, even if the shared
    // one is replaced meanwhile.
    const std::shared_ptr<ProjectorDatabase> shared = AcquireProjectorDatabase();
    if (!shared) throw std::runtime_error("the shared database is not loaded");
    return ScanCatalogue(*shared);
}

// Searched before the "database" check, which is why these names also accept an input without that
// member.
constexpr ParityEngineFunction kPlainFunctions[] = {
    {"DbScan", DbScanAnswer},
    {"PublishedLumens", PublishedLumensAnswer},
    {"ParseForeignKey", ParseForeignKeyAnswer},
    {"CommercialWindowOf", CommercialWindowOfAnswer},
};

json BrandsForMenuAnswer(const json& in, const ProjectorDatabase& database) {
    return GeneratorLotL12("Brands", in, &database);
}

json DefaultLensForProjectorAnswer(const json& in, const ProjectorDatabase& database) {
    std::int32_t lens = 0;
    double tr_min = 0.0;
    database.DefaultLensAndRatio(JsonToInt32(in.at("id_projector")), lens, tr_min);
    return {{"id_lens", lens}, {"tr_min", tr_min}};
}

json OnProjectorPickedAnswer(const json& in, const ProjectorDatabase& database) {
    const std::int32_t projector = JsonToInt32(in.at("id_projector"));
    return OnProjectorPicked(database, projector, JsonInt32Value(in, "current_lens_id", 0));
}

json SpecSheetOfAnswer(const json& in, const ProjectorDatabase& database) {
    const std::int32_t projector = JsonToInt32(in.at("id_projector"));
    const std::int32_t lens = JsonInt32Value(in, "id_lens", 0);
    // The frame reference is fixed at 0, so this case shows the sheet without a frame; framed
    // sheets come from ScanCatalogue.
    return SpecSheetOf(database, projector, lens, in.value("quad_pixel", false), 0);
}

struct CaseFunction {
    std::string_view name;
    json (*answer)(const json& input, const ProjectorDatabase& database);
};

constexpr CaseFunction kCaseFunctions[] = {
    {"BrandsForMenu", BrandsForMenuAnswer},
    {"DefaultLensForProjector", DefaultLensForProjectorAnswer},
    {"OnProjectorPicked", OnProjectorPickedAnswer},
    {"SpecSheetOf", SpecSheetOfAnswer},
};

// Null, [] and {} count as empty. Any scalar counts as content, even false, 0 or an empty string.
bool HasContent(const json& sections) {
    if (sections.is_null()) return false;
    if (sections.is_array() || sections.is_object()) return !sections.empty();
    return true;
}

// One run of white space (or none) at `at`.
void SkipBlanks(const std::string& text, std::size_t& at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
}

// A decimal integer with an optional sign at `at`, after white space; false without digits or beyond 32 bits.
bool ScanInteger(const std::string& text, std::size_t& at, std::int32_t& value) {
    SkipBlanks(text, at);
    // Digits are scanned with a separate index, and `at` and `value` are set only on success. A
    // failed scan may still have moved `at` past white space.
    std::size_t i = at;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    const std::size_t digits = i;
    std::int64_t magnitude = 0;
    // The negative side reaches one further: "-2147483648" is accepted and "2147483648" is
    // refused.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Tested after each digit, so the 64-bit magnitude cannot overflow however long the digit
        // run is; the largest value it can reach is 21474836489.
        if (magnitude > limit) return false;
        ++i;
    }
    // Catches text without digits, including a lone sign.
    if (i == digits) return false;
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    at = i;
    return true;
}

// The literal at `at` after white space.
bool ScanLiteral(const std::string& text, std::size_t& at, std::string_view literal) {
    SkipBlanks(text, at);
    // compare() raises when `at` lies beyond the end. SkipBlanks stops at the end at the latest,
    // so here `at` equals the size at most, and the comparison then simply fails.
    if (text.compare(at, literal.size(), literal) != 0) return false;
    at += literal.size();
    return true;
}

}  // namespace

// "1920 x 1080 -> 3840 x 2160" answers 4. "1920 x 1080" answers 2 and leaves {1920, 1080, 0, 0},
// because the "->" is not found. "1920 x" answers 1, and an empty text answers 0.
int ScanMatrixText(const std::string& text, std::int32_t (&numbers)[4]) {
    for (std::int32_t& n : numbers) n = 0;
    constexpr std::string_view kSeparators[] = {"x", "->", "x"};
    std::size_t at = 0;
    int read = 0;
    while (read < 4) {
        // A separator stands before each number but the first, hence the index read - 1.
        if (read > 0 && !ScanLiteral(text, at, kSeparators[read - 1])) break;
        if (!ScanInteger(text, at, numbers[read])) break;
        ++read;
    }
    return read;
}

std::string InfoTabText(const json& info_tab, std::int32_t parameter) {
    // Raises also when the entry is there but is not a string.
    std::string text = info_tab.at(std::to_string(parameter)).get<std::string>();
    return text == "-" ? std::string() : text;
}

json OnProjectorPicked(const ProjectorDatabase& database, std::int32_t projector, std::int32_t lens) {
    return GeneratorLotL12("Pick", {{"id_projector", projector}, {"current_lens_id", lens}}, &database);
}

// Asks for the tab, the sheet and the card separately, then derives the flat fields from the first
// two. An unknown model does not raise by any check made here; `has_projector` simply turns false
// when the sheet comes back with no sections.
json SpecSheetOf(const ProjectorDatabase& database, std::int32_t projector, std::int32_t lens,
                 bool quad_pixel, std::int32_t frame_reference) {
    json info_tab = GeneratorLotL12(
        "InfoTab", {{"id_projector", projector}, {"id_lens", lens}, {"quad_pixel", quad_pixel}}, &database);
    json sheet = Gadget("InfoSheet",
                        {{"id_projector", projector},
                         {"id_lens", lens},
                         {"frame_ref", frame_reference},
                         {"loss_shown", true},
                         {"live_tr", kSheetLiveThrowRatio},
                         {"quad_pixel", quad_pixel}},
                        &database);
    // The sheet takes the frame reference as it is, but the card wants a frame choice: -1 becomes
    // 1, an accessory id from 1 up is translated, and 0 or anything below -1 stays 0.
    std::int32_t frame = 0;
    if (frame_reference == -1) {
        frame = 1;
    } else if (frame_reference >= 1) {
        frame = common_ketra::FrameChoiceFromAccessoryId(frame_reference);
    }
    json card = GeneratorLotL12("SpecCard", {{"id_projector", projector}, {"frame", frame}}, &database);

    std::int32_t matrix[4];
    // The counts are used in pairs, so a half-read pair is not shown. Two or three numbers read
    // fill matrix_h and matrix_v and leave the xpr pair at 0; one number read leaves all four at
    // 0.
    const int matrix_read = ScanMatrixText(InfoTabText(info_tab, 6022), matrix);
    const std::string lens_name = InfoTabText(info_tab, 6051);
    // `has_quad_pixel_drive` needs exactly "Yes", so "yes" reads as false. `has_lens` is true when
    // either the lens name or entry 6050 has text, so a lens without a name still counts.
    json answer = {{"has_projector", HasContent(sheet.at("sections"))},
                   {"brand", InfoTabText(info_tab, 6010)},
                   {"model", InfoTabText(info_tab, 6011)},
                   {"ref", InfoTabText(info_tab, 6012)},
                   {"chip_technology", InfoTabText(info_tab, 6020)},
                   {"lamp_type", InfoTabText(info_tab, 6021)},
                   {"has_quad_pixel_drive", InfoTabText(info_tab, 6024) == "Yes"},
                   {"matrix_h", matrix_read >= 2 ? matrix[0] : 0},
                   {"matrix_v", matrix_read >= 2 ? matrix[1] : 0},
                   {"xpr_matrix_h", matrix_read == 4 ? matrix[2] : 0},
                   {"xpr_matrix_v", matrix_read == 4 ? matrix[3] : 0},
                   {"chassis_color", InfoTabText(info_tab, 6042)},
                   {"lens_mounting", InfoTabText(info_tab, 6043)},
                   {"has_lens", !lens_name.empty() || !InfoTabText(info_tab, 6050).empty()},
                   {"lens_name", lens_name},
                   {"lens_type", InfoTabText(info_tab, 6052)}};
    // The three answers are moved in last, because the fields above are still read from `info_tab`
    // and `sheet`.
    answer["info_tab"] = std::move(info_tab);
    answer["sheet"] = std::move(sheet);
    answer["card"] = std::move(card);
    return answer;
}

// The work per model grows with its lenses and accessories: two lenses and three accessories give
// seven sheets (one without a lens, two with, one with the custom frame, three with accessories)
// and three or four picks. Array positions carry the meaning, so a changed order changes the
// answer.
json ScanCatalogue(const ProjectorDatabase& database) {
    json models = json::array();
    for (const common_ketra::ProjectorRecord& record : database.Projectors()) {
        const std::int32_t p = record.IdProjector;
        json model = {{"id", p}, {"chip_text", record.IdChipTechnology}, {"lamp_text", record.IdLampType}};
        model["lumens"] = GeneratorLotL12("PublishedLumens",
                                          LumensInput(record.LumensNormalISO, record.LumensNormalANSI,
                                                      record.LumensEcoISO, record.LumensEcoANSI),
                                          nullptr);
        model["report_lumens"] = common_ketra::PublishedLumens(record);
        const json chip = {{"text", record.IdChipTechnology}};
        const json lamp = {{"text", record.IdLampType}};
        // The order is chip then lamp from the gadget model, then chip then lamp from the
        // generator side.
        model["fk"] = json::array({Gadget("ParseId", chip, &database), Gadget("ParseId", lamp, &database),
                                   GeneratorLotL12("SpecParseId", chip, &database),
                                   GeneratorLotL12("SpecParseId", lamp, &database)});
        std::int32_t default_lens = 0;
        double default_ratio = 0.0;
        database.DefaultLensAndRatio(p, default_lens, default_ratio);
        model["catalog"] = json::array({default_lens, default_ratio});

        // Collected once, so that windows, picks and sheets walk the lenses in the same order.
        std::vector<std::int32_t> lenses;
        for (const common_ketra::LensRecord* lens : database.LensesOfProjector(p))
            lenses.push_back(lens->IdLens);

        json windows = json::array();
        for (const std::int32_t lens : lenses) {
            const common_ketra::RelationRecord* relation = database.FindRelation(p, lens);
            // A lens listed for the model without a relation record gets no window, so "windows"
            // can be shorter than the lens list; each entry names its lens for that reason.
            if (relation == nullptr) continue;
            windows.push_back(
                json::array({lens, relation->CommercialRatioMin, relation->CommercialRatioMax,
                             GeneratorLotL12("CommercialWindow",
                                             {{"commercial_ratio_min", relation->CommercialRatioMin},
                                              {"commercial_ratio_max", relation->CommercialRatioMax}},
                                             &database)}));
        }
        model["windows"] = std::move(windows);

        // The first pick has no current lens; the following ones start from each lens of the
        // model.
        json picks = json::array({OnProjectorPicked(database, p, 0)});
        for (const std::int32_t lens : lenses) picks.push_back(OnProjectorPicked(database, p, lens));
        // Adds at most one pick whose current lens does not belong to the model. The loop ends at
        // the first unrelated lens even when its id is below 1, in which case nothing is added.
        for (const common_ketra::LensRecord& lens : database.Lenses()) {
            if (database.FindRelation(p, lens.IdLens) != nullptr) continue;
            if (lens.IdLens >= 1) picks.push_back(OnProjectorPicked(database, p, lens.IdLens));
            break;
        }
        model["picks"] = std::move(picks);

        // Quad pixel is on only for the sheets that go through the lens list; the lensless one and
        // the framed ones below have it off.
        json sheets = json::array({SpecSheetOf(database, p, 0, false, 0)});
        for (const std::int32_t lens : lenses) sheets.push_back(SpecSheetOf(database, p, lens, true, 0));
        // The framed sheets use one lens only, the first of the model, or 0 when it has none.
        const std::int32_t first_lens = lenses.empty() ? 0 : lenses.front();
        sheets.push_back(SpecSheetOf(database, p, first_lens, false, -1));
        for (const common_ketra::ProjectorAccessoryRow* row : database.ProjectorAccessories(p)) {
            sheets.push_back(SpecSheetOf(database, p, first_lens, false, row->IdAccessory));
        }
        model["sheets"] = std::move(sheets);
        models.push_back(std::move(model));
    }
    // The last member records how the sheet and the pick answer for a model that is not in the
    // catalogue.
    return {{"brands", GeneratorLotL12("Brands", json::object(), &database)},
            {"models", std::move(models)},
            {"unknown_model", json::array({SpecSheetOf(database, kUnknownModel, 0, false, 0),
                                           OnProjectorPicked(database, kUnknownModel, 0)})}};
}

json ParityLotL12(const std::string& function, const json& input) {
    for (const ParityEngineFunction& plain : kPlainFunctions) {
        if (function == plain.name) return plain.answer(input);
    }
    // Needed before the lookup below: operator[] on a const object has undefined behaviour for a
    // missing key.
    if (!input.is_object() || !input.contains("database")) {
        throw std::runtime_error(function + ": the case carries no database");
    }
    const ProjectorDatabase& database = CaseDatabase(input["database"]);
    const CaseFunction& entry =
        EntryByName(std::span<const CaseFunction>(kCaseFunctions), function, kUnknownFunctionRefusal);
    return entry.answer(input, database);
}

}  // namespace cinema
