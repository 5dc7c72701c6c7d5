/*
 * Prepares the throw-ratio gauge for display: it copies the computed lens bars into a fixed-size
 * datum with a colour for each, and maps a throw ratio to a point on the gauge's logarithmic
 * track.
 */
#include "projector/optics/tr_scale_data.h"

#include <algorithm>
#include <cmath>

#include "math/throw_ratio_gauge.h"

namespace cinema {

void BuildTrScaleData(const std::vector<common_ketra::LensWindow>& windows, std::int32_t lens_id,
                      double throw_ratio, bool lens_locked, bool custom, double lower_bound,
                      double upper_bound, std::int32_t max_bars, TrScaleData& datum,
                      std::vector<std::int32_t>* bar_windows, bool use_formulas) {
    // Below 1 stands for no limit of the caller's own; either way the count never exceeds the
    // fixed band array.
    if (max_bars < 1 || max_bars >= kTrScaleMaxBands) max_bars = kTrScaleMaxBands;
    const common_ketra::GaugeBars bars = common_ketra::BuildGaugeBars(
        windows, lens_id, throw_ratio, lens_locked, custom, lower_bound, upper_bound, max_bars, use_formulas);
    datum.throw_ratio = bars.tr;
    datum.band_count = 0;
    if (bar_windows) bar_windows->clear();
    for (const common_ketra::GaugeBar& bar : bars.bands) {
        if (datum.band_count >= max_bars) break;
        TrScaleBand& band = datum.bands[datum.band_count++];
        band.low = bar.tr_min;
        band.high = bar.tr_max;
        const common_ketra::RgbColour colour = LensWindowSpectralColour(bar.tr_min, bar.tr_max);
        band.red = colour.r;
        band.green = colour.g;
        band.blue = colour.b;
        band.flag = bar.active ? 1 : 0;
        // Pushed in step with the bands, so entry i names the window behind band i.
        if (bar_windows) bar_windows->push_back(bar.window_index);
    }
    datum.axis_min = bars.axis_min;
    datum.axis_max = bars.axis_max;
}

double TrGaugeLogPosition(const TrGaugeLayout& layout, double throw_ratio) {
    // The floor keeps the logarithm finite for zero or negative ratios.
    const double lo = std::log(std::max(layout.range_lo, 1e-6));
    const double hi = std::log(std::max(layout.range_hi, 1e-6));
    const double v = std::log(std::max(throw_ratio, 1e-6));
    // On a range from 1 to 4 a ratio of 2 gives 0.5, halfway along the track. Ratios outside the
    // range are not clamped: 8 gives 1.5. An empty or reversed range gives 0, which avoids a
    // division by zero.
    const double t = lo < hi ? (v - lo) / (hi - lo) : 0.0;
    if (layout.horizontal) return layout.track.x0 + t * (layout.track.x1 - layout.track.x0);
    // A vertical track starts at y1 and runs to y0: with y0 = 20 and y1 = 220, halfway is 120.
    return layout.track.y1 + t * (layout.track.y0 - layout.track.y1);
}

common_ketra::RgbColour LensWindowSpectralColour(double lo, double hi) {
    return common_ketra::ThrowRatioSpectralColor(common_ketra::LensWindowMidTr(lo, hi));
}

}  // namespace cinema
