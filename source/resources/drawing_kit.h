// The drawing kit of the plugin's user areas: pixel-exact shapes built from one-pixel rows, UTF-8 text
// drawing and measuring, and shortening of a text with "...". Colours are 0 to 1 per channel; coordinates
// are pixels of the area, y downwards.
#pragma once

#include <string>
#include <vector>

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
// A rectangle of the area: a column's, row's or cell's box that its texts keep within.
struct AreaBox {
    Int32 x = 0;
    Int32 y = 0;
    Int32 width = 0;
    Int32 height = 0;
};
// Draws the text with its top-left corner at (x, y) inside its box, which clips it and which the host
// records as the text's box; on the background colour, or over what is drawn there without `background`.
// Answers x plus its width. The area is unclipped afterwards.
Int32 DrawTextInBox(GeUserArea* area, const AreaBox& box, Int32 x, Int32 y, const std::string& text,
                    const Vector& text_colour, const Vector* background);
// The text's words over as many lines of `width` as they need (a word wider than a line is broken
// between characters); one empty line for an empty text.
std::vector<std::string> WrapText(const GeUserArea* area, const std::string& text, Int32 width);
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
