// The image circle of a lens as a polygon in the lens-shift plane, the containment tests every lens-shift
// solver rests on, convex-region operations, the custom projector's shift zone and the display rounding of
// shifts. A shift pair (h, v) moves the picture by h image widths to the right and v image widths up.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "math/point2d.h"

namespace common_ketra {

struct ImageCirclePolygon {
    std::vector<Point2D> points;  // in image widths, in catalogue order
    double matrix_width = 1.0;    // image width in polygon units
    double aspect = 1.0;          // image height / image width

    // More than two points and a usable image width. An invalid polygon imposes no limit.
    bool IsValid() const { return points.size() > 2 && matrix_width > 1e-6; }
};

double ImageCircleHalfWidth(const ImageCirclePolygon& polygon);
double ImageCircleHalfHeight(const ImageCirclePolygon& polygon);

// Bounding box of the shifts that can possibly fit; not every shift inside fits.
struct FeasibleBox {
    double x_min = 0.0;
    double x_max = 0.0;
    double y_min = 0.0;
    double y_max = 0.0;
    std::uint8_t valid = 0;
};

// Lens-shift limits of a custom projector, in image widths.
struct ShiftTravel {
    double up = 0.0;
    double down = 0.0;
    double left = 0.0;
    double right = 0.0;
    double aspect = 1.0;
};

// Crossing-number test; with boundary_counts a point within 1e-9 of an edge is inside.
bool PointInPolygon(bool boundary_counts, std::span<const Point2D> points, double x, double y);
// The axis-aligned rectangle of half-sizes (half_w, half_h) centred at (cx, cy) lies inside the polygon:
// its corners are inside and no polygon edge passes through its interior.
bool RectInsidePolygon(bool boundary_counts, double half_w, double half_h, std::span<const Point2D> points,
                       double cx, double cy);
// The picture at shift (h, v) and at (h, v) + every probe fits, boundary not counted, with both half-sizes
// reduced by margin.
bool ShiftFits(double h, double v, double half_w, double half_h, const ImageCirclePolygon& polygon,
               double margin, std::span<const Point2D> probes = {});

// The points counter-clockwise when they form a convex polygon, else empty.
std::vector<Point2D> ConvexCounterClockwise(std::span<const Point2D> points);
inline std::vector<Point2D> ConvexCounterClockwise(const ImageCirclePolygon& polygon) {
    return ConvexCounterClockwise(polygon.points);
}
inline bool IsConvexPolygon(const ImageCirclePolygon& polygon) {
    return !ConvexCounterClockwise(polygon).empty();
}

// Cuts the region in place to the part left of the directed line a -> b.
void ClipPolygonToEdge(std::vector<Point2D>& region, const Point2D& a, const Point2D& b);
// Shifts s for which s + d lies in the convex polygon for every delta d; empty when none or not convex.
std::vector<Point2D> RigLimitRegion(const ImageCirclePolygon& polygon, std::span<const Point2D> deltas);
FeasibleBox FeasibleBoxOf(double half_w, double half_h, const ImageCirclePolygon& polygon, double margin,
                          std::span<const Point2D> probes = {});

// A typed shift limit as a fraction: negative gives 0, above 10 it was typed as a percentage.
double ShiftFractionFromInput(double x);
ShiftTravel CustomShiftTravelRaw(double up, double down, double left, double right, std::int32_t matrix_h,
                                 std::int32_t matrix_v);
// The eight-point zone (counter-clockwise) of a custom lens: the hull of the picture moved to each limit.
std::vector<Point2D> CustomShiftZone(const ShiftTravel& travel);
ImageCirclePolygon CustomLensShiftOutline(const ShiftTravel& travel);
// Clamps (h, v) in place into the diamond of the four limits.
void HoldCustomShiftInZone(const ShiftTravel& travel, double& h, double& v);
double ClampShiftAxis(const ShiftTravel& travel, bool is_horizontal, double x);

// Cuts toward zero to a multiple of step, except within 0.005 step of the next multiple away from zero.
double RoundToStep(double x, double step);
// Stored shifts snapped to 5e-5 of the width (h) and 5e-5 x aspect (v); x = h, y = v.
Point2D SnapShiftPairToDisplayPrecision(double h, double v, double aspect);
// Factor from a stored shift to half image widths (horizontal) or half image heights (vertical).
double ShiftDisplayScale(bool is_horizontal, std::int32_t matrix_h, std::int32_t matrix_v);
double ShiftToDisplayPercent(double x, bool is_horizontal, std::int32_t matrix_h, std::int32_t matrix_v);

}  // namespace common_ketra
