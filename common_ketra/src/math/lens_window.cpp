/*
 * Decides which of a projector's lenses suits a wanted throw ratio and which range that lens or
 * projector allows. LensWindowCovers is the shared test: counting, choosing and the menu all go
 * through it, so they agree on what counts as covered. CountLensesCovering feeds
 * StatusFromCoverCount, whose result FeasibilityStatusName turns into text. The functions keep no
 * state, but the order of the window list matters, because the first match wins in a choice and
 * the last window of a lens decides in the menu.
 */
#include "math/lens_window.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace common_ketra {
namespace {

// Ordered (lo, hi) of a commercial range, lo at least 0.01.
void CommercialRange(const LensWindow& w, double& lo, double& hi) {
    // Ends stored in reverse are swapped, so 2.0 and 1.2 give 1.2 to 2.0. With nothing stored both
    // ends become 0.01, which keeps the range positive.
    lo = std::max(std::min(w.commercial_min, w.commercial_max), 0.01);
    hi = std::max(std::max(w.commercial_min, w.commercial_max), lo);
}

const LensWindow* FirstWindowOfLens(const std::vector<LensWindow>& windows, int32_t lens_id) {
    for (const LensWindow& w : windows) {
        // The first window wins when a lens has several, which in a list sorted by priority is the
        // preferred one.
        if (w.lens_id == lens_id) return &w;
    }
    return nullptr;
}

// How far t lies outside a window that does not cover it.
double GapDistance(const LensWindow& w, double t) {
    // Relies on the caller having ruled out cover, so a t not below tr_min must lie above tr_max.
    if (w.tr_min > 0.0 && w.tr_max > 0.0) return t < w.tr_min ? w.tr_min - t : t - w.tr_max;
    if (w.tr_min > 0.0) return std::fabs(t - w.tr_min);
    if (w.tr_max > 0.0) return std::fabs(t - w.tr_max);
    // Infinity is never below the running nearest gap, so a window without ends cannot become the
    // fallback.
    return std::numeric_limits<double>::infinity();
}

}  // namespace

bool GaugeBarSpan(const LensWindow& window, double& lo, double& hi) {
    const bool has_min = window.tr_min > 0.0;
    const bool has_max = window.tr_max > 0.0;
    if (!has_min && !has_max) return false;
    lo = has_min ? window.tr_min : window.tr_max;
    hi = has_max ? window.tr_max : lo;
    return true;
}

bool LensWindow::IsFixed() const {
    double lo = 0.0, hi = 0.0;
    // A window with one positive end counts as fixed too, since GaugeBarSpan puts both ends on
    // that value. Without any positive end the result is false.
    return GaugeBarSpan(*this, lo, hi) && hi - lo <= 1e-9;
}

bool LensWindowCovers(const LensWindow& window, double throw_ratio, double tolerance) {
    const double t = throw_ratio;
    if (window.tr_min > 0.0) {
        // The same 1e-9 limit as in IsFixed separates zoom from fixed. Zoom ends are inclusive but
        // get no tolerance: 1.2 to 1.5 does not cover 1.51, while a fixed 1.5 does, being off by
        // under 0.7 percent.
        if (window.tr_max > 0.0 && window.tr_max - window.tr_min > 1e-9) {
            return window.tr_min <= t && t <= window.tr_max;
        }
        return std::fabs(t - window.tr_min) / window.tr_min <= tolerance;
    }
    if (window.tr_max > 0.0) return std::fabs(t - window.tr_max) / window.tr_max <= tolerance;
    return false;
}

int32_t CountLensesCovering(const std::vector<LensWindow>& windows, double throw_ratio) {
    // -1 keeps "no windows at all" apart from "no window covers"; StatusFromCoverCount reports
    // only 0 as out of range.
    if (windows.empty()) return -1;
    int32_t count = 0;
    for (const LensWindow& w : windows) count += LensWindowCovers(w, throw_ratio) ? 1 : 0;
    return count;
}

bool ThrowRatioEnvelope(const std::vector<LensWindow>& windows, double& tr_min, double& tr_max) {
    bool has_min = false, has_max = false;
    double lo = 0.0, hi = 0.0;
    for (const LensWindow& w : windows) {
        // The two ends are gathered independently, so gaps between lenses vanish: 0.8 to 1.0 and
        // 1.5 to 2.0 give 0.8 to 2.0.
        if (w.tr_min > 0.0 && (!has_min || w.tr_min < lo)) {
            lo = w.tr_min;
            has_min = true;
        }
        if (w.tr_max > 0.0 && (!has_max || w.tr_max > hi)) {
            hi = w.tr_max;
            has_max = true;
        }
    }
    if (!has_min || !has_max || lo > hi) return false;
    tr_min = lo;
    tr_max = hi;
    return true;
}

ThrowRatioRange ResolveThrowRatioRange(const std::vector<LensWindow>& windows, int32_t active_lens_id,
                                       bool lens_locked, bool use_formula_range, bool is_custom,
                                       double custom_tr_min, double custom_tr_max) {
    const LensWindow* active = FirstWindowOfLens(windows, active_lens_id);
    // Stays 1 to 1 and untrusted unless a branch below finds a range; ThrowRatioEnvelope leaves
    // both values alone when it fails.
    double a = 1.0, b = 1.0;
    bool trusted = false;
    // With a free lens choice the range spans all lenses, and the active lens's commercial range
    // only steps in when there is no envelope.
    if (!lens_locked && !is_custom) {
        if (ThrowRatioEnvelope(windows, a, b)) {
            trusted = true;
        } else if (active != nullptr) {
            CommercialRange(*active, a, b);
            trusted = true;
        }
    } else if (is_custom || active == nullptr) {
        // Both custom ends must be given; one alone is ignored and the placeholder stays.
        if (custom_tr_min > 0.001 && custom_tr_max > 0.001) {
            a = custom_tr_min;
            b = custom_tr_max;
            trusted = true;
        }
    } else {
        double lo = 0.0, hi = 0.0;
        CommercialRange(*active, lo, hi);
        a = lo;
        b = hi;
        if (use_formula_range && active->has_formulas) {
            // Each end is replaced separately, so they can cross: a formula minimum of 1.8 over a
            // commercial 1.2 to 1.5 gives 1.8 and 1.5, put in order below as 1.5 to 1.8.
            if (active->formula_min > 0.0) a = active->formula_min;
            if (active->formula_max > 0.0) b = active->formula_max;
        }
        trusted = true;
    }
    ThrowRatioRange range;
    range.tr_min = std::max(std::min(a, b), 0.01);
    range.tr_max = std::max(std::max(a, b), range.tr_min);
    range.trusted = trusted;
    return range;
}

LensChoice ChooseLensForThrowRatio(const std::vector<LensWindow>& windows, double throw_ratio,
                                   int32_t current_lens_id) {
    LensChoice choice;
    choice.lens_id = current_lens_id;
    // Written as a negation so that NaN is refused as well. The current lens is then kept with a
    // match count of 0.
    if (!(throw_ratio > 0.001) || windows.empty()) return choice;

    int32_t first_match = 0;
    bool has_match = false;
    bool current_matches = false;
    bool current_has_window = false;
    int32_t nearest = 0;
    double nearest_gap = std::numeric_limits<double>::infinity();
    for (const LensWindow& w : windows) {
        current_has_window |= w.lens_id == current_lens_id;
        if (LensWindowCovers(w, throw_ratio)) {
            ++choice.match_count;
            if (!has_match) first_match = w.lens_id;
            has_match = true;
            current_matches |= w.lens_id == current_lens_id;
            continue;
        }
        const double gap = GapDistance(w, throw_ratio);
        // Strictly less, so of two equally near windows the earlier one in the list is kept.
        if (gap < nearest_gap) {
            nearest_gap = gap;
            nearest = w.lens_id;
        }
    }

    // The current lens stays while any of its windows covers the ratio; otherwise the first
    // covering one takes over. When nothing covers, a current lens with a window is still kept,
    // and only one missing from the list is replaced by the nearest. Example: lens 4 at 1.2 to
    // 1.5, lens 7 at 2.0 to 3.0, ratio 1.7 and current lens 9 give gaps of 0.2 and 0.3, so lens 4
    // is chosen.
    if (has_match) {
        if (!current_matches) {
            choice.lens_id = first_match;
            choice.switched = first_match != current_lens_id;
        }
    } else if (nearest > 0 && !current_has_window) {
        choice.lens_id = nearest;
        choice.from_gap_fallback = true;
        choice.switched = true;
    }
    return choice;
}

int32_t StatusFromCoverCount(int32_t cover_count, bool is_custom, bool has_projector) {
    if (is_custom) return kFeasible;
    if (!has_projector) return kUnknownFeasibility;
    // A count of -1 also ends up feasible here.
    return cover_count == 0 ? kOutOfRange : kFeasible;
}

const char* FeasibilityStatusName(int32_t status) {
    switch (status) {
        case kFeasible:
            return "Feasible";
        case kOutOfRange:
            return "OutOfRange";
        default:
            return "Unknown";
    }
}

std::vector<int32_t> LensesOfferedInMenu(const std::vector<int32_t>& sorted_lens_ids,
                                         const std::vector<LensWindow>& windows, double throw_ratio,
                                         int32_t active_lens_id, bool lens_locked) {
    // A locked lens or a missing ratio (NaN included) turns filtering off.
    if (lens_locked || !(throw_ratio > 0.001)) return sorted_lens_ids;
    std::vector<int32_t> offered;
    offered.reserve(sorted_lens_ids.size());
    for (const int32_t id : sorted_lens_ids) {
        const LensWindow* window = nullptr;  // the last window of that lens counts
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            if (it->lens_id == id) {
                window = &*it;
                break;
            }
        }
        // The active lens stays listed even when it does not cover the ratio, and a lens without a
        // window stays because nothing rules it out.
        if (id == active_lens_id || window == nullptr || LensWindowCovers(*window, throw_ratio)) {
            offered.push_back(id);
        }
    }
    return offered;
}

double LensLightLossPercent(double wide_loss, double tele_loss, double commercial_min, double commercial_max,
                            double throw_ratio) {
    const bool has_wide = wide_loss >= 0.0;
    const bool has_tele = tele_loss >= 0.0;
    double loss = 0.0;
    if (has_wide && has_tele) {
        const double lo = std::max(std::min(commercial_min, commercial_max), 0.01);
        const double hi = std::max(commercial_min, commercial_max);
        // An empty commercial range would divide by zero below, so it takes the wide loss, as does
        // a ratio at or under the wide end.
        if (!(hi > lo) || !(throw_ratio > lo)) {
            loss = wide_loss;
        } else if (throw_ratio >= hi) {
            loss = tele_loss;
        } else {
            // Losses of 10 and 20 over 1.0 to 2.0 give 15 at a ratio of 1.5.
            loss = wide_loss + (tele_loss - wide_loss) * (throw_ratio - lo) / (hi - lo);
        }
    } else if (has_tele) {
        loss = tele_loss;
    } else if (has_wide) {
        loss = wide_loss;
    }
    return std::max(loss, 0.0);
}

}  // namespace common_ketra
