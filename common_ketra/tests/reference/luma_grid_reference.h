// A beam's depth grid rasterised the plain way: every triangle clipped 2 cm in front of the lens, projected
// onto the grid over the picture enlarged 1.25 times, and each cell of its bounding box tested against the
// three edge functions. The standard the fast grid build is held to, cell for cell.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "math/luma_beams.h"

namespace common_ketra::reference {

// Returns n by n depths in row order, each the smallest depth of a triangle over the cell's
// centre, or 1e9 where there is none. Corners pass through the beam's to_local matrix into a frame
// where depth is minus z. What survives the clip is projected to grid units together with its
// reciprocal depth and drawn as a fan of triangles. An invalid beam yields the grid still filled
// with 1e9.
inline std::vector<float> LumaDepthGrid(const LumaBeam& beam, const std::vector<ReceiverTriangle>& triangles,
                                        std::int32_t n) {
    struct Point {
        double u, v, w;
    };
    std::vector<float> cells(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 1e9f);
    if (!beam.valid) return cells;
    const double* m = beam.to_local.m.data();
    const double sx = 1.25 * std::max(1e-9, beam.image_width_per_depth);
    const double sy = 1.25 * std::max(1e-9, beam.image_height_per_depth);
    const double size = n;
    const auto edge = [](const Point& a, const Point& b, double px, double py) {
        return (b.u - a.u) * (py - a.v) - (b.v - a.v) * (px - a.u);
    };
    const auto range = [n](double lo, double hi, std::int32_t& first, std::int32_t& last) {
        // The limits are clamped as doubles before the casts, so a far-off coordinate cannot
        // overflow the integer. The negated comparison refuses NaN as well as an empty range.
        const double f = std::max(std::floor(lo), 0.0);
        const double l = std::min(std::ceil(hi), static_cast<double>(n - 1));
        if (!(f <= l)) return false;
        first = static_cast<std::int32_t>(f);
        last = static_cast<std::int32_t>(l);
        return true;
    };
    for (const ReceiverTriangle& tri : triangles) {
        double local[3][3];
        const Vector3D* corners[3] = {&tri.a, &tri.b, &tri.c};
        for (int k = 0; k < 3; ++k) {
            const Vector3D& p = *corners[k];
            for (int row = 0; row < 3; ++row)
                local[k][row] =
                    m[4 * row] * p.x + m[4 * row + 1] * p.y + m[4 * row + 2] * p.z + m[4 * row + 3];
        }
        const auto project = [&](double x, double y, double z) {
            const double depth = -z;
            // With no shift, a width per depth of 1 and n = 64, the picture's edge at x / depth =
            // 0.5 lands at (0.5 / 1.25 + 0.5) * 64 = 57.6, which leaves a border around the
            // picture.
            return Point{((x + beam.shift_x_per_depth * z) / (depth * sx) + 0.5) * size,
                         ((y + beam.shift_y_per_depth * z) / (depth * sy) + 0.5) * size, 1.0 / depth};
        };
        // Clipping a triangle by one plane leaves at most four corners.
        Point poly[4];
        int count = 0;
        for (int e = 0; e < 3; ++e) {
            const double* a = local[e];
            const double* b = local[(e + 1) % 3];
            const bool a_in = a[2] <= -0.02, b_in = b[2] <= -0.02;
            if (a_in) poly[count++] = project(a[0], a[1], a[2]);
            if (a_in != b_in) {
                // The ends lie on different sides, so the divisor is not zero: z of -0.01 and
                // -0.03 give t = 0.5.
                const double t = (-0.02 - a[2]) / (b[2] - a[2]);
                poly[count++] = project(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, -0.02);
            }
        }
        for (int j = 1; j + 1 < count; ++j) {
            Point p0 = poly[0], p1 = poly[j], p2 = poly[j + 1];
            double area2 = edge(p0, p1, p2.u, p2.v);
            if (!(std::fabs(area2) > 1e-12)) continue;
            // Swapping two corners makes the area positive, so triangles of either winding pass
            // the same sign tests.
            if (area2 < 0.0) {
                std::swap(p1, p2);
                area2 = -area2;
            }
            std::int32_t c0, c1, r0, r1;
            if (!range(std::min({p0.u, p1.u, p2.u}), std::max({p0.u, p1.u, p2.u}), c0, c1)) continue;
            if (!range(std::min({p0.v, p1.v, p2.v}), std::max({p0.v, p1.v, p2.v}), r0, r1)) continue;
            for (std::int32_t r = r0; r <= r1; ++r) {
                for (std::int32_t c = c0; c <= c1; ++c) {
                    const double px = c + 0.5, py = r + 0.5;
                    const double w0 = edge(p1, p2, px, py), w1 = edge(p2, p0, px, py),
                                 w2 = edge(p0, p1, px, py);
                    if (w0 < 0.0 || w1 < 0.0 || w2 < 0.0) continue;
                    // Reciprocal depth, unlike depth, varies linearly over the projected triangle:
                    // halfway between depths 1 and 3 it is 2/3, which gives 1.5 and not 2.
                    const double inv_depth = (w0 * p0.w + w1 * p1.w + w2 * p2.w) / area2;
                    if (!(inv_depth > 0.0)) continue;
                    float& cell = cells[static_cast<std::size_t>(r) * n + c];
                    cell = std::min(cell, static_cast<float>(1.0 / inv_depth));
                }
            }
        }
    }
    return cells;
}

}  // namespace common_ketra::reference
