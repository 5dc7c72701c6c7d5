/*
 * Maps throw ratios to colours and supplies the illuminance ramp with its range. A band colour
 * takes the middle ratio of a lens window, looks it up between fixed colour stops on a logarithmic
 * scale, then dims and lifts the result.
 */
#include "math/colour_ramps.h"

#include <algorithm>
#include <cmath>

namespace common_ketra {
namespace {

struct SpectralStop {
    double position;
    RgbColour colour;
};

// Positions must ascend and match the limits tested in ThrowRatioSpectralColor, which picks the
// segment by fixed numbers.
constexpr SpectralStop kSpectralStops[] = {
    {0.0, {0.26, 0.45, 0.95}},  {0.28, {0.22, 0.72, 0.85}}, {0.5, {0.45, 0.8, 0.45}},
    {0.72, {0.95, 0.68, 0.28}}, {1.0, {0.9, 0.3, 0.3}},
};

}  // namespace

RgbColour ThrowRatioSpectralColor(double throw_ratio) {
    // ln(tr / 0.3) / ln 50: 0 at 0.3, 1 at 15.
    double t = (std::log(std::max(throw_ratio, 0.0001)) + 1.2039728043259361) / 3.9120230054281464;
    t = std::clamp(t, 0.0, 1.0);
    // The last segment is the default, so first + 1 stays inside the five stops.
    size_t first = 3;
    if (t <= 0.28) {
        first = 0;
    } else if (t <= 0.5) {
        first = 1;
    } else if (t <= 0.72) {
        first = 2;
    }
    const SpectralStop& a = kSpectralStops[first];
    const SpectralStop& b = kSpectralStops[first + 1];
    const double f = b.position > a.position ? (t - a.position) / (b.position - a.position) : 0.0;
    return {a.colour.r + f * (b.colour.r - a.colour.r), a.colour.g + f * (b.colour.g - a.colour.g),
            a.colour.b + f * (b.colour.b - a.colour.b)};
}

double LensWindowMidTr(double tr_min, double tr_max) {
    // The geometric mean is the midpoint on the logarithmic scale: 1 and 4 give 2.
    if (tr_min > 0.0 && tr_max > 0.0) return std::sqrt(tr_min * tr_max);
    if (tr_min > 0.0) return tr_min;
    return tr_max;
}

RgbColour LensWindowBandColour(double tr_min, double tr_max, bool current, bool emphasised, double fade) {
    const RgbColour c = ThrowRatioSpectralColor(LensWindowMidTr(tr_min, tr_max));
    const double s = current ? 1.0 : emphasised ? 0.8 : 0.45;
    const double f = std::clamp(fade, 0.0, 1.0);
    // Fade recovers up to 60 % of the dimming. At 0.45 and full fade, k is 0.78, and a channel of
    // 1 ends at 0.78 + 0.35 x 0.22 = 0.857.
    const double k = s + (1.0 - s) * 0.6 * f;
    const auto channel = [&](double v) {
        const double u = k * v;
        return u + 0.35 * f * (1.0 - u);
    };
    return {channel(c.r), channel(c.g), channel(c.b)};
}

std::vector<LumaKnot> LumaDefaultGradient() {
    constexpr double n = 255.0;
    return {
        {0.0, 74 / n, 29 / n, 11 / n},    {0.25, 224 / n, 32 / n, 58 / n},  {0.5, 255 / n, 90 / n, 31 / n},
        {0.75, 255 / n, 176 / n, 32 / n}, {1.0, 255 / n, 243 / n, 221 / n},
    };
}

std::pair<double, double> LumaRange(double peak_lux, double min_lux, double max_lux, bool auto_range) {
    const double top = auto_range && peak_lux > 0.0 ? peak_lux : max_lux;
    // Keeps the span positive: min 100 with max 50 gives 100 to 101. A NaN top is passed on
    // unchanged.
    const double max = top > min_lux || std::isnan(top) ? top : min_lux + 1.0;
    return {min_lux, max};
}

}  // namespace common_ketra
