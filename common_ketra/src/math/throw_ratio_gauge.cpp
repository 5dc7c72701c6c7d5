/*
 * Decides what a throw-ratio gauge shows and how it answers input, working on a list of lens
 * windows. BuildGaugeBars filters the windows into bars and fits an axis around them and the
 * current ratio; GaugeSnapThrowRatio takes axis ends and a pixel length to adjust a dragged value.
 * GaugeLensPick turns a click into a ratio move, a lens switch, both or neither. The functions
 * hold no state and change none of their inputs, so applying a result is left to the caller.
 */
#include "math/throw_ratio_gauge.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "math/colour_ramps.h"

namespace common_ketra {
namespace {

// A strict weak order on doubles that puts NaN after every number.
bool KeyLess(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return !std::isnan(a) && std::isnan(b);
    return a < b;
}

}  // namespace

int32_t CoverageState(int32_t cover_count) {
    if (cover_count == 1) return kCoverageOne;
    if (cover_count >= 2) return kCoverageSeveral;
    return kCoverageNone;
}

const char* CoverageStateName(int32_t state) {
    switch (state) {
        case kCoverageOne:
            return "One";
        case kCoverageSeveral:
            return "Several";
        default:
            return "None";
    }
}

bool LensMounted(bool lens_locked, int32_t cover_count) {
    return lens_locked || cover_count != 0;
}

bool TrEditable(int32_t mode, int32_t surface) {
    // As an unsigned value a negative mode becomes very large, so the single test m <= 1 rejects
    // it too.
    const auto m = static_cast<uint32_t>(mode);
    if (surface == kAttributeScale) return m == 1;
    return m <= 1;
}

bool GaugeTrChangeApplies(int32_t mode, double new_tr, double current_tr) {
    if (static_cast<uint32_t>(mode) > 1) return false;
    // A NaN in either ratio makes one of these comparisons false, so it is not applied.
    return new_tr > 0.001 && std::fabs(new_tr - current_tr) >= 1e-9;
}

std::vector<int32_t> GaugeBarOrder(const std::vector<LensWindow>& windows) {
    std::vector<int32_t> order;
    const size_t n = windows.size();
    if (n < 2) return order;
    std::vector<double> key(n);
    for (size_t i = 0; i < n; ++i) {
        const double v = windows[i].tr_min > 0.0 ? windows[i].tr_min : windows[i].tr_max;
        key[i] = v;
        // A window takes the key of the first earlier one within 2 percent, so near-equal windows
        // compare as exactly equal. A tolerance inside the comparator would not be transitive,
        // which std::sort requires. Starts of 1.00, 1.015 and 1.03 get keys 1.00, 1.00 and 1.03,
        // so grouping depends on input order.
        for (size_t j = 0; j < i; ++j) {
            const double k = key[j];
            if (std::fabs(k - v) <= 0.02 * std::max(std::fabs(v), std::fabs(k))) {
                key[i] = k;
                break;
            }
        }
    }
    order.resize(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        if (KeyLess(key[a], key[b])) return true;
        if (KeyLess(key[b], key[a])) return false;
        if (windows[a].fit != windows[b].fit) return windows[a].fit < windows[b].fit;
        if (KeyLess(windows[a].tr_max, windows[b].tr_max)) return true;
        if (KeyLess(windows[b].tr_max, windows[a].tr_max)) return false;
        // std::sort is not stable, so the index settles full ties and keeps the order repeatable.
        return a < b;
    });
    return order;
}

double GaugeSnapThrowRatio(const std::vector<LensWindow>& windows, double dragged_tr, double axis_lo,
                           double axis_hi, double axis_px, double snap_px) {
    const double a = dragged_tr;
    // The negated form also catches NaN, and it keeps zero and negative values away from the
    // logarithms below.
    if (!(a > 0.0 && axis_lo > 0.0 && axis_hi > 0.0 && axis_px > 0.0 && snap_px > 0.0)) return a;
    const double span = std::fabs(std::log(axis_hi) - std::log(axis_lo));
    if (!(span > 0.0) || windows.empty()) return a;
    const double scale = axis_px / span;
    // Starting at the snap radius lets one variable serve as both the limit and the nearest
    // distance so far.
    double best = snap_px;
    double result = a;
    for (size_t i = 0; i < windows.size(); ++i) {
        double lo = 0.0, hi = 0.0;
        if (!GaugeBarSpan(windows[i], lo, hi) || !windows[i].IsFixed()) continue;
        bool inside_other = false;
        for (size_t j = 0; j < windows.size() && !inside_other; ++j) {
            inside_other = j != i && LensWindowCovers(windows[j], lo);
        }
        if (inside_other) continue;
        // Equal ratios cover equal pixel distances. On an axis from 1 to 10 over 1000 pixels, 2.0
        // and 2.1 lie about 21 pixels apart.
        const double distance = std::fabs(std::log(a) - std::log(lo)) * scale;
        // A lens exactly at the radius still snaps, and of two equally near lenses the later one
        // wins.
        if (best >= distance) {
            result = lo;
            best = distance;
        }
    }
    return result;
}

GaugePickResult GaugeLensPick(const LensWindow& window, double current_tr, int32_t current_lens_id) {
    GaugePickResult r;
    if (window.lens_id <= 0) return r;
    if (window.lens_id == current_lens_id) {
        // Clicking the current lens does nothing while its window covers the ratio; otherwise only
        // the ratio moves, with no switch.
        if (LensWindowCovers(window, current_tr > 0.001 ? current_tr : 0.001)) return r;
        r.move_tr = true;
        r.tr = LensWindowMidTr(window.tr_min, window.tr_max);
        return r;
    }
    r.move_tr = true;
    r.tr = LensWindowMidTr(window.tr_min, window.tr_max);
    r.switch_lens = true;
    r.is_auto_switch = true;
    return r;
}

GaugeBars BuildGaugeBars(const std::vector<LensWindow>& windows, int32_t active_lens_id, double throw_ratio,
                         bool lens_locked, bool custom_bounds, double fallback_lo, double fallback_hi,
                         int32_t max_bands, bool use_formula_range) {
    GaugeBars result;
    const double tr = throw_ratio > 0.001 ? throw_ratio : 0.001;
    result.tr = tr;
    for (size_t i = 0; i < windows.size(); ++i) {
        // The limit counts bars kept, so skipped windows use up no place. window_index still
        // refers to the full input list.
        if (max_bands > 0 && result.bands.size() >= static_cast<size_t>(max_bands)) break;
        const LensWindow& w = windows[i];
        if (!(w.tr_min > 0.0) && !(w.tr_max > 0.0)) continue;
        if (lens_locked && w.lens_id != active_lens_id) continue;
        GaugeBar bar{static_cast<int32_t>(i), w.lens_id, w.tr_min, w.tr_max, w.lens_id == active_lens_id};
        // A locked lens shows its commercial range unless the formula range is asked for. Ends
        // given in reverse are put in order, so 1.8 and 1.2 become 1.2 to 1.8, and the lower end
        // is at least 0.01.
        if (lens_locked && !use_formula_range && (w.commercial_min > 0.0 || w.commercial_max > 0.0)) {
            bar.tr_min = std::max(std::min(w.commercial_min, w.commercial_max), 0.01);
            bar.tr_max = std::max(std::max(w.commercial_min, w.commercial_max), bar.tr_min);
        }
        result.bands.push_back(bar);
    }

    bool has_h = false, has_l = false;
    double h = 0.0, l = 0.0;
    for (const GaugeBar& bar : result.bands) {
        if (bar.tr_min > 0.0 && (!has_h || bar.tr_min < h)) {
            h = bar.tr_min;
            has_h = true;
        }
        if (bar.tr_max > 0.0 && (!has_l || bar.tr_max > l)) {
            l = bar.tr_max;
            has_l = true;
        }
    }
    double lo = 0.0, hi = 0.0;
    // A lone fixed lens has equal ends and spans no axis, so it falls through to the ranges below.
    if (has_h && has_l && l > h) {
        lo = h;
        hi = l;
    } else if (custom_bounds) {
        // Each custom bound is replaced on its own when unusable: with a ratio of 2 and both
        // bounds 0, the range is 1 to 4.
        lo = fallback_lo > 0.001 ? fallback_lo : 0.5 * tr;
        hi = fallback_hi > lo ? fallback_hi : 2.0 * tr;
    } else if (fallback_lo < fallback_hi) {
        lo = fallback_lo;
        hi = fallback_hi;
    } else {
        lo = 0.5 * tr;
        hi = 2.0 * tr;
    }
    // The axis is stretched to include the current ratio: bars from 1.2 to 1.8 with a ratio of 2.5
    // give 1.2 to 2.5.
    result.axis_min = std::min(tr, lo);
    const double top = std::max(tr, hi);
    result.axis_max = top > result.axis_min ? top : 1.01 * result.axis_min + 0.0001;
    return result;
}

}  // namespace common_ketra
