// The screen layout of the lens-shift pads: every projector that shows a pad gets one cell of a grid in a
// corner of the view, with its shift zone drawn at a scale that fits the cell, the current image as a
// rectangle inside it, a strip of five handle icons above it and a resize grip. Pure layout over the view's
// frame, the overlay preferences and the projector's cached shift zone, in pixels (y grows downwards); it
// changes nothing. The drawing, the handle hit test, the lens-shift drag and the overlay drag read it.
#pragma once

#include <vector>

#include "host/base_draw.h"
#include "host/object.h"
#include "preferences.h"

namespace cinema {

inline constexpr Float kShiftPadBaseSize = 76.0;   // the pad size at placement scale 1
inline constexpr Float kShiftPadCellFactor = 1.7;  // a cell is this many pad sizes wide

struct ShiftPadGridLayout {
    bool valid = false;         // a view was given
    bool ranges_valid = false;  // set with valid
    Float x_low = 0.0;          // where the anchored pad's left edge may lie
    Float x_high = 0.0;
    Float y_low = 0.0;  // where its top edge may lie
    Float y_high = 0.0;
    Float anchored_x = 0.0;  // the anchored pad's top-left corner
    Float anchored_y = 0.0;
    Float full_width = 0.0;   // 1.7 x 76 x placement scale
    Float full_height = 0.0;  // that plus the header height
    bool right_side = false;  // the anchored pad's centre lies right of the view's centre
    bool lower_side = false;  // ... below it
    Int32 count = 1;
    Int32 columns = 1;
    Float size = 0.0;  // the fitted pad size G: pixels of one image width
    Float step_x = 0.0;
    Float step_y = 0.0;
    Float half_cell = 0.0;
    Float header_height = 0.0;
};

// One projector's cell.
struct ShiftPadPlacement {
    Float x = 0.0;  // the cell centre
    Float y = 0.0;
    Float size = kShiftPadBaseSize;
    Int32 count = 1;
    Int32 index = 0;  // this projector among the pads
};

// One projector's pad: shift (h, v) is drawn at (origin_x + h scale, origin_y - v scale).
struct ShiftPadLayout {
    Float scale = 1.0;
    Float origin_x = 0.0;
    Float origin_y = 0.0;
    Float centre_x = 0.0;
    Float centre_y = 0.0;
    Float mean_radius = 1.0;
    Int32 count = 1;
    bool valid = false;
};

// The five handle icons above a pad, its titles and frame.
struct HandleStripLayout {
    Float icon_size = 0.0;
    Float gap = 0.0;
    Float first_icon_x = 0.0;  // centre of the first icon; icon i at first_icon_x + i (icon_size + gap)
    Float icon_y = 0.0;
    Float pad_left = 0.0;
    Float title_y = 0.0;
    Float pad_diameter = 0.0;
    Float secondary_y = 0.0;
    Float frame_left = 0.0;
    Float frame_right = 0.0;
    Float frame_top = 0.0;
    Float frame_bottom = 0.0;
};

inline constexpr Int32 kHandleStripSlots = 5;
// The handles the strip's slots arm, left to right.
inline constexpr Int32 kHandleStripHandles[kHandleStripSlots] = {0, 6, 2, 3, 5};

// Appends, depth first in document order, every projector whose pad is on (4003) and that is drawn also
// when not selected (4008) or is selected.
void CollectShiftPadProjectors(BaseObject* first, std::vector<BaseObject*>& out);

// The grid of `count` pads (at least 1) in the view's frame; computed on the frame (0, 0, 640, 480), and not
// valid, when no view is given.
ShiftPadGridLayout LayoutShiftPadGrid(const BaseDraw* view, Int32 count, const OverlayPlacement& placement);

// The strip above the pad centred at (cx, cy) with radius r; `expanded` leaves room for a second title line.
HandleStripLayout LayoutHandleStrip(Float cx, Float cy, Float r, bool expanded);

// The image rectangle of the shift (h, v) on a pad, in pixels, each edge taken to the nearest whole pixel:
// h -+ 1/2 by v -+ a/2 (a the image height in shift units, 1 when not above 1e-6).
struct ShiftPadRect {
    Float left = 0.0;
    Float top = 0.0;
    Float right = 0.0;
    Float bottom = 0.0;
};
ShiftPadRect ShiftPadImageRect(const ShiftPadLayout& pad, Float h, Float v, Float image_height);

}  // namespace cinema
