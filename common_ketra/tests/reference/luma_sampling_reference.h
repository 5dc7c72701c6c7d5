// Illuminance at a point written straight from its formulas, one beam after the other with the three
// divisions of each beam and the shadow test out of line: the standard the fast sampling is held to, bit for
// bit, in the tests and the benchmarks.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "math/luma_beams.h"

namespace common_ketra::reference {

// Sums the lux of the beams whose picture covers the point and whose depth grid does not shadow
// it. A null index list means every beam of the set; otherwise the first count entries are used,
// where indices out of range are skipped and a repeated index counts again. Each beam carries the
// point into its own frame and drops it at the first test it fails.
inline double SampleLuxAt(const LumaBeamSet& set, const Vector3D& p, const std::int32_t* indices,
                          std::int32_t count) {
    const std::int32_t total = indices == nullptr ? static_cast<std::int32_t>(set.beams.size()) : count;
    if (total <= 0) return 0.0;
    double sum = 0.0;
    for (std::int32_t k = 0; k < total; ++k) {
        const std::int32_t i = indices == nullptr ? k : indices[k];
        if (i < 0 || static_cast<std::size_t>(i) >= set.beams.size()) continue;
        const LumaBeam& b = set.beams[i];
        if (!b.valid) continue;
        const double* m = b.to_local.m.data();
        const double lx = m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3];
        const double ly = m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7];
        const double lz = m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11];
        // Only points in front of the lens go on, so t is positive in the divisions below. The
        // negated form also drops NaN, here and in the next tests.
        if (!(lz < -1e-6)) continue;
        const double t = -lz;
        const double x = lx + b.shift_x_per_depth * lz;
        if (!(std::fabs(x) <= b.image_width_per_depth * t * 0.5)) continue;
        const double y = ly + b.shift_y_per_depth * lz;
        if (!(std::fabs(y) <= b.image_height_per_depth * t * 0.5)) continue;
        const double w = b.width0 + b.width_slope * t;
        const double h = b.height0 + b.height_slope * t;
        if (!(w > 0.0) || !(h > 0.0)) continue;
        const double lux = b.lumens > 0.0 ? b.lumens / (w * h) : 0.0;
        if (static_cast<std::size_t>(i) < set.grids.size() && set.grids[i]) {
            const LumaSpatialGrid& g = *set.grids[i];
            // A grid whose cell count does not match its size is ignored, and the beam counts as
            // unshadowed.
            if (g.n > 0 && g.cells.size() == static_cast<std::size_t>(g.n) * static_cast<std::size_t>(g.n)) {
                const double size = static_cast<double>(g.n);
                // Uses the same 1.25 enlargement as the depth grid: for n = 64 the picture spans
                // columns 6.4 to 57.6.
                const double col = (x / (1.25 * t * std::max(b.image_width_per_depth, 1e-9)) + 0.5) * size;
                const double row = (y / (1.25 * t * std::max(b.image_height_per_depth, 1e-9)) + 0.5) * size;
                if (col >= 0.0 && col < size && row >= 0.0 && row < size) {
                    const float cell =
                        g.cells[static_cast<std::size_t>(row) * g.n + static_cast<std::size_t>(col)];
                    if (ShadowDepthOccludes(cell, t)) continue;
                }
            }
        }
        sum += lux;
    }
    return sum;
}

}  // namespace common_ketra::reference
