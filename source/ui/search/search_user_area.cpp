/*
 * Gives the search window's drawing areas their shared drawing helpers, scrolling and mouse
 * handling. A drawing starts with BeginDraw, which renews the palette and can empty hitRects;
 * AddHit then records what is clickable, and InputEvent later looks a press up in that list and
 * sends the dialog the rectangle's action and value. Wheel and scrollbar change scrollX and
 * scrollY, which ClampScroll holds inside the content size. DrawScrollbars and InputEvent rely on
 * the same strips along the edges, so their pixel distances have to be changed together.
 */
#include "ui/search/search_user_area.h"

#include <algorithm>
#include <cmath>

#include "host/editor_window.h"
#include "host/input_events.h"
#include "host/interface_colours.h"
#include "resources/drawing_kit.h"

namespace cinema {

namespace {

// How far row i of a border is inset by a rounded corner of radius r (rows counted from that corner).
Int32 BorderInset(Int32 i, Int32 r) {
    if (r <= 0 || i >= r) return 0;
    // The middle of row i lies d pixels from the centre of the corner's circle, whose half width
    // there is sqrt(r*r - d*d), rounded to whole pixels. With r = 4, row 0 has d = 3.5 and a half
    // width of about 1.94, rounded to 2, so its inset is 2; rows 1 to 3 get 1, 0 and 0.
    const double d = r - i - 0.5;
    const double q = double(r) * r - d * d;
    return r - static_cast<Int32>(std::floor(q > 0.0 ? 0.5 + std::sqrt(q) : 0.5));
}

}  // namespace

std::string UpperCaseLabel(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

void SearchUserArea::LoadPalette() {
    palette = ThemePalette();
}

Int32 SearchUserArea::DrawPill(Int32 x, Int32 centre_y, const std::string& text, const Vector& fill,
                               const Vector& outline, const Vector& text_colour, Int32 margin,
                               Int32 extra_width) {
    const Int32 w = TextWidth(this, text);
    // The 8 pixels are 4 above and 4 below the text, which is drawn at top + 4. The height follows
    // the font set at the moment, so the font is chosen before the call.
    const Int32 h = FontHeight() + 8;
    const Int32 top = centre_y - h / 2;
    // The extra width ends up to the right of the text, because the text starts at x + margin.
    const Int32 width = extra_width + 2 * margin + w;
    const Int32 radius = std::min(h / 3, 4);
    FillRoundedRect(this, x, top, width, h, radius, fill);
    StrokeRoundedRect(this, x, top, width, h, radius, outline);
    SetTextColours(text_colour, fill);
    DrawText(String(text), x + margin, top + 4, 0);
    return x + width;
}

void SearchUserArea::UseFont(Int32 font_id) {
    DrawSetFont(font_id);
    currentFont = font_id;
    // InputEvent takes its wheel step from this height, and Px goes back to the recorded font; a
    // font set without this method would be replaced at the next Px call.
    lineHeight = FontHeight();
}

Int32 SearchUserArea::Px(Int32 n) {
    DrawSetFont(FONT_LABEL);
    const Int32 d = MeasureTextWidth(String("0"));
    DrawSetFont(currentFont);
    return ScaledSize(n, d);
}

void SearchUserArea::ClampScroll() {
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    // Content 500 high in an area of 200 scrolls from 0 to 300; content that fits is held at 0.
    scrollY = std::clamp(scrollY, 0, std::max(0, contentHeight - GetHeight()));
    scrollX = std::clamp(scrollX, 0, std::max(0, contentWidth - GetWidth()));
}

void SearchUserArea::BeginDraw(bool clickable) {
    OffScreenOn();
    LoadPalette();
    // Rectangles of the previous drawing would otherwise still answer clicks at places where their
    // parts are no longer shown.
    if (clickable) hitRects.clear();
}

void SearchUserArea::FillArea(const Vector& colour) {
    if (GetWidth() <= 0 || GetHeight() <= 0) return;
    SetPen(colour);
    FillRectangle(0, 0, GetWidth() - 1, GetHeight() - 1);
}

void SearchUserArea::AddHit(Int32 x1, Int32 y1, Int32 x2, Int32 y2, Int32 action, Int32 value) {
    hitRects.push_back({x1, y1, x2, y2, action, value});
}

void SearchUserArea::SendAreaAction2(Int32 action, Int32 value, Int32 value2) {
    BaseContainer msg(BFM_ACTION);
    msg.SetInt32(BFM_ACTION_ID, gadgetId);
    msg.SetInt32(kAreaActionCode, action);
    msg.SetInt32(kAreaActionValue, value);
    msg.SetInt32(kAreaActionValue2, value2);
    SendParentMessage(msg);
}

bool SearchUserArea::InputEvent(const BaseContainer& msg) {
    if (msg.GetInt32(BFM_INPUT_DEVICE) != BFM_INPUT_MOUSE) return false;
    const Int32 channel = msg.GetInt32(BFM_INPUT_CHANNEL);
    const Int32 width = GetWidth();
    const Int32 height = GetHeight();
    if (channel == kMouseWheelChannel) {
        Int32* offset = nullptr;
        // The wheel moves the area sideways only when the content fits in height. When it fits
        // both ways the event is left unhandled.
        if (contentHeight > height) {
            offset = &scrollY;
        } else if (contentWidth > width) {
            offset = &scrollX;
        } else {
            return false;
        }
        const GeData value = msg.GetData(BFM_INPUT_VALUE);
        double notches = value.GetType() == DataType::Float ? value.GetFloat() : 0.0;
        // A value that is not a float, or is zero, is read as an integer with 120 to a notch. So
        // 240 gives 2 notches, which at a line height of 16 lowers the offset by 64 pixels; the
        // clamp below limits one event to 3 notches, or 96 pixels.
        if (notches == 0.0) notches = value.GetInt32() / 120.0;
        notches = std::clamp(notches, -3.0, 3.0);
        *offset -= static_cast<Int32>(notches * lineHeight * 2.0);
        ClampScroll();
        Redraw();
        return true;
    }
    if (channel != BFM_INPUT_MOUSELEFT && channel != BFM_INPUT_MOUSERIGHT) return false;
    Int32 x = msg.GetInt32(BFM_INPUT_X);
    Int32 y = msg.GetInt32(BFM_INPUT_Y);
    // The hit rectangles and scrollbar strips are in the area's own coordinates, so the conversion
    // has to come before every test below.
    Global2Local(&x, &y);
    // The scrollbar strips, 12 pixels wide, are tested before the rectangles, so a press there
    // never triggers an entry drawn beneath. Where both strips meet, the horizontal one wins.
    if (contentWidth > width && y >= height - 12) {
        DragScrollbar(false, x, y);
    } else if (contentHeight > height && y >= scrollTop && x >= width - scrollbarMargin - 12 &&
               x < width - scrollbarMargin) {
        DragScrollbar(true, x, y);
    } else {
        // Searching from the back lets a small rectangle, recorded after the larger one it lies
        // on, take the press.
        const auto hit = std::find_if(hitRects.rbegin(), hitRects.rend(), [&](const HitRect& r) {
            return r.x1 <= x && x < r.x2 && r.y1 <= y && y < r.y2;
        });
        if (hit != hitRects.rend()) {
            BaseContainer action(BFM_ACTION);
            action.SetInt32(BFM_ACTION_ID, gadgetId);
            action.SetInt32(kAreaActionCode, hit->action);
            action.SetInt32(kAreaActionValue, hit->value);
            action.SetBool(kAreaActionDouble, msg.GetBool(BFM_INPUT_DOUBLECLICK));
            action.SetBool(kAreaActionRight, channel == BFM_INPUT_MOUSERIGHT);
            SendParentMessage(action);
        }
    }
    // A left or right press counts as handled even when it hits nothing.
    return true;
}

void SearchUserArea::DragScrollbar(bool vertical, Int32 x, Int32 y) {
    // The vertical track starts below scrollTop, the horizontal one at the left edge. The callback
    // clamps before it redraws, so a drag beyond the end is not drawn.
    DragScrollThumb(*this, vertical ? scrollY : scrollX, vertical ? GetHeight() : GetWidth(),
                    vertical ? contentHeight : contentWidth, vertical ? scrollTop : 0, vertical, x, y,
                    [this] {
                        ClampScroll();
                        Redraw();
                    });
}

void SearchUserArea::DrawScrollbars() {
    const Int32 width = GetWidth();
    const Int32 height = GetHeight();
    const Vector& colour = palette.faintText;
    if (height > 0 && height < contentHeight && height - scrollTop > 12) {
        const Int32 track = height - scrollTop;
        // The thumb's share of the track is the visible share of the content, but at least 26
        // pixels so that it can still be grabbed. With height 300, scrollTop 20 and content 600,
        // the track is 280 and the thumb 140; at the end, scrollY 300, it is drawn from 162 to
        // 298. The products are formed in 64 bits because tall content could overflow 32.
        const Int32 thumb = std::max<Int32>(26, static_cast<Int32>(Int64(height) * track / contentHeight));
        const Int32 x = width - scrollbarMargin - 9;
        const Int32 y = scrollTop +
                        static_cast<Int32>(Int64(std::max(1, track - thumb)) * scrollY /
                                           std::max(1, contentHeight - height)) +
                        2;
        FillRectCutCorners(this, x, y, 6, thumb - 4, colour);
    }
    if (width > 0 && width < contentWidth) {
        const Int32 thumb = std::max<Int32>(26, static_cast<Int32>(Int64(width) * width / contentWidth));
        const Int32 x = static_cast<Int32>(Int64(std::max(1, width - thumb)) * scrollX /
                                           std::max(1, contentWidth - width)) +
                        2;
        FillRectCutCorners(this, x, height - 9, thumb - 4, 6, colour);
    }
}

void SearchUserArea::StrokeBorder(Int32 flags, Int32 radius, const Vector& colour) {
    const Int32 w = GetWidth();
    const Int32 h = GetHeight();
    if (w < 3 || h < 2) return;
    const Int32 r = std::max(0, radius);
    // The inset of row i at the left or right end: from the top corner's rows or the bottom corner's.
    auto inset = [&](Int32 i, Int32 top_flag, Int32 bottom_flag) {
        if (i < 0 || i >= h) return 0;
        Int32 d = 0;
        if ((flags & top_flag) && r > 0) d = std::max(d, BorderInset(i, r));
        // The bottom corners use the same inset, with rows counted upwards from the last one.
        if ((flags & bottom_flag) && r > 0) d = std::max(d, BorderInset(h - 1 - i, r));
        return d;
    };
    SetPen(colour);
    for (Int32 i = 0; i < h; ++i) {
        const Int32 left = inset(i, kBorderRoundTopLeft, kBorderRoundBottomLeft);
        const Int32 right = inset(i, kBorderRoundTopRight, kBorderRoundBottomRight);
        // Each end runs from its own inset to that of the row nearer the corner (the row above it in the
        // upper half, the row below it in the lower half), so that a corner's steps stay joined.
        const Int32 toward = i < h / 2 ? i - 1 : i + 1;
        if (flags & kBorderLeft) {
            const Int32 next =
                toward >= 0 && toward < h ? inset(toward, kBorderRoundTopLeft, kBorderRoundBottomLeft) : left;
            // With radius 4 at a top corner, row 0 paints pixel 2, row 1 pixels 1 to 2 and row 2
            // pixels 0 to 1, so neighbouring rows share a column.
            FillRectangle(std::min(left, next), i, std::max(left, next), i);
        }
        if (flags & kBorderRight) {
            const Int32 next = toward >= 0 && toward < h
                                   ? inset(toward, kBorderRoundTopRight, kBorderRoundBottomRight)
                                   : right;
            FillRectangle(w - 1 - std::max(right, next), i, w - 1 - std::min(right, next), i);
        }
        // The horizontal edges are drawn once, in the first and last row, and stop at that row's
        // insets, where the corner steps begin.
        if ((flags & kBorderTop) && i == 0) FillRectangle(left, 0, w - 1 - right, 0);
        if ((flags & kBorderBottom) && i == h - 1) FillRectangle(left, h - 1, w - 1 - right, h - 1);
    }
}

}  // namespace cinema
