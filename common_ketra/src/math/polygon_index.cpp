/*
 * Answers containment questions about a polygon without looking at every edge. The constructor
 * copies the points and files each edge number twice, into horizontal bands by height and into
 * grid cells by bounding box; the const queries then only read those tables. A point query counts
 * ray crossings in the one band holding its height. A rectangle query tests its four corners that
 * way, then searches the grid for an edge cutting through, and the shift query repeats it for each
 * probe. With fewer than three points the tables stay empty and the queries return false.
 */
#include "math/polygon_index.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "math/polygon_edge_tests.h"

namespace common_ketra {

namespace {

// floor((v - origin) scale) clamped to [0, count - 1]; monotonic in v, so a value inside a range lands in
// a slot between the range ends' slots.
std::int32_t Slot(double v, double origin, double scale, std::int32_t count) {
    const double f = (v - origin) * scale;
    // Written as a negation so that a NaN also lands in slot 0. Both range checks come before the
    // cast, because converting an out-of-range double to an integer is undefined.
    if (!(f >= 0.0)) return 0;
    if (f >= count - 1) return count - 1;
    return static_cast<std::int32_t>(f);
}

// Buckets of edge numbers: start[k] .. start[k + 1] index into edges. False, filling nothing, when that
// would take more than `limit` entries (edges spanning many buckets).
template <typename Range>
bool Bucket(std::size_t edge_count, std::int32_t buckets, Range range, std::size_t limit,
            std::vector<std::uint32_t>& start, std::vector<std::uint32_t>& edges) {
    // The range callback runs three times per edge (size check, counts, filling) and must yield
    // the same buckets each time, or the offsets would no longer match the entries.
    std::size_t total = 0;
    for (std::size_t i = 0; i < edge_count; ++i) range(i, [&](std::int32_t) { ++total; });
    if (total > limit) return false;
    start.assign(static_cast<std::size_t>(buckets) + 1, 0);
    for (std::size_t i = 0; i < edge_count; ++i)
        range(i, [&](std::int32_t k) { ++start[static_cast<std::size_t>(k) + 1]; });
    // Running sums turn counts into offsets: bucket counts 2, 0, 1 give start = 0, 2, 2, 3, so
    // bucket 1 is empty and bucket 2 holds entry 2.
    for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    edges.resize(start.back());
    // A separate write cursor per bucket, so that start keeps the offsets the queries read.
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < edge_count; ++i)
        range(i, [&](std::int32_t k) {
            edges[fill[static_cast<std::size_t>(k)]++] = static_cast<std::uint32_t>(i);
        });
    return true;
}

}  // namespace

// Extents and slack have to be known before the bands, whose origin and height depend on them.
// Each table is first tried at a size that grows with the point count, then halved until its
// entries fit the limit.
PolygonIndex::PolygonIndex(std::span<const Point2D> points) : points_(points.begin(), points.end()) {
    const std::size_t n = points_.size();
    if (n < 3) return;
    min_x_ = max_x_ = points_[0].x;
    min_y_ = max_y_ = points_[0].y;
    // Rounding error grows with the size of the coordinates: a largest value of 1000 adds 1e-10 to
    // the slack, giving 2.1e-9.
    double largest = 0.0;
    for (const Point2D& p : points_) {
        min_x_ = std::min(min_x_, p.x);
        max_x_ = std::max(max_x_, p.x);
        min_y_ = std::min(min_y_, p.y);
        max_y_ = std::max(max_y_, p.y);
        largest = std::max({largest, std::fabs(p.x), std::fabs(p.y)});
    }
    // 1e-9 of the boundary test, with room for the rounding of the nearest point's height.
    slack_ = 2e-9 + 1e-13 * largest;
    // The modulo closes the polygon: the last edge runs from the last point back to the first.
    const auto edge = [&](std::size_t i) { return std::pair(points_[i], points_[(i + 1) % n]); };

    // Fewer buckets where many edges would each fill many of them: the index holds at most 32 entries an
    // edge.
    const std::size_t limit = 32 * n + 4096;
    const double height = max_y_ + 2.0 * slack_ - min_y_;
    band_origin_ = min_y_ - slack_;
    // 100 points start with 100 bands and a limit of 7296 entries. Halving ends at one band at the
    // latest, where each edge gives exactly one entry and the limit n always suffices, so the loop
    // terminates.
    for (bands_ = static_cast<std::int32_t>(std::clamp<std::size_t>(n, 4, 1024));; bands_ /= 2) {
        band_scale_ = height > 0.0 && std::isfinite(height) ? bands_ / height : 0.0;
        const bool filled = Bucket(
            n, bands_,
            [&](std::size_t i, auto add) {
                const auto [a, b] = edge(i);
                const std::int32_t k0 = Slot(std::min(a.y, b.y) - slack_, band_origin_, band_scale_, bands_);
                const std::int32_t k1 = Slot(std::max(a.y, b.y) + slack_, band_origin_, band_scale_, bands_);
                for (std::int32_t k = k0; k <= k1; ++k) add(k);
            },
            bands_ == 1 ? n : limit, band_start_, band_edges_);
        if (filled) break;
    }

    const double wide = max_x_ - min_x_, high = max_y_ - min_y_;
    // 100 points give a 20 by 20 grid. The cap of 64 columns lets one 64-bit mask describe a row.
    // A polygon without width or height gets scale 0 on that axis, which puts its edges in slot 0.
    for (columns_ = static_cast<std::int32_t>(std::clamp(2.0 * std::sqrt(static_cast<double>(n)), 4.0, 64.0));
         ; columns_ /= 2) {
        rows_ = columns_;
        cell_scale_x_ = wide > 0.0 && std::isfinite(wide) ? columns_ / wide : 0.0;
        cell_scale_y_ = high > 0.0 && std::isfinite(high) ? rows_ / high : 0.0;
        const bool filled = Bucket(
            n, columns_ * rows_,
            [&](std::size_t i, auto add) {
                const auto [a, b] = edge(i);
                const std::int32_t c0 = Slot(std::min(a.x, b.x), min_x_, cell_scale_x_, columns_);
                const std::int32_t c1 = Slot(std::max(a.x, b.x), min_x_, cell_scale_x_, columns_);
                const std::int32_t r0 = Slot(std::min(a.y, b.y), min_y_, cell_scale_y_, rows_);
                const std::int32_t r1 = Slot(std::max(a.y, b.y), min_y_, cell_scale_y_, rows_);
                for (std::int32_t r = r0; r <= r1; ++r)
                    for (std::int32_t c = c0; c <= c1; ++c) add(r * columns_ + c);
            },
            columns_ == 1 ? n : limit, cell_start_, cell_edges_);
        if (filled) break;
    }
    row_mask_.assign(static_cast<std::size_t>(rows_), 0);
    for (std::int32_t r = 0; r < rows_; ++r)
        for (std::int32_t c = 0; c < columns_; ++c) {
            const std::size_t k = static_cast<std::size_t>(r * columns_ + c);
            if (cell_start_[k + 1] > cell_start_[k])
                row_mask_[static_cast<std::size_t>(r)] |= std::uint64_t{1} << c;
        }
}

// Stops at the first edge for which visit returns true. An edge is filed at most once per band, so
// it is visited at most once, which the parity count in PointIn relies on. Needs a built index,
// hence at least three points.
template <typename Visit>
bool PolygonIndex::AnyEdgeInBand(double y, Visit visit) const {
    const std::int32_t k = Slot(y, band_origin_, band_scale_, bands_);
    const std::size_t n = points_.size();
    for (std::uint32_t j = band_start_[static_cast<std::size_t>(k)];
         j < band_start_[static_cast<std::size_t>(k) + 1]; ++j) {
        const std::uint32_t i = band_edges_[j];
        if (visit(points_[i], points_[(i + 1) % n])) return true;
    }
    return false;
}

bool PolygonIndex::PointIn(bool boundary_counts, double x, double y) const {
    if (points_.size() < 3) return false;
    // No edge holds such a height, nor comes within 1e-9 of it (this also turns away a height not a number).
    if (!(y >= min_y_ - slack_ && y <= max_y_ + slack_)) return false;
    bool inside = false;
    // The visitor returns false even on a crossing, since the parity is right only after the whole
    // band has been seen.
    AnyEdgeInBand(y, [&](const Point2D& a, const Point2D& b) {
        if (polygon_edge::CrossesRay(a, b, x, y)) inside = !inside;
        return false;
    });
    if (inside) return true;
    if (!boundary_counts) return false;
    return AnyEdgeInBand(y, [&](const Point2D& a, const Point2D& b) {
        // Cheap rejection by x extent before the distance test; the slack keeps an edge that is
        // within 1e-9 of the point.
        if (x < std::min(a.x, b.x) - slack_ || x > std::max(a.x, b.x) + slack_) return false;
        return polygon_edge::Touches(a, b, x, y);
    });
}

// w and hgt are half extents. Inside corners alone do not settle a concave polygon, where a notch
// can reach in between them, so the edges are searched as well.
bool PolygonIndex::RectIn(bool boundary_counts, double w, double hgt, double cx, double cy) const {
    if (!PointIn(boundary_counts, cx - w, cy - hgt)) return false;
    if (!PointIn(boundary_counts, cx + w, cy - hgt)) return false;
    if (!PointIn(boundary_counts, cx + w, cy + hgt)) return false;
    if (!PointIn(boundary_counts, cx - w, cy + hgt)) return false;
    // Shrinking by 1e-9 per side lets an edge run along the rectangle's border without counting as
    // a cut. If nothing is left after that, the corners have already decided.
    const double l = cx - w + 1e-9;
    const double r = cx + w - 1e-9;
    const double b = cy - hgt + 1e-9;
    const double t = cy + hgt - 1e-9;
    if (!(t > b && r > l)) return true;
    // Only an edge whose bounding box meets the closed box can pass through it.
    if (r < min_x_ || l > max_x_ || t < min_y_ || b > max_y_) return true;
    const std::int32_t c0 = Slot(l, min_x_, cell_scale_x_, columns_),
                       c1 = Slot(r, min_x_, cell_scale_x_, columns_);
    const std::int32_t r0 = Slot(b, min_y_, cell_scale_y_, rows_), r1 = Slot(t, min_y_, cell_scale_y_, rows_);
    // Columns 2 to 4 give (1 << 3) - 1 = 7, shifted by 2 to binary 11100. A full row of 64 is
    // handled apart, because shifting a 64-bit value by 64 is undefined.
    const std::uint64_t span = (c1 - c0 == 63 ? ~std::uint64_t{0} : ((std::uint64_t{1} << (c1 - c0 + 1)) - 1))
                               << c0;
    const std::size_t n = points_.size();
    for (std::int32_t row = r0; row <= r1; ++row) {
        // Takes the lowest set bit as the column and then clears it, so empty cells cost nothing.
        // An edge filed in several cells may be tested again, which cannot change the answer.
        for (std::uint64_t cells = row_mask_[static_cast<std::size_t>(row)] & span; cells != 0;
             cells &= cells - 1) {
            const std::size_t k = static_cast<std::size_t>(row * columns_ + std::countr_zero(cells));
            for (std::uint32_t j = cell_start_[k]; j < cell_start_[k + 1]; ++j) {
                const Point2D& a = points_[cell_edges_[j]];
                const Point2D& e = points_[(cell_edges_[j] + 1) % n];
                if (polygon_edge::CutsBox(a, e.x - a.x, e.y - a.y, l, r, b, t)) return false;
            }
        }
    }
    return true;
}

bool PolygonIndex::ShiftFits(double h, double v, double half_w, double half_h, double margin,
                             std::span<const Point2D> probes) const {
    const double w = half_w - margin;
    const double hh = half_h - margin;
    if (!RectIn(false, w, hh, h, v)) return false;
    for (const Point2D& p : probes) {
        if (!RectIn(false, w, hh, h + p.x, v + p.y)) return false;
    }
    return true;
}

}  // namespace common_ketra
