// The renderer's rasterisation: triangles set up on the screen, rendered a row at a time into colours,
// coverage and fragments. Internal to the renderer.
#pragma once

#include <vector>

#include "host/camera.h"
#include "host/render_sample.h"
#include "render_scene.h"

namespace cinema::render {

struct ScreenTriangle {
    Float sx[3], sy[3];
    Float z[3];  // camera depth
    Vector n;    // world normal
    Int32 object = 0, polygon = 0;
    Int32 y0 = 0, y1 = 0;  // rows touched
};

// The triangles of the scene on the screen, clipped at the near plane, and for each band of kBandRows rows
// the triangles that touch it.
struct ScreenSetup {
    static constexpr Int32 kBandRows = 8;
    std::vector<ScreenTriangle> triangles;
    std::vector<std::vector<Int32>> bands;
};

ScreenSetup SetUpScreen(const Scene& scene, const CameraProjectionFrame& camera, Int32 width, Int32 height);

// One row's result: RGBA per pixel (linear, alpha = coverage) and, when asked, its fragments with the
// offset of each pixel's first (width + 1 offsets).
struct RowResult {
    std::vector<float> rgba;
    std::vector<VPFragment> fragments;
    std::vector<Int32> offsets;
};

// Renders row y with grid x grid samples per pixel.
void RenderRow(const Scene& scene, const ScreenSetup& setup, const CameraProjectionFrame& camera, Int32 width,
               Int32 y, int grid, bool keep_fragments, RowResult& out);

}  // namespace cinema::render
