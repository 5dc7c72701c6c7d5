#include "ui/search/compare_sheet.h"

#include "ui/search/search_areas.h"

namespace cinema {

bool CompareBarArea::GetMinSize(Int32& width, Int32& height) {
    return BarMinSize(*this, 320, 14, width, height);
}

void CompareBarArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    BeginDraw(true);
    FillArea(palette.base);
}

bool CompareSheetArea::GetMinSize(Int32& width, Int32& height) {
    width = 420;
    height = 200;
    return true;
}

void CompareSheetArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    BeginDraw(true);
    FillArea(palette.base);
}

}  // namespace cinema
