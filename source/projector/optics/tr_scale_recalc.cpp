/*
 * Answers one projector state, given as JSON, with the scale record that the optics update stores,
 * next to the throw ratio and lens figures of the same run. The context is read into the case
 * before the inputs, and the runner then writes into a local container. Everything in the reply
 * comes from that container, so the scale and the figures beside it belong to one update.
 */
#include "projector/optics/tr_scale_recalc.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "math/throw_ratio_gauge.h"
#include "projector/optics/optics_update.h"
#include "projector/record/projector_params.h"
#include "resources/gui_data_types.h"

namespace cinema {

namespace {

using nlohmann::json;

json ScaleJson(const TrScaleData& scale) {
    json bands = json::array();
    // The stored count is held to 0..kTrScaleMaxBands before it is used as an index: a count of -1
    // gives an empty list.
    const int count = std::clamp(scale.band_count, 0, kTrScaleMaxBands);
    for (int i = 0; i < count; ++i) {
        const TrScaleBand& b = scale.bands[i];
        bands.push_back(json::array({b.low, b.high, b.red, b.green, b.blue, b.flag}));
    }
    // The label is NUL-terminated within its bytes.
    const std::string name(scale.label, strnlen(scale.label, sizeof scale.label));
    return {{"tr", scale.throw_ratio},    {"min", scale.axis_min}, {"max", scale.axis_max},
            {"editable", scale.editable}, {"lens_name", name},     {"bands", bands}};
}

}  // namespace

json RecalcTrScaleJson(const json& context, const json& inputs, OpticsUpdateFunction update) {
    OpticsCase optics_case;
    ReadOpticsContextJson(context, optics_case);
    ReadOpticsInputsJson(inputs, optics_case);

    // Must stand before the run, because the lens-loss answer it turns off has to stay off until
    // the result is written.
    const OpticsCaseScope scope(optics_case, false);
    const bool target_drag = false;
    const ScratchOpticsRunner runner{&optics_case, &target_drag, update};
    BaseContainer result;
    runner.Run(optics_case.parameters, result);
    const auto* scale = GetCustomRecord<TrScaleData>(result.GetData(kProjectorTrScale), kTrScaleDataTypeId);
    if (!scale) throw std::runtime_error("no TR scale written");

    const Int32 count = MountedLensIndex(&result);
    return {{"tr", result.GetFloat(kProjectorThrowRatio)},
            {"lens", result.GetInt32(kProjectorLens)},
            {"count", count},
            {"mounted", common_ketra::LensMounted(result.GetBool(kProjectorLensLock), count)},
            {"wire", common_ketra::CoverageStateName(common_ketra::CoverageState(count))},
            {"scale", ScaleJson(*scale)}};
}

}  // namespace cinema
