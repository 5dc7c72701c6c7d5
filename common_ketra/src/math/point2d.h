// A point of the 2-D lens-shift plane. As a shift pair, x is the horizontal and y the vertical shift, both in
// image widths.
#pragma once

namespace common_ketra {

struct Point2D {
    double x = 0.0;
    double y = 0.0;

    constexpr Point2D operator+(const Point2D& o) const { return {x + o.x, y + o.y}; }
    constexpr Point2D operator-(const Point2D& o) const { return {x - o.x, y - o.y}; }
    constexpr Point2D operator*(double s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Point2D& o) const = default;
};

// z component of the 2-D cross product a x b.
constexpr double Cross2D(const Point2D& a, const Point2D& b) {
    return a.x * b.y - a.y * b.x;
}
constexpr double Dot2D(const Point2D& a, const Point2D& b) {
    return a.x * b.x + a.y * b.y;
}

}  // namespace common_ketra
