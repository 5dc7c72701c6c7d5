// Drawing pieces the three attribute-manager GUIs share: the palette derived from the host's interface
// colours, the rule that shortens a text with "..." to a width, host colours with fallbacks, filled
// rectangles, outlines and texts on a transparent background.
#pragma once

#include <array>
#include <string>

#include "host/string.h"
#include "host/types.h"
#include "host/user_area.h"

namespace cinema {

// The eight colours of the panels, from the interface colours 1000 (background B) and 1003 (text T):
// 0 B, 1 T, 2 0.95 B + 0.05 T, 3 0.91 B + 0.09 T, 4 0.85 B + 0.15 T, 5 0.40 B + 0.60 T, 6 0.05 B + 0.95 T,
// 7 0.62 B + 0.38 T.
struct GadgetPalette {
    std::array<Vector, 8> colour;

    // Reads B and T through the area's host colour query (navy and off-white when the host has none).
    void Fill(const GeUserArea* area);
    const Vector& operator[](int index) const { return colour[static_cast<std::size_t>(index)]; }
    const Vector& Background() const { return colour[0]; }
    const Vector& Text() const { return colour[1]; }
    // b B + t T.
    Vector Mix(double b, double t) const { return colour[0] * b + colour[1] * t; }
};

// The light accent of the panels and the accent of the calculation block.
inline constexpr Vector kGadgetLightAccent(0.498, 0.525, 0.784);
inline constexpr Vector kGadgetAccent(0.329, 0.353, 0.6);

// The text, or its head followed by "..." that fits the width in the area's current font (whole UTF-8
// characters removed, "..." when none fits); an empty text for a width below 1.
std::string FitTextToWidth(const GeUserArea* area, const std::string& text, Int32 width);

// The host colour of the identifier (0 to 1 per channel), or the fallback when the host has none.
Vector GadgetHostColour(const GeUserArea* area, Int32 colour_id, const Vector& fallback);

// Fills the rectangle from (x1, y1) to (x2, y2), both corners included.
void FillGadgetRect(GeUserArea* area, Int32 x1, Int32 y1, Int32 x2, Int32 y2, const Vector& colour);
// The one-pixel outline of the rectangle at (x, y) of the size: top and bottom edges only when the width is
// positive, left and right only when the height is positive.
void DrawGadgetFrame(GeUserArea* area, Int32 x, Int32 y, Int32 width, Int32 height, const Vector& colour);
// Draws the UTF-8 text with its top-left corner at (x, y) on a transparent background.
void DrawGadgetText(GeUserArea* area, const std::string& text, Int32 x, Int32 y, const Vector& colour);

}  // namespace cinema
