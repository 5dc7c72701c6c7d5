/*
 * Answers questions about the throw-ratio gauge and scale from JSON. ParityLotL14 passes the name
 * to AnswerByName with the kL14Functions table, and the chosen handler reads its inputs, calls the
 * gauge or library function and returns the result as JSON. Handlers whose target reads projector
 * parameters first fill a local BaseContainer, so no state lasts from one call to the next.
 */
#include "function_catalogue/lot_l14.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "json/json_int32.h"
#include "json/parity_dispatch.h"
#include "math/optics_solver.h"
#include "math/throw_ratio_gauge.h"
#include "projector/record/projector_params.h"
#include "projector/optics/gauge_json.h"
#include "projector/optics/gauge_sweep.h"
#include "projector/optics/optics_update.h"

namespace cinema {

namespace {

using common_ketra::LensWindow;
using nlohmann::json;

constexpr std::string_view kUnknownL14Function = "generator: no L14 function ";

double Number(const json& in, const char* key) {
    return in.at(key).get<double>();
}

bool Flag(const json& in, const char* key) {
    return in.at(key).get<bool>();
}

std::int32_t Integer(const json& in, const char* key) {
    return JsonToInt32(in.at(key));
}

// The library's mode index of a stored calculation mode.
std::int32_t ModeIndex(std::int32_t calc_mode) {
    return common_ketra::CalculationModeIndex(calc_mode);
}

// The match is exact, case included. A value that is not a string fails in get before the "unknown
// surface" error can be raised.
common_ketra::TrSurface ReadSurfaceJson(const json& value) {
    const std::string text = value.get<std::string>();
    if (text == "ViewportGauge") return common_ketra::kViewportGauge;
    if (text == "AttributeScale") return common_ketra::kAttributeScale;
    throw std::runtime_error("unknown surface: " + text);
}

json DbScanAnswer(const json&) {
    return gauge_sweep::DbScan();
}

// The surface is read before the mode, so an input with both wrong reports the surface.
json TrEditableAnswer(const json& in) {
    const common_ketra::TrSurface surface = ReadSurfaceJson(in.at("surface"));
    const std::int32_t mode = ParseCalcMode(in.at("mode"));
    // This index stands for the attribute scale; for the viewport gauge it is replaced by one that
    // has gone through the container.
    std::int32_t index = ModeIndex(mode);
    if (surface == common_ketra::kViewportGauge) {
        // The viewport gauge reads the mode from the projector's parameters.
        BaseContainer bc;
        bc.SetInt32(kProjectorCalcMode, mode);
        index = ModeIndex(bc.GetInt32(kProjectorCalcMode));
    }
    return common_ketra::TrEditable(index, surface);
}

json LensMountedAnswer(const json& in) {
    const bool locked = Flag(in, "lens_locked");
    const std::int32_t count = Integer(in, "cover_count");
    BaseContainer bc;
    bc.SetBool(kProjectorLensLock, locked);
    // The cover is stored as text: a count of 3 becomes "3" and 0 becomes "0", while a negative
    // count stores a String without digits.
    bc.SetString(kProjectorLensCover, count >= 0 ? String(std::to_string(count)) : String());
    return common_ketra::LensMounted(bc.GetBool(kProjectorLensLock), MountedLensIndex(&bc));
}

json GaugeBarSpanAnswer(const json& in) {
    return WriteGaugeBarSpanJson(ReadGaugeWindowJson(in.at("window")));
}

json CoverageStateAnswer(const json& in) {
    return common_ketra::CoverageStateName(common_ketra::CoverageState(Integer(in, "cover_count")));
}

json GaugeBarOrderAnswer(const json& in) {
    return common_ketra::GaugeBarOrder(ReadGaugeWindowsJson(in.at("windows")));
}

json GaugeTrChangeAppliesAnswer(const json& in) {
    BaseContainer bc;
    // Mode and current ratio must both be in the container before the call, since the new ratio is
    // the only value passed directly.
    bc.SetInt32(kProjectorCalcMode, ParseCalcMode(in.at("mode")));
    bc.SetFloat(kProjectorThrowRatio, Number(in, "current_tr"));
    return GaugeTrChangeAppliesOnObject(&bc, Number(in, "new_tr"));
}

json GaugeLensPickAnswer(const json& in) {
    const std::int32_t lens = Integer(in, "current_lens_id");
    const double tr = Number(in, "current_tr");
    return WriteGaugeLensPickJson(ReadGaugeWindowJson(in.at("window")), tr, lens);
}

json BuildTrScaleAnswer(const json& in) {
    // The band limit is the one optional input here and falls back to 0; the other keys are
    // required.
    const std::int32_t max_bands = JsonInt32Value(in, "max_bands", 0);
    const double fallback_hi = Number(in, "fallback_hi");
    const double fallback_lo = Number(in, "fallback_lo");
    const bool custom_bounds = Flag(in, "custom_bounds");
    const bool lens_locked = Flag(in, "lens_locked");
    const double tr = Number(in, "tr");
    const std::int32_t active_lens = Integer(in, "active_lens_id");
    const std::vector<LensWindow> windows = ReadGaugeWindowsJson(in.at("windows"));
    // The low fallback goes before the high one, the reverse of the reading order above. Both are
    // doubles, so swapping them would still compile.
    return BuildTrScale(windows, active_lens, tr, lens_locked, custom_bounds, fallback_lo, fallback_hi,
                        max_bands);
}

// The strings are the names callers send, so a handler may be renamed freely but its string may
// not.
constexpr ParityEngineFunction kL14Functions[] = {
    {"DbScan", DbScanAnswer},
    {"TrEditable", TrEditableAnswer},
    {"LensMounted", LensMountedAnswer},
    {"GaugeBarSpan", GaugeBarSpanAnswer},
    {"CoverageState", CoverageStateAnswer},
    {"GaugeBarOrder", GaugeBarOrderAnswer},
    {"GaugeTrChangeApplies", GaugeTrChangeAppliesAnswer},
    {"GaugeLensPick", GaugeLensPickAnswer},
    {"BuildTrScale", BuildTrScaleAnswer},
};

}  // namespace

json ParityLotL14(const std::string& function, const json& input) {
    return AnswerByName(kL14Functions, function, input, kUnknownL14Function);
}

}  // namespace cinema
