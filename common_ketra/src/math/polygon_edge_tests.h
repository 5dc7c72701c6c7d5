// The per-edge tests of the polygon containment tests, shared by the plain loops over every edge and by the
// indexed form that visits only the edges that can answer, so that both give the same answer.
#pragma once

#include <algorithm>

#include "math/point2d.h"

namespace common_ketra::polygon_edge {

// The edge a -> b crosses the ray from (x, y) toward +x (the crossing-number rule).
inline bool CrossesRay(const Point2D& a, const Point2D& b, double x, double y) {
    return ((y >= a.y && y < b.y) || (y < a.y && y >= b.y)) &&
           x < (y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x;
}

// (x, y) lies within 1e-9 of the edge a -> b.
inline bool Touches(const Point2D& a, const Point2D& b, double x, double y) {
    const Point2D d = b - a;
    const double len2 = Dot2D(d, d);
    double t = len2 > 1e-24 ? ((x - a.x) * d.x + (y - a.y) * d.y) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * d.x - x;
    const double ey = a.y + t * d.y - y;
    return ex * ex + ey * ey <= 1e-18;
}

// Liang-Barsky: does the segment a -> a + (dx, dy) pass through the open box [l, r] x [b, t]? Never for a
// segment that lies beside the closed box.
inline bool CutsBox(const Point2D& a, double dx, double dy, double l, double r, double b, double t) {
    double t0 = 0.0;
    double t1 = 1.0;
    if (dx == 0.0) {
        if (a.x <= l || r - a.x <= 0.0) return false;
    } else {
        const double tl = (l - a.x) / dx;
        const double tr = (r - a.x) / dx;
        if (dx > 0.0) {
            t0 = std::max(t0, tl);
            t1 = std::min(t1, tr);
        } else {
            t1 = std::min(t1, tl);
            t0 = std::max(t0, tr);
        }
    }
    if (dy == 0.0) {
        if (a.y <= b || t - a.y <= 0.0) return false;
    } else {
        const double tb = (b - a.y) / dy;
        const double tt = (t - a.y) / dy;
        if (dy > 0.0) {
            t0 = std::max(t0, tb);
            t1 = std::min(t1, tt);
        } else {
            t1 = std::min(t1, tb);
            t0 = std::max(t0, tt);
        }
    }
    return t1 - t0 > 1e-12;
}

}  // namespace common_ketra::polygon_edge
