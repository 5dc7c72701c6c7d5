// The viewport illuminance ("luma") map's state and its cell build: every receiver face is cut into a grid
// of cells, measured at the cell corners, split where the light changes quickly, and kept per tile of 8 x 4
// cells so that the next build reuses every tile that did not change. Host world centimetres and lux. The
// build runs on the drawing thread with two parallel loops and fixed budgets; nothing leaves it by throwing.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "host/base_draw.h"
#include "host/document.h"
#include "host/types.h"
#include "math/luma_beams.h"
#include "projector/illumination/luma_cell_list.h"
#include "projector/illumination/luma_receivers.h"
#include "projector/illumination/luma_settings.h"

namespace cinema {

// Budgets and sizes of one build.
inline constexpr double kLumaSmallestCell = 0.2;              // cm
inline constexpr std::int32_t kLumaMaxCellsPerSide = 64;      // per face and direction
inline constexpr std::int64_t kLumaGridPointBudget = 220000;  // base grid points before scaling
inline constexpr std::int32_t kLumaTileColumns = 8;           // u
inline constexpr std::int32_t kLumaTileRows = 4;              // v
inline constexpr std::int64_t kLumaSampleBudget = 400000;
inline constexpr std::int64_t kLumaCellBudget = 160000;
inline constexpr std::int64_t kLumaSamplesPerSplit = 5;
inline constexpr std::int64_t kLumaCellsPerSplit = 3;
inline constexpr double kLumaShortestSplitEdge = 0.15;  // cm
inline constexpr double kLumaSplitContrast = 0.06;      // of the largest corner lux
inline constexpr const char* kLumaBudgetNotice =
    "[LumaMap] overlay budget reached: the map is coarser than asked. Raise \"Detail (cell size)\", lower "
    "\"Edge Refinement\", or hide geometry. (The rendered map is per-pixel and unaffected.)";

// A receiver face, or one tile of it.
struct LumaTile {
    Vector a, b, c, d;                // cm: u runs from A to B (and D to C), v from A to D (and B to C)
    Vector lift;                      // added to every sample
    std::int32_t nu = 1, nv = 1;      // cells of the whole face
    std::int32_t row0 = 0, row1 = 1;  // rows of the tile, row1 exclusive
    std::int32_t col0 = 0, col1 = 1;  // columns of the tile, col1 exclusive
    std::int32_t beam_start = 0, beam_count = 0;  // slice of the build's beam index list
    std::uint64_t key = 0;
    std::uint64_t content_hash = 0;
    std::uint64_t geometry_hash = 0;
    std::int32_t polygon_index = 0;
    bool reused = false;
};

struct LumaTileResult {
    std::uint64_t content_hash = 0;
    std::uint64_t geometry_hash = 0;
    std::int32_t polygon_index = 0;
    std::int64_t samples = 0;  // evaluations, refinement included
    std::int64_t cells = 0;    // base cells plus 3 per split
    bool partial = false;      // a split was refused for lack of budget
    LumaTileCells lists;
};

// The overlay of one document. Beam owners are held by GUID.
struct LumaMapOverlay {
    // The cells of the last build, read in place from the tile cache's lists.
    LumaCellList cells;
    const BaseDocument* document = nullptr;
    std::uint64_t rebuild_key = 0;
    double display_min = 0.0;
    double display_max = 0.0;
    bool partial = false;
    bool legend_shown = false;
    bool budget_notice_shown = false;  // never cleared
    std::unordered_map<std::uint64_t, LumaTileResult> tile_cache;
    // The tile keys of the last build in order: a build that measures nothing and finds the same order keeps
    // the tile cache and the cell list as they are. Emptied with the tile cache.
    std::vector<std::uint64_t> tile_order;
    // The key of the receivers, beams and settings the cells were built from; 0 when the cells stand for
    // none. A build that finds the same key keeps everything as it is.
    std::uint64_t input_key = 0;
    std::vector<UInt64> beam_owners;
    // Cell lists of tiles that left the cache, kept with their memory for the tiles the next builds measure,
    // so that a build writes into pages it has rather than faulting fresh ones in; Reset keeps them too.
    std::vector<LumaTileCells> spare_cell_lists;
    LumaReceiverScene receiver_scene;
    common_ketra::LumaBeamSet beam_set;
    double gather_ms = 0.0;
    double maps_ms = 0.0;
    double sample_ms = 0.0;
    double draw_ms = 0.0;
    std::int32_t beams = 0;
    std::int32_t maps_rebuilt = 0;
    std::int32_t cell_count = 0;
    std::int32_t samples = 0;
    std::int32_t receivers = 0;
    std::int32_t tasks = 0;
    std::int32_t measured = 0;
    std::int32_t rebuilds = 0;  // never reset

    // Forgets everything but the statistics, the notice flag and the spare memory (luma_overlay_draw.cpp).
    void Reset();
    // Moves the cell lists of the tile cache to the spares and empties the cache and the cell list.
    void DropTileCache();
    // 0 nothing, 1 inside the legend, 2 on its resize grip, at view pixel (x, y) (luma_overlay_draw.cpp).
    Int32 HitTestLegend(const BaseDraw* view, Int32 x, Int32 y) const;
};

// Rebuilds the overlay's cells, partial flag, tile cache and statistics from the beams in its beam set and
// beam owners and the given receivers.
void BuildLumaMap(LumaMapOverlay& overlay, const LumaMapSettings& settings,
                  const std::vector<LumaReceiverRef>& receivers);

// Whether a cell of the corner samples at the depth wants to split (budgets aside): depth below the
// refinement, an edge of at least 0.15 cm, and lit beside unlit or a contrast above 6 % of the largest lux.
bool LumaCellWantsSplit(std::int32_t depth, std::int32_t refine_levels, const LumaSample& s00,
                        const LumaSample& s10, const LumaSample& s11, const LumaSample& s01);

// The cells of a face after the grid budget's scaling by s (at least 1 each).
std::int32_t ScaleLumaCells(std::int32_t cells, double s);

}  // namespace cinema
