// The common base of the search window's user areas: the palette derived from the host's theme, the
// clickable rectangles of the last drawing and the action message a click sends, scrolling by wheel and
// scrollbar thumbs, and the outline of an area with rounded corners.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/container.h"
#include "host/custom_gui.h"
#include "host/editor_window.h"
#include "host/types.h"
#include "host/user_area.h"
#include "resources/area_theme.h"

namespace cinema {

// The keys of an area's action message.
inline constexpr Int32 kAreaActionCode = FourCharCode('s', 'a', 'c', 't');
inline constexpr Int32 kAreaActionValue = FourCharCode('s', 'v', 'a', 'l');
inline constexpr Int32 kAreaActionValue2 = FourCharCode('s', 'v', 'a', '2');
inline constexpr Int32 kAreaActionDouble = FourCharCode('s', 'd', 'b', 'l');
inline constexpr Int32 kAreaActionRight = FourCharCode('s', 'r', 'g', 't');

// Edges and rounded corners of StrokeBorder.
inline constexpr Int32 kBorderLeft = 0x1;
inline constexpr Int32 kBorderRight = 0x2;
inline constexpr Int32 kBorderTop = 0x4;
inline constexpr Int32 kBorderBottom = 0x8;
inline constexpr Int32 kBorderRoundTopLeft = 0x10;
inline constexpr Int32 kBorderRoundTopRight = 0x20;
inline constexpr Int32 kBorderRoundBottomLeft = 0x40;
inline constexpr Int32 kBorderRoundBottomRight = 0x80;

// A clickable rectangle of the last drawing; x2 and y2 are exclusive.
struct HitRect {
    Int32 x1 = 0;
    Int32 y1 = 0;
    Int32 x2 = 0;
    Int32 y2 = 0;
    Int32 action = 0;
    Int32 value = 0;
};

// A copy of the UTF-8 text with its ASCII letters upper-cased, whatever the locale; other bytes unchanged.
std::string UpperCaseLabel(const std::string& text);

class SearchUserArea : public GeUserArea {
public:
    // Refills the palette from the host's interface colours; called at the start of every drawing.
    void LoadPalette();
    const SearchPalette& Palette() const { return palette; }

    // A rounded pill around the text, vertically centred on `centre_y`; answers its right edge.
    Int32 DrawPill(Int32 x, Int32 centre_y, const std::string& text, const Vector& fill,
                   const Vector& outline, const Vector& text_colour, Int32 margin, Int32 extra_width);

    // The shared input: the wheel scrolls, a press on a scrollbar drags its thumb, a press on a hit
    // rectangle (the last recorded wins) sends the area's action to the dialog.
    bool InputEvent(const BaseContainer& msg) override;
    // Drags the thumb of the vertical or horizontal scrollbar from the pointer position (area pixels).
    void DragScrollbar(bool vertical, Int32 x, Int32 y);
    // Outlines the area's edges named by `flags`, rounding the named corners with the radius.
    void StrokeBorder(Int32 flags, Int32 radius, const Vector& colour);
    // Paints the thumbs of the scrollbars the content needs.
    void DrawScrollbars();

    // Sets a host font and records it with its height.
    void UseFont(Int32 font_id);
    // px(n) measured in host font 4; the current font is set again.
    Int32 Px(Int32 n);
    // Clamps both offsets into the content.
    void ClampScroll();
    // Sends the dialog an action with a value and a second value.
    void SendAreaAction2(Int32 action, Int32 value, Int32 value2);

    SearchPalette palette;
    std::vector<HitRect> hitRects;
    Int32 currentFont = 1;
    Int32 lineHeight = 16;
    Int32 gadgetId = 0;
    Int32 scrollY = 0;
    Int32 scrollX = 0;
    Int32 contentWidth = 0;
    Int32 contentHeight = 0;
    Int32 scrollbarMargin = 0;
    Int32 scrollTop = 0;
    Int32 guideX = -1;

protected:
    // Starts a drawing: the palette and, for areas with clickable parts, an empty list of rectangles.
    void BeginDraw(bool clickable);
    // Fills the whole area (nothing for an area without a size).
    void FillArea(const Vector& colour);
    void AddHit(Int32 x1, Int32 y1, Int32 x2, Int32 y2, Int32 action, Int32 value);
};

}  // namespace cinema
