// Where the frames of a frame block go: one rectangle per frame in the block's element space (sheet units,
// x from the body's left edge, y down from the element's top) and the height the frames take together.
// A block of every projector's view tiles one frame per captured projector in that projector's shape; every
// other block puts its frames on the areas of its frame layout, a grid of 2 rows by 6 columns across the
// body, sized so that the largest area has the block's aspect. A row of frames never stands taller than the
// page body leaves it beside the block's caption (and beside its section's heading, for a block that opens
// its section): a taller frame is scaled down to that height, keeping its shape, and centred where it stood.
#pragma once

#include <cstddef>
#include <vector>

#include "report/rb_model.h"

namespace cinema {

struct RbFrameRect {
    double x = 0.0;
    double y = 0.0;
    double w = 0.0;
    double h = 0.0;

    bool operator==(const RbFrameRect&) const = default;
};

// Frames [first, end) share a row: its top and the height of its tallest frame. The rows of a block are
// where it may break between pages.
struct RbFrameRow {
    std::size_t first = 0;
    std::size_t end = 0;
    double top = 0.0;
    double height = 0.0;

    bool operator==(const RbFrameRow&) const = default;
};

struct RbFramePlacement {
    std::vector<RbFrameRect> rects;  // in frame order
    std::vector<RbFrameRow> rows;    // in order, covering every frame
    double height = 0.0;             // of all frames together
};

// The grid: 6 columns with gutters of 6 across the body width.
inline constexpr double kRbFrameGutter = 6.0;
inline constexpr double kRbGridColumn = (472.0 - 5.0 * kRbFrameGutter) / 6.0;
inline constexpr double kRbGridPitch = kRbGridColumn + kRbFrameGutter;
// Between the frames and the caption below them.
inline constexpr double kRbFrameCaptionGap = 4.0;

// `heading` is the gap and height of the section heading that the block starts beside, when the block is
// the first of its section (RbHeadingBeside), else 0.

// The tallest a frame of the block may be: the page body less the caption gap and the block's caption, and
// less the heading and the block's gap below it when there is one (at least half of that room, so that a
// caption longer than a page does not shrink the frames to nothing).
double RbTallestFrame(const RbBlock& block, double heading = 0.0);

// The frames of the block in sheet units. Reads the block's kind, frames per row, frame layout and aspect,
// and the captured projectors' resolutions; changes neither.
RbFramePlacement RbFramesInSheetUnits(const RbBlock& block, const RbSceneData& scene, double heading = 0.0);

// The same rectangles in points, relative to the block's top-left corner: what a frame is rendered at.
std::vector<RbFrameRect> RbLayoutFrames(const RbBlock& block, const RbSceneData& scene, double heading = 0.0);

}  // namespace cinema
