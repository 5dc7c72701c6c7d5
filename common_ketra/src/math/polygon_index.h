// A polygon's edges sorted into horizontal bands and into a grid of cells, for containment tests that give
// exactly the answers of PointInPolygon, RectInsidePolygon and ShiftFits while looking only at the edges
// that can decide them: the edges whose height range holds the point (with 2e-9 to spare for the boundary
// test), and the edges whose bounding box meets the rectangle.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "math/point2d.h"

namespace common_ketra {

class PolygonIndex {
public:
    explicit PolygonIndex(std::span<const Point2D> points);

    std::span<const Point2D> Points() const { return points_; }
    bool PointIn(bool boundary_counts, double x, double y) const;
    bool RectIn(bool boundary_counts, double half_w, double half_h, double cx, double cy) const;
    // ShiftFits on this polygon.
    bool ShiftFits(double h, double v, double half_w, double half_h, double margin,
                   std::span<const Point2D> probes) const;

private:
    template <typename Visit>
    bool AnyEdgeInBand(double y, Visit visit) const;

    std::vector<Point2D> points_;
    double slack_ = 0.0;  // the bands hold each edge this far above and below its height range
    double min_x_ = 0.0, max_x_ = 0.0, min_y_ = 0.0, max_y_ = 0.0;
    // Bands over [min_y - slack, max_y + slack].
    std::int32_t bands_ = 1;
    double band_origin_ = 0.0, band_scale_ = 0.0;
    std::vector<std::uint32_t> band_start_, band_edges_;
    // Cells over the bounding box, at most 64 columns, with a mask of the non-empty cells of each row.
    std::int32_t columns_ = 1, rows_ = 1;
    double cell_scale_x_ = 0.0, cell_scale_y_ = 0.0;
    std::vector<std::uint32_t> cell_start_, cell_edges_;
    std::vector<std::uint64_t> row_mask_;
};

}  // namespace common_ketra
