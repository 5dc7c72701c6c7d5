#include "ui/search/lens_list.h"

#include "preferences.h"

namespace cinema {

bool LensListArea::GetMinSize(Int32& width, Int32& height) {
    if (preferredWidth > 0)
        width = preferredWidth;
    else
        width = Px(340) + (ProjectorPreferences::LensLossPreference() ? Px(130) : 0);
    height = 200;
    return true;
}

void LensListArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    BeginDraw(true);
    FillArea(palette.base);
}

}  // namespace cinema
