// The set of shifts at which a rig fits an image circle (every unit's rectangle inside the polygon, the
// boundary counted), built once so that the nearest fitting shift to a request is found by one scan.
//
// A unit's rectangle at shift s lies inside the polygon exactly when s lies inside the polygon and no edge
// meets the open rectangle, that is when s lies outside the rectangle swept along every edge. So a unit's
// fitting shifts are the polygon less the union of those sweeps (hexagons whose sides are the edge moved
// by two corners and rectangle sides at the edge's ends: segments of NearestShiftOnSegments). The union is
// formed by halves, each half's boundary cut where the other's crosses it and kept where it lies outside
// the other, which keeps every step as small as the boundaries themselves however much the sweeps overlap.
// For a rig the set is the intersection of the units' sets, each moved by minus the unit's offset.
//
// The construction moves every sweep end and every offset by about 1e-11 in fixed pseudo-random
// directions and grows the rectangle by 4e-11, so that no two sides overlap and no side passes through an
// end of another (neighbouring sweeps share a rectangle, axis-aligned edges and units a whole image apart
// would otherwise make such contacts everywhere). Callers take their answers from the search segments that
// pass near the boundary, so the moves only decide where to look.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "math/point2d.h"

namespace common_ketra {

struct SearchSegment {
    Point2D start;
    Point2D dir;
};

// The segment numbered `number` among the segments of NearestShiftOnSegments, for half-sizes w, h: unit u
// (0 the base unit, k the probe k - 1), polygon edge i and slot s numbered (u n + i) 8 + s, where slots 0 to
// 3 are the edge moved by the unit's four corners and 4 to 7 the right, left, top and bottom sides of the
// rectangle at the edge's first point.
SearchSegment SegmentOfTheSearch(std::span<const Point2D> points, double w, double h,
                                 std::span<const Point2D> probes, std::size_t number);

class FittingRegion {
public:
    // Nothing when the polygon has fewer than three points, the rectangle has no size, or the boundary does
    // not close up: the region cannot be trusted and the caller falls back to the search over all
    // candidates.
    static std::optional<FittingRegion> Build(std::span<const Point2D> points, double w, double h,
                                              std::span<const Point2D> probes);

    // No shift fits.
    bool Empty() const { return pieces_.empty(); }
    // The points of the boundary nearest to t: the nearest, and every other piece's nearest point within
    // `slack` of its distance. Returns that distance.
    double NearestBoundary(const Point2D& t, double slack, std::vector<Point2D>& points) const;
    std::size_t PieceCount() const { return pieces_.size(); }

private:
    struct Piece {
        Point2D a, b;  // on the moved copy, the region on the left
    };
    std::vector<Piece> pieces_;
};

// The fitting shifts of a convex polygon (counter-clockwise, as ConvexCounterClockwise gives it) for a
// rig whose corners (base unit and probes) are listed: the intersection of the polygon moved by minus each
// corner, built as one half-plane per edge offset by the farthest corner, in angular order. Empty when it
// has fewer than three vertices.
std::vector<Point2D> ConvexFittingRegion(std::span<const Point2D> convex, std::span<const Point2D> corners);

}  // namespace common_ketra
