/*
 * Parses one JSON optics case into the shared OpticsCase in two passes over its parameter
 * container. The context pass appends the lens relations, then chooses between two homes for the
 * matrix and lumens: the custom parameters when there is no catalogue data, or the resolved record
 * when there is. The inputs pass adds the calculation mode and typed values, scaling metres to
 * centimetres. Errors leave as exceptions with no rollback, so a case whose reading failed should
 * be discarded.
 */
#include "projector/optics/optics_case.h"

#include <stdexcept>
#include <string>

#include "json/json_int32.h"
#include "projector/optics/gauge_json.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

using common_ketra::RelationRecord;
using nlohmann::json;

constexpr Float kCmPerMetre = 100.0;

std::int32_t RequiredInt32(const json& object, const char* key) {
    return JsonToInt32(object.at(key));
}

}  // namespace

OpticsCase::~OpticsCase() {
    relations.clear();
    relations.shrink_to_fit();
    resolved.Release();
}

// The four local readers hide the rule from the field list below. Strict lets the library raise on
// a wrong kind, while lenient checks the kind first and falls back.
RelationRecord ReadRelationJson(const json& row, RelationKeyRule rule) {
    RelationRecord r;
    const bool lenient = rule == RelationKeyRule::kLenient;
    // This returns before any fallback below is applied, so the record keeps its own initial
    // values, losses included.
    if (lenient && !row.is_object()) return r;
    // A lenient key counts only when present with the kind asked for.
    const auto find = [&](const char* key, bool (json::*kind)() const noexcept) -> const json* {
        const auto it = row.find(key);
        // The kind test runs only after the key is known to exist, because the end iterator must
        // not be dereferenced.
        return it != row.end() && ((*it).*kind)() ? &*it : nullptr;
    };
    const auto integer = [&](const char* key) -> std::int32_t {
        if (!lenient) return JsonInt32Value(row, key, 0);
        const json* value = find(key, &json::is_number);
        return value ? JsonToInt32(*value) : 0;
    };
    const auto number = [&](const char* key, double fallback) -> double {
        if (!lenient) return row.value(key, fallback);
        const json* value = find(key, &json::is_number);
        return value ? value->get<double>() : fallback;
    };
    const auto text = [&](const char* key) -> std::string {
        if (!lenient) return row.value(key, std::string());
        const json* value = find(key, &json::is_string);
        return value ? value->get<std::string>() : std::string();
    };
    r.IdProjector = integer("IdProjector");
    r.IdLens = integer("IdLens");
    r.CommercialRatioMin = number("CommercialRatioMin", 0.0);
    r.CommercialRatioMax = number("CommercialRatioMax", 0.0);
    r.FormulaRatioLWSW = text("FormulaRatioLWSW");
    r.FormulaRatioLTSW = text("FormulaRatioLTSW");
    r.FormulaRatioLWL = text("FormulaRatioLWL");
    r.FormulaRatioLTL = text("FormulaRatioLTL");
    // In lenient mode a JSON true is not a number, so it reads as 0 and the flag stays false; the
    // number 1 sets it.
    r.IsDefault = integer("IsDefault") != 0;
    r.PriorityLensesRange = integer("PriorityLensesRange");
    if (lenient) {
        // The fallback of -1.0 keeps a missing loss distinct from a stated loss of 0.
        r.LuminosityLossW = number("LuminosityLossW", -1.0);
        r.LuminosityLossT = number("LuminosityLossT", -1.0);
    }
    return r;
}

RelationRecord ReadRelationRowJson(const json& row) {
    return ReadRelationJson(row, RelationKeyRule::kLenient);
}

// Rows are appended to whatever the case already holds, so a second call on the same case would
// mix two contexts.
void ReadOpticsContextJson(const json& context, OpticsCase& optics_case) {
    // An object's member values count as its rows, null as none, any other value as one row.
    for (const json& row : context.at("relations")) optics_case.relations.push_back(ReadRelationRowJson(row));

    const std::int32_t projector = RequiredInt32(context, "id_projector");
    const bool db_mode = context.at("db_mode").get<bool>();
    const bool has_db_data = context.at("has_db_data").get<bool>();
    const bool catalogue = db_mode && has_db_data;
    const auto scale = context.find("pixel_scale");
    // A missing scale counts as 1, and values other than 2 count as not doubled.
    const bool doubled = (scale == context.end() ? 1 : JsonToInt32(*scale)) == 2;
    if (doubled && !catalogue) {
        throw std::runtime_error("C4D doubles the pixels of a loaded database record only");
    }
    optics_case.lumens = context.at("lumens").get<double>();

    BaseContainer& bc = optics_case.parameters;
    bc.SetInt32(kProjectorKind, db_mode ? kCatalogueProjector : kCustomProjector);
    bc.SetInt32(kProjectorModel, projector);
    bc.SetInt32(kProjectorLens, RequiredInt32(context, "selected_lens_id"));
    bc.SetBool(kProjectorLensLock, context.at("lens_locked").get<bool>());
    bc.SetBool(kProjectorFormulaRange, context.at("use_formula_range").get<bool>());
    bc.SetFloat(kCustomTrMin, context.at("custom_tr_min").get<double>());
    bc.SetFloat(kCustomTrMax, context.at("custom_tr_max").get<double>());
    bc.SetBool(kProjectorQuadPixel, doubled);
    bc.SetBool(kStackEnabled, false);

    ResolvedProjector& record = optics_case.resolved;
    record.from_database = catalogue;
    const std::int32_t matrix_h = RequiredInt32(context, "matrix_h");
    const std::int32_t matrix_v = RequiredInt32(context, "matrix_v");
    // This branch also takes a catalogue projector without data. Its kind stays catalogue but
    // from_database is false, so CatalogueRecordInUse finds no record and BuildOpticsInput takes
    // the matrix and lumens from these custom parameters.
    if (!catalogue) {
        bc.SetInt32(kCustomMatrixWidth, matrix_h);
        bc.SetInt32(kCustomMatrixHeight, matrix_v);
        bc.SetFloat(kCustomLumens, optics_case.lumens);
        return;
    }
    record.id_projector = projector;
    record.matrix_h = matrix_h;
    record.matrix_v = matrix_v;
    record.quad_pixel_drive = doubled;
    record.lumens = optics_case.lumens;
    // The built lens, not the selected one, picks the relation below. The key is read only here,
    // so a custom case may omit it.
    record.id_lens = RequiredInt32(context, "built_lens_id");
    // The first relation matching both ids wins and later duplicates are ignored. Without a match
    // the window, formulas and losses keep the values the record began with.
    for (const RelationRecord& relation : optics_case.relations) {
        if (relation.IdProjector != projector || relation.IdLens != record.id_lens) continue;
        const common_ketra::CommercialWindow window = common_ketra::CommercialThrowWindow(relation);
        record.tr_min = window.min;
        record.tr_max = window.max;
        record.formula_lw_sw = relation.FormulaRatioLWSW;
        record.formula_lt_sw = relation.FormulaRatioLTSW;
        record.formula_lw_l = relation.FormulaRatioLWL;
        record.formula_lt_l = relation.FormulaRatioLTL;
        record.luminosity_loss_w = relation.LuminosityLossW;
        record.luminosity_loss_t = relation.LuminosityLossT;
        record.relation_found = true;
        break;
    }
}

void ReadOpticsInputsJson(const json& inputs, OpticsCase& optics_case) {
    BaseContainer& bc = optics_case.parameters;
    bc.SetInt32(kProjectorCalcMode, ParseCalcMode(inputs.at("mode")));
    // A width of 2.5 m is stored as 250. Pixel size, illuminance and ratio are not lengths in
    // metres and go in unscaled.
    bc.SetFloat(kProjectorScreenWidth, inputs.at("sw_m").get<double>() * kCmPerMetre);
    bc.SetFloat(kProjectorWidthRequest, inputs.at("sw_request_m").get<double>() * kCmPerMetre);
    bc.SetFloat(kProjectorThrowDistance, inputs.at("l_m").get<double>() * kCmPerMetre);
    bc.SetFloat(kProjectorPixelSize, inputs.at("pixel_mm").get<double>());
    bc.SetFloat(kProjectorIlluminance, inputs.at("lux").get<double>());
    bc.SetFloat(kProjectorThrowRatio, inputs.at("throw_ratio").get<double>());
    const double scene_distance = inputs.at("scene_dist_m").get<double>() * kCmPerMetre;
    // Must stay false, since BuildOpticsRequest replaces the scene distance by 0 when it is set.
    bc.SetBool(kProjectorFreeFromTarget, false);
    bc.SetFloat(kProjectorSceneDistance, scene_distance);
    const std::int32_t count = JsonInt32Or(inputs, "previous_lens_count", -1);
    // A negative count becomes an empty text, which MountedLensIndex reads back as -1; a count of
    // 3 becomes "3" and reads back as 3.
    bc.SetString(kProjectorLensCover, count >= 0 ? String(std::to_string(count)) : String());
}

bool ReadLensLossPreferenceJson(const json& context) {
    return context.at("lens_loss_preference").get<bool>();
}

}  // namespace cinema
