// Searches for a lens shift that fits the image circle: any fitting shift, the fitting shift nearest to a
// request, the fitting shift that keeps one edited axis near its request, and the last fitting point on a
// segment. "Fits" is ShiftFits with the given half-sizes, margin and probes. Searches that return a flag
// leave their outputs untouched when they fail.
#pragma once

#include <span>
#include <vector>

#include "math/image_circle.h"
#include "math/point2d.h"

namespace common_ketra {

struct ShiftCandidate {
    double distance_sq = 0.0;
    Point2D point;
};

// The last fitting point found by 20 bisection steps from anchor (expected to fit) toward target.
Point2D BisectShiftTowards(const Point2D& anchor, const Point2D& target, double half_w, double half_h,
                           const ImageCirclePolygon& polygon, double margin,
                           std::span<const Point2D> probes = {});
// The fitting points of a regular 48 x 48 sampling of the box, row by row.
std::vector<Point2D> SampleFeasibleShifts(const FeasibleBox& box, double half_w, double half_h,
                                          const ImageCirclePolygon& polygon, double margin,
                                          std::span<const Point2D> probes = {});
bool FindFeasibleShift(double half_w, double half_h, const ImageCirclePolygon& polygon, double margin,
                       std::span<const Point2D> probes, double& out_h, double& out_v);
// Moves the edited axis from `from` toward `target`, the other axis held at `other`, as far as it fits.
double LimitAlongAxis(bool edit_is_h, double half_w, double half_h, const ImageCirclePolygon& polygon,
                      double margin, std::span<const Point2D> probes, double target, double from,
                      double other);
void FeasibleBoxExtent(double half_w, double half_h, const ImageCirclePolygon& polygon, double margin,
                       std::span<const Point2D> probes, double& out_width, double& out_height);
// Exact nearest fitting shift for any polygon, from the segments on which the boundary of the fitting set
// lies.
bool NearestShiftOnSegments(double target_h, double target_v, double half_w, double half_h,
                            const ImageCirclePolygon& polygon, double margin, std::span<const Point2D> probes,
                            double& out_h, double& out_v);
bool NearestFeasibleShift(double target_h, double target_v, double half_w, double half_h,
                          const ImageCirclePolygon& polygon, double margin, std::span<const Point2D> probes,
                          double& out_h, double& out_v);
bool ClampAxisNearestFeasible(bool edit_is_h, double target, double other, double half_w, double half_h,
                              const ImageCirclePolygon& polygon, double margin,
                              std::span<const Point2D> probes, double& out_h, double& out_v);

}  // namespace common_ketra
