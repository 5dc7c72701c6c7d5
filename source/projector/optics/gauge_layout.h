// The layout of the viewport throw-ratio gauge: a panel with one bar per lens window on a logarithmic
// throw-ratio axis, tick labels, the title "TR" and a marker at the current throw ratio, in pixels of a
// canvas (y growing downwards). The drawing paints from it and the handles hit-test it; it changes nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "host/string.h"
#include "math/lens_window.h"

namespace cinema {

struct GaugeRect {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;

    bool operator==(const GaugeRect&) const = default;
};

// One drawn bar: the window's lens and its own throw ratios (not the bar span), its rectangle
// (x0 < x1, y0 < y1) and whether it is a fixed-throw lens (a 3-pixel bar).
struct GaugeSlot {
    std::int32_t lens_id = 0;
    double tr_min = 0.0;
    double tr_max = 0.0;
    GaugeRect rect;
    bool fixed = false;
};

struct TrGaugeLayout {
    bool valid = false;       // a gauge was laid out (at least one bar)
    bool horizontal = false;  // the axis runs left to right; else bottom to top
    bool editable = true;     // the throw ratio may be dragged on the gauge
    GaugeRect panel;
    GaugeRect track;  // the area of the bars
    GaugeRect grip;   // 9 x 9 in the panel's bottom-right corner
    double range_lo = 0.0;
    double range_hi = 0.0;
    double bar_thickness = 4.0;
    double bar_spacing = 2.0;
    double label_height = 13.0;
    double pos = 0.0;             // the current throw ratio along the axis
    double tick_label_pos = 0.0;  // horizontal: y of the tick labels; vertical: their x
    double title_x = 0.0;
    double title_y = 0.0;
    std::vector<GaugeSlot> slots;  // in drawing order
    std::vector<common_ketra::LensWindow> windows;
    std::vector<double> ticks;  // ascending
    std::vector<String> tick_labels;
    std::vector<double> tick_label_widths;

    // Releases the lists; the scalars keep their values.
    void Reset();
};

// Lays the gauge out for the windows inside the canvas (left, top, right, bottom). A held range (lo > 0,
// hi > lo) is the axis instead of the windows' envelope, so that it does not rescale during a drag; pass 0
// and 0 for none. Reads the gauge preferences and measures texts on a host clip map (7 pixels a character,
// 13 high, when none can be had). `valid` stays false for fewer than two windows, an empty range, a canvas
// under 120 pixels either way, or no drawable bar.
void LayoutTrGauge(const std::vector<common_ketra::LensWindow>& windows, double throw_ratio, bool editable,
                   std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                   double held_lo, double held_hi, TrGaugeLayout& layout);

}  // namespace cinema
