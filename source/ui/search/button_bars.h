// The search window's push buttons, drawn by the window itself in two bars ("Fields" and "Reset" beside the
// search line, "Close" and "Add to Scene" at the bottom), laid out from the right edge leftwards with a
// status text at the left, and the one-pixel rule between the window's parts.
#pragma once

#include <string>
#include <vector>

#include "host/types.h"
#include "ui/search/search_user_area.h"

namespace cinema {

// The actions of the window's buttons.
inline constexpr Int32 kActionClose = 16;
inline constexpr Int32 kActionAddToScene = 17;
inline constexpr Int32 kActionFields = 18;
inline constexpr Int32 kActionReset = 19;
// The period of the hover timer.
inline constexpr Int32 kButtonHoverPeriodMs = 70;

// The status text's colour, the same in light and dark themes.
inline const Vector kStatusRed(0.816, 0.353, 0.353);

// One button.
struct ButtonItem {
    std::string label;
    Int32 action = 0;
    bool primary = false;  // drawn in the accent colours
    bool enabled = true;   // a disabled button is drawn faint and takes no clicks
};

// Gadgets 1021 and 1023.
class ButtonBarArea : public SearchUserArea {
public:
    // Starts the hover timer.
    bool Init() override;
    bool GetMinSize(Int32& width, Int32& height) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
    void Timer(const BaseContainer& msg) override;

    void DrawButton(Int32 x, Int32 y, Int32 w, Int32 h, const ButtonItem& button, bool hovered);
    // Follows the pointer: the enabled button under it becomes the hovered one; redraws on a change only.
    void UpdateHover();

    std::vector<ButtonItem> buttons;   // left to right
    std::vector<HitRect> buttonRects;  // every drawn button, in button order
    std::string statusText;            // shown in red at the left when not empty
    Int32 hoverIndex = -1;             // the hovered enabled button; -1 none
};

// A one-pixel rule across the window (gadget 1022).
class DividerArea : public SearchUserArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
};

}  // namespace cinema
