/*
 * Runs the gauge rules over the projectors of the shared database and gathers the answers in one
 * JSON document. DbScan picks each projector's lens relations and passes them to WindowSetJson,
 * which records windows, spans, layouts, lens picks and scales for fixed mode and distance
 * settings, and to RecalcsJson, which runs the throw-ratio recalculation over a fixed grid of
 * inputs. Array order carries meaning throughout, since many entries do not name the inputs they
 * belong to. The layouts also depend on the current gauge preferences.
 */
#include "projector/optics/gauge_sweep.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "database_access.h"
#include "math/lens_window_builder.h"
#include "math/optics_solver.h"
#include "math/throw_ratio_gauge.h"
#include "projector/optics/gauge_json.h"
#include "projector/optics/gauge_layout.h"
#include "projector/optics/tr_scale_recalc.h"

namespace cinema::gauge_sweep {

namespace {

using common_ketra::LensWindow;
using common_ketra::RelationRecord;
using nlohmann::json;

struct WindowSetState {
    const char* mode;
    double sw_m;
    double l_m;
};
constexpr WindowSetState kWindowSets[] = {
    {"SW", 3.0, 5.0}, {"SW", 8.0, 15.0}, {"L", 3.0, 5.0}, {"L", 8.0, 15.0}};
constexpr const char* kRecalcModes[] = {"SW", "L", "Pixel"};
constexpr double kRecalcThrowRatios[] = {0.4, 1.2, 2.5, 6.0};
constexpr bool kLockStates[] = {false, true};
constexpr double kFallbackProbe = 1.5;
constexpr std::int32_t kCanvasRight = 1600;
constexpr std::int32_t kCanvasBottom = 900;

// The probe throw ratios on the windows' envelope, or 1.5 alone when it is unusable.
std::vector<double> ProbeThrowRatios(double lo, double hi) {
    // An envelope that failed or is empty still gets one probe, so the layout and scale lists are
    // not empty.
    if (!(lo > 0.0 && hi > lo)) return {kFallbackProbe};
    // Probes lie below, on and just inside the low end, at the geometric middle, and around and
    // beyond the high end. An envelope of 1 to 4 gives 0.6, 1, 1.0001, 2, 3.94, 4, 4.06, 6 and the
    // fixed 1.5.
    return {0.6 * lo, lo,         1.0001 * lo, std::sqrt(lo * hi), 0.985 * hi,
            hi,       1.015 * hi, 1.5 * hi,    kFallbackProbe};
}

json RectJson(const GaugeRect& r) {
    return json::array({r.x0, r.y0, r.x1, r.y1});
}

json LayoutJson(const TrGaugeLayout& layout, double probe) {
    // Slots are written in drawing order, which can differ from the order of the windows list.
    json slots = json::array();
    for (const GaugeSlot& slot : layout.slots) {
        slots.push_back(json::array({slot.lens_id, slot.tr_min, slot.tr_max, slot.rect.x0, slot.rect.y0,
                                     slot.rect.x1, slot.rect.y1}));
    }
    return {{"tr", probe},
            {"valid", layout.valid},
            {"g", json::array({layout.range_lo, layout.range_hi})},
            {"track", RectJson(layout.track)},
            {"pos", layout.pos},
            {"slots", slots}};
}

json WindowSetJson(const WindowSetState& state, const std::vector<RelationRecord>& relations,
                   std::int32_t projector, std::int32_t columns, std::int32_t rows) {
    // The window rules take the mode index, so the text is first turned into the stored mode and
    // then into the index.
    const std::int32_t mode = common_ketra::CalculationModeIndex(ParseCalcMode(json(state.mode)));
    const std::vector<LensWindow> windows = common_ketra::CollectLensThrowWindows(
        relations, projector, mode, state.sw_m, state.l_m, columns, rows);
    json windows_json = json::array();
    // Runs parallel to the windows list: a window without a bar adds a null and keeps its place.
    json spans = json::array();
    for (const LensWindow& w : windows) {
        windows_json.push_back(json::array({w.lens_id, w.tr_min, w.tr_max, w.fit}));
        spans.push_back(WriteGaugeBarSpanJson(w));
    }
    double lo = 0.0;
    double hi = 0.0;
    // The result needs no test here, because ProbeThrowRatios checks the range itself.
    common_ketra::ThrowRatioEnvelope(windows, lo, hi);
    const std::vector<double> probes = ProbeThrowRatios(lo, hi);

    json layouts = json::array();
    TrGaugeLayout layout;
    for (const double probe : probes) {
        layout = TrGaugeLayout{};
        // The two zeros mean no held range, so the axis spans the windows' envelope at each probe
        // and only the marker depends on the probe.
        LayoutTrGauge(windows, probe, true, 0, 0, kCanvasRight, kCanvasBottom, 0.0, 0.0, layout);
        layouts.push_back(LayoutJson(layout, probe));
        layout.Reset();
    }
    const std::int32_t first_lens = windows.empty() ? 0 : windows.front().lens_id;
    json picks = json::array();
    for (const LensWindow& w : windows) {
        for (const double probe : probes) {
            // Each pair asks about the same click twice: with the window's own lens as the current
            // one, then with the first window's lens. For windows of that first lens both calls
            // get the same arguments.
            picks.push_back(json::array(
                {WriteGaugeLensPickJson(w, probe, w.lens_id), WriteGaugeLensPickJson(w, probe, first_lens)}));
        }
    }
    const std::int32_t active_lens = windows.empty() ? 0 : windows.back().lens_id;
    json scales = json::array();
    for (const double probe : probes) {
        // Each probe gives two scales, unlocked then locked, so nine probes give 18 entries. The
        // band limit of 0 selects the default of 24.
        for (const bool locked : kLockStates) {
            scales.push_back(BuildTrScale(windows, active_lens, probe, locked, false, lo, hi, 0));
        }
    }
    return {{"mode", state.mode},      {"sw_m", state.sw_m}, {"l_m", state.l_m},
            {"windows", windows_json}, {"spans", spans},     {"order", common_ketra::GaugeBarOrder(windows)},
            {"layouts", layouts},      {"picks", picks},     {"scales", scales}};
}

json RecalcsJson(const std::vector<RelationRecord>& relations, std::int32_t projector, std::int32_t columns,
                 std::int32_t rows) {
    json recalcs = json::array();
    // Must come before front(), which is undefined on an empty vector.
    if (relations.empty()) return recalcs;
    json relation_list = json::array();
    std::int32_t default_lens = relations.front().IdLens;
    for (const RelationRecord& r : relations) {
        relation_list.push_back(LensRelationToJson(r));
        // The last relation marked as default wins, and without a mark the first relation's lens
        // stays. With lenses 7, 9 and 12, of which 9 and 12 are marked, the result is 12.
        if (r.IsDefault) default_lens = r.IdLens;
    }
    // Two lock states, three modes and four throw ratios give 24 recalculations for a projector.
    // The context depends on the lock state alone, so it is built once for each state.
    for (const bool locked : kLockStates) {
        const json context = {{"relations", relation_list},
                              {"id_projector", projector},
                              {"db_mode", true},
                              {"has_db_data", true},
                              {"pixel_scale", 1},
                              {"lumens", 10000.0},
                              {"selected_lens_id", default_lens},
                              {"built_lens_id", default_lens},
                              {"lens_locked", locked},
                              {"use_formula_range", false},
                              {"custom_tr_min", 0.0},
                              {"custom_tr_max", 0.0},
                              {"matrix_h", columns},
                              {"matrix_v", rows}};
        for (const char* mode : kRecalcModes) {
            for (const double tr : kRecalcThrowRatios) {
                const json inputs = {{"mode", mode},      {"sw_m", 4.0},         {"sw_request_m", 4.0},
                                     {"l_m", 6.0},        {"pixel_mm", 2.0},     {"lux", 300.0},
                                     {"throw_ratio", tr}, {"scene_dist_m", 6.0}, {"previous_lens_count", -1}};
                json result = RecalcTrScaleJson(context, inputs);
                // Tags the result with the inputs that vary; the others are the same in each run.
                result["in"] = json::array({locked, mode, tr});
                recalcs.push_back(std::move(result));
            }
        }
    }
    return recalcs;
}

}  // namespace

// The keys repeat the record's field names, and the default mark is written as 1 or 0 instead of a
// boolean. RecalcsJson puts these objects into its context.
json LensRelationToJson(const RelationRecord& r) {
    return {{"IdProjector", r.IdProjector},
            {"IdLens", r.IdLens},
            {"CommercialRatioMin", r.CommercialRatioMin},
            {"CommercialRatioMax", r.CommercialRatioMax},
            {"FormulaRatioLWSW", r.FormulaRatioLWSW},
            {"FormulaRatioLTSW", r.FormulaRatioLTSW},
            {"FormulaRatioLWL", r.FormulaRatioLWL},
            {"FormulaRatioLTL", r.FormulaRatioLTL},
            {"IsDefault", r.IsDefault ? 1 : 0},
            {"PriorityLensesRange", r.PriorityLensesRange},
            {"LuminosityLossW", r.LuminosityLossW},
            {"LuminosityLossT", r.LuminosityLossT}};
}

json DbScan() {
    const auto database = AcquireProjectorDatabase();
    // A database that is not loaded raises an error, so an empty models list can only mean a
    // database without projectors.
    if (!database) throw std::runtime_error("the shared database is not loaded");
    json models = json::array();
    for (const common_ketra::ProjectorRecord& projector : database->Projectors()) {
        std::vector<RelationRecord> relations;
        for (const RelationRecord& r : database->Relations()) {
            // Keeps the database order, on which the choice of the default lens in RecalcsJson
            // depends.
            if (r.IdProjector == projector.IdProjector) relations.push_back(r);
        }
        // Matrix sizes of zero or less count as 1, so the window and recalculation code gets at
        // least one column and one row.
        const std::int32_t columns = std::max<std::int32_t>(projector.MatrixH, 1);
        const std::int32_t rows = std::max<std::int32_t>(projector.MatrixV, 1);
        json sets = json::array();
        for (const WindowSetState& state : kWindowSets) {
            sets.push_back(WindowSetJson(state, relations, projector.IdProjector, columns, rows));
        }
        // A projector without relations is listed as well, with a relation count of 0 and an empty
        // recalcs list.
        models.push_back({{"id", projector.IdProjector},
                          {"relations", relations.size()},
                          {"sets", sets},
                          {"recalcs", RecalcsJson(relations, projector.IdProjector, columns, rows)}});
    }
    return {{"models", models}};
}

}  // namespace cinema::gauge_sweep
