// Colours of throw ratios on the gauges and the illuminance colour ramp of the luma map, with its
// display range. Linear colours, channels 0 to 1.
#pragma once

#include <utility>
#include <vector>

namespace common_ketra {

struct RgbColour {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;

    bool operator==(const RgbColour&) const = default;
};

// Spectral colour of a throw ratio on a logarithmic scale from 0.3 (blue) to 15 (red).
RgbColour ThrowRatioSpectralColor(double throw_ratio);

// The middle throw ratio of a window: the geometric mean when both bounds are above 0, else the bound
// that is above 0 (tr_max, whatever its value, when neither is).
double LensWindowMidTr(double tr_min, double tr_max);

// A gauge band: the spectral colour of the window's middle, darkened to 1.0 (current), 0.8 (emphasised)
// or 0.45, then lifted by `fade` (0 to 1) towards full colour and up to 35 % white.
RgbColour LensWindowBandColour(double tr_min, double tr_max, bool current, bool emphasised, double fade);

struct LumaKnot {
    double position = 0.0;
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

// The default five-knot illuminance ramp, dark red to pale yellow.
std::vector<LumaKnot> LumaDefaultGradient();

// The (min, max) lux the ramp spans: the peak when auto-ranging and positive, else max_lux; max is
// raised to min + 1 when it does not exceed min.
std::pair<double, double> LumaRange(double peak_lux, double min_lux, double max_lux, bool auto_range);

}  // namespace common_ketra
