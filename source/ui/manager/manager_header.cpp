/*
 * Measures and paints the manager's header: a title on the left, the count of lit projectors, and
 * the cut-all text with its check mark on the right. Painting runs from right to left, each part
 * placed against the one before, and the title is shortened to the space that remains. The
 * clickable zones are cleared and added again on each draw, so they follow the current layout. A
 * font must be chosen before its text is measured.
 */
#include <algorithm>
#include <string>

#include "resources/drawing_kit.h"
#include "ui/manager/manager_areas.h"

namespace cinema {

namespace {

constexpr const char* kManagerTitle = "Projector Manager";
constexpr const char* kCutAll = "CUT ALL";

}  // namespace

// The header is as tall as its title needs and as wide as its three texts with their gaps.
bool ManagerHeaderArea::GetMinSize(Int32& width, Int32& height) {
    UseFont(FONT_BOLD);
    const Int32 title_height = FontHeight();
    const Int32 title = TextWidth(this, kManagerTitle);
    UseFont(FONT_CAPTION);
    // The total stands on both sides to reserve the widest count: with 12 projectors "12 / 12 ON"
    // is measured even when 3 are lit.
    const std::string count = std::to_string(projectorCount) + " / " + std::to_string(projectorCount) + " ON";
    const Int32 texts = title + TextWidth(this, count) + TextWidth(this, kCutAll);
    width = std::max(260, Px(10) + texts + Px(24) + Px(5) + Px(11) + Px(8) + Px(8) + Px(10));
    height = std::max(24, title_height + Px(10));
    return true;
}

void ManagerHeaderArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    OffScreenOn();
    LoadPalette();
    zones.clear();
    const Int32 w = GetWidth(), h = GetHeight();
    const ListPalette& p = palette;
    FillVerticalGradient(this, 0, 0, w, h - 1, p.base * 0.91 + p.textBase * 0.09, p.panel);
    if (w > 0) {
        SetPen(kListHeaderRule);
        FillRectangle(0, h - 1, w - 1, h - 1);
    }
    // The texts lie on the gradient itself.
    UseFont(FONT_CAPTION);
    const Int32 y7 = (h - FontHeight()) / 2;
    const Int32 raw = DigitWidth();
    // A digit width of 7 gives c = 80, so the check mark is 11 pixels in size and centred 5 pixels
    // left of the edge.
    const Int32 c = 11 * (raw < 2 ? 1 : raw) + 3;
    const Int32 s = c / 7;
    const Int32 right = w - Px(10);
    const Int32 cut_width = TextWidth(this, kCutAll);
    const Int32 g = cut_width + Px(5) + s;
    DrawTextInBox(this, {right - g, 0, cut_width, h}, right - g, y7, kCutAll, p.dimText, nullptr);
    DrawCheckMark(this, right - c / 14, h / 2, s, allCut ? kListOnGreen : p.faintText);
    AddZone(right - g - Px(6), 0, right, h, kZoneCutAll, 0);

    const Int32 separator = right - g - Px(8);
    if (Px(11) < h) {
        SetPen(p.rule);
        FillRectangle(separator, Px(5), separator, Px(5) + h - Px(11) - 1);
    }
    const std::string count = std::to_string(litCount) + " / " + std::to_string(projectorCount) + " ON";
    const Int32 count_width = TextWidth(this, count);
    const Int32 count_x = separator - Px(8) - count_width;
    DrawTextInBox(this, {count_x, 0, count_width, h}, count_x, y7, count, p.dimText, nullptr);

    UseFont(FONT_BOLD);
    // The lower limit keeps the title's width from going negative in a narrow window.
    const Int32 title_right = std::max(Px(10), count_x - Px(8));
    DrawTextInBox(this, {Px(10), 0, title_right - Px(10), h}, Px(10), (h - FontHeight()) / 2,
                  ElideText(this, kManagerTitle, title_right - Px(10)), p.textBase, nullptr);
}

}  // namespace cinema
