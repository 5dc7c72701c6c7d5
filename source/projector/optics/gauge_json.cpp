/*
 * Reads lens windows and mode texts from JSON into the types the gauge rules take, and writes the
 * rules' answers back as JSON. The writers hold no gauge logic of their own: they call a
 * common_ketra rule or BuildTrScaleData and copy the fields of the result. Windows read here can
 * be handed on to the span, pick and scale writers; the scale refers back to them by their index
 * in the vector.
 */
#include "projector/optics/gauge_json.h"

#include <stdexcept>
#include <string>

#include "json/json_int32.h"
#include "json/json_list.h"
#include "math/optics_solver.h"
#include "math/throw_ratio_gauge.h"
#include "projector/optics/tr_scale_data.h"
#include "projector/record/projector_params.h"

namespace cinema {

using common_ketra::LensWindow;
using nlohmann::json;

LensWindow ReadGaugeWindowJson(const json& value) {
    LensWindow w;
    w.lens_id = JsonInt32Value(value, "lens_id", 0);
    w.tr_min = value.value("tr_min", 0.0);
    w.tr_max = value.value("tr_max", 0.0);
    w.fit = JsonInt32Value(value, "fit", 0);
    w.is_default = value.value("is_default", false);
    w.commercial_min = value.value("commercial_min", 0.0);
    w.commercial_max = value.value("commercial_max", 0.0);
    w.formula_min = value.value("formula_min", 0.0);
    w.formula_max = value.value("formula_max", 0.0);
    w.has_formulas = value.value("has_formulas", false);
    return w;
}

std::vector<LensWindow> ReadGaugeWindowsJson(const json& value) {
    std::vector<LensWindow> windows;
    // Windows are appended in the order they are visited, so for an array the vector index equals
    // the array index, which BuildTrScale later reports as window_index.
    ForEachJsonListItem(value, [&](const json& item) { windows.push_back(ReadGaugeWindowJson(item)); });
    return windows;
}

std::int32_t ParseCalcMode(const json& value) {
    // A value that is not a string throws here, before the comparisons; these are case-sensitive,
    // so "sw" ends in the error below.
    const std::string text = value.get<std::string>();
    if (text == "SW") return 1;
    if (text == "L") return 2;
    if (text == "Pixel") return 3;
    if (text == "Lux") return 4;
    throw std::runtime_error("unknown mode: " + text);
}

json WriteGaugeBarSpanJson(const LensWindow& window) {
    double lo = 0.0;
    double hi = 0.0;
    // The null pointer becomes JSON null, which keeps "no bar" apart from a bar of length zero.
    if (!common_ketra::GaugeBarSpan(window, lo, hi)) return nullptr;
    return json::array({lo, hi});
}

bool GaugeTrChangeAppliesOnObject(const BaseContainer* container, double new_tr) {
    if (!container) return false;
    // The container holds the stored mode, while the rule works on the mode index, so it is
    // converted first.
    const std::int32_t mode = common_ketra::CalculationModeIndex(container->GetInt32(kProjectorCalcMode));
    return common_ketra::GaugeTrChangeApplies(mode, new_tr, container->GetFloat(kProjectorThrowRatio));
}

json WriteGaugeLensPickJson(const LensWindow& window, double current_tr, std::int32_t current_lens_id) {
    const common_ketra::GaugePickResult pick =
        common_ketra::GaugeLensPick(window, current_tr, current_lens_id);
    return {{"move_tr", pick.move_tr},
            {"tr", pick.tr},
            {"switch_lens", pick.switch_lens},
            {"is_auto_switch", pick.is_auto_switch}};
}

json BuildTrScale(const std::vector<LensWindow>& windows, std::int32_t active_lens_id, double tr,
                  bool lens_locked, bool custom_bounds, double fallback_lo, double fallback_hi,
                  std::int32_t max_bands) {
    TrScaleData scale;
    std::vector<std::int32_t> positions;
    // The windows' own ends, never the commercial range.
    BuildTrScaleData(windows, active_lens_id, tr, lens_locked, custom_bounds, fallback_lo, fallback_hi,
                     max_bands, scale, &positions, true);
    json bands = json::array();
    for (std::int32_t i = 0; i < scale.band_count; ++i) {
        const TrScaleBand& band = scale.bands[i];
        // Bands are capped in number and need not match the windows one to one, so positions gives
        // the window behind each band: with positions {2, 0}, the first band takes its lens from
        // windows[2].
        const std::int32_t index = positions[static_cast<std::size_t>(i)];
        bands.push_back({{"window_index", index},
                         {"lens_id", windows[static_cast<std::size_t>(index)].lens_id},
                         {"tr_min", band.low},
                         {"tr_max", band.high},
                         {"active", band.flag != 0},
                         {"rgb", json::array({band.red, band.green, band.blue})}});
    }
    return {{"bands", std::move(bands)},
            {"tr", scale.throw_ratio},
            {"axis_min", scale.axis_min},
            {"axis_max", scale.axis_max}};
}

}  // namespace cinema
