#include "ui/search/button_bars.h"

#include "resources/drawing_kit.h"

namespace cinema {

bool ButtonBarArea::GetMinSize(Int32& width, Int32& height) {
    UseFont(FONT_LABEL);
    height = lineHeight + Px(20);
    width = Px(8);
    for (const ButtonItem& button : buttons) width += TextWidth(this, button.label) + Px(28) + Px(8);
    return true;
}

void ButtonBarArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    BeginDraw(true);
    FillArea(palette.base);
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
