// The gadget group "L13": the floors of typed calculation-block values and throw ratios, and the request a
// typed screen width, pixel size or illuminance makes. Lengths are metres at the JSON interface and
// centimetres (100 scene units per metre) for the engine.
#include <cmath>

#include "json/parity_dispatch.h"
#include "math/calc_input_rules.h"
#include "math/optics_solver.h"
#include "projector/optics/gauge_json.h"
#include "ui/gui/am_gadgets.h"

namespace cinema {

namespace {

using nlohmann::json;

constexpr double kUnitsPerMetre = 100.0;
// Indexes as CalculationModeIndex returns them, counted from 0. Only these two modes carry
// lengths; values of the others are passed on without scaling.
constexpr int kScreenWidthMode = 0;
constexpr int kDistanceMode = 1;

double Number(const json& in, const char* key) {
    return in.at(key).get<double>();
}

bool IsLength(int mode) {
    return mode == kScreenWidthMode || mode == kDistanceMode;
}

json FloorCalcBlockInputAnswer(const json& in) {
    const int mode = common_ketra::CalculationModeIndex(ParseCalcMode(in.at("mode")));
    const double value = Number(in, "value");
    // A length goes to the engine in centimetres and comes back in metres: 2.0 m is floored as 200
    // and divided by 100 again. Pixel size and illuminance use the factor 1, so the same
    // expression serves them.
    const double scale = IsLength(mode) ? kUnitsPerMetre : 1.0;
    return common_ketra::FloorCalcBlockInput(mode, value * scale, kUnitsPerMetre) / scale;
}

json FloorThrowRatioInputAnswer(const json& in) {
    return common_ketra::FloorThrowRatioInput(Number(in, "tr"));
}

// The mode does not decide which members are read: a width request without "lux_in" still raises
// the missing-key error.
json HonourRequestAnswer(const json& in) {
    const int mode = common_ketra::CalculationModeIndex(ParseCalcMode(in.at("mode")));
    const double sw = Number(in, "sw_m") * kUnitsPerMetre;
    const double l = Number(in, "l_m") * kUnitsPerMetre;
    const double pixel_mm = Number(in, "pixel_mm");
    const double lux = Number(in, "lux");
    const double sw_in = Number(in, "sw_in_m") * kUnitsPerMetre;
    const double pixel_in_mm = Number(in, "pixel_in_mm");
    const double lux_in = Number(in, "lux_in");
    const common_ketra::HonourRequestResult r =
        common_ketra::HonourRequest(mode, sw, l, pixel_mm, lux, sw_in, pixel_in_mm, lux_in, kUnitsPerMetre);
    // A single NaN among the four results turns the whole answer into null, since JSON has no
    // number for it.
    if (std::isnan(r.request_width) || std::isnan(r.distance) || std::isnan(r.pixel_mm) ||
        std::isnan(r.lux)) {
        return nullptr;
    }
    // The values are returned even when "applies" is false, so a reader has to look at that member
    // first.
    return {{"applies", r.applies},
            {"request_width_m", r.request_width / kUnitsPerMetre},
            {"distance_m", r.distance / kUnitsPerMetre},
            {"pixel_mm", r.pixel_mm},
            {"lux", r.lux}};
}

// The names callers use; a function becomes reachable by an entry here.
constexpr ParityEngineFunction kL13Functions[] = {
    {"FloorCalcBlockInput", FloorCalcBlockInputAnswer},
    {"FloorThrowRatioInput", FloorThrowRatioInputAnswer},
    {"HonourRequest", HonourRequestAnswer},
};

}  // namespace

json& GadgetCalcBlock(json& output, const std::string& name, const json& input) {
    // The answer is complete before it is assigned, so an unknown name or bad input leaves the old
    // output in place.
    output = AnswerByName(kL13Functions, name, input, "am_gadgets: no L13 function ");
    return output;
}

}  // namespace cinema
