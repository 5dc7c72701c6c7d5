/*
 * Named lens questions are answered by reading the inputs from JSON, calling the lens and optics
 * functions of the library, and turning the result into JSON; the light loss at a throw ratio is
 * the one calculation done here. ParityLotL1 finds the answer function in the table near the end.
 * Inputs are mostly read into locals before the call, so when several are bad, the first one read
 * decides which error is raised. Windows and relations pass through shared readers and writers, so
 * every case uses the same JSON form for them.
 */
#include "function_catalogue/lot_l1.h"

#include <cstdint>

#include "json/json_int32.h"
#include "json/json_list.h"
#include "json/parity_dispatch.h"
#include "math/lens_formula.h"
#include "math/lens_window_builder.h"
#include "math/optics_solver.h"
#include "projector/optics/gauge_json.h"
#include "projector/optics/optics_case.h"

namespace cinema {

namespace {

using common_ketra::LensWindow;
using common_ketra::RelationRecord;
using nlohmann::json;

// Keyed reads that fail when the key is missing, with the JSON library's standard conversions: an integer
// takes any number (truncated) or a boolean, a number takes integer and floating numbers, a boolean only a
// boolean.
std::int32_t Int(const json& in, const char* key) {
    return JsonToInt32(in.at(key));
}
double Number(const json& in, const char* key) {
    return in.at(key).get<double>();
}
bool Boolean(const json& in, const char* key) {
    return in.at(key).get<bool>();
}

// An input list of windows under a key.
std::vector<LensWindow> Windows(const json& in, const char* key) {
    return ReadGaugeWindowsJson(in.at(key));
}

// The numbers are the status codes returned by StatusFromCoverCount, so the two must change
// together. A code outside 0 to 2 becomes "?" and raises nothing.
const char* StatusText(int status) {
    switch (status) {
        case 0:
            return "Feasible";
        case 1:
            return "OutOfRange";
        case 2:
            return "Unknown";
        default:
            return "?";
    }
}

json LensWindowCoversAnswer(const json& in) {
    // The tolerance is the only optional input of this case; a missing key gives 0.02, but a
    // present value of the wrong type still raises.
    const double tolerance = in.value("tolerance", 0.02);
    const double tr = Number(in, "tr");
    const LensWindow window = ReadGaugeWindowJson(in.at("window"));
    return common_ketra::LensWindowCovers(window, tr, tolerance);
}

json ThrowRatioEnvelopeAnswer(const json& in) {
    const std::vector<LensWindow> windows = Windows(in, "windows");
    double minimum = 0.0;
    double maximum = 0.0;
    // Null means that no envelope exists, which keeps it apart from a real range such as [0, 0].
    if (!common_ketra::ThrowRatioEnvelope(windows, minimum, maximum)) return nullptr;
    return json::array({minimum, maximum});
}

json EvaluateLensFormulaAnswer(const json& in) {
    const std::int32_t matrix_v = Int(in, "matrix_v");
    const std::int32_t matrix_h = Int(in, "matrix_h");
    const double l_m = Number(in, "l_m");
    const double sw_m = Number(in, "sw_m");
    const std::string formula = in.at("formula").get<std::string>();
    // The call takes the screen width before the distance and the horizontal size before the
    // vertical one, the reverse of the reading order above. Neighbouring arguments share a type,
    // so a swap would compile unnoticed.
    const common_ketra::FormulaValue value =
        common_ketra::EvaluateLensFormula(formula, sw_m, l_m, matrix_h, matrix_v);
    // A formula that could not be evaluated gives null, so it is not mistaken for a result of 0.
    if (!value.ok) return nullptr;
    return value.value;
}

// All seven inputs are required, even those that may not matter for the flags given, such as the
// custom limits when "is_custom" is false.
json ResolveThrowRatioRangeAnswer(const json& in) {
    const double custom_tr_max = Number(in, "custom_tr_max");
    const double custom_tr_min = Number(in, "custom_tr_min");
    const bool is_custom = Boolean(in, "is_custom");
    const bool use_formula_range = Boolean(in, "use_formula_range");
    const bool lens_locked = Boolean(in, "lens_locked");
    const std::int32_t active_lens_id = Int(in, "active_lens_id");
    const std::vector<LensWindow> windows = Windows(in, "windows");
    // The custom minimum goes in before the maximum, although the maximum was read first.
    const common_ketra::ThrowRatioRange range = common_ketra::ResolveThrowRatioRange(
        windows, active_lens_id, lens_locked, use_formula_range, is_custom, custom_tr_min, custom_tr_max);
    return {{"tr_min", range.tr_min}, {"tr_max", range.tr_max}, {"trusted", range.trusted}};
}

// These are the inputs shared by the single-relation and the whole-catalogue window cases, kept
// together so that both read them in the same order and raise the same errors.
struct OpticsInputs {
    std::int32_t matrix_v, matrix_h;
    double l_m, sw_m;
    int mode;
};

// "matrix_v", "matrix_h", "l_m", "sw_m", "mode", in that order.
OpticsInputs ReadOpticsInputs(const json& in) {
    OpticsInputs o{};
    o.matrix_v = Int(in, "matrix_v");
    o.matrix_h = Int(in, "matrix_h");
    o.l_m = Number(in, "l_m");
    o.sw_m = Number(in, "sw_m");
    // The mode's text is parsed first, which raises for an unknown mode, and then reduced to the
    // integer index that the window functions take.
    o.mode = common_ketra::CalculationModeIndex(ParseCalcMode(in.at("mode")));
    return o;
}

json EvaluateLensThrowWindowAnswer(const json& in) {
    // The optics inputs are read before the relation, so a bad mode is reported ahead of a
    // malformed relation; CollectLensThrowWindows reads them the other way round.
    const OpticsInputs o = ReadOpticsInputs(in);
    const RelationRecord relation = ReadLensRelationJson(in.at("relation"));
    return WriteLensWindowJson(
        common_ketra::EvaluateLensThrowWindow(relation, o.mode, o.sw_m, o.l_m, o.matrix_h, o.matrix_v));
}

json CollectLensThrowWindowsAnswer(const json& in) {
    std::vector<RelationRecord> relations;
    // Relations keep their input order, and one malformed item fails the whole case instead of
    // being left out.
    ForEachJsonListItem(in.at("relations"),
                        [&](const json& item) { relations.push_back(ReadLensRelationJson(item)); });
    const OpticsInputs o = ReadOpticsInputs(in);
    const std::int32_t id_projector = Int(in, "id_projector");
    // Starting from an explicit array makes "no windows" come out as [] instead of null.
    json answer = json::array();
    for (const LensWindow& w : common_ketra::CollectLensThrowWindows(relations, id_projector, o.mode, o.sw_m,
                                                                     o.l_m, o.matrix_h, o.matrix_v)) {
        answer.push_back(WriteLensWindowJson(w));
    }
    return answer;
}

json CountLensesCoveringAnswer(const json& in) {
    const double tr = Number(in, "tr");
    // No tolerance is read or passed here, unlike in LensWindowCovers, so the library's own choice
    // applies.
    return common_ketra::CountLensesCovering(Windows(in, "windows"), tr);
}

json ChooseLensForThrowRatioAnswer(const json& in) {
    const std::int32_t current_lens_id = Int(in, "current_lens_id");
    const double tr = Number(in, "tr");
    // The windows are handed over in the order given. Nothing here sorts them, so the order
    // promised by the key "sorted_windows" is the caller's duty.
    const common_ketra::LensChoice choice =
        common_ketra::ChooseLensForThrowRatio(Windows(in, "sorted_windows"), tr, current_lens_id);
    // Besides the lens, the answer tells how it was reached: the number of matches, whether the
    // lens changed, and whether it came from the gap fallback.
    return {{"lens_id", choice.lens_id},
            {"match_count", choice.match_count},
            {"switched", choice.switched},
            {"from_gap_fallback", choice.from_gap_fallback}};
}

json StatusFromCoverCountAnswer(const json& in) {
    const bool has_projector = Boolean(in, "has_projector");
    const bool is_custom = Boolean(in, "is_custom");
    const std::int32_t cover_count = Int(in, "cover_count");
    return StatusText(common_ketra::StatusFromCoverCount(cover_count, is_custom, has_projector));
}

json LensesOfferedInMenuAnswer(const json& in) {
    const bool lens_locked = Boolean(in, "lens_locked");
    const std::int32_t active_lens_id = Int(in, "active_lens_id");
    const double tr = Number(in, "tr");
    const std::vector<LensWindow> windows = Windows(in, "windows");
    // As with the sorted windows, the ids are passed on in input order and are not sorted here.
    const std::vector<std::int32_t> lens_ids = JsonInt32List(in.at("sorted_lens_ids"));
    return common_ketra::LensesOfferedInMenu(lens_ids, windows, tr, active_lens_id, lens_locked);
}

json LensLightLossPercentAnswer(const json& in) {
    const double tr = Number(in, "tr");
    const double commercial_max = Number(in, "commercial_max");
    const double commercial_min = Number(in, "commercial_min");
    const double loss_t = Number(in, "loss_t");
    const double loss_w = Number(in, "loss_w");
    // The argument order is loss before range and lower value before upper, the reverse of the
    // reading order.
    return common_ketra::LensLightLossPercent(loss_w, loss_t, commercial_min, commercial_max, tr);
}

// The light loss of a lens at a throw ratio, interpolated over the ratio range as given: the ratios are not
// ordered, the lower one is not raised and the answer is not clamped; -1 when neither loss is known.
double LuminosityLossAtThrowRatio(double w, double t, double lo, double hi, double x) {
    // A negative loss stands for "unknown", while 0 is a known loss of nothing. Because the test
    // is negated, a NaN also counts as known.
    const bool w_known = !(w < 0.0);
    const bool t_known = !(t < 0.0);
    if (!w_known && !t_known) return -1.0;
    // With one loss known, that loss is the answer at every ratio, so no interpolation takes
    // place.
    if (!w_known) return t;
    if (!t_known) return w;
    // The hi <= lo test must come before the division below, which would otherwise divide by zero
    // for an empty range. For such a range the answer is w, even when x lies above hi.
    if (hi <= lo || x <= lo) return w;
    if (x >= hi) return t;
    // Here lo < x < hi holds for ordinary numbers, so the fraction lies between 0 and 1: w = 10, t
    // = 20, lo = 1, hi = 2 and x = 1.5 give 10 + 0.5 * 10 = 15.
    return w + ((x - lo) / (hi - lo)) * (t - w);
}

json LuminosityLossAtThrowRatioAnswer(const json& in) {
    const double throw_ratio = Number(in, "throw_ratio");
    const double ratio_max = Number(in, "ratio_max");
    const double ratio_min = Number(in, "ratio_min");
    const double loss_t = Number(in, "loss_t");
    const double loss_w = Number(in, "loss_w");
    return LuminosityLossAtThrowRatio(loss_w, loss_t, ratio_min, ratio_max, throw_ratio);
}

// The text of each row is what callers send as the function name, so renaming a row changes the
// interface even if the function stays the same.
constexpr ParityEngineFunction kL1Functions[] = {
    {"LensWindowCovers", LensWindowCoversAnswer},
    {"ThrowRatioEnvelope", ThrowRatioEnvelopeAnswer},
    {"EvaluateLensFormula", EvaluateLensFormulaAnswer},
    {"ResolveThrowRatioRange", ResolveThrowRatioRangeAnswer},
    {"EvaluateLensThrowWindow", EvaluateLensThrowWindowAnswer},
    {"CollectLensThrowWindows", CollectLensThrowWindowsAnswer},
    {"CountLensesCovering", CountLensesCoveringAnswer},
    {"ChooseLensForThrowRatio", ChooseLensForThrowRatioAnswer},
    {"StatusFromCoverCount", StatusFromCoverCountAnswer},
    {"LensesOfferedInMenu", LensesOfferedInMenuAnswer},
    {"LensLightLossPercent", LensLightLossPercentAnswer},
    {"LuminosityLossAtThrowRatio", LuminosityLossAtThrowRatioAnswer},
};

}  // namespace

json WriteLensWindowJson(const LensWindow& w) {
    return {{"lens_id", w.lens_id},
            {"tr_min", w.tr_min},
            {"tr_max", w.tr_max},
            {"fit", w.fit},
            {"is_default", w.is_default},
            {"commercial_min", w.commercial_min},
            {"commercial_max", w.commercial_max},
            {"formula_min", w.formula_min},
            {"formula_max", w.formula_max},
            {"has_formulas", w.has_formulas}};
}

// The strict key rule is fixed here, so both relation cases above accept exactly the same records.
RelationRecord ReadLensRelationJson(const json& value) {
    return ReadRelationJson(value, RelationKeyRule::kStrict);
}

json ParityLotL1(const std::string& function, const json& input) {
    return AnswerByName(kL1Functions, function, input);
}

}  // namespace cinema
