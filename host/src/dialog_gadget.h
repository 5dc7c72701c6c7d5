// The dialog's record of one gadget (dialog.cpp and dialog_gadgets.cpp).
#pragma once

#include <array>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "host/dialog.h"

namespace cinema {

class GeClipMap;

enum class GadgetKind {
    Group,
    EditText,
    StaticText,
    UserArea,
    CustomGui,
    Button,
    Checkbox,
    ComboBox,
    Number,
    Slider,
    Separator
};

struct GeDialog::Gadget {
    Gadget() = default;
    Gadget(Int32 id_, GadgetKind kind_, String text_, Int32 width_, Int32 height_,
           std::unique_ptr<BaseCustomGui> gui_ = nullptr)
        : id(id_),
          kind(kind_),
          text(std::move(text_)),
          width(width_),
          height(height_),
          gui(std::move(gui_)) {}

    Int32 id = 0;
    GadgetKind kind = GadgetKind::Group;
    String text;      // a text's, button's or check box's text; a group's title
    Int32 width = 0;  // the asked size
    Int32 height = 0;
    std::unique_ptr<BaseCustomGui> gui;
    bool enabled = true;
    Int32 border_style = BORDER_NONE;               // static texts and groups
    bool border_title = false;                      // groups: the title drawn in the frame
    std::array<Int32, 4> border_space{};            // groups: GroupBorderSpace, inside the frame
    Int32 caret = 0;                                // edit texts, in bytes
    bool checked = false;                           // check boxes
    std::vector<std::pair<Int32, String>> entries;  // combo boxes
    // Combo boxes, number fields and sliders.
    Float value = 0.0;
    Float min = std::numeric_limits<Float>::lowest();
    Float max = std::numeric_limits<Float>::max();
    Float step = 1.0;
};

// The length of the UTF-8 character that starts with the byte.
std::size_t Utf8CharacterLength(unsigned char lead);

// The text a number field or slider shows for its value.
String NumberText(Float value);

// Draws a scroll group's bar, when shown, onto the window's map (dialog_scroll_bar.cpp).
void DrawScrollGroupBar(GeClipMap& map, const ScrollGroupBar& bar);

}  // namespace cinema
