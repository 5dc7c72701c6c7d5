/*
 * Decides which lens shifts keep the picture inside an image circle, and converts custom shift
 * limits to and from display units. PointInPolygon carries RectInsidePolygon, which carries
 * ShiftFits, the exact test; FeasibleBoxOf gives only outer bounds, and RigLimitRegion intersects
 * moved copies of a convex polygon. For custom lenses, typed limits become a ShiftTravel, from
 * which the outline, the clamping and the zone follow. Lengths are in polygon units, which for the
 * custom outline are image widths.
 */
#include "math/image_circle.h"

#include <algorithm>
#include <cmath>

#include "math/polygon_edge_tests.h"

namespace common_ketra {

double ImageCircleHalfWidth(const ImageCirclePolygon& polygon) {
    return polygon.matrix_width * 0.5;
}

double ImageCircleHalfHeight(const ImageCirclePolygon& polygon) {
    const double height =
        polygon.aspect > 1e-6 ? polygon.matrix_width * polygon.aspect : polygon.matrix_width;
    return height * 0.5;
}

// Each edge the ray crosses flips the state, so an odd count means inside. Fewer than three points
// contain nothing, so a caller that treats an invalid polygon as no limit has to check IsValid
// before using these tests.
bool PointInPolygon(bool boundary_counts, std::span<const Point2D> p, double x, double y) {
    const std::size_t n = p.size();
    if (n < 3) return false;
    bool inside = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (polygon_edge::CrossesRay(p[i], p[(i + 1) % n], x, y)) inside = !inside;
    }
    if (inside) return true;
    if (!boundary_counts) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (polygon_edge::Touches(p[i], p[(i + 1) % n], x, y)) return true;
    }
    return false;
}

bool RectInsidePolygon(bool boundary_counts, double w, double hgt, std::span<const Point2D> p, double cx,
                       double cy) {
    if (!PointInPolygon(boundary_counts, p, cx - w, cy - hgt)) return false;
    if (!PointInPolygon(boundary_counts, p, cx + w, cy - hgt)) return false;
    if (!PointInPolygon(boundary_counts, p, cx + w, cy + hgt)) return false;
    if (!PointInPolygon(boundary_counts, p, cx - w, cy + hgt)) return false;
    // Four inside corners are not enough for a concave polygon, whose notch can reach in between
    // them. The box is shrunk by 1e-9 so that an edge running along a side does not count as a
    // cut.
    const double l = cx - w + 1e-9;
    const double r = cx + w - 1e-9;
    const double b = cy - hgt + 1e-9;
    const double t = cy + hgt - 1e-9;
    if (t > b && r > l) {
        const std::size_t n = p.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Point2D& a = p[i];
            const Point2D& e = p[(i + 1) % n];
            if (polygon_edge::CutsBox(a, e.x - a.x, e.y - a.y, l, r, b, t)) return false;
        }
    }
    return true;
}

// Probes are offsets from the tested shift, not shifts of their own, and a single one that does
// not fit rejects the whole shift.
bool ShiftFits(double h, double v, double half_w, double half_h, const ImageCirclePolygon& polygon,
               double margin, std::span<const Point2D> probes) {
    const double w = half_w - margin;
    const double hh = half_h - margin;
    if (!RectInsidePolygon(false, w, hh, polygon.points, h, v)) return false;
    for (const Point2D& p : probes) {
        if (!RectInsidePolygon(false, w, hh, polygon.points, h + p.x, v + p.y)) return false;
    }
    return true;
}

std::vector<Point2D> ConvexCounterClockwise(std::span<const Point2D> p) {
    const std::size_t n = p.size();
    if (n < 3) return {};
    // The sum is twice the signed area: positive for counter-clockwise points, negative for
    // clockwise ones, near zero for a degenerate outline.
    double area = 0.0;
    for (std::size_t i = 0; i < n; ++i) area += Cross2D(p[i], p[(i + 1) % n]);
    if (std::fabs(area) < 1e-12) return {};
    std::vector<Point2D> c(p.begin(), p.end());
    if (area < 0.0) std::reverse(c.begin(), c.end());
    for (std::size_t i = 0; i < n; ++i) {
        const Point2D& q = c[(i + n - 1) % n];
        const Point2D& pt = c[i];
        const Point2D& nx = c[(i + 1) % n];
        // A right turn makes the outline unusable here; the tolerance lets collinear points pass.
        if ((nx.y - pt.y) * (pt.x - q.x) - (nx.x - pt.x) * (pt.y - q.y) < -1e-9) return {};
    }
    return c;
}

void ClipPolygonToEdge(std::vector<Point2D>& region, const Point2D& a, const Point2D& b) {
    if (region.empty()) return;
    const auto side = [&](const Point2D& p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
    std::vector<Point2D> out;
    out.reserve(region.size() + 2);
    const std::size_t n = region.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point2D& p = region[i];
        const Point2D& q = region[(i + 1) % n];
        const double sp = side(p);
        const double sq = side(q);
        if (sp >= 0.0) out.push_back(p);
        // The signs must differ strictly, so a point exactly on the line is added once, by the
        // test above. With sp = 1 and sq = -3 the cut lies at 1 / 4 of the way from p to q.
        if ((sp > 0.0 && sq < 0.0) || (sp < 0.0 && sq > 0.0)) out.push_back(p + (q - p) * (sp / (sp - sq)));
    }
    region = std::move(out);
}

// s + d lies in the polygon exactly when s lies in the polygon moved by -d, so the answer is the
// intersection of the moved copies. For the unit square with deltas (0, 0) and (0.25, 0), the
// copies span x from 0 to 1 and from -0.25 to 0.75, leaving 0 to 0.75. The clipping keeps the left
// side of each edge and therefore depends on the counter-clockwise order.
std::vector<Point2D> RigLimitRegion(const ImageCirclePolygon& polygon, std::span<const Point2D> deltas) {
    if (polygon.points.size() < 3 || polygon.matrix_width <= 1e-6) return {};
    std::vector<Point2D> c = ConvexCounterClockwise(polygon.points);
    if (c.empty() || deltas.empty()) return c;
    std::vector<Point2D> region;
    region.reserve(c.size());
    for (const Point2D& p : c) region.push_back(p - deltas[0]);
    const std::size_t n = c.size();
    for (std::size_t k = 1; k < deltas.size() && !region.empty(); ++k) {
        for (std::size_t j = 0; j < n && !region.empty(); ++j) {
            ClipPolygonToEdge(region, c[j] - deltas[k], c[(j + 1) % n] - deltas[k]);
        }
    }
    if (region.size() < 3) region.clear();
    return region;
}

FeasibleBox FeasibleBoxOf(double half_w, double half_h, const ImageCirclePolygon& polygon, double margin,
                          std::span<const Point2D> probes) {
    FeasibleBox box;
    if (polygon.points.size() < 3) return box;
    double minx = polygon.points[0].x, maxx = minx, miny = polygon.points[0].y, maxy = miny;
    for (const Point2D& p : polygon.points) {
        minx = std::min(minx, p.x);
        maxx = std::max(maxx, p.x);
        miny = std::min(miny, p.y);
        maxy = std::max(maxy, p.y);
    }
    const double w = half_w - margin;
    const double h = half_h - margin;
    box.x_min = minx + w;
    box.x_max = maxx - w;
    box.y_min = miny + h;
    box.y_max = maxy - h;
    // Each probe can only narrow the box. With polygon x from -1 to 1, w = 0.5 and a probe at x =
    // 0.2, x_min stays -0.5 and x_max drops from 0.5 to 0.3.
    for (const Point2D& p : probes) {
        box.x_min = std::max(box.x_min, minx + w - p.x);
        box.x_max = std::min(box.x_max, maxx - w - p.x);
        box.y_min = std::max(box.y_min, miny + h - p.y);
        box.y_max = std::min(box.y_max, maxy - h - p.y);
    }
    box.valid = box.x_min <= box.x_max && box.y_min <= box.y_max;
    return box;
}

double ShiftFractionFromInput(double x) {
    const double f = std::max(x, 0.0);
    // 60 becomes 0.6, while exactly 10 is still taken as a fraction.
    return f > 10.0 ? f / 100.0 : f;
}

// Typed limits are fractions of half the picture, hence the 0.5; the vertical ones also take the
// aspect to end up in image widths. On a 1920 x 1080 matrix an upward limit of 60 gives 0.5 x
// 0.5625 x 0.6 = 0.16875.
ShiftTravel CustomShiftTravelRaw(double up, double down, double left, double right, std::int32_t matrix_h,
                                 std::int32_t matrix_v) {
    ShiftTravel t;
    t.aspect = static_cast<double>(std::max(matrix_v, 1)) / static_cast<double>(std::max(matrix_h, 1));
    t.up = 0.5 * t.aspect * ShiftFractionFromInput(up);
    t.down = 0.5 * t.aspect * ShiftFractionFromInput(down);
    t.left = 0.5 * ShiftFractionFromInput(left);
    t.right = 0.5 * ShiftFractionFromInput(right);
    return t;
}

std::vector<Point2D> CustomShiftZone(const ShiftTravel& t) {
    const double a = t.aspect / 2.0;
    // Moves the outer sides slightly outward, because ShiftFits does not count the boundary and
    // would otherwise reject a picture standing exactly at a limit.
    constexpr double kEps = 1e-7;
    return {{-0.5, -(t.down + a) - kEps}, {0.5, -(t.down + a) - kEps}, {0.5 + t.right + kEps, -a},
            {0.5 + t.right + kEps, a},    {0.5, t.up + a + kEps},      {-0.5, t.up + a + kEps},
            {-0.5 - t.left - kEps, a},    {-0.5 - t.left - kEps, -a}};
}

ImageCirclePolygon CustomLensShiftOutline(const ShiftTravel& travel) {
    ImageCirclePolygon polygon;
    polygon.points = CustomShiftZone(travel);
    polygon.matrix_width = 1.0;
    polygon.aspect = travel.aspect;
    return polygon;
}

// Clamps each axis first, then pulls the pair straight toward the origin until the used shares of
// both limits add up to 1. With right = 0.4 and up = 0.2, the pair (0.4, 0.2) has s = 2 and
// becomes (0.2, 0.1).
void HoldCustomShiftInZone(const ShiftTravel& t, double& h, double& v) {
    if (h > t.right) {
        h = t.right;
    } else if (h < -t.left) {
        h = -t.left;
    }
    if (v > t.up) {
        v = t.up;
    } else if (v < -t.down) {
        v = -t.down;
    }
    // A limit of practically zero adds no share: the clamp has already brought that coordinate to
    // about zero, and dividing by it would blow up.
    const auto term = [](double x, double limit) { return limit > 1e-12 ? std::fabs(x) / limit : 0.0; };
    const double s = term(h, h < 0.0 ? t.left : t.right) + term(v, v < 0.0 ? t.down : t.up);
    if (s > 1.000000001) {
        h /= s;
        v /= s;
    }
}

// Looks at one axis alone, so two values clamped here can still lie outside the diamond that
// HoldCustomShiftInZone enforces.
double ClampShiftAxis(const ShiftTravel& t, bool is_horizontal, double x) {
    const double lo = is_horizontal ? -t.left : -t.down;
    const double hi = is_horizontal ? t.right : t.up;
    if (x > hi) return hi;
    if (x < lo) return lo;
    return x;
}

double RoundToStep(double x, double step) {
    if (step <= 1e-12) return x;
    const double q = x / step;
    // The 0.005 absorbs floating-point noise: a quotient of 2.9999998 gives 3 steps, while 2.9
    // gives 2.
    return (q >= 0.0 ? std::floor(q + 0.005) : std::ceil(q - 0.005)) * step;
}

Point2D SnapShiftPairToDisplayPrecision(double h, double v, double aspect) {
    // Both steps equal 1e-4 once multiplied by ShiftDisplayScale, which is 0.01 on the percent
    // display, so stored and displayed values share one grid.
    return {RoundToStep(h, 5e-5), RoundToStep(v, aspect > 1e-6 ? aspect * 5e-5 : 5e-5)};
}

double ShiftDisplayScale(bool is_horizontal, std::int32_t matrix_h, std::int32_t matrix_v) {
    if (is_horizontal) return 2.0;
    if (matrix_h < 1 || matrix_v < 1) return 1.0;
    return 2.0 * static_cast<double>(matrix_h) / static_cast<double>(matrix_v);
}

double ShiftToDisplayPercent(double x, bool is_horizontal, std::int32_t matrix_h, std::int32_t matrix_v) {
    double y = ShiftDisplayScale(is_horizontal, matrix_h, matrix_v) * x / 1e-4;
    y = y >= 0.0 ? std::floor(y + 0.005) : std::ceil(y - 0.005);
    return y * 1e-4 * 100.0;
}

}  // namespace common_ketra
