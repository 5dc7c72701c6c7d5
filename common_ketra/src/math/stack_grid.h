// A stacked rig: identical units whose pictures lie on top of each other, as a grid of `units` rows (row 0 at
// the bottom, spaced by `pitch`) and `units_cross` columns (column 0 on the left, spaced by `cross_pitch`).
// The grid arithmetic, the resolution of the pitches, the frame-menu values, the rig totals and the rig
// origins. Lengths are metres unless a caller passes another unit consistently.
#pragma once

#include <cstdint>
#include <vector>

#include "math/frame_choice.h"
#include "math/point2d.h"

namespace common_ketra {

struct ImageCirclePolygon;

struct StackGrid {
    std::uint8_t enabled = 0;      // stacking is on only when this equals 1
    std::int32_t units = 1;        // rows; below 2 counts as 1
    std::int32_t units_cross = 1;  // columns; below 2 counts as 1
    double pitch = 0.0;            // centre-to-centre distance of two rows
    double cross_pitch = 0.0;      // centre-to-centre distance of two columns

    // rows x columns, each below 2 taken as 1; at most 2147483647.
    std::int32_t UnitCount() const;
    bool IsMultiUnit() const;
    // Offset of a unit's centre from the rig centre (x right, y up).
    Point2D UnitPosition(std::int32_t row, std::int32_t col) const;
    // Lens-shift offsets (image widths) of the corner units, bottom row first; empty unless stacking is on,
    // the width is above 1e-6 and there are at least two units.
    void UnitOffsets(double screen_width, std::vector<Point2D>& out) const;
    // Some common shift lets every corner unit's picture fit the image circle (true when nothing limits it);
    // defined with the rig shift solvers.
    bool UnitsWithinImageCircle(double screen_width, const ImageCirclePolygon& polygon) const;
};

std::int32_t MachineCount(const StackGrid& grid);

// The counts a rig may hold: either direction from 1 to kMaxStackCount (the range of the object's
// parameters), and kMaxStackMachines machines in all.
inline constexpr std::int32_t kMaxStackCount = 64;
inline constexpr std::int32_t kMaxStackMachines = 64;

struct StackCounts {
    std::int32_t units = 1;
    std::int32_t units_cross = 1;
    bool operator==(const StackCounts&) const = default;
};
// The counts held to what a rig may hold: each within 1 to kMaxStackCount, the rows at most
// `datasheet_max` when that is 1 or more (the most machines the model's datasheet piles up without a frame),
// and rows x columns at most kMaxStackMachines, lowering the columns first unless `keep_cross` asks to keep
// them (the count a user just set is the one kept).
StackCounts HoldStackCounts(StackCounts counts, std::int32_t datasheet_max, bool keep_cross);

// Where the rows' pitch came from.
enum PitchSource : std::int32_t {
    kPitchDatasheet = 0,
    kPitchTyped = 1,
    kPitchBodyHeight = 2,
    kPitchFrame = 3,
    kPitchCustomFrame = 4,
};
// "DATASHEET", "TYPED", "BODY_HEIGHT", "FRAME", "CUSTOM_FRAME", or "?".
const char* PitchSourceName(std::int32_t source);

struct StackRequest {
    std::uint8_t enabled = 0;
    std::int32_t units = 1;
    std::int32_t units_cross = 1;
    std::uint8_t is_custom = 0;
    std::uint8_t has_database = 0;
    double datasheet_pitch_m = 0.0;
    std::int32_t datasheet_max = 0;
    std::int32_t fallback_frame_kind =
        0;  // used when the frame choice is negative: 0 none, 1 custom, 2 catalogue
    double custom_frame_w_m = 0.0;
    double custom_frame_h_m = 0.0;
    double db_frame_pitch_m = 0.0;
    std::uint8_t db_frame_has_mesh = 0;
    double db_frame_w_m = 0.0;
    double db_frame_h_m = 0.0;
    std::int32_t db_frame_max_table = 0;
    std::int32_t db_frame_max_ceiling = 0;
    double typed_pitch_m = 0.0;
    double body_h_m = 0.0;
    double body_w_m = 0.0;
    double extra_gap_cross_m = 0.0;
    std::int32_t frame_choice_id = 0;
    std::int32_t db_frame_accessory_id = 0;
};

struct ResolvedStack {
    std::uint8_t enabled = 0;
    std::int32_t units = 1;
    std::int32_t units_cross = 1;
    double pitch = 0.0;
    double cross_pitch = 0.0;
    double cross_pitch_min_m = 0.0;
    std::int32_t pitch_source = kPitchBodyHeight;
    std::int32_t model_max = 0;
    std::int32_t frame_max_table = -1;
    std::int32_t frame_max_ceiling = -1;
    std::uint8_t has_frame = 0;
    std::uint8_t frame_is_custom = 0;
    double lumens_factor = 1.0;

    StackGrid Grid() const { return {enabled, units, units_cross, pitch, cross_pitch}; }
};

ResolvedStack ResolveStack(const StackRequest& request, double min_size);

// The frame menu value names the catalogue frame accessory `id` (FrameChoiceFromAccessoryId).
inline bool FrameChoiceIs(std::int32_t value, std::int32_t id) {
    return id > 0 && AccessoryIdFromFrameChoice(value) == id;
}

// The units of a rig emit light, the rig node itself does not.
bool RigNodeEmits(bool stacked, double throw_ratio);

struct ProjectionGates {
    bool whole_image = false;  // one gate for the whole picture
    bool per_unit = false;     // one gate per stack unit
};
ProjectionGates ProjectionGatePlan(bool stacked, double size, bool per_unit);

struct RigLoadTotals {
    std::int32_t machines = 0;
    std::uint8_t lumens_published = 0;
    double rig_lumens = 0.0;
    double loss_percent = 0.0;
    double on_screen_lumens = 0.0;
    std::uint8_t has_weight = 0;
    std::uint8_t has_power = 0;
    std::uint8_t load_published = 0;
    double weight_kg = 0.0;
    double power_w = 0.0;
};
RigLoadTotals RigLoad(double unit_lumens, double unit_weight, double unit_power, double loss_pct,
                      std::int32_t machines);

// The rig centre seen from the bottom row.
Point2D StackOriginFromAnchor(const StackGrid& grid);
// Anchor positions: 0 bottom unit, 1 middle unit ("MIDDLE"), 2 top unit ("TOP").
Point2D StackLegacyAppliedOrigin(const StackGrid& grid, std::int32_t position);

// Writes w, h and d times factor to the outputs; returns w x factor.
double ScaleDimensions(double w, double h, double d, double factor, double& out_w, double& out_h,
                       double& out_d);

struct BoxDimensions {
    double width = 0.0;
    double height = 0.0;
    double depth = 0.0;
};
// Refits a custom frame sized for fitted_body to body, axis by axis; returns the new depth, or 0 when the
// fitted depth is not positive.
double RefitCustomFrame(const BoxDimensions& fitted_body, const BoxDimensions& body, BoxDimensions& frame,
                        double min_size);

}  // namespace common_ketra
