/*
 * Solves a projector's optics: from a wanted width, pixel size, illuminance or distance it finds a
 * matching screen width, distance and throw ratio (distance divided by width), then derives light
 * and lens values. The solving functions build a short-lived OpticsContext, which holds unit
 * conversions and a small cache of lens windows. SolveOptics settles the wanted width, fits it to
 * the lenses at the scene distance, and then fixes ratio and distance. Lens windows can themselves
 * depend on the width, so clamping and gap snapping look them up again after changing it.
 * ResyncOpticsToTarget is the shorter path for a new target distance.
 */
#include "math/optics_solver.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "db/projector_database.h"
#include "math/lens_formula.h"
#include "math/lens_window_builder.h"
#include "math/optics_units.h"

namespace common_ketra {
namespace {

// The input with its derived values, shared by the steps of one operation. Window collections are kept
// for the last few (mode, width, distance) keys, since one solve asks for the same windows several times.
class OpticsContext {
public:
    // Members are initialised in declaration order, so u has to stay ahead of the lengths built
    // from it, and cols and rows ahead of aspect. The aspect is height over width: 1920 x 1080
    // gives 0.5625.
    explicit OpticsContext(const OpticsInput& input)
        : in(input),
          u(EffectiveUnitsPerMetre(input.units_per_metre)),
          l_min(1e-5 * u),
          w_min(1e-4 * u),
          mm_per_unit(1000.0 / u),
          cols(input.matrix_h < 2 ? 1 : input.matrix_h),
          rows(input.matrix_v < 2 ? 1 : input.matrix_v),
          scale(input.pixel_scale < 2 ? 1 : input.pixel_scale),
          aspect(static_cast<double>(rows) / cols) {}

    // A reference, not a copy, so the input must outlive the context.
    const OpticsInput& in;
    const double u;
    // Lengths up to this count as absent. It is 1e-5 metre in the caller's unit, so 0.001 when u
    // is 100.
    const double l_min;
    // Lower bound that SolveOptics puts under the screen width, 1e-4 metre in the caller's unit.
    const double w_min;
    const double mm_per_unit;
    const int32_t cols;
    const int32_t rows;
    const int32_t scale;
    const double aspect;

    // The windows of every relation of the projector at a width and distance in the caller's unit.
    const std::vector<LensWindow>& Windows(int32_t mode, double width, double distance) {
        // Pixel size and illuminance modes look up windows by width just as screen width mode
        // does, so the three share cache entries.
        const int32_t window_mode = mode == kModeDistance ? kModeDistance : kModeScreenWidth;
        const double sw_m = width / u;
        const double l_m = AtLeast(distance / u, 0.0);
        for (const CachedWindows& c : cache_) {
            // Keyed on what the window builder reads: the width only outside, the distance only in distance
            // mode.
            if (c.mode == window_mode && (window_mode == kModeDistance ? c.l_m == l_m : c.sw_m == sw_m))
                return c.windows;
        }
        CachedWindows entry{
            window_mode, sw_m, l_m,
            CollectLensThrowWindows(in.relations, in.id_projector, window_mode, sw_m, l_m, cols, rows)};
        // Entries leave in the order they were added, and a hit does not renew one. A returned
        // reference can therefore end at the next call that adds a key, and callers fetch it anew
        // instead of holding it.
        if (cache_.size() >= kCacheSize) cache_.pop_front();
        cache_.push_back(std::move(entry));
        return cache_.back().windows;
    }

    // The first match wins. The pointer leads into the input's own list, and nullptr means that
    // this projector has no such lens.
    const RelationRecord* Relation(int32_t lens_id) const {
        for (const RelationRecord& r : in.relations) {
            if (r.IdProjector == in.id_projector && r.IdLens == lens_id) return &r;
        }
        return nullptr;
    }

    const RelationRecord* BuiltRelation() const {
        if (!in.db_mode || !in.has_db_data || in.built_lens_id < 1) return nullptr;
        return Relation(in.built_lens_id);
    }

    double LensLoss(double throw_ratio) const {
        // Each missing precondition gives a loss of 0 percent, so the light is then computed as if
        // the lens took nothing.
        if (!in.db_mode || !in.has_db_data || !in.lens_loss_preference || in.built_lens_id <= 0) return 0.0;
        const RelationRecord* r = Relation(in.built_lens_id);
        if (r == nullptr) return 0.0;
        return LensLightLossPercent(r->LuminosityLossW, r->LuminosityLossT, r->CommercialRatioMin,
                                    r->CommercialRatioMax, throw_ratio);
    }

    double LumensAfterLoss(double loss) const {
        if (!(in.lumens > 0.0)) return 0.0;
        // The loss is a percentage, capped at 100 so that the result cannot turn negative: 5000
        // lumens at 20 percent leave 4000.
        if (loss > 0.0) return in.lumens * (1.0 - std::min(loss, 100.0) / 100.0);
        return in.lumens;
    }

    ThrowRatioRange Range(int32_t mode, double width, double distance) {
        // A named empty list lets the conditional below yield a reference in both cases, so cached
        // windows are not copied.
        const std::vector<LensWindow> none;
        const bool catalogue = in.db_mode && in.has_db_data;
        const std::vector<LensWindow>& windows =
            catalogue && in.id_projector >= 1 ? Windows(mode, width, distance) : none;
        return ResolveThrowRatioRange(windows, in.built_lens_id, in.lens_locked, in.use_formula_range,
                                      !catalogue, in.custom_tr_min, in.custom_tr_max);
    }

    // At a fixed distance the ratio falls as the width grows, so tr_min sets the largest width and
    // tr_max the smallest. At distance 6 with a range of 1.5 to 2.0, a width of 5 becomes 4 and a
    // width of 2 becomes 3. Without a positive width, a scene distance or a trusted range the
    // width comes back unchanged.
    double ClampWidth(int32_t mode, double distance, double width, double scene_distance) {
        if (!(width > 0.0) || !(scene_distance > l_min)) return width;
        const ThrowRatioRange r1 = Range(mode, width, distance);
        if (!r1.trusted) return width;
        double w1 = AtLeast(AtMost(width, scene_distance / r1.tr_min), scene_distance / r1.tr_max);
        const ThrowRatioRange r2 = Range(mode, w1, distance);
        // The range at the new width may differ, so the clamp is done again from the requested
        // width, not from w1. If the second range is not trusted, the first result stands.
        if (r2.trusted) w1 = AtLeast(AtMost(width, scene_distance / r2.tr_min), scene_distance / r2.tr_max);
        // A width can fit the overall range and still fall between two lens windows, which this
        // last step resolves.
        return SnapWidth(mode, distance, w1, scene_distance);
    }

    double SnapWidth(int32_t mode, double distance, double width, double scene_distance);

    double ScreenWidthForLux(double lux_request, double throw_ratio, double scene_distance) const;

private:
    struct CachedWindows {
        int32_t mode;
        double sw_m;
        double l_m;
        std::vector<LensWindow> windows;
    };
    static constexpr size_t kCacheSize = 4;
    std::deque<CachedWindows> cache_;  // references to kept entries stay valid while others are added
};

// The ends of a window for the gap snap: (tr_min or tr_max, tr_max or tr_min).
void WindowEnds(const LensWindow& w, double& lo, double& hi) {
    // A missing end is replaced by the other: tr_min 0 with tr_max 1.8 gives 1.8 twice. If neither
    // is positive, both results are unusable and the caller has to test for that.
    lo = w.tr_min > 0.0 ? w.tr_min : w.tr_max;
    hi = w.tr_max > 0.0 ? w.tr_max : w.tr_min;
}

const LensWindow* FirstWindowOf(const std::vector<LensWindow>& windows, int32_t lens_id) {
    for (const LensWindow& w : windows) {
        if (w.lens_id == lens_id) return &w;
    }
    return nullptr;
}

// Moves a width whose ratio no window covers just inside a neighbouring one. The first pass picks
// a lens and a side; later passes keep both and follow that lens's window as it shifts with the
// width. A locked lens, absent catalogue data or an empty window list leaves the width as it came.
double OpticsContext::SnapWidth(int32_t mode, double distance, double width, double scene_distance) {
    const double c = width;
    const double d = scene_distance;
    if (!in.db_mode || in.lens_locked || !(c > l_min) || !(d > l_min) || !in.has_db_data) return c;

    double x = c;
    bool chosen = false;
    int32_t chosen_lens = 0;
    bool below = false;
    for (int iteration = 0; iteration < 6; ++iteration) {
        if (in.id_projector <= 0) return c;
        const std::vector<LensWindow>& windows = Windows(mode, x, distance);
        if (windows.empty()) return c;

        // The choice is made once. Choosing again at each new width could make the search jump
        // back and forth between two lenses.
        if (!chosen) {
            const double u_ratio = d / x;
            for (const LensWindow& w : windows) {
                if (LensWindowCovers(w, u_ratio)) return c;  // no gap
            }
            const LensWindow* best_below = nullptr;
            const LensWindow* best_above = nullptr;
            double best_hi = 0.0, best_lo = 0.0;
            bool selected_below = false, selected_above = false;
            double selected_hi = 0.0, selected_lo = 0.0;
            for (const LensWindow& w : windows) {
                double lo = 0.0, hi = 0.0;
                WindowEnds(w, lo, hi);
                if (!(lo > 0.0 && hi > 0.0)) continue;
                const bool is_selected = w.lens_id == in.selected_lens_id;
                // This window lies below the ratio, so the nearest of its kind is the one with the
                // highest upper end. In the branch for windows above, it is the one with the
                // lowest lower end.
                if (u_ratio > hi) {
                    if (best_below == nullptr || hi > best_hi) {
                        best_below = &w;
                        best_hi = hi;
                    }
                    if (is_selected && !selected_below && !selected_above) {
                        selected_below = true;
                        selected_hi = hi;
                    }
                } else if (u_ratio < lo) {
                    if (best_above == nullptr || lo < best_lo) {
                        best_above = &w;
                        best_lo = lo;
                    }
                    if (is_selected && !selected_below && !selected_above) {
                        selected_above = true;
                        selected_lo = lo;
                    }
                }
            }
            // If the selected lens is the nearest on its side, it wins even when the other side is
            // closer. At ratio 1.6, a selected lens ending at 1.4 is kept although another starts
            // at 1.7.
            if (selected_below && selected_hi >= best_hi) {
                chosen_lens = in.selected_lens_id;
                below = true;
            } else if (selected_above && selected_lo <= best_lo) {
                chosen_lens = in.selected_lens_id;
                below = false;
            } else if (best_below == nullptr) {
                if (best_above == nullptr) return c;
                chosen_lens = best_above->lens_id;
                below = false;
            } else if (best_above != nullptr && (best_lo - u_ratio) < (u_ratio - best_hi)) {
                chosen_lens = best_above->lens_id;
                below = false;
            } else {
                // The nearer side wins, and a tie goes below because the test above is strict.
                // Ratio 1.6 between ends 1.5 and 1.8 is 0.1 from the lower and 0.2 from the upper,
                // so the lower is taken.
                chosen_lens = best_below->lens_id;
                below = true;
            }
            chosen = true;
        }

        const LensWindow* target = FirstWindowOf(windows, chosen_lens);
        // The chosen lens may have no window at the new width; the original width is then
        // returned, not the half-moved one.
        if (target == nullptr) return c;
        double lo = 0.0, hi = 0.0;
        WindowEnds(*target, lo, hi);
        // Aims a millionth inside the window so that rounding does not leave the ratio just
        // outside. An upper end of 1.5 becomes 1.4999985, and at distance 6 the width is about
        // 4.000004 instead of 4.
        const double ratio = below ? hi * 0.999999 : lo * 1.000001;
        if (!(ratio > 0.001)) return c;
        const double next = d / ratio;
        // The window hardly moved, so the width has settled. Otherwise the loop ends after six
        // passes with the latest width.
        if (std::fabs(next - x) <= 1e-9 * x) return next;
        x = next;
    }
    return x;
}

// Illuminance is lumens over area, and the area is aspect times width squared, so the width in
// metres is the root of lumens / (lux * aspect). 5000 lumens at 500 lux and aspect 0.5625 give
// about 4.22 m. Lens loss depends on the ratio and so on the width, hence the repetition. The
// requested lux and the aspect must be positive.
double OpticsContext::ScreenWidthForLux(double lux_request, double throw_ratio, double scene_distance) const {
    const double e_aspect = lux_request * aspect;
    double w = AtLeast(u * std::sqrt(in.lumens / e_aspect), w_min);
    for (int iteration = 0; iteration < 8; ++iteration) {
        // Without a scene distance the ratio is fixed, so the loss is too and the second pass
        // already agrees with the first.
        const double ratio = scene_distance > l_min ? scene_distance / w : throw_ratio;
        const double lumens = LumensAfterLoss(LensLoss(ratio));
        const double next = AtLeast(u * std::sqrt(lumens / e_aspect), w_min);
        if (std::fabs(next - w) < 1e-6 * u) return next;
        w = next;
    }
    return w;
}

// Raised to lo, then lowered to hi (hi wins when the two conflict; a NaN passes through).
double ClampTo(double v, double lo, double hi) {
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
}

int32_t ModeIndex(int32_t mode) {
    return mode >= 0 && mode <= 3 ? mode : kModeScreenWidth;
}

}  // namespace

int32_t CalculationModeIndex(int32_t stored_mode) {
    // Stored values 2 to 4 become 1 to 3; anything else, 1 included, means screen width mode.
    return stored_mode >= 2 && stored_mode <= 4 ? stored_mode - 1 : kModeScreenWidth;
}

void OpticsInput::SetCustom(int32_t columns, int32_t rows, double lumens_value, double custom_minimum,
                            double custom_maximum) {
    matrix_h = columns < 2 ? 1 : columns;
    matrix_v = rows < 2 ? 1 : rows;
    lumens = lumens_value < 0.0 ? 0.0 : lumens_value;
    // The two ends may come in either order, and a non-positive one takes its default first. A
    // minimum of 1.8 with a maximum of 0 therefore gives 1.5 to 1.8. Afterwards 0.01 <=
    // custom_tr_min <= custom_tr_max holds.
    const double lo = custom_minimum > 0.0 ? custom_minimum : 0.01;
    const double hi = custom_maximum > 0.0 ? custom_maximum : 1.5;
    custom_tr_min = std::max(std::min(lo, hi), 0.01);
    custom_tr_max = std::max(std::max(lo, hi), custom_tr_min);
}

std::vector<RelationRecord> RelationsOfProjector(const ProjectorDatabase& database, int32_t projector_id) {
    std::vector<RelationRecord> copies;
    if (projector_id <= 0) return copies;
    for (const RelationRecord& r : database.Relations()) {
        if (r.IdProjector != projector_id) continue;
        copies.push_back(r);
        // Emptied in the copies alone; the database keeps its outlines. A relation from this list
        // cannot serve for image circle work.
        copies.back().ImageCirclePolygon.clear();
        copies.back().ImageCirclePoints.clear();
    }
    return copies;
}

// In distance mode the width follows from the distance and the ratio. In the other modes the mode
// yields a wanted width, which is fitted to the scene distance, and the ratio follows from the
// two. The range is looked up after the width is final, and light and lens counts after the ratio
// is, so the steps cannot change places.
OpticsResult SolveOptics(const OpticsInput& input, const OpticsRequest& request) {
    OpticsContext ctx(input);
    const int32_t mode = ModeIndex(request.mode);
    OpticsResult result;

    const RelationRecord* relation = ctx.BuiltRelation();
    const bool relation_has_formulas =
        relation != nullptr && (!relation->FormulaRatioLWSW.empty() || !relation->FormulaRatioLTSW.empty() ||
                                !relation->FormulaRatioLWL.empty() || !relation->FormulaRatioLTL.empty());

    double tr = 1.0;
    // The starting ratio is the requested one, else the built lens's smaller commercial ratio,
    // else 1.
    if (request.throw_ratio > 0.0) {
        tr = request.throw_ratio;
    } else if (relation != nullptr) {
        tr = AtLeast(std::min(relation->CommercialRatioMin, relation->CommercialRatioMax), 0.01);
    }

    // Five centimetres stand in for a missing width, so the divisions below have something to work
    // with.
    double w = request.sw > 0.0 ? request.sw : 0.05 * ctx.u;
    const double carried = request.distance > 0.0 ? request.distance : w * tr;
    const double pixel_request = AtLeast(request.pixel_mm, 0.001);
    const double lux_request = AtLeast(request.lux, 0.1);
    // While the target is dragged, the ratio is not held to the lens limits. Distance mode ignores
    // the drag here.
    const bool drag = request.target_drag && mode != kModeDistance;

    double wanted = w;
    switch (mode) {
        case kModeDistance: {
            if (input.use_formula_range && relation_has_formulas) {
                double bounds[2];
                int count = 0;
                // These two formulas are evaluated at the distance, so the width argument is 0. A
                // formula that fails or gives no positive value is left out. Two results bound the
                // ratio, in whichever order they come, and a single one replaces it.
                for (const std::string* text : {&relation->FormulaRatioLWL, &relation->FormulaRatioLTL}) {
                    if (text->empty()) continue;
                    const FormulaValue v =
                        EvaluateLensFormula(*text, 0.0, carried / ctx.u, ctx.cols, ctx.rows);
                    if (v.ok && v.value > 0.0) bounds[count++] = v.value;
                }
                if (count == 2) {
                    tr = ClampTo(tr, std::min(bounds[0], bounds[1]), std::max(bounds[0], bounds[1]));
                } else if (count == 1) {
                    tr = bounds[0];
                }
            }
            w = AtLeast(carried / tr, ctx.w_min);
            wanted = w;
            break;
        }
        case kModePixelSize:
            // Pixel size times displayed columns is the width in millimetres: 1 mm times 1920 at
            // scale 1 is 1920 mm, or 1.92 when the unit is the metre.
            wanted = AtLeast(pixel_request * ctx.cols * ctx.scale / ctx.mm_per_unit, ctx.w_min);
            break;
        case kModeIlluminance:
            // With no light output no width can be derived from a lux value, so the current width
            // stays.
            wanted = input.lumens > 0.0 && ctx.aspect > 0.0
                         ? ctx.ScreenWidthForLux(lux_request, tr, request.scene_distance)
                         : w;
            break;
        default:
            wanted = request.sw_request > ctx.l_min ? request.sw_request : w;
            break;
    }

    const double t = AtLeast(request.distance, 0.0);
    if (mode != kModeDistance) {
        // Without a scene distance there is no throw to fit, and the wanted width is used subject
        // to the minimum alone.
        w = request.scene_distance > ctx.l_min
                ? AtLeast(ctx.ClampWidth(mode, t, wanted, request.scene_distance), ctx.w_min)
                : AtLeast(wanted, ctx.w_min);
    }

    const ThrowRatioRange range = ctx.Range(mode, w, t);
    const bool counts_lenses = input.db_mode && !input.lens_locked && input.id_projector > 0;
    if (!drag) {
        // Limited first to the overall range and then to the selected lens's window, so the
        // selected lens has the last word where it has a window.
        tr = ClampTo(tr, range.tr_min, range.tr_max);
        if (counts_lenses) {
            if (const LensWindow* sel = FirstWindowOf(ctx.Windows(mode, w, t), input.selected_lens_id)) {
                const double lo = sel->tr_min > 0.0 ? sel->tr_min : sel->tr_max;
                const double hi = sel->tr_max > 0.0 ? sel->tr_max : sel->tr_min;
                if (lo > 0.0 && hi > 0.0) tr = ClampTo(tr, std::min(lo, hi), std::max(lo, hi));
            }
        }
    }

    double distance = 0.0;
    if (mode == kModeDistance) {
        // Repeated because the ratio may have been clamped since: a carried distance of 6 gives
        // width 6 at ratio 1, but 4 once the ratio is raised to 1.5.
        w = AtLeast(carried / tr, ctx.w_min);
        distance = request.scene_distance > ctx.l_min ? request.scene_distance : AtLeast(tr * w, ctx.w_min);
    } else if (request.scene_distance > ctx.l_min) {
        // With a scene distance the ratio comes from the actual geometry and replaces the clamped
        // one, which matters only in the branch below.
        tr = AtLeast(request.scene_distance / w, 0.001);
        distance = request.scene_distance;
    } else {
        distance = AtLeast(tr * w, ctx.w_min);
    }

    // Copied into the result, because the cache ends with this call.
    if (input.id_projector > 0) result.windows = ctx.Windows(mode, w, t);
    for (size_t i = 0; i < result.windows.size(); ++i) {
        if (result.windows[i].lens_id == input.selected_lens_id) {
            result.selected_window = static_cast<int32_t>(i);
            break;
        }
    }
    if (counts_lenses) result.lens_count = CountLensesCovering(result.windows, tr);

    const double loss = ctx.LensLoss(tr);
    result.lumens_out = ctx.LumensAfterLoss(loss);
    const double w_m = w / ctx.u;
    // A screen 4 m wide at aspect 0.5625 has 9 square metres, so 4500 lumens give 500 lux. Without
    // lumens the request is echoed.
    result.lux = input.lumens > 0.0 ? result.lumens_out / (ctx.aspect * w_m * w_m) : lux_request;

    const double sw_wanted = mode == kModeDistance ? w : wanted;
    result.sw_wanted = sw_wanted;
    result.l_needed = distance;
    if (sw_wanted > ctx.l_min) {
        const ThrowRatioRange r2 = ctx.Range(mode, sw_wanted, t);
        if (r2.trusted) {
            // The distance nearest to the current one at which the wanted width would fit. For a
            // wanted width of 5, a range of 1.5 to 2.0 and distance 6, it is 7.5.
            result.l_needed = AtLeast(AtMost(distance, r2.tr_max * sw_wanted), r2.tr_min * sw_wanted);
        }
    }

    result.sw = w;
    result.distance = distance;
    result.throw_ratio = tr;
    result.pixel_mm = ctx.mm_per_unit * w / (static_cast<double>(ctx.cols) * ctx.scale);
    result.height = std::max(ctx.aspect * w, 0.0);
    result.pixel_request = pixel_request;
    result.lux_request = lux_request;
    result.tr_min = range.tr_min;
    result.tr_max = range.tr_max;
    result.tr_range_trusted = range.trusted;
    result.dist_low = std::max(w * range.tr_min, 0.0);
    result.dist_high = std::max(w * range.tr_max, 0.0);
    result.lens_loss_percent = loss;
    result.display_h = ctx.cols * ctx.scale;
    result.display_v = ctx.rows * ctx.scale;
    if (mode == kModeDistance) {
        result.store_sw_request = true;
        result.sw_request = w;
    } else if (!request.target_drag) {
        result.store_sw_request = true;
        // The unclamped width is kept as the request, so a screen narrowed by a near target can
        // grow back when the target moves away. During a drag the stored request is left alone for
        // the same reason.
        result.sw_request = wanted;
    }
    // A negative count means that none was made for this solve; the caller's previous count then
    // decides the status.
    result.status =
        StatusFromCoverCount(result.lens_count >= 0 ? result.lens_count : request.previous_lens_count,
                             !input.db_mode, input.id_projector > 0);
    return result;
}

ThrowRatioRange ResolveOpticsRange(const OpticsInput& input, int32_t mode, double width, double distance) {
    OpticsContext ctx(input);
    // Modes are normalised at the public entry points, so the context's methods can rely on a
    // known one.
    return ctx.Range(ModeIndex(mode), width, distance);
}

double ClampScreenWidthToThrow(const OpticsInput& input, int32_t mode, double distance, double width,
                               double scene_distance) {
    OpticsContext ctx(input);
    return ctx.ClampWidth(ModeIndex(mode), distance, width, scene_distance);
}

double SnapScreenWidthOutOfLensGap(const OpticsInput& input, int32_t mode, double distance, double width,
                                   double scene_distance) {
    OpticsContext ctx(input);
    return ctx.SnapWidth(ModeIndex(mode), distance, width, scene_distance);
}

ResyncedOptics ResyncOpticsToTarget(const OpticsInput& input, const OpticsRequest& request,
                                    double target_distance) {
    OpticsContext ctx(input);
    const int32_t mode = ModeIndex(request.mode);
    ResyncedOptics r;
    // Distance mode sets its own distance and does not follow a target, so it returns the default
    // result, as does a target that is too near.
    if (mode == kModeDistance || !(target_distance >= ctx.l_min)) return r;
    double start = request.sw;
    // Starting from the stored request instead of the fitted width lets the screen regain its
    // wanted size.
    if (mode == kModeScreenWidth && request.sw_request > ctx.l_min) start = request.sw_request;
    const double w = AtLeast(
        ctx.ClampWidth(mode, request.distance, AtLeast(start, ctx.l_min), target_distance), ctx.l_min);
    const double tr = target_distance / w;
    if (input.db_mode && input.has_db_data) {
        // The fitted width may no longer give the requested lux or pixel size, so the value it
        // does give is returned, with a flag telling which one is filled. Screen width mode sets
        // neither.
        if (mode == kModeIlluminance && input.lumens > 0.0) {
            const double w_m = w / ctx.u;
            r.has_lux = true;
            r.lux = ctx.LumensAfterLoss(ctx.LensLoss(tr)) / (w_m * w_m * ctx.aspect);
        } else if (mode == kModePixelSize) {
            r.has_pixel = true;
            r.pixel_mm = ctx.mm_per_unit * w / (static_cast<double>(ctx.cols) * ctx.scale);
        }
    }
    r.screen_width = w;
    r.throw_ratio = tr;
    r.distance = target_distance;
    r.valid = true;
    return r;
}

double LensLossForRelation(const OpticsInput& input, double throw_ratio) {
    return OpticsContext(input).LensLoss(throw_ratio);
}

// Returns -1 when the question does not apply, such as with no locked lens or no relation for it,
// else 1 or 0 for whether the lens reaches the ratio.
int32_t LockedLensCoverCount(const OpticsInput& input, int32_t mode, double width, double distance,
                             double throw_ratio) {
    OpticsContext ctx(input);
    if (!input.db_mode || !input.has_db_data || !input.lens_locked || input.built_lens_id <= 0) return -1;
    const RelationRecord* relation = ctx.Relation(input.built_lens_id);
    if (relation == nullptr) return -1;
    const ThrowRatioRange range = ctx.Range(ModeIndex(mode), AtLeast(width, ctx.l_min), distance);
    double lo = range.tr_min, hi = range.tr_max;
    // With no trusted range the commercial ratios serve instead, sorted because they may be stored
    // in either order.
    if (!range.trusted) {
        lo = std::max(std::min(relation->CommercialRatioMin, relation->CommercialRatioMax), 0.01);
        hi = std::max(relation->CommercialRatioMin, relation->CommercialRatioMax);
    }
    // The tolerance of 0.01 percent absorbs rounding at the ends: 1.5 to 2.0 accepts 1.49985 to
    // 2.0002.
    return lo * 0.9999 <= throw_ratio && throw_ratio <= hi * 1.0001 ? 1 : 0;
}

OptionalThrowRatio ThrowRatioToReselectLens(const OpticsInput& input, const OpticsRequest& request,
                                            double distance) {
    const double u = EffectiveUnitsPerMetre(input.units_per_metre);
    OptionalThrowRatio r;
    if (!input.db_mode || input.lens_locked || !(distance > 1e-5 * u) || !(request.sw > 1e-4 * u)) return r;
    // Deliberately not clamped, since the present lens's limits would hide the ratio that another
    // lens has to cover. The tests above use the same minimum lengths as the context.
    r.value = distance / request.sw;
    r.valid = true;
    return r;
}

int32_t ProjectorPixelScale(bool catalogue_model, bool model_has_quad_pixel, bool quad_pixel_on) {
    // The factor applies to both axes, so 2 doubles the displayed columns and rows; the three
    // conditions must hold together.
    return catalogue_model && model_has_quad_pixel && quad_pixel_on ? 2 : 1;
}

}  // namespace common_ketra
