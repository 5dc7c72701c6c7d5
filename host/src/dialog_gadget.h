// The dialog's record of one gadget (dialog.cpp and dialog_gadgets.cpp).
#pragma once

#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/clip_map.h"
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

// A combo box's list opened by typing into it (combo_box_typing.cpp).
struct ComboTyping {
    bool open = false;
    std::string typed;                 // what was typed since it opened
    std::optional<Int32> highlighted;  // the entry highlighted, while it is shown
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

    // A combo box's label of the entry; empty for an entry it does not have.
    String EntryLabel(Int32 entry) const {
        for (const auto& [e, label] : entries)
            if (e == entry) return label;
        return String();
    }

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
    ComboTyping typing;                             // combo boxes
    // Combo boxes, number fields and sliders.
    Float value = 0.0;
    Float min = std::numeric_limits<Float>::lowest();
    Float max = std::numeric_limits<Float>::max();
    Float step = 1.0;
};

// How the gadgets are drawn (dialog_gadgets.cpp).
namespace gadget_look {

struct Rgb {
    Int32 r = 0, g = 0, b = 0;
};

// The host's interface colour of the identifier, or the fallback.
Rgb InterfaceColour(Int32 id, Rgb fallback);
// The colours mixed in the proportion of their parts.
Rgb Mix(const Rgb& a, const Rgb& b, Int32 parts_a, Int32 parts_b);
// The dialogs' colours: the host's interface colours (or defaults), and the rule of frames and tracks.
struct Palette {
    Rgb background, text, field, edited, selection, rule;
};
Palette DialogPalette();
void UseColour(GeClipMap& map, const Rgb& c);
// Lengths of the gadgets at the interface scale: the room around the texts of edit and static texts and of
// buttons, a check box's box, the widths of number fields and sliders asked without one and of a slider's
// value field, a frame's inset on each side and a separator's height.
Int32 EditPadding();
Int32 StaticPadding();
Int32 ButtonPadding();
Int32 CheckSize();
Int32 NumberWidth();
Int32 SliderWidth();
Int32 SliderField();
Int32 FrameInset();
Int32 SeparatorHeight();
// The dialogs' font height at the interface scale, and a map that measures texts in it.
Float DialogFontHeight();
GeClipMap& Measure();
// The room of a combo box's arrow and of a number field's arrows.
Int32 ArrowRoom();
// Draws a text box of the rectangle's size onto the map: its background, the text from `text_x` (negative
// to show the end of a long text), vertically centred, and an optional frame and caret (at byte `caret`).
void DrawTextBox(GeClipMap& map, const LayoutRect& rect, const String& text, Int32 text_x, const Rgb& ink,
                 const Rgb& background, const Rgb* frame, Int32 caret = -1);

}  // namespace gadget_look

// The length of the UTF-8 character that starts with the byte.
std::size_t Utf8CharacterLength(unsigned char lead);

// The text a number field or slider shows for its value; a value rounded into the int32 range.
String NumberText(Float value);
Int32 ToInt32(Float value);

// A combo box's open list as it is drawn below the box (combo_box_typing.cpp): the rows it shows, the
// entry of the first of them, and the texts' inset.
Int32 ComboListRows(const GeDialog::ComboListView& list);
Int32 ComboListFirstRow(const GeDialog::ComboListView& list);
Int32 ComboListPadding();

// Draws a scroll group's bar, when shown, onto the window's map (dialog_scroll_bar.cpp).
void DrawScrollGroupBar(GeClipMap& map, const ScrollGroupBar& bar);

}  // namespace cinema
