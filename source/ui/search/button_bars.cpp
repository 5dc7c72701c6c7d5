/*
 * Lays buttons out from the right edge leftwards, paints them and tracks which enabled one lies
 * under the pointer. A draw rebuilds the button rectangles and the click areas; the hover timer
 * then tests the pointer against those rectangles and asks for a redraw only when the answer
 * changes. Hovering therefore works from the layout last drawn, and rectangle i must belong to
 * button i.
 */
#include "ui/search/button_bars.h"

#include <algorithm>

#include "host/input_events.h"
#include "resources/drawing_kit.h"

namespace cinema {

bool ButtonBarArea::Init() {
    SetTimer(kButtonHoverPeriodMs);
    return true;
}

// The sum repeats the layout of DrawMsg, 28 of padding and a gap of 8 per button, so the two must
// change together. With an unscaled Px, labels 40 and 60 wide ask for 8 + 76 + 96 = 180.
bool ButtonBarArea::GetMinSize(Int32& width, Int32& height) {
    UseFont(FONT_LABEL);
    height = lineHeight + Px(20);
    width = Px(8);
    for (const ButtonItem& button : buttons) width += TextWidth(this, button.label) + Px(28) + Px(8);
    return true;
}

void ButtonBarArea::DrawButton(Int32 x, Int32 y, Int32 w, Int32 h, const ButtonItem& button, bool hovered) {
    const Int32 radius = std::min(h / 3, 5);
    Vector fill = palette.base;
    Vector outline = palette.rule;
    Vector ink = palette.faintText;
    if (button.enabled && !hovered) {
        ink = palette.heading;
        if (button.primary) {
            fill = palette.hover;
            outline = kSearchAccent;
            ink = kSearchAccentPale;
        }
    } else if (button.enabled) {
        fill = palette.hoverFill;
        outline = palette.dimText;
        ink = palette.text;
        if (button.primary) {
            fill = palette.base * 0.55 + Vector(0.0828, 0.2241, 0.38115);
            outline = kSearchAccentLight;
            ink = kSearchAccentPale;
        }
    }
    FillRoundedRect(this, x, y, w, h, radius, fill);
    StrokeRoundedRect(this, x, y, w, h, radius, outline);
    SetTextColours(ink, fill);
    DrawText(String(button.label), x + (w - TextWidth(this, button.label)) / 2, y + (h - FontHeight()) / 2,
             0);
}

void ButtonBarArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    BeginDraw(true);
    const Int32 w = GetWidth();
    const Int32 h = GetHeight();
    FillArea(palette.base);
    UseFont(FONT_LABEL);
    const Int32 h4 = FontHeight();
    buttonRects.clear();
    Int32 right = w;
    // The signed counter starts at -1 for an empty bar, so the loop is skipped.
    for (Int32 i = static_cast<Int32>(buttons.size()) - 1; i >= 0; --i) {
        const ButtonItem& button = buttons[i];
        const Int32 bw = TextWidth(this, button.label) + Px(28);
        const Int32 bh = h4 + Px(12);
        const Int32 x = right - bw;
        const Int32 y = (h - bh) / 2;
        DrawButton(x, y, bw, bh, button, i == hoverIndex);
        // Inserting at the front undoes the backward walk and restores button order. Disabled
        // buttons are recorded too, or the indices would shift; only the click area is withheld
        // from them.
        buttonRects.insert(buttonRects.begin(), HitRect{x, y, right, y + bh, button.action, 0});
        if (button.enabled) AddHit(x, y, right, y + bh, button.action, 0);
        right = x - Px(8);
    }
    if (!statusText.empty()) {
        const Int32 room = (buttons.empty() ? w : right) - Px(8);
        DrawTextAdvance(this, 0, (h - h4) / 2, ElideText(this, statusText, room), kStatusRed, palette.base);
    }
}

void ButtonBarArea::UpdateHover() {
    BaseContainer state;
    if (!GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state)) return;
    Int32 x = state.GetInt32(BFM_INPUT_X);
    Int32 y = state.GetInt32(BFM_INPUT_Y);
    Global2Local(&x, &y);
    Int32 hovered = -1;
    if (x >= 0 && x < GetWidth() && y >= 0 && y < GetHeight()) {
        const auto it = std::find_if(buttonRects.begin(), buttonRects.end(), [&](const HitRect& r) {
            // The right and bottom edges are outside the rectangle.
            return r.x1 <= x && x < r.x2 && r.y1 <= y && y < r.y2;
        });
        if (it != buttonRects.end()) {
            const auto index = static_cast<std::size_t>(it - buttonRects.begin());
            // The index is checked because the button list may have changed since the last draw.
            if (index < buttons.size() && buttons[index].enabled) hovered = static_cast<Int32>(index);
        }
    }
    if (hovered == hoverIndex) return;
    hoverIndex = hovered;
    Redraw();
}

void ButtonBarArea::Timer(const BaseContainer&) {
    UpdateHover();
}

bool DividerArea::GetMinSize(Int32& width, Int32& height) {
    width = 100;
    height = 1;
    return true;
}

void DividerArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    BeginDraw(false);
    FillArea(palette.rule);
}

}  // namespace cinema
