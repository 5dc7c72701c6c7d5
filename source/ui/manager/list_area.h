// The base of the custom-drawn lists (the configuration panel's catalogue lists and the manager's areas):
// the theme palette, the clickable zones of the last drawing, scrolling by wheel and scrollbar thumb, the
// scaled sizes of the interface font and the action message a click sends to the dialog.
#pragma once

#include <string>
#include <vector>

#include "host/container.h"
#include "host/custom_gui.h"
#include "host/types.h"
#include "host/user_area.h"
#include "resources/area_theme.h"

namespace cinema {

// The list areas share the search window's theme palette.
using ListPalette = SearchPalette;

// Colours that stay the same in both themes.
inline const Vector kListAccent = kSearchAccent;
inline const Vector kListAccentPale = kSearchAccentPale;
inline const Vector kListAccentLight = kSearchAccentLight;
inline const Vector kListHeaderRule = kSearchHeaderRule;
inline const Vector kListOnGreen(0.498, 0.749, 0.416);
inline const Vector kListSoloFill(0.694, 0.247, 0.784);
inline const Vector kListSoloRing(0.788, 0.392, 0.867);

// The entries of the action message (BFM_ACTION, with the area's gadget in BFM_ACTION_ID).
inline constexpr Int32 kListActionKind = FourCharCode('p', 's', 'a', 'c');
inline constexpr Int32 kListActionValue = FourCharCode('p', 's', 'v', 'l');
inline constexpr Int32 kListActionValue2 = FourCharCode('p', 's', 'v', '2');
inline constexpr Int32 kListActionValue3 = FourCharCode('p', 's', 'v', '3');
inline constexpr Int32 kListActionDouble = FourCharCode('p', 's', 'd', 'b');
inline constexpr Int32 kListActionRight = FourCharCode('p', 's', 'r', 'g');

// One action as a dialog reads it back from the message.
struct ListAction {
    Int32 gadgetId = 0;
    Int32 kind = 0;
    Int32 value = 0;
    Int32 value2 = 0;
    Int32 value3 = 0;
    bool doubleClick = false;
    bool rightButton = false;
};

ListAction ReadListAction(const BaseContainer& msg);

// A clickable rectangle of the last drawing: x1 <= x < x2 and y1 <= y < y2.
struct ListHitZone {
    Int32 x1 = 0;
    Int32 y1 = 0;
    Int32 x2 = 0;
    Int32 y2 = 0;
    Int32 kind = 0;
    Int32 value = 0;
    Int32 value2 = 0;
};

// px(n) for the width d of "0" in the label font: (n * d + 3) / 7, d taken as 1 below 2.
inline Int32 ListPx(Int32 n, Int32 digit_width) {
    return ScaledSize(n, digit_width);
}

// The text cut from its end and followed by "..." until it fits the width in the area's current font;
// empty below a width of 1, "..." when nothing fits.
std::string ElideHostText(const GeUserArea* area, const std::string& text, Int32 max_width);

// The fewest and most rows a catalogue list asks room for.
inline constexpr Int32 kListMinRows = 3;
inline constexpr Int32 kListMaxRows = 16;

class ConfigListArea : public GeUserArea {
public:
    bool InputEvent(const BaseContainer& msg) override;
    // Called when a click hits no zone.
    virtual void OnEmptyClick(Int32 x, Int32 y, bool right_button) {}

    void LoadPalette() { palette = ThemePalette(); }
    // Drags the vertical scrollbar's thumb from the pointer position (area pixels).
    void DragScrollbar(Int32 x, Int32 y);
    // Sends the dialog a ListAction with the area's gadget.
    void SendAction(Int32 kind, Int32 value, Int32 value2, bool double_click, bool right_button,
                    Int32 value3 = 0);
    // Keeps scrollY within the content.
    void ClampScroll();
    // Paints the vertical thumb when the content is taller than the area.
    void DrawScrollbar();

    // Sets a host font and records it; a body font's height becomes lineHeight (not the caption's).
    void UseFont(Int32 font_id);
    // The width of "0" in the label font (the current font is set again).
    Int32 DigitWidth();
    Int32 Px(Int32 n) { return ListPx(n, DigitWidth()); }
    // Heights of a catalogue list's header and rows (they set the header and label fonts).
    Int32 HeaderHeight();
    Int32 RowHeight();
    // The rows of the screen's work area below the area's origin that a list may ask for.
    Int32 FitRows();
    // The minimum height of a catalogue list of `items` rows.
    Int32 ListMinHeight(Int32 items);
    // A list row and the list header of the catalogue lists.
    void DrawListRow(Int32 y, Int32 right, Int32 h, Int32 index, const std::string& text,
                     const std::string& right_text, bool selected);
    void DrawListHeader(Int32 width, Int32 header_height, const std::string& title, const std::string& count);

    // Zone and fill helpers of the draws.
    void AddZone(Int32 x1, Int32 y1, Int32 x2, Int32 y2, Int32 kind, Int32 value, Int32 value2 = 0) {
        zones.push_back({x1, y1, x2, y2, kind, value, value2});
    }
    void FillArea(const Vector& colour);
    bool Scrolls() const { return contentHeight > GetHeight(); }

    ListPalette palette;
    std::vector<ListHitZone> zones;
    Int32 currentFont = 1;
    Int32 lineHeight = 16;
    Int32 gadgetId = 0;
    Int32 scrollY = 0;
    Int32 contentHeight = 0;
    Int32 headerHeight = 0;
};

}  // namespace cinema
