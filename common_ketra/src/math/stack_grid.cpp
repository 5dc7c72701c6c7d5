/*
 * Resolves a stacking request into a grid and derives from a grid its unit positions, lens-shift
 * offsets, machine count and rig origins. ResolveStack settles the frame first, then the row
 * pitch, then the column pitch, and the Grid() of its result is the form the geometry works on.
 * Row and column counts below 2 act as 1 throughout, and stacking is on only when enabled is
 * exactly 1. No function keeps state, so data passes only through arguments and results.
 */
#include "math/stack_grid.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace common_ketra {

namespace {

std::int32_t CountOf(std::int32_t n) {
    return n < 2 ? 1 : n;
}

// Offset of index i from the middle of n (n below 1 counts as 1).
double FromMiddle(std::int32_t i, std::int32_t n) {
    // Dividing by 2.0 keeps the half step of even counts: n = 4 gives -1.5, -0.5, 0.5 and 1.5,
    // while n = 3 gives -1, 0 and 1.
    return i - (std::max(n, 1) - 1) / 2.0;
}

}  // namespace

std::int32_t StackGrid::UnitCount() const {
    // Two large counts would overflow 32 bits; the product stops at the largest 32-bit count.
    const std::int64_t count = std::int64_t{CountOf(units)} * CountOf(units_cross);
    return static_cast<std::int32_t>(std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));
}

bool StackGrid::IsMultiUnit() const {
    return enabled == 1 && UnitCount() > 1;
}

Point2D StackGrid::UnitPosition(std::int32_t row, std::int32_t col) const {
    return {cross_pitch * FromMiddle(col, units_cross), pitch * FromMiddle(row, units)};
}

void StackGrid::UnitOffsets(double screen_width, std::vector<Point2D>& out) const {
    out.clear();
    if (enabled != 1 || screen_width <= 1e-6 || UnitCount() < 2) return;
    // A count below 2 is one row or column: its index is 0 (and units - 1 never leaves 32 bits).
    const std::int32_t rows[2] = {0, units > 1 ? units - 1 : 0};
    const std::int32_t cols[2] = {0, units_cross > 1 ? units_cross - 1 : 0};
    // A single row or column is visited once, so a corner is not listed twice: 3 rows by 1 column
    // give two offsets, 3 by 2 give four.
    const int row_count = units > 1 ? 2 : 1;
    const int col_count = units_cross > 1 ? 2 : 1;
    for (int i = 0; i < row_count; ++i) {
        for (int j = 0; j < col_count; ++j) {
            // The vertical sign is the reverse of UnitPosition. With 3 rows, pitch 0.5 and width
            // 2, the bottom row gets +0.25 and the top row -0.25.
            out.push_back({cross_pitch * FromMiddle(cols[j], units_cross) / screen_width,
                           -pitch * FromMiddle(rows[i], units) / screen_width});
        }
    }
}

std::int32_t MachineCount(const StackGrid& grid) {
    return grid.IsMultiUnit() ? grid.UnitCount() : 1;
}

StackCounts HoldStackCounts(StackCounts counts, std::int32_t datasheet_max, bool keep_cross) {
    counts.units = std::clamp(counts.units, 1, kMaxStackCount);
    counts.units_cross = std::clamp(counts.units_cross, 1, kMaxStackCount);
    // A maximum below 1 sets no limit. This comes before the product test so that the test sees
    // the lowered row count.
    if (datasheet_max >= 1) counts.units = std::min(counts.units, datasheet_max);
    if (StackGrid{1, counts.units, counts.units_cross, 0.0, 0.0}.UnitCount() > kMaxStackMachines) {
        if (keep_cross) {
            // Both counts are at least 1 here, so the divisor is never zero and the quotient is at
            // least 1. It is also below the count it replaces, so the earlier limits still hold.
            // For 10 rows by 8 columns this branch gives 8 by 8, the other 10 by 6.
            counts.units = kMaxStackMachines / counts.units_cross;
        } else {
            counts.units_cross = kMaxStackMachines / counts.units;
        }
    }
    return counts;
}

const char* PitchSourceName(std::int32_t source) {
    switch (source) {
        case kPitchDatasheet:
            return "DATASHEET";
        case kPitchTyped:
            return "TYPED";
        case kPitchBodyHeight:
            return "BODY_HEIGHT";
        case kPitchFrame:
            return "FRAME";
        case kPitchCustomFrame:
            return "CUSTOM_FRAME";
        default:
            return "?";
    }
}

ResolvedStack ResolveStack(const StackRequest& r, double m) {
    ResolvedStack s;
    const bool db = r.has_database && !r.is_custom;

    // The kinds are those of fallback_frame_kind: 0 none, 1 custom, 2 catalogue. A menu value
    // naming an accessory other than the one in the request leaves 0.
    std::int32_t kind = 0;
    if (r.frame_choice_id < 0) {
        kind = r.fallback_frame_kind;
    } else if (r.frame_choice_id == 1) {
        kind = 1;
    } else if (db) {
        kind = r.db_frame_accessory_id > 0 &&
                       r.db_frame_accessory_id == AccessoryIdFromFrameChoice(r.frame_choice_id)
                   ? 2
                   : 0;
    }
    const bool custom_frame = kind == 1;
    // The fallback can ask for kind 2 without a usable database; that request ends up with no
    // frame.
    const bool catalogue_frame = kind == 2 && db;

    // The datasheet pitch is set first so that a frame can override it below. A frame without a
    // usable pitch of its own leaves the datasheet value and source in place.
    if (db) {
        s.model_max = r.datasheet_max;
        if (r.datasheet_pitch_m > 0.0) {
            s.pitch = r.datasheet_pitch_m;
            s.pitch_source = kPitchDatasheet;
        }
    }
    if (custom_frame) {
        s.has_frame = 1;
        s.frame_is_custom = 1;
        // The datasheet maximum applies to piling without a frame, so either kind of frame clears
        // it.
        s.model_max = 0;
        if (r.custom_frame_h_m >= m) {
            s.pitch = r.custom_frame_h_m;
            s.pitch_source = kPitchCustomFrame;
        }
    } else if (catalogue_frame) {
        s.has_frame = 1;
        s.frame_max_table = r.db_frame_max_table;
        s.frame_max_ceiling = r.db_frame_max_ceiling;
        s.model_max = 0;
        if (r.db_frame_pitch_m > 0.0) {
            s.pitch = r.db_frame_pitch_m;
            s.pitch_source = kPitchFrame;
        }
    }

    s.enabled = r.enabled;
    // A disabled stack still reports its frame, limits and any pitch found so far, but keeps one
    // unit, zero cross pitch and a lumens factor of 1.
    if (r.enabled != 1) return s;

    s.units = std::max(r.units, 1);
    s.units_cross = std::max(r.units_cross, 1);
    // The source starts as kPitchBodyHeight, so this holds when neither datasheet nor frame gave a
    // pitch. A typed pitch of at least m then wins over the body height: typed 0 with a body of
    // 0.4 and m = 0.01 gives 0.4.
    if (s.pitch_source != kPitchDatasheet && s.pitch_source != kPitchFrame &&
        s.pitch_source != kPitchCustomFrame) {
        const double typed = std::max(r.typed_pitch_m, 0.0);
        if (typed >= m) {
            s.pitch = typed;
            s.pitch_source = kPitchTyped;
        } else {
            s.pitch = std::max(std::max(r.body_h_m, 0.0), m);
            s.pitch_source = kPitchBodyHeight;
        }
    }
    const bool frame_mesh = catalogue_frame && r.db_frame_has_mesh == 1;
    // A mesh frame can only raise the pitch, and pitch_source stays as it was: a pitch of 0.5 with
    // a mesh 0.6 high becomes 0.6.
    if (frame_mesh && r.db_frame_h_m > m) s.pitch = std::max(r.db_frame_h_m, s.pitch);

    double c = std::max(std::max(r.body_w_m, 0.0), m);
    if (custom_frame) c = std::max(r.custom_frame_w_m, c);
    if (frame_mesh && r.db_frame_w_m > m) c = std::max(r.db_frame_w_m, c);
    s.cross_pitch_min_m = c;
    // The gap is added to the widest of body, frame and m, and a negative gap counts as 0, so
    // columns never come closer than cross_pitch_min_m. A 0.5 body in a 0.6 custom frame with a
    // 0.1 gap gives 0.7.
    s.cross_pitch = c + std::max(r.extra_gap_cross_m, 0.0);
    s.lumens_factor = static_cast<double>(s.Grid().UnitCount());
    return s;
}

bool RigNodeEmits(bool stacked, double throw_ratio) {
    return throw_ratio > 0.0 && !stacked;
}

ProjectionGates ProjectionGatePlan(bool stacked, double size, bool per_unit) {
    // At most one gate is set: per-unit gates replace the whole-image gate, and they do not depend
    // on size.
    return {size > 0.0 && !(stacked && per_unit), stacked && per_unit};
}

RigLoadTotals RigLoad(double unit_lumens, double unit_weight, double unit_power, double loss_pct,
                      std::int32_t machines) {
    RigLoadTotals t;
    t.machines = machines < 2 ? 1 : machines;
    // The loss is held to 0 to 100 percent so the light on screen cannot turn negative. Two units
    // of 10000 lumens at 25 percent give 20000 for the rig and 15000 on screen.
    t.loss_percent = loss_pct > 0.0 ? std::min(loss_pct, 100.0) : 0.0;
    t.lumens_published = unit_lumens > 0.0;
    if (unit_lumens > 0.0) {
        t.rig_lumens = unit_lumens * t.machines;
        if (t.rig_lumens <= 0.0) {
            t.on_screen_lumens = 0.0;
        } else if (loss_pct > 0.0) {
            t.on_screen_lumens = t.rig_lumens * (1.0 - t.loss_percent / 100.0);
        } else {
            t.on_screen_lumens = t.rig_lumens;
        }
    }
    t.has_weight = unit_weight > 0.0;
    t.has_power = unit_power > 0.0;
    t.load_published = t.has_weight || t.has_power;
    if (unit_weight > 0.0) t.weight_kg = unit_weight * t.machines;
    if (unit_power > 0.0) t.power_w = unit_power * t.machines;
    return t;
}

Point2D StackOriginFromAnchor(const StackGrid& grid) {
    if (!grid.IsMultiUnit()) return {};
    return {0.0, (CountOf(grid.units) - 1) / 2.0 * grid.pitch};
}

Point2D StackLegacyAppliedOrigin(const StackGrid& grid, std::int32_t position) {
    if (!grid.IsMultiUnit()) return {};
    const std::int32_t rows = CountOf(grid.units);
    const std::int32_t cols = CountOf(grid.units_cross);
    std::int32_t a = 0;
    if (position == 1) {
        // Integer division picks the upper of two middle rows: 4 rows give row 2, 3 rows give row
        // 1. A position other than 1 or 2 keeps the bottom row.
        a = rows / 2;
    } else if (position == 2) {
        a = rows - 1;
    }
    // The first cols / 2 is an integer division, so x is 0 for an odd column count and half a
    // cross pitch for an even one: 4 columns give 2 - 1.5 = 0.5.
    return {grid.cross_pitch * (cols / 2 - (cols - 1) / 2.0), grid.pitch * a};
}

double ScaleDimensions(double w, double h, double d, double factor, double& out_w, double& out_h,
                       double& out_d) {
    out_w = w * factor;
    out_h = h * factor;
    out_d = d * factor;
    return out_w;
}

double RefitCustomFrame(const BoxDimensions& fitted, const BoxDimensions& body, BoxDimensions& frame,
                        double min_size) {
    const auto refit = [min_size](double f, double b, double& value) {
        // The frame keeps its ratio to the body it was fitted to: frame 0.6 on body 0.5 becomes
        // 1.2 on body 1.0. A missing frame size starts at 1.2 times the fitted body, and an axis
        // without a positive fitted size is left untouched.
        if (f > 0.0) value = std::max((value > 0.0 ? value : 1.2 * f) / f * b, min_size);
    };
    refit(fitted.width, body.width, frame.width);
    refit(fitted.height, body.height, frame.height);
    refit(fitted.depth, body.depth, frame.depth);
    return fitted.depth > 0.0 ? frame.depth : 0.0;
}

}  // namespace common_ketra
