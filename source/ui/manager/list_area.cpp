/*
 * Measures and paints the rows and headers of the custom-drawn lists, scrolls them by wheel or
 * thumb and turns mouse clicks into messages for the dialog. Drawing code fills the zones; a later
 * click is tested against them and sent by SendAction, and ReadListAction unpacks the same keys on
 * the dialog's side. Input, clamping and the scrollbar share scrollY, contentHeight and
 * headerHeight; the two heights are not set here, so the derived drawing has to keep them current.
 */
#include "ui/manager/list_area.h"

#include <algorithm>
#include <cstdio>

#include "host/custom_gui.h"
#include "host/input_events.h"
#include "host/screen.h"
#include "resources/drawing_kit.h"
#include "ui/gui/gadget_drawing.h"

namespace cinema {

namespace {

// The thumb's length on a track for a view of `view` pixels over `content` pixels.
Int32 ThumbLength(Int32 track, Int32 view, Int32 content) {
    // A track of 280 for a view of 300 over a content of 1200 gives 70. Over 6000 it would be 14,
    // so the floor of 26 keeps the thumb large enough to grab. The 64-bit product avoids overflow
    // on long lists.
    return std::max<Int32>(26, static_cast<Int32>(Int64(track) * view / std::max(1, content)));
}

}  // namespace

ListAction ReadListAction(const BaseContainer& msg) {
    ListAction a;
    a.gadgetId = msg.GetInt32(BFM_ACTION_ID);
    a.kind = msg.GetInt32(kListActionKind);
    a.value = msg.GetInt32(kListActionValue);
    a.value2 = msg.GetInt32(kListActionValue2);
    a.value3 = msg.GetInt32(kListActionValue3);
    a.doubleClick = msg.GetBool(kListActionDouble);
    a.rightButton = msg.GetBool(kListActionRight);
    return a;
}

std::string ElideHostText(const GeUserArea* area, const std::string& text, Int32 max_width) {
    return FitTextToWidth(area, text, max_width);
}

void ConfigListArea::UseFont(Int32 font_id) {
    DrawSetFont(font_id);
    currentFont = font_id;
    // The caption font of headers and counts leaves the body's line height, the wheel's step, alone.
    if (font_id != FONT_CAPTION) lineHeight = FontHeight();
}

Int32 ConfigListArea::DigitWidth() {
    // DrawSetFont instead of UseFont leaves currentFont and lineHeight as they are, so a Px call
    // in the middle of a drawing can return to the caller's font.
    DrawSetFont(FONT_LABEL);
    const Int32 d = MeasureTextWidth(String("0"));
    DrawSetFont(currentFont);
    return d;
}

void ConfigListArea::ClampScroll() {
    scrollY = std::max(0, std::min(scrollY, std::max(0, contentHeight - GetHeight())));
}

void ConfigListArea::FillArea(const Vector& colour) {
    if (GetWidth() <= 0 || GetHeight() <= 0) return;
    SetPen(colour);
    // The far corner is inclusive, hence the 1 taken off both sizes.
    FillRectangle(0, 0, GetWidth() - 1, GetHeight() - 1);
}

void ConfigListArea::SendAction(Int32 kind, Int32 value, Int32 value2, bool double_click, bool right_button,
                                Int32 value3) {
    BaseContainer msg(BFM_ACTION);
    msg.SetInt32(BFM_ACTION_ID, gadgetId);
    msg.SetInt32(kListActionKind, kind);
    msg.SetInt32(kListActionValue, value);
    msg.SetInt32(kListActionValue2, value2);
    msg.SetInt32(kListActionValue3, value3);
    msg.SetBool(kListActionDouble, double_click);
    msg.SetBool(kListActionRight, right_button);
    SendParentMessage(msg);
}

bool ConfigListArea::InputEvent(const BaseContainer& msg) {
    if (msg.GetInt32(BFM_INPUT_DEVICE) != BFM_INPUT_MOUSE) return false;
    const Int32 channel = msg.GetInt32(BFM_INPUT_CHANNEL);
    const Int32 width = GetWidth();
    if (channel == kMouseWheelChannel) {
        if (!Scrolls()) return false;
        // The fractional amount has priority; when it is 0, a wheel value of 120 counts as one
        // step. With a lineHeight of 16 one step moves the list by 32 pixels, and the clamp limits
        // one event to 96.
        double step = msg.GetFloat(BFM_INPUT_SCROLL_FRACTION);
        if (step == 0.0) step = msg.GetInt32(BFM_INPUT_VALUE) / 120.0;
        step = std::clamp(step, -3.0, 3.0);
        scrollY -= static_cast<Int32>(2.0 * step * lineHeight);
        ClampScroll();
        Redraw();
        return true;
    }
    if (channel != BFM_INPUT_MOUSELEFT && channel != BFM_INPUT_MOUSERIGHT) return false;
    Int32 x = msg.GetInt32(BFM_INPUT_X);
    Int32 y = msg.GetInt32(BFM_INPUT_Y);
    Global2Local(&x, &y);
    // The scrollbar strip is tested before the zones, so a row zone that reaches under it does not
    // take the click.
    if (Scrolls() && y >= headerHeight && x >= width - 12 && x < width) {
        DragScrollbar(x, y);
        return true;
    }
    const bool right = channel == BFM_INPUT_MOUSERIGHT;
    // Searched from the back: where zones overlap, the one added last wins.
    const auto hit = std::find_if(zones.rbegin(), zones.rend(), [&](const ListHitZone& z) {
        return z.x1 <= x && x < z.x2 && z.y1 <= y && y < z.y2;
    });
    if (hit != zones.rend()) {
        SendAction(hit->kind, hit->value, hit->value2, msg.GetBool(BFM_INPUT_DOUBLECLICK), right, 0);
    } else {
        OnEmptyClick(x, y, right);
    }
    return true;
}

void ConfigListArea::DragScrollbar(Int32 x, Int32 y) {
    DragScrollThumb(*this, scrollY, GetHeight(), contentHeight, headerHeight, true, x, y, [this] {
        ClampScroll();
        Redraw();
    });
}

void ConfigListArea::DrawScrollbar() {
    const Int32 h = GetHeight();
    const Int32 c = contentHeight;
    const Int32 track = h - headerHeight;
    if (!(h > 0 && h < c) || track <= 12) return;
    const Int32 thumb = ThumbLength(track, h, c);
    const Int32 free = std::max(1, track - thumb);
    const Int32 range = std::max(1, c - h);
    // The scroll range is mapped onto the free part of the track. With a height of 300, content of
    // 1200, header of 20 and thumb of 70, free is 210 and range 900: a scrollY of 450 gives 20 +
    // 105 + 2 = 127.
    const Int32 y = headerHeight + static_cast<Int32>(Int64(free) * scrollY / range) + 2;
    FillRectCutCorners(this, GetWidth() - 9, y, 6, thumb - 4, palette.faintText);
}

Int32 ConfigListArea::HeaderHeight() {
    UseFont(FONT_CAPTION);
    const Int32 fh = FontHeight();
    return std::max(fh + Px(6), Px(20));
}

Int32 ConfigListArea::RowHeight() {
    UseFont(FONT_LABEL);
    const Int32 fh = FontHeight();
    return std::max(fh + Px(9), Px(26));
}

Int32 ConfigListArea::FitRows() {
    Int32 x = 0, y = 0;
    Local2Global(&x, &y);
    ScreenRect work;
    if (!GetScreenWorkArea(x, y, work) || work.bottom <= work.top) return kListMaxRows;
    // This is zero or negative on a work area no taller than Px(400); ListMinHeight turns such a
    // result into kListMinRows.
    return (work.bottom - work.top - Px(400)) / std::max(1, RowHeight());
}

Int32 ConfigListArea::ListMinHeight(Int32 items) {
    Int32 rows = std::min({items, FitRows(), kListMaxRows});
    // An empty list still asks for 3 rows, and 20 items ask for 16 when the screen has room for
    // them.
    if (rows < 4) rows = kListMinRows;
    return HeaderHeight() + rows * RowHeight();
}

void ConfigListArea::DrawListRow(Int32 y, Int32 right, Int32 h, Int32 index, const std::string& text,
                                 const std::string& right_text, bool selected) {
    const Vector& bg = selected ? palette.selection : (index % 2 != 0 ? palette.stripe : palette.base);
    if (h > 0 && right > 0) {
        SetPen(bg);
        FillRectangle(0, y, right - 1, y + h - 1);
    }
    // At a digit width of 1, Px(3) is (3 + 3) / 7 = 0 and the accent bar would have no width. It
    // is painted after the background, which would otherwise cover it.
    if (selected && DigitWidth() > 1 && h > 0) {
        SetPen(kListAccentLight);
        FillRectangle(0, y, Px(3) - 1, y + h - 1);
    }
    UseFont(FONT_LABEL);
    const Int32 line = y + (h - FontHeight()) / 2;
    const AreaBox box{0, y, right, h};
    // The right-hand text is measured first because the main text gets what is left. With right at
    // 300, a text of 40 and a digit width of 7, reserve is 58: the main text may take 230 pixels
    // from 12 to 242, and the other starts at 250.
    Int32 reserve = Px(10);
    if (!right_text.empty()) {
        const Int32 width = TextWidth(this, right_text);
        DrawTextInBox(this, box, right - Px(10) - width, line, right_text,
                      selected ? palette.heading : palette.faintText, &bg);
        reserve = Px(10) + width + Px(8);
    }
    DrawTextInBox(this, {0, y, std::max(right - reserve, 0), h}, Px(12), line,
                  ElideText(this, text, right - (reserve + Px(12))),
                  selected ? palette.textBase : palette.heading, &bg);
}

void ConfigListArea::DrawListHeader(Int32 width, Int32 header_height, const std::string& title,
                                    const std::string& count) {
    if (width > 0 && header_height > 0) {
        SetPen(palette.deep);
        FillRectangle(0, 0, width - 1, header_height - 1);
    }
    UseFont(FONT_CAPTION);
    const Int32 line = (header_height - FontHeight()) / 2;
    const AreaBox box{0, 0, width, header_height};
    DrawTextInBox(this, box, Px(10), line, title, palette.dimText, &palette.deep);
    if (!count.empty()) {
        DrawTextInBox(this, box, width - Px(10) - TextWidth(this, count), line, count, palette.faintText,
                      &palette.deep);
    }
}

}  // namespace cinema
