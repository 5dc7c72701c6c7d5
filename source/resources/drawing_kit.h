// The drawing kit of the plugin's user areas: pixel-exact shapes built from one-pixel rows, UTF-8 text
// drawing and measuring, and shortening of a text with "...". Colours are 0 to 1 per channel; coordinates
// are pixels of the area, y downwards.
#pragma once

#include <string>

#include "host/types.h"
#include "host/user_area.h"

namespace cinema {

// Width in pixels of the UTF-8 text in the area's current font; 0 for an empty text.
Int32 TextWidth(const GeUserArea* area, const std::string& text);
// Draws the text with its top-left corner at (x, y); answers x plus its width.
Int32 DrawTextAdvance(GeUserArea* area, Int32 x, Int32 y, const std::string& text, const Vector& text_colour,
                      const Vector& background);
// Draws the text ending at `right_x`; answers its left edge.
Int32 DrawTextRightAligned(GeUserArea* area, Int32 right_x, Int32 y, const std::string& text,
                           const Vector& text_colour, const Vector& background);
// The text, or its longest head followed by "..." that fits the width ("..." when nothing fits).
std::string ElideText(const GeUserArea* area, const std::string& text, Int32 max_width);

void FillVerticalGradient(GeUserArea* area, Int32 x, Int32 y, Int32 width, Int32 height, const Vector& top,
                          const Vector& bottom);
void FillRoundedRect(GeUserArea* area, Int32 x, Int32 y, Int32 width, Int32 height, Int32 radius,
                     const Vector& colour);
void StrokeRoundedRect(GeUserArea* area, Int32 x, Int32 y, Int32 width, Int32 height, Int32 radius,
                       const Vector& colour);
void FillRectCutCorners(GeUserArea* area, Int32 x, Int32 y, Int32 width, Int32 height, const Vector& colour);
void StrokeRectCutCorners(GeUserArea* area, Int32 x, Int32 y, Int32 width, Int32 height,
                          const Vector& colour);

}  // namespace cinema
