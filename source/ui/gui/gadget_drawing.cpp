/*
 * Derives the panels' palette from two host colours and wraps the user area's drawing calls.
 * Colours travel as vectors of 0 to 1 per channel, and each drawing helper sets its own pen or
 * text colours first, so none depends on what was drawn before.
 */
#include "ui/gui/gadget_drawing.h"

#include "host/interface_colours.h"
#include "resources/drawing_kit.h"

namespace cinema {

namespace {

const Vector kFallbackBackground(0.086, 0.094, 0.149);
const Vector kFallbackText(0.914, 0.914, 0.929);

}  // namespace

void GadgetPalette::Fill(const GeUserArea* area) {
    const Vector b = GadgetHostColour(area, kInterfaceColourBackground, kFallbackBackground);
    const Vector t = GadgetHostColour(area, kInterfaceColourText, kFallbackText);
    // The weights of each mix add up to 1, which keeps the result between B and T: with both
    // fallbacks, the last entry's red is 0.62 * 0.086 + 0.38 * 0.914, about 0.401.
    colour = {b,
              t,
              b * 0.95 + t * 0.05,
              b * 0.91 + t * 0.09,
              b * 0.85 + t * 0.15,
              b * 0.40 + t * 0.60,
              b * 0.05 + t * 0.95,
              b * 0.62 + t * 0.38};
}

std::string FitTextToWidth(const GeUserArea* area, const std::string& text, Int32 width) {
    if (width < 1) return std::string();
    return ElideText(area, text, width);
}

Vector GadgetHostColour(const GeUserArea* area, Int32 colour_id, const Vector& fallback) {
    Int32 r = 0, g = 0, b = 0;
    // The null test comes first, so a missing area yields the fallback without being queried.
    if (!area || !area->GetColorRGB(colour_id, r, g, b)) return fallback;
    return Vector(r, g, b) * (1.0 / 255.0);
}

void FillGadgetRect(GeUserArea* area, Int32 x1, Int32 y1, Int32 x2, Int32 y2, const Vector& colour) {
    area->SetPen(colour);
    area->FillRectangle(x1, y1, x2, y2);
}

void DrawGadgetFrame(GeUserArea* area, Int32 x, Int32 y, Int32 width, Int32 height, const Vector& colour) {
    area->SetPen(colour);
    if (width > 0) {
        // Both corners are filled, hence the - 1: x = 10 with width 5 covers 10 to 14.
        area->FillRectangle(x, y, x + width - 1, y);
        area->FillRectangle(x, y + height - 1, x + width - 1, y + height - 1);
    }
    if (height > 0) {
        area->FillRectangle(x, y, x, y + height - 1);
        area->FillRectangle(x + width - 1, y, x + width - 1, y + height - 1);
    }
}

void DrawGadgetText(GeUserArea* area, const std::string& text, Int32 x, Int32 y, const Vector& colour) {
    area->SetTextColours(colour, kColourTransparent);
    area->DrawText(String(text), x, y, 0);
}

}  // namespace cinema
