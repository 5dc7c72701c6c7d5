/*
 * Paints a row of pill buttons with an optional notice at the right and highlights the button
 * under the pointer. DrawMsg places the pills from left to right and records a zone for each
 * enabled one; Timer polls the pointer against those zones and redraws when the hovered index
 * changes. Clicks go through the inherited InputEvent, which sends the zone's kind and button
 * index to the dialog.
 */
#include <algorithm>

#include "host/input_events.h"
#include "resources/drawing_kit.h"
#include "ui/manager/manager_areas.h"

namespace cinema {

namespace {

struct PillColours {
    Vector fill, outline, text;
};

// The disabled case comes first, so neither hovering nor the primary flag alters a disabled
// button. The primary fills mix the theme's base colour with a fixed tint and so follow the theme.
PillColours ButtonColours(const ListPalette& p, const BarButton& button, bool hovered) {
    if (!button.enabled) return {p.base, p.rule, p.faintText};
    if (hovered) {
        if (button.primary)
            return {p.base * 0.55 + Vector(0.0828, 0.2241, 0.38115), kListAccentLight, p.text};
        return {p.hoverFill, p.dimText, p.text};
    }
    if (button.primary) return {p.base * 0.7 + Vector(0.0552, 0.1494, 0.2541), kListAccent, kListAccentPale};
    return {p.base, p.rule, p.heading};
}

}  // namespace

bool ManagerActionBar::Init() {
    SetTimer(70);
    return true;
}

// The bar is as tall as a pill around its text needs, with room above and below.
bool ManagerActionBar::GetMinSize(Int32& width, Int32& height) {
    UseFont(FONT_STANDARD);
    width = 260;
    height = std::max(24, FontHeight() + Px(6) + Px(4));
    return true;
}

void ManagerActionBar::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    OffScreenOn();
    LoadPalette();
    // Zones of the previous drawing would otherwise keep answering clicks where buttons have since
    // moved or gone.
    zones.clear();
    const Int32 w = GetWidth(), h = GetHeight();
    FillArea(palette.base);
    if (w >= 1) {
        SetPen(palette.rule);
        FillRectangle(0, 0, w - 1, 0);
    }
    UseFont(FONT_STANDARD);
    const Int32 fh1 = FontHeight();
    const Int32 d1 = std::max(DigitWidth(), 1);
    const Int32 ph = std::min(fh1 + Px(6), h - Px(4));
    const Int32 pt = (h - ph) / 2;
    const Int32 radius = std::min(ph / 3, 4);
    const Int32 line = pt + (ph - fh1) / 2;
    Int32 x = Px(6);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const BarButton& button = buttons[i];
        const Int32 pw = TextWidth(this, button.text) + 2 * d1;
        // The first pill that does not fit ends the row, even if a later one is narrower; pills
        // left out get no zone.
        if (x + pw > w - Px(6)) break;
        const PillColours c = ButtonColours(palette, button, hoverButton == static_cast<Int32>(i));
        FillRoundedRect(this, x, pt, pw, ph, radius, c.fill);
        StrokeRoundedRect(this, x, pt, pw, ph, radius, c.outline);
        DrawTextInBox(this, {x, pt, pw, ph}, x + d1, line, button.text, c.text, &c.fill);
        // The value is the button's index, which Timer stores in hoverButton.
        if (button.enabled) AddZone(x, pt, x + pw, pt + ph, button.kind, static_cast<Int32>(i));
        x += pw + Px(5);
    }
    const Int32 space = w - (x + Px(12));
    if (!notice.empty() && space > Px(60)) {
        // The caption font is set before the notice is shortened and measured, so that its width
        // matches what is drawn.
        UseFont(FONT_CAPTION);
        const std::string shown = ElideText(this, notice, space);
        const Int32 left = w - Px(10) - TextWidth(this, shown);
        DrawTextInBox(this, {x, 0, w - Px(10) - x, h}, left, (h - FontHeight()) / 2, shown, palette.faintText,
                      &palette.base);
    }
}

void ManagerActionBar::Timer(const BaseContainer&) {
    BaseContainer state;
    // Stays -1 when the pointer is outside or its state cannot be read, which removes the
    // highlight.
    Int32 hovered = -1;
    if (GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state)) {
        Int32 x = state.GetInt32(BFM_INPUT_X), y = state.GetInt32(BFM_INPUT_Y);
        Global2Local(&x, &y);
        if (x >= 0 && y >= 0 && x < GetWidth() && y < GetHeight()) {
            for (const ListHitZone& z : zones) {
                if (z.x1 <= x && x < z.x2 && z.y1 <= y && y < z.y2) hovered = z.value;
            }
        }
    }
    if (hovered != hoverButton) {
        hoverButton = hovered;
        Redraw();
    }
}

}  // namespace cinema
