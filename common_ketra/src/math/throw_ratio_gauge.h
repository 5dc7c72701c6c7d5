// The decisions behind the throw-ratio gauge in the viewport and the throw-ratio scale in the attribute
// manager: which windows become bars and what axis they span, bar order, drag snapping, what a click on a
// lens's bar does, and the small coverage and editing predicates.
#pragma once

#include <cstdint>
#include <vector>

#include "math/lens_window.h"

namespace common_ketra {

struct GaugeBar {
    int32_t window_index = 0;
    int32_t lens_id = 0;
    double tr_min = 0.0;
    double tr_max = 0.0;
    bool active = false;
};

struct GaugeBars {
    double tr = 0.001;  // the current throw ratio, at least 0.001
    std::vector<GaugeBar> bands;
    double axis_min = 0.0;
    double axis_max = 0.0;
};

struct GaugePickResult {
    bool move_tr = false;
    double tr = 0.0;
    bool switch_lens = false;
    bool is_auto_switch = false;
};

enum CoverageStateValue : int32_t { kCoverageNone = 0, kCoverageOne = 1, kCoverageSeveral = 2 };
enum TrSurface : int32_t { kViewportGauge = 0, kAttributeScale = 1 };

// 0 "None" (counts below 1, -1 included), 1 "One", 2 "Several".
int32_t CoverageState(int32_t cover_count);
const char* CoverageStateName(int32_t state);

// Locked, or a stored cover count other than 0 (-1, none stored, counts as mounted).
bool LensMounted(bool lens_locked, int32_t cover_count);

// Attribute scale: distance mode only; viewport gauge (and any other surface): screen width or distance.
bool TrEditable(int32_t mode, int32_t surface);

// Screen width or distance mode, a new value above 0.001 that differs from the current one by 1e-9 or more.
bool GaugeTrChangeApplies(int32_t mode, double new_tr, double current_tr);

// Window indices in stacking order; empty for fewer than two windows.
std::vector<int32_t> GaugeBarOrder(const std::vector<LensWindow>& windows);

// The dragged value snapped to a fixed-throw lens within `snap_px` pixels on the logarithmic axis
// [axis_lo, axis_hi] of `axis_px` pixels; a fixed lens inside another lens's window is no snap target.
double GaugeSnapThrowRatio(const std::vector<LensWindow>& windows, double dragged_tr, double axis_lo,
                           double axis_hi, double axis_px, double snap_px);

// A click on a window's bar (only lens_id, tr_min and tr_max are read).
GaugePickResult GaugeLensPick(const LensWindow& window, double current_tr, int32_t current_lens_id);

// `max_bands` of 0 or less means no limit. `fallback_lo`/`fallback_hi` are the custom range with
// `custom_bounds`, else the resolved range of the lens.
GaugeBars BuildGaugeBars(const std::vector<LensWindow>& windows, int32_t active_lens_id, double throw_ratio,
                         bool lens_locked, bool custom_bounds, double fallback_lo, double fallback_hi,
                         int32_t max_bands, bool use_formula_range);

}  // namespace common_ketra
