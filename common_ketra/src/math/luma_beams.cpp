/*
 * Computes illuminance by reducing each light to a beam of per-depth slopes, rasterising occluders
 * into that beam's depth grid and summing the lux of the beams that reach a point. A grid must be
 * initialised and then built before sampling reads it; a beam without a usable grid is sampled as
 * unshadowed. The grid's writer and reader use the same mapping from local coordinates to cells,
 * so a change to one must be made to the other. Both samplers go through the same helpers and add
 * beams in the same order, which keeps their sums identical.
 */
#include "math/luma_beams.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "util/fnv_hash.h"

namespace common_ketra {

namespace {

// Occludes compares against the same 1e9, so an empty cell never shadows; the two values must
// change together.
constexpr float kEmptyDepth = 1e9f;
constexpr double kNearClip = 0.02;

struct Local {
    double x, y, z;
};

inline Local ToLocal(const Matrix4x4& m, const Vector3D& p) {
    return {m.m[0] * p.x + m.m[1] * p.y + m.m[2] * p.z + m.m[3],
            m.m[4] * p.x + m.m[5] * p.y + m.m[6] * p.z + m.m[7],
            m.m[8] * p.x + m.m[9] * p.y + m.m[10] * p.z + m.m[11]};
}

// Bits of the pyramid planes the local point lies outside of: 1 near, 2 right, 4 left, 8 top, 16 bottom.
inline unsigned OutsideBits(const LumaBeam& b, const Local& q) {
    // With a picture width of 0.5 per metre and no shift, a point at z = -4 gets bit 2 once x
    // exceeds 1. The side tests are plain half-spaces even behind the lens, which is what lets one
    // plane reject a whole group of points.
    const double hw = b.image_width_per_depth / 2.0;
    const double hh = b.image_height_per_depth / 2.0;
    unsigned bits = 0;
    if (q.z >= -1e-6) bits |= 1;
    if (q.x + (hw + b.shift_x_per_depth) * q.z > 0.0) bits |= 2;
    if ((hw - b.shift_x_per_depth) * q.z - q.x > 0.0) bits |= 4;
    if (q.y + (hh + b.shift_y_per_depth) * q.z > 0.0) bits |= 8;
    if ((hh - b.shift_y_per_depth) * q.z - q.y > 0.0) bits |= 16;
    return bits;
}

// A vertex of the clipped triangle in grid coordinates with its inverse depth.
struct GridVertex {
    double u, v, w;
};

// Twice the signed area of a, b and the point. It is linear in px, which lets NarrowToEdge solve
// for the column where it changes sign.
inline double EdgeFunction(const GridVertex& a, const GridVertex& b, double px, double py) {
    return (b.u - a.u) * (py - a.v) - (b.v - a.v) * (px - a.u);
}

// Narrows the columns [first, last] of the row at py to those that may hold EdgeFunction(a, b, px, py) >= 0,
// px = c + 0.5: the edge's crossing widened by a margin far above the function's rounding, so that every
// column left out evaluates below zero and the columns kept are tested exactly as before. Leaves the range
// as it is when the bound is not finite; false when no column is left.
inline bool NarrowToEdge(const GridVertex& a, const GridVertex& b, double py, std::int32_t& first,
                         std::int32_t& last) {
    const double k = (b.u - a.u) * (py - a.v);
    const double d = b.v - a.v;
    if (d == 0.0) return true;                  // the same value at every column
    // For an edge from (0, 0) to (10, 10) at py = 4.5, k / d is 4.5 and the crossing is column 4;
    // the margin keeps columns up to 5, and the exact edge test then rejects 5.
    const double crossing = a.u + k / d - 0.5;  // in column units
    const double margin = 1.0 + 1e-9 * (std::fabs(k / d) + std::fabs(a.u) + std::fabs(crossing));
    if (!std::isfinite(crossing) || !std::isfinite(margin)) return true;
    if (d > 0.0) {
        // Non-negative left of the crossing.
        const double l = std::floor(crossing + margin);
        // Bounding the value before the cast keeps it within int32. A last of -1 leaves an empty
        // range, because first is never negative.
        if (l < static_cast<double>(last)) last = static_cast<std::int32_t>(std::max(l, -1.0));
    } else {
        const double f = std::ceil(crossing - margin);
        if (f > static_cast<double>(first)) first = static_cast<std::int32_t>(std::min(f, 1e9));
    }
    return first <= last;
}

// Column or row range of [lo, hi] inside [0, n - 1], clamped in floating point before any conversion.
inline bool CellRange(double lo, double hi, std::int32_t n, std::int32_t& first, std::int32_t& last) {
    const double f = std::max(std::floor(lo), 0.0);
    const double l = std::min(std::ceil(hi), static_cast<double>(n - 1));
    // Negated so that NaN bounds also give no range. With n = 4, [-3.2, 5.1] becomes 0 to 3, while
    // [5, 7] puts f = 5 above l = 3 and fails.
    if (!(f <= l)) return false;
    first = static_cast<std::int32_t>(f);
    last = static_cast<std::int32_t>(l);
    return true;
}

// Without the margin a surface drawn into the grid could shadow itself, since a cell holds one
// depth for all the points that fall in it. At t = 5 an occluder must be nearer than 4.9; at t =
// 0.2 the 1 cm floor applies and the limit is 0.19.
inline bool Occludes(double d, double t) {
    return d < 1e9 && t > 0.0 && d < t - std::max(0.02 * t, 0.01);
}

// A beam's depth grid when it has a usable one (cells null otherwise).
struct CellGrid {
    const float* cells = nullptr;
    std::int32_t n = 0;
};

inline CellGrid GridCells(const LumaBeamSet& set, std::size_t i) {
    // Null cells mean no shadow to the samplers. The size check is what permits indexing up to n *
    // n later, and the pointer returned is borrowed from the set's grid.
    if (i >= set.grids.size() || !set.grids[i]) return {};
    const LumaSpatialGrid& g = *set.grids[i];
    if (g.n <= 0 || g.cells.size() != static_cast<std::size_t>(g.n) * static_cast<std::size_t>(g.n))
        return {};
    return {g.cells.data(), g.n};
}

// Where a valid beam's picture holds p with a cross-section of positive size: fills the point's depth t,
// its picture coordinates x', y' and the cross-section w x h there. Exactly the tests of the sampling.
inline bool PictureHolds(const LumaBeam& b, const Vector3D& p, double& t, double& x, double& y, double& w,
                         double& h) {
    const double* m = b.to_local.m.data();
    const double z = m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11];
    // The negated comparisons make NaN coordinates fail. On false some outputs may be unset, so
    // callers must not read them.
    if (!(z < -1e-6)) return false;
    t = -z;
    x = (m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3]) + b.shift_x_per_depth * z;
    if (!(std::fabs(x) <= b.image_width_per_depth * t * 0.5)) return false;
    y = (m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7]) + b.shift_y_per_depth * z;
    if (!(std::fabs(y) <= b.image_height_per_depth * t * 0.5)) return false;
    w = b.width0 + b.width_slope * t;
    h = b.height0 + b.height_slope * t;
    // A beam whose aperture is wider than its picture narrows with depth: width0 = 0.2 with a
    // slope of -0.1 reaches zero at 2 m, and PictureLux must not divide by that.
    return w > 0.0 && h > 0.0;
}

constexpr std::size_t kNoCell = std::numeric_limits<std::size_t>::max();

// The cell of the beam's depth grid that a point of the picture falls in, kNoCell outside the grid.
inline std::size_t ShadowCell(const LumaBeam& b, const CellGrid& grid, double t, double x, double y) {
    const double size = static_cast<double>(grid.n);
    // The picture fills 1 / 1.25 = 0.8 of the grid, so its right edge maps to 0.4 + 0.5 = 0.9,
    // column 460 of 512. The factor and the 1e-9 floor must match sx and sy in BuildRows.
    const double col = (x / (1.25 * t * std::max(b.image_width_per_depth, 1e-9)) + 0.5) * size;
    const double row = (y / (1.25 * t * std::max(b.image_height_per_depth, 1e-9)) + 0.5) * size;
    // Tested before the casts, where a value just below zero would be truncated into cell 0.
    if (!(col >= 0.0 && col < size && row >= 0.0 && row < size)) return kNoCell;
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.n) + static_cast<std::size_t>(col);
}

inline double PictureLux(const LumaBeam& b, double w, double h) {
    // PictureHolds has already ensured that w and h are positive; 3000 lumens over 2 x 1.5 m give
    // 1000 lux.
    return b.lumens > 0.0 ? b.lumens / (w * h) : 0.0;
}

// A block of points sampled beam after beam in two passes: the first finds the points the beam lights,
// with their lux and shadow cell, the second reads all those cells at once, so that the reads of the
// depth grid overlap instead of waiting one after the other.
constexpr std::size_t kBeamBlock = 512;

// Scratch arrays whose first entries, up to the number found, belong to the beam in hand; the next
// Add overwrites them. The 16-bit point index limits kBeamBlock to 65536.
struct BeamPass {
    std::uint16_t point[kBeamBlock];
    std::size_t cell[kBeamBlock];
    double depth[kBeamBlock];
    double lux[kBeamBlock];

    // Adds the beam's lux at points[j] to sum[j], j < count <= kBeamBlock.
    void Add(const LumaBeam& b, const CellGrid& grid, const Vector3D* points, std::size_t count,
             double* sum) {
        std::size_t found = 0;
        for (std::size_t j = 0; j < count; ++j) {
            double t, x, y, w, h;
            if (!PictureHolds(b, points[j], t, x, y, w, h)) continue;
            point[found] = static_cast<std::uint16_t>(j);
            cell[found] = grid.cells != nullptr ? ShadowCell(b, grid, t, x, y) : kNoCell;
            depth[found] = t;
            lux[found] = PictureLux(b, w, h);
            ++found;
        }
        if (grid.cells == nullptr) {
            for (std::size_t k = 0; k < found; ++k) sum[point[k]] += lux[k];
            return;
        }
        for (std::size_t k = 0; k < found; ++k) {
            const bool inside = cell[k] != kNoCell;
            // The & does not short-circuit, so a cell is read for each point found. Index 0 exists
            // in any usable grid and replaces kNoCell for that read, whose outcome inside then
            // masks off.
            const bool shadowed = inside & Occludes(grid.cells[inside ? cell[k] : 0], depth[k]);
            sum[point[k]] += shadowed ? 0.0 : lux[k];  // adding 0 leaves the sum, never negative, as it is
        }
    }
};

}  // namespace

LumaBeam MakeLumaBeam(const ProjectorLightSource& light) {
    Matrix4x4 inverse;
    try {
        inverse = light.frame.Inverse();
    } catch (const std::runtime_error&) {
        // A degenerate frame (a projector scaled to zero): the beam reaches nothing.
        LumaBeam beam;
        beam.position = light.frame.Translation();
        beam.lumens = light.lumens;
        return beam;
    }
    return MakeLumaBeam(light, inverse);
}

LumaBeam MakeLumaBeam(const ProjectorLightSource& light, const Matrix4x4& inverse_frame) {
    LumaBeam beam;
    beam.to_local = inverse_frame;
    beam.position = light.frame.Translation();
    beam.lumens = light.lumens;
    const double w = light.screen_width;
    const double d = light.screen_distance;
    // Negated so that NaN is refused too. The beam returned here stays invalid, with its slopes at
    // zero.
    if (!(w > 0.0) || !(light.aspect > 0.0) || !(d > 0.0)) return beam;
    const double h = light.aspect * w;
    beam.valid = true;
    const double n = light.nominal_distance;
    if (n > 1e-6) {
        const double m = light.matrix_width;
        beam.shift_x_per_depth = -light.lens_shift_h * w / (m * n);
        beam.shift_y_per_depth = light.lens_shift_v * (light.shift_base_is_height ? h : w) / (m * n);
    }
    const double e = std::max(light.aperture_width, 0.0);
    // The cross-section starts as an e x e square at the lens and reaches w x h at distance d,
    // whereas the picture starts from a point. With e = 0.1, w = 2.1 and d = 4, at 2 m the section
    // is 1.1 wide and the picture 1.05.
    beam.width0 = e;
    beam.height0 = e;
    beam.width_slope = (w - e) / d;
    beam.height_slope = (h - e) / d;
    beam.image_width_per_depth = w / d;
    beam.image_height_per_depth = h / d;
    return beam;
}

bool LumaBeam::CoversAnyPoint(const Vector3D* points, std::int32_t count) const {
    if (count < 1 || points == nullptr || !valid) return false;
    // Holds the planes that the points so far all lie outside of. Two points with bits 2 and 4
    // leave 0, so the answer is true though neither is in the picture: the test errs towards
    // keeping a beam.
    unsigned mask = 31;
    for (std::int32_t i = 0; i < count; ++i) {
        mask &= OutsideBits(*this, ToLocal(to_local, points[i]));
        if (mask == 0) return true;
    }
    return false;
}

// A box lies outside a plane exactly when its eight corners do, so testing the corners is enough,
// even for a box that encloses the pyramid.
bool LumaBeam::CoversBox(const Vector3D& lo, const Vector3D& hi) const {
    const Vector3D corners[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, hi.y, lo.z},
                                 {hi.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                                 {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}};
    return CoversAnyPoint(corners, 8);
}

std::uint64_t LumaBeam::Hash() const {
    FnvHash hash;
    const auto mix = [&hash](std::uint64_t word) { hash.MixWord(word); };
    // Bit patterns are mixed, so 0.0 and -0.0 hash differently, and the order of the fields is
    // part of the result. The position is not mixed in.
    for (int i = 0; i < 12; ++i) mix(std::bit_cast<std::uint64_t>(to_local.m[i]));
    for (const double v : {shift_x_per_depth, shift_y_per_depth, width0, width_slope, height0, height_slope,
                           image_width_per_depth, image_height_per_depth, lumens}) {
        mix(std::bit_cast<std::uint64_t>(v));
    }
    mix(valid ? std::bit_cast<std::uint64_t>(1.0) : 0u);
    return hash.Value();
}

void LumaSpatialGrid::Init(std::int32_t size) {
    n = size < 2 ? 1 : std::min(size, kMaxLumaGridSize);
    // This also wipes earlier depths. Building can only lower a cell, so a grid reused for other
    // occluders needs Init first.
    cells.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), kEmptyDepth);
}

void LumaSpatialGrid::Build(const LumaBeam& beam, const ReceiverTriangle* triangles, std::size_t count,
                            std::int32_t excluded_id) {
    BuildRows(beam, triangles, count, excluded_id, 0, n);
}

void LumaSpatialGrid::BuildRows(const LumaBeam& beam, const ReceiverTriangle* triangles, std::size_t count,
                                std::int32_t excluded_id, std::int32_t row_begin, std::int32_t row_end) {
    row_begin = std::max(row_begin, 0);
    row_end = std::min(row_end, n);
    if (!beam.valid || n <= 0 || triangles == nullptr || count == 0 || row_begin >= row_end) return;
    if (cells.size() != static_cast<std::size_t>(n) * static_cast<std::size_t>(n)) return;
    const double sx = 1.25 * std::max(1e-9, beam.image_width_per_depth);
    const double sy = 1.25 * std::max(1e-9, beam.image_height_per_depth);
    const double size = static_cast<double>(n);

    const auto project = [&](const Local& q) {
        const double depth = -q.z;
        return GridVertex{((q.x + beam.shift_x_per_depth * q.z) / (depth * sx) + 0.5) * size,
                          ((q.y + beam.shift_y_per_depth * q.z) / (depth * sy) + 0.5) * size, 1.0 / depth};
    };

    for (std::size_t i = 0; i < count; ++i) {
        const ReceiverTriangle& tri = triangles[i];
        if (tri.id >= 0 && tri.id == excluded_id) continue;
        const Local corners[3] = {ToLocal(beam.to_local, tri.a), ToLocal(beam.to_local, tri.b),
                                  ToLocal(beam.to_local, tri.c)};
        if (corners[0].z > -kNearClip && corners[1].z > -kNearClip && corners[2].z > -kNearClip) continue;

        // Clip against z = -0.02, keeping the part in front of it.
        GridVertex poly[4];
        int count_v = 0;
        for (int e = 0; e < 3; ++e) {
            const Local& a = corners[e];
            const Local& b = corners[(e + 1) % 3];
            const bool a_in = a.z <= -kNearClip;
            const bool b_in = b.z <= -kNearClip;
            if (a_in) poly[count_v++] = project(a);
            if (a_in != b_in) {
                // The ends lie on different sides, so the divisor is not zero. An edge from z =
                // -0.01 to z = -0.05 is cut at t = 0.25.
                const double t = (-kNearClip - a.z) / (b.z - a.z);
                poly[count_v++] = project({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, -kNearClip});
            }
        }
        if (count_v < 3) continue;
        bool all_left = true, all_right = true, all_below = true, all_above = true;
        for (int k = 0; k < count_v; ++k) {
            all_left = all_left && poly[k].u < 0.0;
            all_right = all_right && poly[k].u > size;
            all_below = all_below && poly[k].v < 0.0;
            all_above = all_above && poly[k].v > size;
        }
        if (all_left || all_right || all_below || all_above) continue;

        // The clipped outline is convex, so a fan from its first vertex covers it; four vertices
        // give (0, 1, 2) and (0, 2, 3).
        for (int j = 1; j + 1 < count_v; ++j) {
            GridVertex p0 = poly[0], p1 = poly[j], p2 = poly[j + 1];
            double area2 = EdgeFunction(p0, p1, p2.u, p2.v);
            if (!(std::fabs(area2) > 1e-12)) continue;
            // Swapping two corners makes the winding positive, so inside means three non-negative
            // edge values whichever way the triangle faces the lens.
            if (area2 < 0.0) {
                std::swap(p1, p2);
                area2 = -area2;
            }
            std::int32_t c0, c1, r0, r1;
            if (!CellRange(std::min({p0.u, p1.u, p2.u}), std::max({p0.u, p1.u, p2.u}), n, c0, c1)) continue;
            if (!CellRange(std::min({p0.v, p1.v, p2.v}), std::max({p0.v, p1.v, p2.v}), n, r0, r1)) continue;
            // The band limits just the rows visited and enters no cell's arithmetic, so a cell
            // gets the same depth however the rows are divided.
            r0 = std::max(r0, row_begin);
            r1 = std::min(r1, row_end - 1);
            for (std::int32_t r = r0; r <= r1; ++r) {
                const double py = r + 0.5;
                std::int32_t first = c0, last = c1;
                if (!NarrowToEdge(p1, p2, py, first, last) || !NarrowToEdge(p2, p0, py, first, last) ||
                    !NarrowToEdge(p0, p1, py, first, last)) {
                    continue;
                }
                for (std::int32_t c = first; c <= last; ++c) {
                    const double px = c + 0.5;
                    const double w0 = EdgeFunction(p1, p2, px, py);
                    const double w1 = EdgeFunction(p2, p0, px, py);
                    const double w2 = EdgeFunction(p0, p1, px, py);
                    // Zero counts as inside, so triangles sharing an edge leave no gap along it. A
                    // cell hit twice keeps the smaller depth, which also makes the triangle order
                    // irrelevant.
                    if (w0 < 0.0 || w1 < 0.0 || w2 < 0.0) continue;
                    // The three weights add up to area2. Inverse depth is linear across the
                    // picture while depth is not: halfway between depths 2 and 4 it is 0.375, a
                    // depth of 2.67 rather than 3.
                    const double inv_depth = (w0 * p0.w + w1 * p1.w + w2 * p2.w) / area2;
                    if (!(inv_depth > 0.0)) continue;
                    float& cell = cells[static_cast<std::size_t>(r) * n + c];
                    cell = std::min(cell, static_cast<float>(1.0 / inv_depth));
                }
            }
        }
    }
}

void LumaBeamSet::BeamsTouching(const Vector3D& box_min, const Vector3D& box_max,
                                std::vector<std::int32_t>& out) const {
    out.clear();
    // The indices come out ascending and can serve as the samplers' list; invalid beams fail
    // CoversBox and are left out.
    for (std::size_t i = 0; i < beams.size(); ++i) {
        if (beams[i].CoversBox(box_min, box_max)) out.push_back(static_cast<std::int32_t>(i));
    }
}

bool ShadowDepthOccludes(double d, double t) {
    return Occludes(d, t);
}

double SampleLuxAt(const LumaBeamSet& set, const Vector3D& p, const std::int32_t* indices,
                   std::int32_t count) {
    const std::int32_t total = indices == nullptr ? static_cast<std::int32_t>(set.beams.size()) : count;
    if (total <= 0) return 0.0;
    double sum = 0.0;
    for (std::int32_t k = 0; k < total; ++k) {
        const std::int32_t i = indices == nullptr ? k : indices[k];
        // Indices outside the set are skipped, while an index listed twice adds its beam twice.
        if (i < 0 || static_cast<std::size_t>(i) >= set.beams.size()) continue;
        const LumaBeam& b = set.beams[i];
        double t, x, y, w, h;
        if (!b.valid || !PictureHolds(b, p, t, x, y, w, h)) continue;
        if (const CellGrid grid = GridCells(set, static_cast<std::size_t>(i)); grid.cells != nullptr) {
            const std::size_t cell = ShadowCell(b, grid, t, x, y);
            if (cell != kNoCell && Occludes(grid.cells[cell], t)) continue;
        }
        sum += PictureLux(b, w, h);
    }
    return sum;
}

void SampleLuxAtPoints(const LumaBeamSet& set, std::span<const Vector3D> points, const std::int32_t* indices,
                       std::int32_t count, std::span<double> out) {
    const std::size_t n = std::min(points.size(), out.size());
    const std::int32_t total = indices == nullptr ? static_cast<std::int32_t>(set.beams.size()) : count;
    BeamPass pass;
    double sum[kBeamBlock];
    for (std::size_t first = 0; first < n; first += kBeamBlock) {
        const std::size_t block = std::min(kBeamBlock, n - first);
        std::fill_n(sum, block, 0.0);
        // Beams are added in the order SampleLuxAt uses, so each sum is rounded the same way;
        // another order could change the last digits.
        for (std::int32_t k = 0; k < total; ++k) {
            const std::int32_t i = indices == nullptr ? k : indices[k];
            if (i < 0 || static_cast<std::size_t>(i) >= set.beams.size() || !set.beams[i].valid) continue;
            pass.Add(set.beams[i], GridCells(set, static_cast<std::size_t>(i)), points.data() + first, block,
                     sum);
        }
        // Reached even when no beam is listed, so the points then get 0; entries of out past n are
        // left untouched.
        std::copy_n(sum, block, out.begin() + static_cast<std::ptrdiff_t>(first));
    }
}

}  // namespace common_ketra
