/*
 * Turns a frame block into rectangles by one of two routes: tiles for the captured projectors, or
 * areas of a fixed grid layout. RbFramesInSheetUnits picks the route, and both ask RbTallestFrame
 * how high a frame may stand and scale down what exceeds it. RbLayoutFrames runs the same
 * placement and converts its rectangles to points, so the two views of a block agree as long as
 * they are given the same heading.
 */
#include "report/rb_frame_placement.h"

#include <algorithm>
#include <cmath>

#include "report/rb_flow.h"
#include "report/rb_page_items.h"
#include "report/rb_text.h"

namespace cinema {

namespace {

constexpr double kSmallestRowHeight = 10.0;
constexpr double kSmallestAspect = 0.25;
constexpr double kDefaultAspect = 1.6;

// Columns of projector tiles: the block's frames per row, at most 3; below 2 one.
int TilesPerRow(Int32 frames_per_row) {
    return frames_per_row < 2 ? 1 : std::min(frames_per_row, 3);
}

RbFramePlacement ProjectorTiles(const RbBlock& block, const RbSceneData& scene, double heading) {
    RbFramePlacement placement;
    const int n = TilesPerRow(block.frames_per_row);
    const double width = (kRbBodyWidth - kRbFrameGutter * (n - 1)) / n;
    const double tallest = RbTallestFrame(block, heading);
    for (std::size_t i = 0; i < scene.projectors.size(); ++i) {
        const RbSceneProjector& p = scene.projectors[i];
        // A captured resolution below 1 either way falls back to 1.6, which also keeps the
        // divisions here and below away from zero.
        const double aspect = p.resolution_width >= 1 && p.resolution_height >= 1
                                  ? static_cast<double>(p.resolution_width) / p.resolution_height
                                  : kDefaultAspect;
        const std::size_t column = i % static_cast<std::size_t>(n);
        if (column == 0) {
            const double top = placement.rows.empty() ? 0.0
                                                      : placement.rows.back().top +
                                                            placement.rows.back().height + kRbFrameGutter;
            // The row starts empty, as [i, i) with no height; each tile then moves its end on and
            // raises its height to the tallest tile so far.
            placement.rows.push_back({i, i, top, 0.0});
        }
        RbFrameRow& row = placement.rows.back();
        RbFrameRect tile{static_cast<double>(column) * (width + kRbFrameGutter), row.top, width,
                         width / aspect};
        if (tile.h > tallest) {
            // Scaled to the tallest a frame may be, centred in its column.
            tile.w = tallest * aspect;
            tile.h = tallest;
            tile.x += (width - tile.w) / 2.0;
        }
        placement.rects.push_back(tile);
        row.end = i + 1;
        row.height = std::max(row.height, tile.h);
    }
    placement.height =
        placement.rows.empty() ? 0.0 : placement.rows.back().top + placement.rows.back().height;
    return placement;
}

double AreaWidth(Int32 columns) {
    return kRbGridColumn * columns + kRbFrameGutter * (columns - 1);
}

RbFramePlacement LayoutAreas(const RbBlock& block, const RbSceneData& scene, double heading) {
    const RbFrameLayout& layout = RbFindFrameLayout(block.frame_layout);
    double aspect = block.FrameAspect(scene);
    // This must come before the clamp: std::max would hand a NaN through unchanged.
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
    // Solves the row height from the key area's shape. With a key of 4 columns by 2 rows and an
    // aspect of 1.6, the width is 4 * 73.67 + 18 = 312.67, the height 195.42, and each row (195.42
    // - 6) / 2 = 94.71.
    const double row_height =
        std::max((AreaWidth(key->col1 - key->col0) / aspect - kRbFrameGutter * (key_rows - 1)) / key_rows,
                 kSmallestRowHeight);
    for (const RbGridArea& area : layout.areas) {
        const Int32 rows = area.row1 - area.row0;
        placement.rects.push_back(
            {kRbGridPitch * (area.col0 - 1), (row_height + kRbFrameGutter) * (area.row0 - 1),
             AreaWidth(area.col1 - area.col0), row_height * rows + kRbFrameGutter * (rows - 1)});
    }
    // The height is that of both grid rows, whichever rows the areas occupy.
    placement.height = 2.0 * row_height + kRbFrameGutter;
    // Too tall for a page: the whole arrangement is scaled down, every area keeping its shape, and centred.
    const double tallest = RbTallestFrame(block, heading);
    if (placement.height > tallest) {
        // Gutters shrink with the areas. A height of 400 against a limit of 300 gives a scale of
        // 0.75, and on a body 472 wide the left margin becomes 59.
        const double scale = tallest / placement.height;
        const double left = kRbBodyWidth * (1.0 - scale) / 2.0;
        for (RbFrameRect& r : placement.rects)
            r = {left + r.x * scale, r.y * scale, r.w * scale, r.h * scale};
        placement.height = tallest;
    }
    // One row holds every area, so a layout offers no place to break between pages.
    placement.rows.push_back({0, placement.rects.size(), 0.0, placement.height});
    return placement;
}

}  // namespace

double RbTallestFrame(const RbBlock& block, double heading) {
    const double caption =
        block.caption.empty()
            ? 0.0
            : kRbTableCell.Band() *
                  static_cast<double>(
                      RbWrap(block.caption, kRbTableCell.size, kRbTableCell.bold, kRbBodyWidth).size());
    // At the top of a page the block's gap is dropped; below a heading it stands between the two.
    const double room = kRbBodyHeight - (heading > 0.0 ? heading + kRbBlockGap : 0.0);
    // The floor of half the room applies to the frames only; the caption's height is not reduced
    // to match.
    return std::max(room - kRbFrameCaptionGap - caption, room / 2.0);
}

RbFramePlacement RbFramesInSheetUnits(const RbBlock& block, const RbSceneData& scene, double heading) {
    return block.kind == kRbBlockAllViews ? ProjectorTiles(block, scene, heading)
                                          : LayoutAreas(block, scene, heading);
}

std::vector<RbFrameRect> RbLayoutFrames(const RbBlock& block, const RbSceneData& scene, double heading) {
    std::vector<RbFrameRect> rects = RbFramesInSheetUnits(block, scene, heading).rects;
    for (RbFrameRect& r : rects)
        r = {r.x * RbPointsPerUnit, r.y * RbPointsPerUnit, r.w * RbPointsPerUnit, r.h * RbPointsPerUnit};
    return rects;
}

}  // namespace cinema
