#include "report/rb_frame_placement.h"

#include <algorithm>
#include <cmath>

#include "report/rb_page_items.h"

namespace cinema {

namespace {

constexpr double kSmallestRowHeight = 10.0;
constexpr double kSmallestAspect = 0.25;
constexpr double kDefaultAspect = 1.6;

// Columns of projector tiles: the block's frames per row, at most 3; below 2 one.
int TilesPerRow(Int32 frames_per_row) {
    return frames_per_row < 2 ? 1 : std::min(frames_per_row, 3);
}

RbFramePlacement ProjectorTiles(const RbBlock& block, const RbSceneData& scene) {
    RbFramePlacement placement;
    const int n = TilesPerRow(block.frames_per_row);
    const double width = (kRbBodyWidth - kRbFrameGutter * (n - 1)) / n;
    double row_top = 0.0;
    double row_tallest = 0.0;
    for (std::size_t i = 0; i < scene.projectors.size(); ++i) {
        const RbSceneProjector& p = scene.projectors[i];
        const double aspect = p.resolution_width >= 1 && p.resolution_height >= 1
                                  ? static_cast<double>(p.resolution_width) / p.resolution_height
                                  : kDefaultAspect;
        const std::size_t column = i % static_cast<std::size_t>(n);
        if (i > 0 && column == 0) {
            row_top += row_tallest + kRbFrameGutter;
            row_tallest = 0.0;
        }
        const double height = width / aspect;
        placement.rects.push_back(
            {static_cast<double>(column) * (width + kRbFrameGutter), row_top, width, height});
        row_tallest = std::max(row_tallest, height);
    }
    placement.height = placement.rects.empty() ? 0.0 : row_top + row_tallest;
    return placement;
}

double AreaWidth(Int32 columns) {
    return kRbGridColumn * columns + kRbFrameGutter * (columns - 1);
}

RbFramePlacement LayoutAreas(const RbBlock& block, const RbSceneData& scene) {
    const RbFrameLayout& layout = RbFindFrameLayout(block.frame_layout);
    double aspect = block.FrameAspect(scene);
    if (!std::isfinite(aspect)) aspect = kDefaultAspect;
    aspect = std::max(aspect, kSmallestAspect);

    // The key area: the largest, the first among equals.
    const RbGridArea* key = nullptr;
    for (const RbGridArea& area : layout.areas) {
        const Int32 size = (area.row1 - area.row0) * (area.col1 - area.col0);
        if (!key || size > (key->row1 - key->row0) * (key->col1 - key->col0)) key = &area;
    }
    RbFramePlacement placement;
    if (!key) return placement;
    const Int32 key_rows = key->row1 - key->row0;
    const double row_height =
        std::max((AreaWidth(key->col1 - key->col0) / aspect - kRbFrameGutter * (key_rows - 1)) / key_rows,
                 kSmallestRowHeight);
    for (const RbGridArea& area : layout.areas) {
        const Int32 rows = area.row1 - area.row0;
        placement.rects.push_back(
            {kRbGridPitch * (area.col0 - 1), (row_height + kRbFrameGutter) * (area.row0 - 1),
             AreaWidth(area.col1 - area.col0), row_height * rows + kRbFrameGutter * (rows - 1)});
    }
    placement.height = 2.0 * row_height + kRbFrameGutter;
    return placement;
}

}  // namespace

RbFramePlacement RbFramesInSheetUnits(const RbBlock& block, const RbSceneData& scene) {
    return block.kind == kRbBlockAllViews ? ProjectorTiles(block, scene) : LayoutAreas(block, scene);
}

std::vector<RbFrameRect> RbLayoutFrames(const RbBlock& block, const RbSceneData& scene) {
    std::vector<RbFrameRect> rects = RbFramesInSheetUnits(block, scene).rects;
    for (RbFrameRect& r : rects)
        r = {r.x * RbPointsPerUnit, r.y * RbPointsPerUnit, r.w * RbPointsPerUnit, r.h * RbPointsPerUnit};
    return rects;
}

}  // namespace cinema
