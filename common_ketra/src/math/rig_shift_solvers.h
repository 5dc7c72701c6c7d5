// The lens-shift and stacking operations that the projector object, the viewport handles and the engine
// functions call: clamp an edited shift axis, hold a dragged shift, clamp a stored shift for a rig, shrink
// the column gap or the unit count until the rig holds its picture, slow a drag near the limits, and place
// every unit of a rig. Every solver takes the polygon's half-sizes (ImageCircleHalfWidth / HalfHeight),
// margin 0 unless stated, and as probes the rig's corner-unit offsets. Shift pairs are Point2D (x = h,
// y = v).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "math/image_circle.h"
#include "math/point2d.h"
#include "math/stack_grid.h"

namespace common_ketra {

struct StoredShiftClamp {
    double h = 0.0;
    double v = 0.0;
    std::uint8_t changed = 0;
    std::uint8_t rig_fits = 1;
};

struct StackGapClamp {
    double gap_m = 0.0;
    std::uint8_t held = 0;
    std::uint8_t changed = 0;
};

struct StackPlacement {
    std::int32_t row = 0;
    std::int32_t col = 0;
    double x = 0.0;  // offset from the rig centre (StackGrid::UnitPosition)
    double y = 0.0;
    double shift_h = 0.0;  // the unit's own lens shift
    double shift_v = 0.0;
    double resid_h = 0.0;  // part of the wanted shift that the image circle refuses
    double resid_v = 0.0;
};

// Moves the edited axis to target while the other axis follows as little as needed.
Point2D ClampShiftAxisFollow(bool edit_is_h, double cur_h, double cur_v, double target,
                             const ImageCirclePolygon& polygon, std::span<const Point2D> probes, bool snap);
// The desired pair when it fits, else the nearest fitting pair, else the seed pair.
Point2D HoldShiftNearest(double desired_h, double desired_v, double seed_h, double seed_v,
                         const ImageCirclePolygon& polygon, std::span<const Point2D> probes, bool snap);
StoredShiftClamp ClampStoredShift(double h, double v, const StackGrid& grid, double screen_width,
                                  const ImageCirclePolygon& polygon, bool is_custom);

// grid.cross_pitch is cross_pitch_min_m plus the stored gap; the gap is lowered to whole millimetres when
// the rig does not fit, and stays held until a gap 2 mm wider fits.
StackGapClamp ClampStackGap(const StackGrid& grid, double cross_pitch_min_m, double stored_gap_m,
                            bool was_held, double screen_width, const ImageCirclePolygon& polygon);
double LargestFittingCrossPitch(const StackGrid& grid, double cross_pitch_min, double screen_width,
                                const ImageCirclePolygon& polygon);

// Drag gain near the limits: 1 while the shift travel left spans at least `steps` pixels, else the square
// of that fraction, at least min_gain.
double ShiftDragGain(const ImageCirclePolygon& polygon, std::span<const Point2D> probes,
                     double pixels_per_raw_unit, std::int32_t steps, double min_gain);
Point2D ShiftAfterRigMove(double h, double v, const Point2D& move, double screen_width);

bool RigHoldsThePicture(const StackGrid& grid, double screen_width, double shift_h, double shift_v,
                        const Point2D& origin, const ImageCirclePolygon& polygon);
// The row count (or column count when along_cross) lowered until the rig holds the picture, at least 1. A rig
// of more than kMaxStackLayoutUnits units that does not hold it is first lowered to the largest count whose
// rig has at most that many units.
std::int32_t RefusedStackCount(const StackGrid& grid, bool along_cross, double screen_width, double shift_h,
                               double shift_v, const Point2D& origin, const ImageCirclePolygon& polygon);
std::vector<std::vector<Point2D>> RigShiftLimitOutlines(const ImageCirclePolygon& polygon,
                                                        std::span<const Point2D> deltas);

// Most units a stack layout is solved for; a grid of more units (a count no rig reaches) answers no
// placement at all.
inline constexpr std::int64_t kMaxStackLayoutUnits = 4096;

std::vector<StackPlacement> SolveStackLayout(const StackGrid& grid, double screen_width, double shift_h,
                                             double shift_v, const ImageCirclePolygon& polygon,
                                             bool rig_fits);

namespace ShiftResidual {
bool Any(const StackPlacement& placement);
}  // namespace ShiftResidual

// How far the unit's picture lands from the rig's picture, in the screen width's unit.
double StackUnitMissDistance(const StackPlacement& placement, double screen_width);

}  // namespace common_ketra
