#include "ui/search/spec_panel.h"

#include "ui/search/search_command.h"

namespace cinema {

bool SpecHeaderArea::GetMinSize(Int32& width, Int32& height) {
    UseFont(FONT_LABEL);
    width = Px(320);
    height = lineHeight + 13;
    return true;
}

void SpecHeaderArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    BeginDraw(false);
    FillArea(palette.panel);
}

bool SpecListArea::GetMinSize(Int32& width, Int32& height) {
    width = preferredWidth > 0 ? preferredWidth : Px(212);
    height = 200;
    return true;
}

void SpecListArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    BeginDraw(true);
    FillArea(palette.base);
}

void ShowPanelEdgeGuides(SearchDialog&, Int32, Int32) {
    // Not handled yet.
}

void SetPanelEdge(SearchDialog&, Int32, Int32) {
    // Not handled yet.
}

}  // namespace cinema
