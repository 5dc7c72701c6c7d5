// The throw-ratio window of one projector-lens relation and what is derived from a projector's windows:
// the active lens's range, cover tests and counts, the lens to switch to for a wanted throw ratio, the
// feasibility status, the lenses the lens menu offers and the light lost in a lens.
#pragma once

#include <cstdint>
#include <vector>

namespace common_ketra {

struct LensWindow {
    int32_t lens_id = 0;
    double tr_min = 0.0;  // not above tr_max
    double tr_max = 0.0;
    int32_t fit = 0;  // the relation's PriorityLensesRange (lower first)
    bool is_default = false;
    double commercial_min = 0.0;  // as stored
    double commercial_max = 0.0;
    double formula_min = 0.0;  // evaluated wide-end formula when ok and above 0, else 0
    double formula_max = 0.0;  // evaluated tele-end formula when ok and above 0, else 0
    bool has_formulas = false;

    // A window whose bar span is a single value (within 1e-9): a fixed-throw lens.
    bool IsFixed() const;
};

// The bar span: lo = tr_min, or tr_max when tr_min is not above 0; hi = tr_max, or lo when tr_max is not
// above 0. False when neither end is above 0.
bool GaugeBarSpan(const LensWindow& window, double& lo, double& hi);

struct ThrowRatioRange {
    double tr_min = 1.0;   // at least 0.01
    double tr_max = 1.0;   // at least tr_min
    bool trusted = false;  // false for the placeholder range 1 to 1
};

struct LensChoice {
    int32_t lens_id = 0;
    int32_t match_count = 0;
    bool switched = false;
    bool from_gap_fallback = false;
};

// The tolerance the system uses for every cover test.
inline constexpr double kLensCoverTolerance = 0.02;

// A zoom window covers t within its ends; a fixed-throw window (or one with a single end) within the
// relative tolerance of its end.
bool LensWindowCovers(const LensWindow& window, double throw_ratio, double tolerance = kLensCoverTolerance);

// -1 for an empty list, else the number of windows covering t.
int32_t CountLensesCovering(const std::vector<LensWindow>& windows, double throw_ratio);

// Smallest positive tr_min and largest positive tr_max; false (outputs untouched) when there is none or
// they are reversed.
bool ThrowRatioEnvelope(const std::vector<LensWindow>& windows, double& tr_min, double& tr_max);

ThrowRatioRange ResolveThrowRatioRange(const std::vector<LensWindow>& windows, int32_t active_lens_id,
                                       bool lens_locked, bool use_formula_range, bool is_custom,
                                       double custom_tr_min, double custom_tr_max);

// `windows` in the order CollectLensThrowWindows gives them.
LensChoice ChooseLensForThrowRatio(const std::vector<LensWindow>& windows, double throw_ratio,
                                   int32_t current_lens_id);

enum FeasibilityStatus : int32_t { kFeasible = 0, kOutOfRange = 1, kUnknownFeasibility = 2 };

// 0 "Feasible", 1 "OutOfRange", 2 "Unknown".
int32_t StatusFromCoverCount(int32_t cover_count, bool is_custom, bool has_projector);

// The text under which a status is reported: "Feasible", "OutOfRange" or "Unknown".
const char* FeasibilityStatusName(int32_t status);

// The ids of `sorted_lens_ids` the lens menu offers, in their order.
std::vector<int32_t> LensesOfferedInMenu(const std::vector<int32_t>& sorted_lens_ids,
                                         const std::vector<LensWindow>& windows, double throw_ratio,
                                         int32_t active_lens_id, bool lens_locked);

// Percent, linear between the wide and tele losses over the commercial range; a negative loss is not given.
double LensLightLossPercent(double wide_loss, double tele_loss, double commercial_min, double commercial_max,
                            double throw_ratio);

}  // namespace common_ketra
