#include <string>

#include "resources/drawing_kit.h"
#include "ui/manager/manager_areas.h"

namespace cinema {

bool ManagerHeaderArea::GetMinSize(Int32& width, Int32& height) {
    width = 260;
    height = 24;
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
    UseFont(FONT_BOLD);
    DrawTextAdvance(this, Px(10), (h - FontHeight()) / 2, "Projector Manager", p.textBase, p.base);

    UseFont(FONT_CAPTION);
    const Int32 y7 = (h - FontHeight()) / 2;
    const Int32 raw = DigitWidth();
    const Int32 c = 11 * (raw < 2 ? 1 : raw) + 3;
    const Int32 s = c / 7;
    const Int32 right = w - Px(10);
    const std::string cut = "CUT ALL";
    const Int32 g = TextWidth(this, cut) + Px(5) + s;
    DrawTextAdvance(this, right - g, y7, cut, p.dimText, p.base);
    DrawCheckMark(this, right - c / 14, h / 2, s, allCut ? kListOnGreen : p.faintText);
    AddZone(right - g - Px(6), 0, right, h, kZoneCutAll, 0);

    const Int32 separator = right - g - Px(8);
    if (Px(11) < h) {
        SetPen(p.rule);
        FillRectangle(separator, Px(5), separator, Px(5) + h - Px(11) - 1);
    }
    const std::string count = std::to_string(litCount) + " / " + std::to_string(projectorCount) + " ON";
    DrawTextRightAligned(this, separator - Px(8), y7, count, p.dimText, p.base);
}

}  // namespace cinema
