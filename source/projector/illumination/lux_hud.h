// The pieces of the lux panel that need no view: its text lines, its place in the view's frame and its
// rounded outline. LuxSceneMeasure's drawing (lux_hud.cpp) puts them together.
#pragma once

#include <vector>

#include "host/string.h"
#include "host/types.h"
#include "projector/illumination/lux_measure.h"

namespace cinema {

inline constexpr const char* kNoProjectorLightsText = "No projector lights this point";

// "No projector lights this point" without contributions; else the total line (lux shown and two or more
// contributions) and one line per contribution of the parts shown, joined by " | "; a line without parts is
// left out.
std::vector<String> LuxHudLines(const std::vector<LuxContribution>& contributions, Float total, bool show_lux,
                                bool show_distance, bool show_pixel_size);

struct HudRect {
    Float left = 0.0;
    Float top = 0.0;
    Float right = 0.0;
    Float bottom = 0.0;
};

// The panel of the size left of and below the anchor (30 pixels off), pushed inside the frame; one larger
// than the frame sticks to its left and top edges.
HudRect PlaceHudPanel(Float anchor_x, Float anchor_y, Int32 width, Int32 height, Int32 frame_left,
                      Int32 frame_top, Int32 frame_right, Int32 frame_bottom);

// The outline of the rectangle, screen points: quarter circles of radius min(width / 2, height / 2, 6)
// of 5 points each at the corners, or the 4 corners when that radius is 0.
std::vector<Vector> HudOutline(const HudRect& rect);

}  // namespace cinema
