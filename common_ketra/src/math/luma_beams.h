// The illuminance ("luma") map's inner loop: each projector light reduced to a compact beam (its inverse
// frame and per-depth slopes), a conservative pyramid test to cull receivers, a square depth grid of each
// beam's occluders seen from the lens, and the lux of every unshadowed beam summed at a point. Metres and
// lux. Everything here only reads shared data except LumaSpatialGrid::Build, which writes its own grid; the
// sampling allocates nothing and never throws.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "math/light_source.h"
#include "math/matrix4x4.h"
#include "math/vector3d.h"

namespace common_ketra {

struct LumaBeam {
    bool valid = false;
    Matrix4x4 to_local;  // world to light-local; the light looks along local -Z
    Vector3D position;   // lens point, world
    // The picture centre at depth t lies at (shift_x_per_depth t, shift_y_per_depth t) in local X and Y.
    double shift_x_per_depth = 0.0;
    double shift_y_per_depth = 0.0;
    // Beam cross-section at depth t: (width0 + width_slope t) x (height0 + height_slope t).
    double width0 = 0.0;
    double width_slope = 0.0;
    double height0 = 0.0;
    double height_slope = 0.0;
    // Picture size per metre of depth; its edges run through the lens point.
    double image_width_per_depth = 0.0;
    double image_height_per_depth = 0.0;
    double lumens = 0.0;

    // False only when every point lies outside one and the same of the pyramid's five planes.
    bool CoversAnyPoint(const Vector3D* points, std::int32_t count) const;
    bool CoversBox(const Vector3D& box_min, const Vector3D& box_max) const;
    // FNV-1a over the local frame's rows 0 to 2, the per-depth fields, the lumens and the valid flag.
    std::uint64_t Hash() const;
};

struct ReceiverTriangle {
    Vector3D a;
    Vector3D b;
    Vector3D c;
    std::int32_t id = -1;
};

// The smallest occluder depth seen through each cell from the lens (1e9 where nothing is), over the beam's
// picture enlarged 1.25 times about its centre; cell (row r, column c) is cells[r n + c].
// Largest edge of a depth grid, in cells (the callers use 512).
inline constexpr std::int32_t kMaxLumaGridSize = 4096;

struct LumaSpatialGrid {
    std::int32_t n = 0;
    std::vector<float> cells;

    // n x n cells of 1e9; n below 2 gives a single cell.
    // n = size (1 below 2, at most kMaxLumaGridSize) and n x n cells of 1e9.
    void Init(std::int32_t size);
    // Rasterises the triangles (but those whose id is excluded_id, when it is not negative) into the grid,
    // perspective-correct, clipped 2 cm in front of the lens.
    void Build(const LumaBeam& beam, const ReceiverTriangle* triangles, std::size_t count,
               std::int32_t excluded_id);
    // The same, writing only the rows row_begin to row_end (exclusive): builds of disjoint row bands may run
    // side by side on one grid, and together give exactly the whole build.
    void BuildRows(const LumaBeam& beam, const ReceiverTriangle* triangles, std::size_t count,
                   std::int32_t excluded_id, std::int32_t row_begin, std::int32_t row_end);
};

struct LumaBeamSet {
    std::vector<LumaBeam> beams;
    // grids[i] belongs to beams[i]; the list may be shorter and entries may be empty. Complete before
    // reading.
    std::vector<std::shared_ptr<const LumaSpatialGrid>> grids;

    // Clears `out`, then lists in order the beams that may reach the box.
    void BeamsTouching(const Vector3D& box_min, const Vector3D& box_max,
                       std::vector<std::int32_t>& out) const;
};

// An invalid beam (it reaches nothing) when the light has no size or distance, or when its frame cannot be
// inverted.
LumaBeam MakeLumaBeam(const ProjectorLightSource& light);
// The same with the frame's inverse already at hand.
LumaBeam MakeLumaBeam(const ProjectorLightSource& light, const Matrix4x4& inverse_frame);

// An occluder in front of the point by more than 2 % of its depth and at least 1 cm.
bool ShadowDepthOccludes(double cell_depth, double point_depth);

// Lux at a world point from the listed beams (every beam when indices is null): each beam whose picture
// pyramid holds the point and whose depth grid does not shadow it adds its lumens over its cross-section.
double SampleLuxAt(const LumaBeamSet& set, const Vector3D& point, const std::int32_t* indices,
                   std::int32_t count);
// SampleLuxAt at every point: out[i] is exactly SampleLuxAt(set, points[i], indices, count), for
// min(points.size(), out.size()) points. Blocks of points go beam after beam, first finding the lit points
// and then reading their depth-grid cells together, so that the reads overlap; allocates nothing.
void SampleLuxAtPoints(const LumaBeamSet& set, std::span<const Vector3D> points, const std::int32_t* indices,
                       std::int32_t count, std::span<double> out);

}  // namespace common_ketra
