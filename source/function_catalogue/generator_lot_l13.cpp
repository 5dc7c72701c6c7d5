/*
 * Runs throw-distance, lens and custom-range rules on values taken from the JSON input. The simple
 * distances go straight to the library; the other answers set up a parameter container or an
 * optics case, let the projector's own code change it and read the result back. Lengths given in
 * metres become centimetres before a rule sees them, and the distance answers are divided by 100
 * on the way out. Where a scope object publishes the case's relations, it has to stay alive until
 * the rule has returned.
 */
#include "function_catalogue/generator_lot_l13.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "function_catalogue/scratch_record.h"
#include "json/parity_dispatch.h"
#include "math/calc_input_rules.h"
#include "projector/optics/gauge_json.h"
#include "projector/optics/optics_case.h"
#include "projector/optics/optics_update.h"
#include "projector/optics/range_and_cover.h"
#include "projector/optics/recalculate_optics.h"
#include "projector/record/projector_params.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

namespace {

using nlohmann::json;

constexpr std::string_view kUnknownGeneratorL13Function = "generator: no L13 function ";

constexpr double kCmPerMetre = 100.0;
// The only floor the host measures against, cm.
constexpr double kMeasureFloorCm = 0.001;
// A cover-count text the host code never writes: still there afterwards, nothing was counted.
constexpr const char* kCoverCountMarker = "777";

double Number(const json& in, const char* key) {
    return in.at(key).get<double>();
}

// There is no default and no conversion: a missing key raises, and so does the number 1 in place
// of true.
bool StrictFlag(const json& in, const char* key) {
    return in.at(key).get<bool>();
}

json ScreenDistanceAnswer(const json& in) {
    const double floor_m = Number(in, "floor_m");
    // The floor arrives in metres: 0.00001 m times 100 is 0.001 cm and passes. The tolerance takes
    // up the rounding of that product, which an exact comparison could trip over.
    if (std::abs(floor_m * kCmPerMetre - kMeasureFloorCm) > 1e-12) {
        throw std::runtime_error("C4D measures against 0.001 cm only");
    }
    const double tr = Number(in, "tr");
    const double width = JsonMetresToCm(in, "sw_m");
    const double measured = JsonMetresToCm(in, "measured_m");
    return common_ketra::ScreenDistance(measured, width, tr, kMeasureFloorCm) / kCmPerMetre;
}

// The width goes in as centimetres, so 2 m is passed as 200, and the division brings the distance
// back to metres.
json NominalThrowDistanceAnswer(const json& in) {
    const double tr = Number(in, "tr");
    const double width = JsonMetresToCm(in, "sw_m");
    return common_ketra::NominalThrowDistance(width, tr, kCmPerMetre) / kCmPerMetre;
}

json RecalculateOpticsAnswer(const json& in) {
    json out;
    RecalculateOptics(out, in);
    return out;
}

// Finds out whether the update counted at all by planting a marker in the cover text first. If the
// marker is still there afterwards the answer is -1, which keeps "not counted" apart from a real
// index.
json LockedLensCoverCountAnswer(const json& in) {
    OpticsCase optics_case;
    const json& context = in.at("context");
    ReadOpticsContextJson(context, optics_case);
    // Made after the context is read, because it works on the filled case, and kept to the end of
    // the function so that the update and the index lookup both run under it.
    const OpticsCaseScope scope(optics_case, ReadLensLossPreferenceJson(context));
    BaseContainer& bc = optics_case.parameters;
    bc.SetInt32(kProjectorCalcMode, ParseCalcMode(in.at("mode")));
    bc.SetFloat(kProjectorScreenWidth, JsonMetresToCm(in, "sw_m"));
    bc.SetFloat(kProjectorThrowDistance, JsonMetresToCm(in, "l_m"));
    bc.SetFloat(kProjectorThrowRatio, Number(in, "tr"));
    bc.SetString(kProjectorLensCover, String(kCoverCountMarker));
    UpdateLensCoverCount(&bc, &optics_case.resolved);
    if (bc.GetString(kProjectorLensCover).Utf8() == kCoverCountMarker) return -1;
    // The index is looked up from the container the update has just written, not parsed here from
    // the cover text.
    return MountedLensIndex(&bc);
}

json ThrowRatioToReselectLensAnswer(const json& in) {
    OpticsCase optics_case;
    ReadOpticsContextJson(in.at("context"), optics_case);
    ReadOpticsInputsJson(in.at("inputs"), optics_case);
    // Written after both readers, so this scene distance stands whatever they stored.
    optics_case.parameters.SetFloat(kProjectorSceneDistance, JsonMetresToCm(in, "scene_dist_m"));
    // The relations only: the lens-loss answer is not touched.
    const ScopedInjectedOpticsRelations relations(&optics_case.relations);
    // A record that did not come from the database is passed as null, not as a record with default
    // fields.
    const ResolvedProjector* record = optics_case.resolved.from_database ? &optics_case.resolved : nullptr;
    Float ratio = 0.0;
    // A refusal answers JSON null, which a caller can tell from a ratio of 0.
    if (!ThrowRatioToReselectLensOnObject(&optics_case.parameters, record, ratio)) return nullptr;
    return ratio;
}

// The switch is stored in its new position before the rule runs, and the rule rewrites the pixel
// size in place. "pixel_mm" is therefore the size before the switch and the answer is the size
// after it.
json PixelSizeAfterQuadPixelToggleAnswer(const json& in) {
    BaseContainer bc;
    bc.SetInt32(kProjectorKind, kCatalogueProjector);
    bc.SetInt32(kProjectorCalcMode, ParseCalcMode(in.at("mode")));
    bc.SetFloat(kProjectorPixelSize, Number(in, "pixel_mm"));
    bc.SetBool(kProjectorQuadPixel, StrictFlag(in, "enabled"));
    ScratchRecord scratch;
    ResolvedProjector& record = scratch.record;
    // The record is set by hand with only these two fields, since no catalogue is read here. The
    // rest keep their initial values.
    record.from_database = true;
    record.quad_pixel_drive = StrictFlag(in, "has_quad_pixel_drive");
    ApplyPixelSizeAfterQuadPixelToggle(&bc, &record);
    return bc.GetFloat(kProjectorPixelSize);
}

// A custom projector with the typed range and throw ratio, after the range rule ran.
template <void (*rule)(BaseContainer*)>
BaseContainer CustomRangeAfter(const json& in) {
    BaseContainer bc;
    bc.SetInt32(kProjectorKind, kCustomProjector);
    bc.SetFloat(kCustomTrMin, Number(in, "lo"));
    bc.SetFloat(kCustomTrMax, Number(in, "hi"));
    // The ratio is optional because the range answers do not report it. Without one the rule
    // starts from 1.0.
    bc.SetFloat(kProjectorThrowRatio, in.value("tr", 1.0));
    rule(&bc);
    return bc;
}

json RangeJson(const BaseContainer& bc) {
    return {{"lo", bc.GetFloat(kCustomTrMin)}, {"hi", bc.GetFloat(kCustomTrMax)}};
}

json NormalizeCustomThrowRangeAnswer(const json& in) {
    return RangeJson(CustomRangeAfter<NormalizeCustomThrowRangeOnObject>(in));
}

// Takes the same inputs as the normalising answer and differs only in the rule it runs.
json ClampTypedCustomThrowRangeAnswer(const json& in) {
    return RangeJson(CustomRangeAfter<ClampTypedCustomThrowRange>(in));
}

// Runs the same rule as "NormalizeCustomThrowRange" but reads back the throw ratio, so the ratio
// is judged against the range as the rule left it.
json ClampThrowRatioToCustomRangeAnswer(const json& in) {
    return CustomRangeAfter<NormalizeCustomThrowRangeOnObject>(in).GetFloat(kProjectorThrowRatio);
}

constexpr ParityEngineFunction kL13Functions[] = {
    {"ScreenDistance", ScreenDistanceAnswer},
    {"RecalculateOptics", RecalculateOpticsAnswer},
    {"LockedLensCoverCount", LockedLensCoverCountAnswer},
    {"NominalThrowDistance", NominalThrowDistanceAnswer},
    {"ThrowRatioToReselectLens", ThrowRatioToReselectLensAnswer},
    {"PixelSizeAfterQuadPixelToggle", PixelSizeAfterQuadPixelToggleAnswer},
    {"NormalizeCustomThrowRange", NormalizeCustomThrowRangeAnswer},
    {"ClampTypedCustomThrowRange", ClampTypedCustomThrowRangeAnswer},
    {"ClampThrowRatioToCustomRange", ClampThrowRatioToCustomRangeAnswer},
};

}  // namespace

json GeneratorLotL13(const std::string& function, const json& input) {
    return AnswerByName(kL13Functions, function, input, kUnknownGeneratorL13Function);
}

}  // namespace cinema
