// Searches for a lens shift that fits the image circle: any fitting shift, the fitting shift nearest to a
// request, the fitting shift that keeps one edited axis near its request, and the last fitting point on a
// segment. "Fits" is ShiftFits with the given half-sizes, margin and probes, answered through an index of
// the polygon's edges. Searches that return a flag leave their outputs untouched when they fail.
#pragma once

#include <cstdint>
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
// lies: the nearest of their points and crossings that fits with the boundary counted, moved 1e-8 inside
// where it fits so. The candidates tried are those near the boundary of the fitting region, which is kept
// for the following calls with the same polygon, half-sizes, margin and probes (a drag); where the region
// cannot be built or trusted, every candidate is formed.
bool NearestShiftOnSegments(double target_h, double target_v, double half_w, double half_h,
                            const ImageCirclePolygon& polygon, double margin, std::span<const Point2D> probes,
                            double& out_h, double& out_v);
// How NearestShiftOnSegments answered on the calling thread: from the fitting region, or from every
// candidate where the region could not be built or trusted. For tests and benchmarks; counts only go up.
struct NearestShiftCounts {
    std::uint64_t from_region = 0;
    std::uint64_t every_candidate = 0;
};
NearestShiftCounts& NearestShiftCountsOfThisThread();
// The same answer from every candidate of every segment pair, nearest first: the definition itself,
// quadratic in the segment count.
bool NearestShiftOnSegmentsOfAllCandidates(double target_h, double target_v, double half_w, double half_h,
                                           const ImageCirclePolygon& polygon, double margin,
                                           std::span<const Point2D> probes, double& out_h, double& out_v);
bool NearestFeasibleShift(double target_h, double target_v, double half_w, double half_h,
                          const ImageCirclePolygon& polygon, double margin, std::span<const Point2D> probes,
                          double& out_h, double& out_v);
bool ClampAxisNearestFeasible(bool edit_is_h, double target, double other, double half_w, double half_h,
                              const ImageCirclePolygon& polygon, double margin,
                              std::span<const Point2D> probes, double& out_h, double& out_v);

}  // namespace common_ketra
