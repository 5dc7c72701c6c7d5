/*
 * Keeps lens shifts and rig spacing inside the image circle polygon, for one projector or for a
 * grid whose unit offsets serve as probes. Zone answers whether a shift fits. Where the polygon is
 * convex the clamps bisect between a fitting and a failing shift; otherwise they turn to the
 * nearest-feasible searches. Spacing is solved by testing trial copies of the grid with
 * UnitsWithinImageCircle, and stack counts by lowering a copy's count until RigHoldsThePicture
 * agrees. An invalid polygon sets no limit. No state outlives a call.
 */
#include "math/rig_shift_solvers.h"

#include <algorithm>
#include <cmath>

#include "math/feasible_shift.h"

namespace common_ketra {

namespace {

// Refers to the polygon and the probes without owning them, so both must outlive the zone and stay
// unchanged. The half sizes are computed once because the bisections call Fits many times.
struct Zone {
    const ImageCirclePolygon& polygon;
    double half_w;
    double half_h;
    std::span<const Point2D> probes;

    Zone(const ImageCirclePolygon& p, std::span<const Point2D> pr = {})
        : polygon(p), half_w(ImageCircleHalfWidth(p)), half_h(ImageCircleHalfHeight(p)), probes(pr) {}

    bool Fits(double h, double v) const { return ShiftFits(h, v, half_w, half_h, polygon, 0.0, probes); }
    bool Fits(const Point2D& s) const { return Fits(s.x, s.y); }
};

Point2D Snapped(const Point2D& s, const ImageCirclePolygon& polygon, bool snap) {
    return snap ? SnapShiftPairToDisplayPrecision(s.x, s.y, polygon.aspect) : s;
}

// Last g in [0, 1] for which point(g) fits, by 22 halvings; point(0) is expected to fit.
template <typename F>
double LastFittingFraction(const Zone& zone, F point) {
    // Only a tested fraction moves lo, so the result fits whenever point(0) does, to within 2^-22
    // of the limit. The fitting fractions must form one run from 0, which is why callers use this
    // for convex polygons only. They have already seen point(1) fail.
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 22; ++i) {
        const double m = (lo + hi) / 2.0;
        if (zone.Fits(point(m))) {
            lo = m;
        } else {
            hi = m;
        }
    }
    return lo;
}

}  // namespace

bool StackGrid::UnitsWithinImageCircle(double screen_width, const ImageCirclePolygon& polygon) const {
    if (polygon.points.size() <= 2 || polygon.matrix_width <= 1e-6) return true;
    if (enabled != 1 || UnitCount() <= 1) return true;
    std::vector<Point2D> offsets;
    UnitOffsets(screen_width, offsets);
    if (offsets.empty()) return true;
    const Zone zone(polygon, offsets);
    double h = 0.0, v = 0.0;
    // Asks whether some common shift suits all units at once, not whether the current one does;
    // the shift found is dropped.
    return FindFeasibleShift(zone.half_w, zone.half_h, polygon, 0.0, offsets, h, v);
}

// Tries the gentlest change first: the target with the other axis untouched, then the target with
// the other axis drawn towards 0, then the other axis at 0 with the edited axis stopped on its
// way. Editing h to 0.5 with v at 0.3 keeps h at 0.5 and returns v = 0.15 if half of v is the last
// that fits.
Point2D ClampShiftAxisFollow(bool edit_is_h, double cur_h, double cur_v, double target,
                             const ImageCirclePolygon& polygon, std::span<const Point2D> probes, bool snap) {
    const auto pair = [edit_is_h](double e, double q) { return edit_is_h ? Point2D{e, q} : Point2D{q, e}; };
    const double current = edit_is_h ? cur_h : cur_v;
    const double other = edit_is_h ? cur_v : cur_h;
    if (!polygon.IsValid()) return pair(target, other);
    const Zone zone(polygon, probes);
    if (zone.Fits(pair(target, other))) return Snapped(pair(target, other), polygon, snap);

    if (IsConvexPolygon(polygon)) {
        if (zone.Fits(pair(target, 0.0))) {
            const double g = LastFittingFraction(zone, [&](double f) { return pair(target, other * f); });
            return Snapped(pair(target, other * g), polygon, snap);
        }
        // The target fails even with the other axis at 0, so the edited axis has to give way; the
        // path starts at its current value because that end is known to fit.
        if (zone.Fits(pair(current, 0.0))) {
            const auto along = [&](double f) { return pair(current + (target - current) * f, 0.0); };
            return Snapped(along(LastFittingFraction(zone, along)), polygon, snap);
        }
    }
    // Starts as the current shift, so a search that writes nothing leaves the lens where it was.
    Point2D out{cur_h, cur_v};
    ClampAxisNearestFeasible(edit_is_h, target, other, zone.half_w, zone.half_h, polygon, 0.0, probes, out.x,
                             out.y);
    return Snapped(out, polygon, snap);
}

Point2D HoldShiftNearest(double desired_h, double desired_v, double seed_h, double seed_v,
                         const ImageCirclePolygon& polygon, std::span<const Point2D> probes, bool snap) {
    const Point2D desired{desired_h, desired_v};
    if (!polygon.IsValid()) return desired;
    const Zone zone(polygon, probes);
    if (zone.Fits(desired)) return Snapped(desired, polygon, snap);
    Point2D out;
    if (!NearestFeasibleShift(desired_h, desired_v, zone.half_w, zone.half_h, polygon, 0.0, probes, out.x,
                              out.y)) {
        // The seed is not tested here; choosing one that fits is up to the caller.
        out = {seed_h, seed_v};
    }
    return Snapped(out, polygon, snap);
}

// Each early return hands back the stored shift with changed unset, including when no feasible
// shift is found. Only a multi-unit grid writes rig_fits.
StoredShiftClamp ClampStoredShift(double h, double v, const StackGrid& grid, double screen_width,
                                  const ImageCirclePolygon& polygon, bool is_custom) {
    StoredShiftClamp r;
    r.h = h;
    r.v = v;
    if (!polygon.IsValid()) return r;
    std::vector<Point2D> probes;
    const double half_w = ImageCircleHalfWidth(polygon);
    const double half_h = ImageCircleHalfHeight(polygon);
    // Any fitting shift for these probes; the rig test and the convex clamp share the one search.
    Point2D anchor;
    bool searched = false;
    bool have_anchor = false;
    // Reads probes by reference and remembers its first answer, so it must not be called before
    // the unit offsets are filled in.
    const auto find_anchor = [&] {
        if (!searched)
            have_anchor = FindFeasibleShift(half_w, half_h, polygon, 0.0, probes, anchor.x, anchor.y);
        searched = true;
        return have_anchor;
    };
    if (grid.IsMultiUnit()) {
        grid.UnitOffsets(screen_width, probes);
        if (probes.empty()) return r;
        r.rig_fits = find_anchor();
    } else if (is_custom) {
        return r;
    }
    // Built only now because the zone holds a view of probes, which filling the vector would have
    // invalidated.
    const Zone zone(polygon, probes);
    if (zone.Fits(h, v)) return r;

    const bool convex = IsConvexPolygon(polygon);
    Point2D candidate;
    // In a convex polygon the line from a fitting anchor to the stored shift leaves the feasible
    // area once, so bisection finds the edge. Otherwise the line may leave and re-enter, and the
    // nearest feasible point is searched for.
    if (convex) {
        if (!find_anchor()) return r;
        candidate = BisectShiftTowards(anchor, {h, v}, half_w, half_h, polygon, 0.0, probes);
    } else if (!NearestFeasibleShift(h, v, half_w, half_h, polygon, 0.0, probes, candidate.x, candidate.y)) {
        return r;
    }

    // Rounding can push a shift on the edge outside, so the snapped pair is tested again before it
    // replaces the candidate.
    const Point2D snapped = SnapShiftPairToDisplayPrecision(candidate.x, candidate.y, polygon.aspect);
    if (zone.Fits(snapped)) {
        candidate = snapped;
    } else if (!convex) {
        Point2D again;
        // A snapped pair on the edge may fail the strict test; it is still accepted if the
        // nearest-feasible search returns the same pair within 1e-9. Failing that, the unsnapped
        // candidate stays.
        if (NearestFeasibleShift(snapped.x, snapped.y, half_w, half_h, polygon, 0.0, probes, again.x,
                                 again.y) &&
            std::fabs(again.x - snapped.x) <= 1e-9 && std::fabs(again.y - snapped.y) <= 1e-9) {
            candidate = snapped;
        }
    }
    // The axes are written separately, so one that moved by no more than 1e-9 keeps its stored
    // value exactly and rounding noise is not reported as a change.
    if (std::fabs(candidate.x - h) > 1e-9) {
        r.h = candidate.x;
        r.changed = 1;
    }
    if (std::fabs(candidate.y - v) > 1e-9) {
        r.v = candidate.y;
        r.changed = 1;
    }
    return r;
}

// Returns the grid's own pitch both when it already fits and when even m does not, so an unchanged
// result does not prove that the rig fits.
double LargestFittingCrossPitch(const StackGrid& grid, double m, double screen_width,
                                const ImageCirclePolygon& polygon) {
    if (!polygon.IsValid() || grid.enabled != 1 || grid.units_cross <= 1 || grid.UnitCount() <= 1 ||
        m >= grid.cross_pitch || grid.UnitsWithinImageCircle(screen_width, polygon)) {
        return grid.cross_pitch;
    }
    StackGrid trial = grid;
    trial.cross_pitch = m;
    if (!trial.UnitsWithinImageCircle(screen_width, polygon)) return grid.cross_pitch;
    // Throughout the loop lo is a pitch that fits and hi one that does not, so returning lo never
    // returns a failing pitch.
    double lo = m, hi = grid.cross_pitch;
    for (int i = 0; i < 32; ++i) {
        trial.cross_pitch = (lo + hi) / 2.0;
        if (trial.UnitsWithinImageCircle(screen_width, polygon)) {
            lo = trial.cross_pitch;
        } else {
            hi = trial.cross_pitch;
        }
    }
    return lo;
}

StackGapClamp ClampStackGap(const StackGrid& grid, double m, double stored_gap_m, bool was_held,
                            double screen_width, const ImageCirclePolygon& polygon) {
    StackGapClamp r;
    r.gap_m = stored_gap_m;
    if (!grid.IsMultiUnit() || grid.units_cross <= 1 || !polygon.IsValid() || grid.cross_pitch <= m + 1e-8) {
        return r;
    }
    const double e = LargestFittingCrossPitch(grid, m, screen_width, polygon);
    if (e < grid.cross_pitch - 1e-8) {
        // Rounds down to whole millimetres because rounding up could pass the limit: e = 1.2347
        // with m = 1 gives a gap of 0.234.
        const double gap = std::max(std::floor((e - m) * 1000.0) / 1000.0, 0.0);
        if (std::fabs(gap - stored_gap_m) > 1e-11) {
            r.gap_m = gap;
            r.changed = 1;
        }
        // Set even when the stored gap already equals the limit, since the requested pitch is
        // still being refused.
        r.held = 1;
    } else if (was_held) {
        // After rounding down, the held grid fits with up to a millimetre to spare. Testing 2 mm
        // more keeps the flag on at the limit and releases it once there is real room.
        StackGrid wider = grid;
        wider.cross_pitch += 0.002;
        r.held = !wider.UnitsWithinImageCircle(screen_width, polygon);
    }
    return r;
}

// Slows dragging when the feasible range covers few pixels per step. An extent of 0.1 at 500
// pixels per unit is 50 pixels; over 100 steps that is 0.5, squared to a gain of 0.25, with
// min_gain as the floor.
double ShiftDragGain(const ImageCirclePolygon& polygon, std::span<const Point2D> probes,
                     double pixels_per_raw_unit, std::int32_t steps, double min_gain) {
    if (!polygon.IsValid() || std::fabs(pixels_per_raw_unit) < 1e-9 || steps <= 0) return 1.0;
    double ex = 0.0, ey = 0.0;
    FeasibleBoxExtent(ImageCircleHalfWidth(polygon), ImageCircleHalfHeight(polygon), polygon, 0.0, probes, ex,
                      ey);
    const double p = std::fabs(pixels_per_raw_unit);
    const double sx = ex * p;
    const double sy = ey * p;
    double s;
    // An axis with practically no room is left out, or it would force the gain to the minimum
    // while the other axis can still move.
    if (sx > 0.001 && sy > 0.001) {
        s = std::min(sx, sy);
    } else if (sx > 0.001) {
        s = sx;
    } else if (sy > 0.001) {
        s = sy;
    } else {
        return 1.0;
    }
    s /= steps;
    if (s >= 1.0) return 1.0;
    return std::max(s * s, min_gain);
}

Point2D ShiftAfterRigMove(double h, double v, const Point2D& move, double screen_width) {
    // Metres become fractions of the image width: on a 4 m screen a move of (0.2, 0.2) adds 0.05
    // to h and takes 0.05 from v. Without a positive width the shift stays as it is.
    if (screen_width > 0.0) return {h + move.x / screen_width, v - move.y / screen_width};
    return {h, v};
}

bool RigHoldsThePicture(const StackGrid& grid, double screen_width, double shift_h, double shift_v,
                        const Point2D& origin, const ImageCirclePolygon& polygon) {
    if (!grid.IsMultiUnit() || !polygon.IsValid()) return true;
    std::vector<Point2D> probes;
    grid.UnitOffsets(screen_width, probes);
    const double d = StackOriginFromAnchor(grid).y;
    double h = shift_h, v = shift_v;
    // Takes the rig's displacement out of the shift before the probes are applied: with a 4 m
    // screen and origin.x = 0.4, a shift_h of 0.1 is tested as 0. Without a positive width the
    // shift is tested as given.
    if (screen_width > 0.0) {
        h = shift_h - origin.x / screen_width;
        v = shift_v - (d - origin.y) / screen_width;
    }
    return ShiftFits(h, v, ImageCircleHalfWidth(polygon), ImageCircleHalfHeight(polygon), polygon, 1e-6,
                     probes);
}

std::int32_t RefusedStackCount(const StackGrid& grid, bool along_cross, double screen_width, double shift_h,
                               double shift_v, const Point2D& origin, const ImageCirclePolygon& polygon) {
    StackGrid g = grid;
    // Refers into the copy g, so lowering count changes the grid that the next test sees.
    std::int32_t& count = along_cross ? g.units_cross : g.units;
    // Counts beyond the largest layout are not tried one by one: a rig of more units than any layout that
    // does not hold the picture goes on from the largest count that is laid out.
    if (count >= 2 && g.UnitCount() > kMaxStackLayoutUnits &&
        !RigHoldsThePicture(g, screen_width, shift_h, shift_v, origin, polygon)) {
        // The floor of 1 avoids dividing by zero, and the division below rounds down so that the
        // product stays within the layout limit.
        const std::int64_t other = std::max(along_cross ? g.units : g.units_cross, 1);
        count = static_cast<std::int32_t>(std::max<std::int64_t>(kMaxStackLayoutUnits / other, 1));
    }
    while (count >= 2 && !RigHoldsThePicture(g, screen_width, shift_h, shift_v, origin, polygon)) --count;
    return count;
}

std::vector<std::vector<Point2D>> RigShiftLimitOutlines(const ImageCirclePolygon& polygon,
                                                        std::span<const Point2D> deltas) {
    std::vector<std::vector<Point2D>> outlines;
    if (!polygon.IsValid() || deltas.empty()) return outlines;
    std::vector<Point2D> region = RigLimitRegion(polygon, deltas);
    // A usable common region gives one outline. Without one, a convex polygon gives none, while
    // another polygon gives one outline per unit, moved by -d because a shift s suits that unit
    // when s + d lies inside.
    if (region.size() >= 3) {
        outlines.push_back(std::move(region));
    } else if (!IsConvexPolygon(polygon)) {
        for (const Point2D& d : deltas) {
            std::vector<Point2D> moved;
            moved.reserve(polygon.points.size());
            for (const Point2D& p : polygon.points) moved.push_back(p - d);
            outlines.push_back(std::move(moved));
        }
    }
    return outlines;
}

std::vector<StackPlacement> SolveStackLayout(const StackGrid& grid, double screen_width, double shift_h,
                                             double shift_v, const ImageCirclePolygon& polygon,
                                             bool rig_fits) {
    std::vector<StackPlacement> placements;
    // Comes before the reserve and the loops, so an oversized grid costs nothing; callers must
    // expect an empty result.
    if (grid.UnitCount() > kMaxStackLayoutUnits) {
        return placements;
    }
    if (!grid.IsMultiUnit()) {
        StackPlacement single;
        single.shift_h = shift_h;
        single.shift_v = shift_v;
        placements.push_back(single);
        return placements;
    }
    // When the rig is known to fit, or there is no valid polygon, the units take their wanted
    // shifts without a search and their residuals are not written.
    const bool skip = rig_fits || !polygon.IsValid();
    const double half_w = ImageCircleHalfWidth(polygon);
    const double half_h = ImageCircleHalfHeight(polygon);
    const std::int32_t rows = std::max(grid.units, 1);
    const std::int32_t cols = std::max(grid.units_cross, 1);
    placements.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t c = 0; c < cols; ++c) {
            const Point2D pos = grid.UnitPosition(r, c);
            // Each unit makes up for its own position so that all pictures coincide: 0.4 m to the
            // side on a 4 m screen needs 0.1 more horizontal shift.
            Point2D wanted{shift_h, shift_v};
            if (screen_width > 1e-6)
                wanted = {shift_h + pos.x / screen_width, shift_v - pos.y / screen_width};
            StackPlacement p;
            p.row = r;
            p.col = c;
            p.x = pos.x;
            p.y = pos.y;
            p.shift_h = wanted.x;
            p.shift_v = wanted.y;
            Point2D found;
            // The cheap inside test comes first, so the search runs only for units that miss. If
            // it finds nothing, the unit keeps the wanted shift and no residual is written.
            if (!skip && !RectInsidePolygon(false, half_w, half_h, polygon.points, wanted.x, wanted.y) &&
                NearestFeasibleShift(wanted.x, wanted.y, half_w, half_h, polygon, 0.0, {}, found.x,
                                     found.y)) {
                p.shift_h = found.x;
                p.shift_v = found.y;
                // Shift plus residual equals the wanted shift: wanted 0.35 and found 0.30 leave
                // 0.05.
                p.resid_h = wanted.x - found.x;
                p.resid_v = wanted.y - found.y;
            }
            placements.push_back(p);
        }
    }
    return placements;
}

namespace ShiftResidual {
bool Any(const StackPlacement& p) {
    return std::fabs(p.resid_h) > 1e-9 || std::fabs(p.resid_v) > 1e-9;
}
}  // namespace ShiftResidual

double StackUnitMissDistance(const StackPlacement& p, double screen_width) {
    // Both residuals are in image widths, so one factor turns their length into metres: 0.05 on a
    // 4 m screen is 0.2 m. A negative width counts as 0.
    return std::sqrt(p.resid_h * p.resid_h + p.resid_v * p.resid_v) * std::max(screen_width, 0.0);
}

}  // namespace common_ketra
