// Triangle scan conversion shared by the view painter and the renderer: clipping at the camera's near
// plane, and the sample positions a screen triangle covers.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "host/types.h"

namespace cinema::raster {

// A corner in camera space with the values interpolated across the face.
struct ClipVertex {
    Vector c;
    std::array<Float, 10> a{};
};

// Clips a convex polygon of `n` corners (at most 4) to depth >= near; writes at most 5 corners into `out`
// and answers their count (0 when nothing is in front).
inline int ClipNear(const ClipVertex* in, int n, Float near, ClipVertex* out) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const ClipVertex& p = in[i];
        const ClipVertex& q = in[(i + 1) % n];
        const bool p_in = p.c.z >= near, q_in = q.c.z >= near;
        if (p_in) out[m++] = p;
        if (p_in != q_in) {
            const Float t = (near - p.c.z) / (q.c.z - p.c.z);
            ClipVertex v;
            v.c = p.c + (q.c - p.c) * t;
            for (std::size_t k = 0; k < v.a.size(); ++k) v.a[k] = p.a[k] + (q.a[k] - p.a[k]) * t;
            out[m++] = v;
        }
    }
    return m;
}

// Calls fn(x, y, s, l0, l1, l2) for every sample s of a grid x grid pattern in each pixel (x, y) of the
// rows [y0, y1] and columns [x0, x1] whose position lies inside the screen triangle (sx, sy), with the
// sample's screen-space barycentric weights. The samples sit a hair off the pixel grid, so that a sample on
// the shared edge of two triangles (a quadrangle's diagonal) falls into exactly one of them.
template <typename Fn>
void ForEachSample(const Float sx[3], const Float sy[3], int x0, int x1, int y0, int y1, int grid, Fn&& fn) {
    const Float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
    if (!(std::abs(area) > 1e-12) || !std::isfinite(area)) return;
    const Float lo_x = std::min({sx[0], sx[1], sx[2]}), hi_x = std::max({sx[0], sx[1], sx[2]});
    const Float lo_y = std::min({sy[0], sy[1], sy[2]}), hi_y = std::max({sy[0], sy[1], sy[2]});
    x0 = std::max(x0, static_cast<int>(std::floor(std::max(lo_x, -1e9))));
    x1 = std::min(x1, static_cast<int>(std::floor(std::min(hi_x, 1e9))));
    y0 = std::max(y0, static_cast<int>(std::floor(std::max(lo_y, -1e9))));
    y1 = std::min(y1, static_cast<int>(std::floor(std::min(hi_y, 1e9))));
    const Float inv = 1.0 / area;
    const Float step = 1.0 / grid;
    for (int y = y0; y <= y1; ++y) {
        for (int j = 0; j < grid; ++j) {
            const Float py = y + (j + 0.5) * step + 0.7e-7;
            for (int x = x0; x <= x1; ++x) {
                for (int i = 0; i < grid; ++i) {
                    const Float px = x + (i + 0.5) * step + 1.3e-7;
                    const Float l0 = ((sx[1] - px) * (sy[2] - py) - (sx[2] - px) * (sy[1] - py)) * inv;
                    const Float l1 = ((sx[2] - px) * (sy[0] - py) - (sx[0] - px) * (sy[2] - py)) * inv;
                    const Float l2 = 1.0 - l0 - l1;
                    if (l0 < 0.0 || l1 < 0.0 || l2 < 0.0) continue;
                    fn(x, y, j * grid + i, l0, l1, l2);
                }
            }
        }
    }
}

}  // namespace cinema::raster
