// The throw-ratio scale value a projector stores in parameter 2017 (lens windows as coloured bars over a
// throw-ratio axis) and two small functions of the viewport gauge: where a throw ratio sits on its axis and
// the colour of a lens window.
#pragma once

#include <cstdint>
#include <vector>

#include "math/colour_ramps.h"
#include "math/lens_window.h"
#include "projector/optics/gauge_layout.h"
#include "resources/gui_data_types.h"

namespace cinema {

// Fills the datum's throw ratio, axis and bars from the gauge bars of the windows (at most `max_bars`: 1 to
// 23 kept, any other value 24), each bar coloured by its middle throw ratio and marked active for `lens_id`;
// appends each bar's window index to `bar_windows` when given (emptied first). The editable flag and the
// label are left as they are.
void BuildTrScaleData(const std::vector<common_ketra::LensWindow>& windows, std::int32_t lens_id,
                      double throw_ratio, bool lens_locked, bool custom, double lower_bound,
                      double upper_bound, std::int32_t max_bars, TrScaleData& datum,
                      std::vector<std::int32_t>* bar_windows, bool use_formulas);

// The pixel coordinate of the throw ratio along the gauge's axis track (not clamped); the axis start when
// the layout's axis minimum is not below its maximum. Ratios of 0 or less count as 1e-6.
double TrGaugeLogPosition(const TrGaugeLayout& layout, double throw_ratio);

// The spectral colour of the window's middle throw ratio: the colour the scale gives its bar.
common_ketra::RgbColour LensWindowSpectralColour(double lo, double hi);

}  // namespace cinema
