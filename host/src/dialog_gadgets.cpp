// The dialog's gadgets: adding them, their values, enabling and hiding, the layout of their sizes, the
// drawing of the whole window and the user's input on them (the user areas': dialog_area_input.cpp).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "dialog_gadget.h"
#include "font.h"
#include "host/clip_map.h"
#include "host/input_events.h"
#include "host/interface_colours.h"
#include "host/tree_view.h"
#include "host/user_area.h"

namespace cinema {

namespace gadget_look {

// Room around the texts of edit and static texts and of buttons, at the interface scale.
Int32 EditPadding() {
    // Buttons, combo boxes, number fields and sliders take this for their height as well, so a
    // change here resizes them along with the edit texts.
    return InterfaceLength(4);
}
Int32 StaticPadding() {
    return InterfaceLength(2);
}
Int32 ButtonPadding() {
    return InterfaceLength(8);
}
// A check box's box, and the room of a combo box's arrow.
Int32 CheckSize() {
    return InterfaceLength(12);
}
// Widths of number fields and sliders asked without a width; a slider's value field.
Int32 NumberWidth() {
    return InterfaceLength(60);
}
Int32 SliderWidth() {
    return InterfaceLength(120);
}
Int32 SliderField() {
    return InterfaceLength(52);
}
// A frame's inset on each side, and a separator's height.
Int32 FrameInset() {
    return InterfaceLength(4);
}
Int32 SeparatorHeight() {
    return InterfaceLength(6);
}

// The fallback is taken whole: when the lookup fails, whatever it left in c is dropped.
Rgb InterfaceColour(Int32 id, Rgb fallback) {
    Rgb c;
    return GetInterfaceColour(id, c.r, c.g, c.b) ? c : fallback;
}

// A weighted mean in integers, rounded towards zero. Field 28 and text 204 mixed 3 to 1 give (84 +
// 204) / 4 = 72. The two parts must not add up to zero.
Rgb Mix(const Rgb& a, const Rgb& b, Int32 parts_a, Int32 parts_b) {
    const Int32 n = parts_a + parts_b;
    return {(a.r * parts_a + b.r * parts_b) / n, (a.g * parts_a + b.g * parts_b) / n,
            (a.b * parts_a + b.b * parts_b) / n};
}

// DrawDialog unpacks the result by position into background, text, field, edited, selection and
// rule, so the order of the fields in Palette must stay in step with that list.
Palette DialogPalette() {
    Palette p;
    p.background = InterfaceColour(kInterfaceColourBackground, {51, 51, 51});
    p.text = InterfaceColour(kInterfaceColourText, {204, 204, 204});
    p.field = InterfaceColour(kInterfaceColourFieldBackground, {28, 28, 30});
    p.edited = InterfaceColour(kInterfaceColourEditText, {222, 222, 222});
    p.selection = InterfaceColour(kInterfaceColourSelection, {58, 110, 210});
    p.rule = Mix(p.field, p.text, 3, 1);
    return p;
}

void UseColour(GeClipMap& map, const Rgb& c) {
    map.SetColor(c.r, c.g, c.b);
}

Int32 ArrowRoom() {
    return InterfaceLength(18);
}

Float DialogFontHeight() {
    return InterfaceFontHeight(FONT_DEFAULT);
}

// One map serves all measuring. It is made on first use and kept until the program ends; one pixel
// is enough, as only text sizes are asked of it. The font size is set on every call, so a changed
// interface scale takes effect at the next measurement.
GeClipMap& Measure() {
    static GeClipMap* map = [] {
        auto* m = new GeClipMap();
        m->Init(1, 1);
        m->RecordTexts(false);
        return m;
    }();
    map->SetFontSize(DialogFontHeight());
    return *map;
}

// Draws into a bitmap of the box's own size and copies that over, so a text that is too long, or
// starts at a negative text_x, is cut at the box's edges. A null frame leaves the border out, and
// a negative caret draws none.
void DrawTextBox(GeClipMap& map, const LayoutRect& rect, const String& text, Int32 text_x, const Rgb& ink,
                 const Rgb& background, const Rgb* frame, Int32 caret) {
    if (rect.width <= 0 || rect.height <= 0) return;
    GeClipMap box;
    if (box.Init(rect.width, rect.height) != ImageResult::Ok) return;
    box.RecordTexts(false);
    box.SetFontSize(DialogFontHeight());
    box.BeginDraw();
    UseColour(box, background);
    box.FillRect(0, 0, rect.width - 1, rect.height - 1);
    // Centred by height. In a box lower than the text y turns negative, and the text loses its top
    // and its bottom alike.
    const Int32 y = (rect.height - box.TextHeight()) / 2;
    UseColour(box, ink);
    box.TextAt(text_x, y, text);
    if (caret >= 0) {
        const std::string& bytes = text.Utf8();
        // The caret counts bytes, not characters. It is limited to the text's length because
        // substr throws when it starts past the end and the width must be that of real text.
        const String before(std::string_view(bytes).substr(0, std::min<std::size_t>(caret, bytes.size())));
        // After a text the caret stands one pixel further right, clear of the last letter; at the
        // very start it needs no gap.
        const Int32 x = text_x + box.TextWidth(before) + (before.Utf8().empty() ? 0 : 1);
        box.Line(x, y, x, y + box.TextHeight() - 1);
    }
    // The frame comes last so that text running up to the edge cannot cover it.
    if (frame) {
        UseColour(box, *frame);
        box.Rect(0, 0, rect.width - 1, rect.height - 1);
    }
    box.EndDraw();
    map.Blit(box.GetBitmap(), rect.x, rect.y, rect.width, rect.height);
}

}  // namespace gadget_look

using namespace gadget_look;

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. Values beyond the range end at
// its limits and NaN gives 0, because casting such values directly is undefined.
Int32 ToInt32(Float value) {
    if (!(value == value)) return 0;
    const Float rounded = std::round(value);
    if (rounded <= static_cast<Float>(std::numeric_limits<Int32>::min()))
        return std::numeric_limits<Int32>::min();
    if (rounded >= static_cast<Float>(std::numeric_limits<Int32>::max()))
        return std::numeric_limits<Int32>::max();
    return static_cast<Int32>(rounded);
}

// Whole numbers below 1e15 are written without a decimal point. Others get at most three decimals
// with the trailing zeros cut: 2.5 becomes "2.500" and then "2.5".
String NumberText(Float value) {
    char text[64];
    if (std::fabs(value) < 1e15 && value == std::round(value)) {
        std::snprintf(text, sizeof text, "%.0f", value);
    } else {
        std::snprintf(text, sizeof text, "%.3f", value);
        // Cutting zeros ends at the decimal point, which goes afterwards. So 10.0004 runs through
        // "10.000" and "10." to "10" and keeps the zero before the point.
        std::string trimmed(text);
        while (!trimmed.empty() && trimmed.back() == '0') trimmed.pop_back();
        if (!trimmed.empty() && trimmed.back() == '.') trimmed.pop_back();
        return String(trimmed);
    }
    return String(text);
}

namespace {

// These are the kinds that use min, max and step; the range setters and EnterValue refuse the rest
// through this test.
bool HasRange(GadgetKind kind) {
    return kind == GadgetKind::Number || kind == GadgetKind::Slider;
}

// A byte position of the text moved back to the start of its UTF-8 character.
Int32 CharacterStart(const std::string& text, Int32 at) {
    // Positions outside the text are first brought to its nearest end. The end itself is a valid
    // position and is left alone. In the bytes 61 C3 A9, position 2 is a continuation byte
    // (10xxxxxx) and moves back to 1.
    std::size_t i = static_cast<std::size_t>(std::clamp<Int32>(at, 0, static_cast<Int32>(text.size())));
    while (i > 0 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    return static_cast<Int32>(i);
}

}  // namespace

// Gadgets the user works with need a positive id: 0 marks a gadget without one, and a focus_ of 0
// means that nothing has the focus.
bool GeDialog::AddEditText(Int32 id, Int32 flags, Int32 width, Int32 height, Int32 edit_flags) {
    return id > 0 && AddGadget(Gadget(id, GadgetKind::EditText, String(), width, height), flags);
}

bool GeDialog::AddStaticText(Int32 id, Int32 flags, Int32 width, Int32 height, const String& text,
                             Int32 border_style) {
    if (!AddGadget(Gadget(id, GadgetKind::StaticText, text, width, height), flags)) return false;
    // A successful AddGadget has put the new gadget last, so back() is the one just added.
    // Negative styles count as 0.
    gadgets_.back().border_style = std::max(border_style, 0);
    return true;
}

bool GeDialog::AddButton(Int32 id, Int32 flags, Int32 width, Int32 height, const String& name) {
    return id > 0 && AddGadget(Gadget(id, GadgetKind::Button, name, width, height), flags);
}

bool GeDialog::AddCheckbox(Int32 id, Int32 flags, Int32 width, Int32 height, const String& name) {
    return id > 0 && AddGadget(Gadget(id, GadgetKind::Checkbox, name, width, height), flags);
}

bool GeDialog::AddComboBox(Int32 id, Int32 flags, Int32 width, Int32 height) {
    return id > 0 && AddGadget(Gadget(id, GadgetKind::ComboBox, String(), width, height), flags);
}

bool GeDialog::AddEditNumberArrows(Int32 id, Int32 flags, Int32 width, Int32 height) {
    return id > 0 && AddGadget(Gadget(id, GadgetKind::Number, String(), width, height), flags);
}

bool GeDialog::AddEditSlider(Int32 id, Int32 flags, Int32 width, Int32 height) {
    return id > 0 && AddGadget(Gadget(id, GadgetKind::Slider, String(), width, height), flags);
}

// Without an id a separator cannot be addressed later. Its height of 0 is raised to
// SeparatorHeight when the sizes are worked out.
bool GeDialog::AddSeparatorH(Int32 width, Int32 flags) {
    return AddGadget(Gadget(0, GadgetKind::Separator, String(), width, 0), flags);
}

bool GeDialog::AddUserArea(Int32 id, Int32 flags, Int32 min_width, Int32 min_height) {
    // The base class is asked last, so that a bad id, a duplicate or a call outside the layout is
    // refused before it hears of the area.
    if (id <= 0 || !InLayout() || HasGadget(id) || !CDialog::AddUserArea(id, flags, min_width, min_height))
        return false;
    return AddGadget(Gadget(id, GadgetKind::UserArea, String(), min_width, min_height), flags);
}

// The gadget takes ownership of the gui, and the caller gets a borrowed pointer that ends with the
// gadget. Null means that the gui could not be made or the gadget could not be added.
BaseCustomGui* GeDialog::AddCustomGui(Int32 id, Int32 gui_id, const String& name, Int32 flags,
                                      Int32 min_width, Int32 min_height, const BaseContainer& settings) {
    if (id <= 0 || !InLayout() || HasGadget(id)) return nullptr;
    std::unique_ptr<BaseCustomGui> made;
    if (gui_id == CUSTOMGUI_TREEVIEW) made = TreeViewCustomGui::Make(id, settings);
    // The pointer has to be read here, as made is empty once it has been moved into the gadget.
    BaseCustomGui* gui = made.get();
    if (!gui ||
        !AddGadget(Gadget(id, GadgetKind::CustomGui, name, min_width, min_height, std::move(made)), flags)) {
        return nullptr;
    }
    return gui;
}

BaseCustomGui* GeDialog::FindCustomGui(Int32 id, Int32 gui_id) const {
    const Gadget* g = FindGadgetOf(id);
    // Both the id and the kind of gui must match, so a caller that asks for one kind is not handed
    // another.
    return g && g->gui && g->gui->GetGuiId() == gui_id ? g->gui.get() : nullptr;
}

// Sets the text without sending a Command; only input made as the user's does that. The caret goes
// to the end, counted in bytes.
bool GeDialog::SetString(Int32 id, const String& text) {
    Gadget* g = FindGadgetOf(id);
    if (!g || (g->kind != GadgetKind::EditText && g->kind != GadgetKind::StaticText &&
               g->kind != GadgetKind::Button && g->kind != GadgetKind::Checkbox))
        return false;
    g->text = text;
    g->caret = static_cast<Int32>(text.Utf8().size());
    return true;
}

// Accepts the same kinds as SetString. On failure the caller's text is left as it was.
bool GeDialog::GetString(Int32 id, String& text) const {
    const Gadget* g = FindGadgetOf(id);
    if (!g || (g->kind != GadgetKind::EditText && g->kind != GadgetKind::StaticText &&
               g->kind != GadgetKind::Button && g->kind != GadgetKind::Checkbox))
        return false;
    text = g->text;
    return true;
}

// Moves the focus to a gadget. User areas get theirs through the base class, which may refuse;
// groups and separators cannot have it. A refusal returns before focus_ or an open list is
// touched.
bool GeDialog::Activate(Int32 id) {
    const Gadget* g = FindGadgetOf(id);
    if (!g) return false;
    if (g->kind == GadgetKind::UserArea) {
        if (!CDialog::Activate(id)) return false;
    } else if (g->kind == GadgetKind::Group || g->kind == GadgetKind::Separator) {
        return false;
    } else {
        // The other kinds take no keys through a user area, so the area that had the keyboard has
        // to give it up.
        GeUserArea::SetKeyboardFocus(nullptr);
    }
    // The focus leaving a combo box closes its open list.
    if (Gadget* left = focus_ != id ? FindGadgetOf(focus_) : nullptr) CloseComboList(*left);
    focus_ = id;
    return true;
}

// An entry id occurs once in a list: adding it again renames the entry where it stands and keeps
// the order.
bool GeDialog::AddChild(Int32 id, Int32 entry, const String& text) {
    Gadget* g = FindGadgetOf(id);
    if (!g || g->kind != GadgetKind::ComboBox) return false;
    for (auto& e : g->entries) {
        if (e.first == entry) {
            e.second = text;
            return true;
        }
    }
    g->entries.emplace_back(entry, text);
    return true;
}

bool GeDialog::FreeChildren(Int32 id) {
    Gadget* g = FindGadgetOf(id);
    if (!g || g->kind != GadgetKind::ComboBox) return false;
    // The chosen value stays, so refilling the list with the same ids keeps the choice.
    g->entries.clear();
    return true;
}

// For a combo box the value is an entry's id; it is stored without looking it up in the list, and
// the range and step are ignored. It can therefore be set before the entries are added.
bool GeDialog::SetInt32(Int32 id, Int32 value, Int32 min, Int32 max, Int32 step) {
    Gadget* g = FindGadgetOf(id);
    if (!g) return false;
    if (g->kind == GadgetKind::ComboBox) {
        g->value = value;
        return true;
    }
    if (!HasRange(g->kind)) return false;
    return SetFloat(id, value, min, max, step);
}

// A check box reads as 0 or 1, a combo box as its entry's id, and number fields and sliders as the
// rounded value, so 2.6 reads as 3.
bool GeDialog::GetInt32(Int32 id, Int32& value) const {
    const Gadget* g = FindGadgetOf(id);
    if (!g) return false;
    if (g->kind == GadgetKind::Checkbox) {
        value = g->checked ? 1 : 0;
        return true;
    }
    if (g->kind != GadgetKind::ComboBox && !HasRange(g->kind)) return false;
    value = ToInt32(g->value);
    return true;
}

// Sets the range first and then the value within it. NaN limits are refused, swapped limits are
// put in order, and a step that is not positive becomes 1. A value of 12 with limits 10 and 0 and
// step 0 gives the range 0 to 10, step 1 and value 10.
bool GeDialog::SetFloat(Int32 id, Float value, Float min, Float max, Float step) {
    Gadget* g = FindGadgetOf(id);
    if (!g || !HasRange(g->kind) || !(min == min) || !(max == max)) return false;
    if (min > max) std::swap(min, max);
    g->min = min;
    g->max = max;
    g->step = step > 0.0 ? step : 1.0;
    return SetFloat(id, value);
}

bool GeDialog::SetFloat(Int32 id, Float value) {
    Gadget* g = FindGadgetOf(id);
    if (!g || !HasRange(g->kind)) return false;
    // NaN has to be caught apart, since its comparisons are all false and std::clamp would hand it
    // through. The clamp relies on min not exceeding max, which the setter of the range keeps.
    g->value = value == value ? std::clamp(value, g->min, g->max) : g->min;
    return true;
}

bool GeDialog::GetFloat(Int32 id, Float& value) const {
    const Gadget* g = FindGadgetOf(id);
    if (!g || !HasRange(g->kind)) return false;
    value = g->value;
    return true;
}

// Changes the state silently, whereas PressButton flips it and sends a Command.
bool GeDialog::SetBool(Int32 id, bool value) {
    Gadget* g = FindGadgetOf(id);
    if (!g || g->kind != GadgetKind::Checkbox) return false;
    g->checked = value;
    return true;
}

bool GeDialog::GetBool(Int32 id, bool& value) const {
    const Gadget* g = FindGadgetOf(id);
    if (!g || g->kind != GadgetKind::Checkbox) return false;
    value = g->checked;
    return true;
}

bool GeDialog::Enable(Int32 id, bool enabled) {
    Gadget* g = FindGadgetOf(id);
    if (!g) return false;
    g->enabled = enabled;
    return true;
}

bool GeDialog::IsEnabled(Int32 id) const {
    const Gadget* g = FindGadgetOf(id);
    return g && g->enabled;
}

bool GeDialog::HideElement(Int32 id, bool hidden) {
    Gadget* g = FindGadgetOf(id);
    if (!g) return false;
    // gadgets_ and layout_ run in parallel: the same index means the same gadget in both. Only the
    // flag is set here; the rectangles follow at the next Relayout.
    layout_[static_cast<std::size_t>(g - gadgets_.data())].hidden = hidden;
    return true;
}

// An unknown id reads as not hidden, so a false result does not prove that the gadget exists.
bool GeDialog::IsHidden(Int32 id) const {
    const Gadget* g = FindGadgetOf(id);
    return g && !LayoutElementShown(layout_, static_cast<std::size_t>(g - gadgets_.data()));
}

// Whatever the id, the whole window is solved again; the id is only checked, with 0 standing for
// the dialog itself. The layout starts from the asked size, not from the size that came out last
// time.
bool GeDialog::LayoutChanged(Int32 id) {
    if (!open_ || (id != 0 && !HasGadget(id))) return false;
    if (!building_) open_groups_.clear();
    Relayout(asked_.width, asked_.height);
    PaintAreas();
    return true;
}

// Removes everything inside a group, nested groups included, keeps the group and leaves it open
// for new elements. Indices and pointers to gadgets taken before the call no longer hold. Nothing
// is measured or placed anew here; LayoutChanged does that.
bool GeDialog::LayoutFlushGroup(Int32 id) {
    Gadget* g = FindGadgetOf(id);
    if (!open_ || !g || g->kind != GadgetKind::Group) return false;
    const std::size_t group = static_cast<std::size_t>(g - gadgets_.data());
    // Parents come before their elements: one pass marks everything inside the group.
    std::vector<bool> inside(gadgets_.size(), false);
    for (std::size_t i = group + 1; i < gadgets_.size(); ++i) {
        // The root's parent is negative. Any other parent has a smaller index, so its mark is
        // already settled when it is read.
        const Int32 parent = layout_[i].parent;
        inside[i] = parent >= 0 && (static_cast<std::size_t>(parent) == group || inside[parent]);
    }
    // Maps old indices to new ones, with -1 for removed gadgets. If group 1 holds 2 and 3, and 4
    // follows it, the result is 0, 1, -1, -1, 2.
    std::vector<Int32> moved(gadgets_.size(), -1);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < gadgets_.size(); ++i) {
        if (inside[i]) {
            const Int32 gone = gadgets_[i].id;
            // Gadgets without an id cannot hold the focus and cannot be looked up, so there is
            // nothing to forget for them.
            if (gone != 0) {
                if (focus_ == gone) focus_ = 0;
                ForgetGadget(gone);
            }
            continue;
        }
        moved[i] = static_cast<Int32>(kept);
        // Both vectors close up in the same step to keep their indices equal. A gadget that stays
        // in its place is not moved onto itself.
        if (kept != i) {
            gadgets_[kept] = std::move(gadgets_[i]);
            layout_[kept] = layout_[i];
        }
        ++kept;
    }
    gadgets_.resize(kept);
    layout_.resize(kept);
    // Starts after the root, which has no parent to map. A kept element's parent was kept too,
    // since anything below a removed one is removed with it, so -1 is never looked up here.
    for (std::size_t i = 1; i < kept; ++i) layout_[i].parent = moved[layout_[i].parent];
    open_groups_ = {static_cast<std::size_t>(moved[group])};
    return true;
}

// Places an edit text's caret and refuses all other messages. The position is in bytes; one
// outside the text or inside a character is corrected.
bool GeDialog::SendMessage(Int32 id, const BaseContainer& msg) {
    Gadget* g = FindGadgetOf(id);
    if (!g || g->kind != GadgetKind::EditText || msg.GetId() != BFM_EDIT_SETCURSOR) return false;
    g->caret = CharacterStart(g->text.Utf8(), msg.GetInt32(BFM_EDIT_SETCURSOR_POSITION));
    return true;
}

Int32 GeDialog::CaretPosition(Int32 id) const {
    const Gadget* g = FindGadgetOf(id);
    return g && g->kind == GadgetKind::EditText ? g->caret : -1;
}

// Works out each gadget's smallest size in pixels. The asked size is a lower bound that the
// content may exceed. It must run before SolveLayout, as texts, combo entries and the interface
// scale may have changed since the last time.
void GeDialog::UpdateLayoutSizes() {
    const GeClipMap& measure = Measure();
    const Int32 line = measure.TextHeight();
    for (std::size_t i = 0; i < gadgets_.size(); ++i) {
        const Gadget& g = gadgets_[i];
        LayoutElement& e = layout_[i];
        Int32 w = InterfaceLength(g.width);
        Int32 h = InterfaceLength(g.height);
        switch (g.kind) {
            case GadgetKind::Group: {
                // The frame lies around the border space.
                std::array<Int32, 4> border = g.border_space;
                for (Int32& b : border) b = InterfaceLength(b);
                // A frame adds its inset on all four sides. A title needs a line of text more at
                // the top: with a line of 14 and an inset of 4, the top grows by 18.
                if (g.border_style != BORDER_NONE) {
                    const bool titled = g.border_title && !g.text.Utf8().empty();
                    border[0] += FrameInset();
                    border[1] += titled ? line + FrameInset() : FrameInset();
                    border[2] += FrameInset();
                    border[3] += FrameInset();
                }
                // Set before the root is skipped below, so the root's own border and title count
                // as well.
                e.border = border;
                break;
            }
            case GadgetKind::EditText:
                // The text itself does not count, as it can be longer than the field and then
                // shows its end.
                w = std::max(w, 8 * EditPadding());
                h = std::max(h, line + 2 * EditPadding());
                break;
            case GadgetKind::StaticText:
                w = std::max(w, measure.TextWidth(g.text) + 2 * StaticPadding());
                h = std::max(h, line + 2 * StaticPadding());
                break;
            case GadgetKind::Button:
                w = std::max(w, measure.TextWidth(g.text) + 2 * ButtonPadding());
                h = std::max(h, line + 2 * EditPadding());
                break;
            case GadgetKind::Checkbox:
                w = std::max(w, CheckSize() + EditPadding() + measure.TextWidth(g.text));
                h = std::max(h, std::max(line, CheckSize()) + 2 * StaticPadding());
                break;
            case GadgetKind::ComboBox: {
                // The width follows the widest entry rather than the chosen one, so the field need
                // not change size with the choice.
                Int32 widest = 0;
                for (const auto& entry : g.entries)
                    widest = std::max(widest, measure.TextWidth(entry.second));
                w = std::max(w, widest + 2 * EditPadding() + ArrowRoom());
                h = std::max(h, line + 2 * EditPadding());
                break;
            }
            case GadgetKind::Number:
                // The standard width stands in only when none was asked. A small asked width is
                // still raised until the arrows and the padding fit.
                w = std::max(w > 0 ? w : NumberWidth(), ArrowRoom() + 2 * EditPadding());
                h = std::max(h, line + 2 * EditPadding());
                break;
            case GadgetKind::Slider:
                w = std::max(w > 0 ? w : SliderWidth(), SliderField() + 2 * EditPadding());
                h = std::max(h, line + 2 * EditPadding());
                break;
            case GadgetKind::Separator:
                h = std::max(h, SeparatorHeight());
                break;
            case GadgetKind::UserArea: {
                const DialogGadget* d = FindGadget(g.id);
                Int32 aw = 0, ah = 0;
                // An area that is not attached yet, or gives no minimum, leaves the asked size in
                // force.
                if (d && d->user_area && d->user_area->GetMinSize(aw, ah)) {
                    w = std::max(w, aw);
                    h = std::max(h, ah);
                }
                break;
            }
            case GadgetKind::CustomGui: {
                // The gui needs no null check: AddCustomGui adds this kind of gadget only with a
                // gui in it.
                const LayoutSize size = g.gui->MinimumSize();
                w = std::max(w, size.width);
                h = std::max(h, size.height);
                break;
            }
        }
        if (i == 0) continue;  // the root's size is the window's
        e.min_width = w;
        e.min_height = h;
    }
}

// A custom gui brings its own area, while a user area's is looked up in the base class by id. Null
// means that the gadget has no area or that none is attached yet.
GeUserArea* GeDialog::AreaOf(const Gadget& g) const {
    if (g.gui) return &g.gui->Area();
    if (g.kind != GadgetKind::UserArea) return nullptr;
    const DialogGadget* d = FindGadget(g.id);
    return d ? d->user_area : nullptr;
}

// The steps depend on each other: sizes first, then the solved rectangles, and only then are the
// areas told where they lie.
void GeDialog::Relayout(Int32 width, Int32 height) {
    UpdateLayoutSizes();
    window_ = SolveLayout(layout_, width, height);
    for (std::size_t i = 1; i < gadgets_.size(); ++i) {
        const LayoutRect& r = layout_[i].rect;
        GeUserArea* area = AreaOf(gadgets_[i]);
        if (!area) continue;
        area->SetScreenPosition(r.x, r.y);
        // An area without room keeps its former size instead of being given an empty one.
        if (r.width > 0 && r.height > 0) area->SetSize(r.width, r.height);
    }
}

// Parents come before their elements, so group frames lie beneath what they hold, and open combo
// lists come last, over everything. The picture is assigned only at the end; a failure leaves the
// caller's untouched.
bool GeDialog::DrawDialog(BaseBitmap& picture) {
    if (!open_ || window_.width <= 0 || window_.height <= 0) return false;
    GeClipMap map;
    if (map.Init(window_.width, window_.height) != ImageResult::Ok) return false;
    map.RecordTexts(false);
    map.SetFontSize(DialogFontHeight());
    const auto [background, text, field, edited, selection, rule] = DialogPalette();
    map.BeginDraw();
    UseColour(map, background);
    map.FillRect(0, 0, window_.width - 1, window_.height - 1);
    for (std::size_t i = 1; i < gadgets_.size(); ++i) {
        const Gadget& g = gadgets_[i];
        const LayoutRect& r = layout_[i].rect;
        if (r.width <= 0 || r.height <= 0 || !LayoutElementShown(layout_, i)) continue;
        // Scroll groups clip what lies inside them.
        const LayoutRect clip = ClipOf(i);
        if (clip.width <= 0 || clip.height <= 0) continue;
        // The clip takes its corners inclusively, hence the minus one: x 10 with width 20 covers
        // 10 to 29.
        map.SetDrawClip(clip.x, clip.y, clip.x + clip.width - 1, clip.y + clip.height - 1);
        // Disabled gadgets draw their ink halfway to the background.
        const bool on = g.enabled;
        const Rgb ink = on ? text : Mix(text, background, 1, 1);
        const Rgb edit_ink = on ? edited : Mix(edited, field, 1, 1);
        // A disabled field lies on the window's colour, not the fields' own: it does not look editable.
        const Rgb field_bg = on ? field : Mix(field, background, 1, 3);
        // The test for 0 matters because focus_ is 0 when nothing has the focus, which would
        // otherwise match every gadget without an id.
        const bool focused = on && focus_ == g.id && g.id != 0;
        switch (g.kind) {
            case GadgetKind::Group:
                if (g.border_style != BORDER_NONE) {
                    const Int32 line = Measure().TextHeight();
                    const bool titled = g.border_title && !g.text.Utf8().empty();
                    // With a title the frame's top edge runs through the middle of the title's
                    // line, 7 pixels down for a line of 14.
                    const Int32 top = r.y + (titled ? line / 2 : 0);
                    UseColour(map, rule);
                    map.Rect(r.x, top, r.x + r.width - 1, r.y + r.height - 1);
                    if (titled) {
                        const Int32 tw = Measure().TextWidth(g.text);
                        UseColour(map, background);
                        // A strip of background breaks the frame behind the title. It is four
                        // pixels wider than the text, which starts two pixels in, so two stay free
                        // on either side.
                        map.FillRect(r.x + FrameInset(), r.y, r.x + FrameInset() + tw + 3, r.y + line - 1);
                        UseColour(map, ink);
                        map.TextAt(r.x + FrameInset() + 2, r.y, g.text);
                    }
                }
                if (layout_[i].scroll_vertical) DrawScrollGroupBar(map, ScrollBarOfGroup(layout_[i]));
                break;
            case GadgetKind::StaticText:
                DrawTextBox(map, r, g.text, StaticPadding(), ink, background,
                            g.border_style != BORDER_NONE ? &rule : nullptr);
                break;
            case GadgetKind::EditText: {
                // A text longer than the field shows its end, as the caret sits there.
                const Int32 room = r.width - 2 * EditPadding();
                const Int32 width = Measure().TextWidth(g.text);
                // With a field 100 wide and a padding of 4 the room is 92. A text of 120 starts at
                // 4 + 92 - 120 = -24 and so ends at 96, just before the right padding.
                const Int32 x = width > room ? EditPadding() + room - width : EditPadding();
                DrawTextBox(map, r, g.text, x, edit_ink, field_bg, focused ? &selection : &rule,
                            focused ? g.caret : -1);
                break;
            }
            case GadgetKind::Button: {
                const Int32 x = (r.width - Measure().TextWidth(g.text)) / 2;
                DrawTextBox(map, r, g.text, x, ink, Mix(background, text, 5, 1),
                            focused ? &selection : &rule);
                break;
            }
            case GadgetKind::Checkbox: {
                const LayoutRect label{r.x + CheckSize() + EditPadding(), r.y,
                                       r.width - CheckSize() - EditPadding(), r.height};
                DrawTextBox(map, label, g.text, 0, ink, background, nullptr);
                const Int32 bx = r.x, by = r.y + (r.height - CheckSize()) / 2;
                UseColour(map, field_bg);
                map.FillRect(bx, by, bx + CheckSize() - 1, by + CheckSize() - 1);
                UseColour(map, focused ? selection : rule);
                map.Rect(bx, by, bx + CheckSize() - 1, by + CheckSize() - 1);
                if (g.checked) {
                    UseColour(map, edit_ink);
                    // The mark stays three pixels inside the box on each side: a box of 12 gets a
                    // mark of 6.
                    map.FillRect(bx + 3, by + 3, bx + CheckSize() - 4, by + CheckSize() - 4);
                }
                break;
            }
            case GadgetKind::ComboBox: {
                // While the list is open the field shows what was typed.
                const String shown = g.typing.open ? String(g.typing.typed) : g.EntryLabel(ToInt32(g.value));
                DrawTextBox(map, r, shown, EditPadding(), edit_ink, field_bg, focused ? &selection : &rule,
                            focused && g.typing.open ? static_cast<Int32>(g.typing.typed.size()) : -1);
                // The arrow: a small downward triangle at the right.
                const Int32 cx = r.x + r.width - ArrowRoom() / 2, cy = r.y + r.height / 2;
                UseColour(map, edit_ink);
                // Four lines, 7, 5, 3 and 1 pixels wide, each centred on cx.
                for (Int32 k = 0; k < 4; ++k) map.Line(cx - 3 + k, cy - 2 + k, cx + 3 - k, cy - 2 + k);
                break;
            }
            case GadgetKind::Number:
            case GadgetKind::Slider: {
                const bool slider = g.kind == GadgetKind::Slider;
                // A slider shows its value in a field at the left and has its track in the
                // remaining width; a number field takes the whole rectangle.
                const LayoutRect box{r.x, r.y, slider ? std::min(SliderField(), r.width) : r.width, r.height};
                DrawTextBox(map, box, NumberText(g.value), EditPadding(), edit_ink, field_bg,
                            focused ? &selection : &rule);
                if (!slider) {
                    const Int32 cx = r.x + r.width - ArrowRoom() / 2, cy = r.y + r.height / 2;
                    UseColour(map, edit_ink);
                    // Two triangles are built at once from their tips inwards, with lines of 1, 3
                    // and 5 pixels: one pointing up, one pointing down.
                    for (Int32 k = 0; k < 3; ++k) {
                        map.Line(cx - k, cy - 4 + k, cx + k, cy - 4 + k);
                        map.Line(cx - k, cy + 4 - k, cx + k, cy + 4 - k);
                    }
                    break;
                }
                const Int32 x1 = r.x + box.width + EditPadding(), x2 = r.x + r.width - 1 - EditPadding();
                const Int32 cy = r.y + r.height / 2;
                // Without room for a track only the value field is shown.
                if (x2 <= x1) break;
                UseColour(map, rule);
                map.FillRect(x1, cy - 1, x2, cy + 1);
                // Limits at the ends of Float mean no limit, and then there is no place in between
                // to show, so the knob stays at the left. The test also keeps an empty range from
                // dividing by zero.
                const bool bounded = g.min > std::numeric_limits<Float>::lowest() &&
                                     g.max < std::numeric_limits<Float>::max() && g.max > g.min;
                const Float at = bounded ? (g.value - g.min) / (g.max - g.min) : 0.0;
                // In a range from 0 to 200 the value 50 lies at 0.25; on a track from 60 to 160
                // the knob's middle is at 85.
                const Int32 kx = x1 + static_cast<Int32>(std::lround(at * (x2 - x1)));
                UseColour(map, on ? selection : Mix(selection, background, 1, 1));
                map.FillRect(kx - 3, cy - 5, kx + 3, cy + 5);
                break;
            }
            case GadgetKind::Separator:
                UseColour(map, rule);
                map.Line(r.x, r.y + r.height / 2, r.x + r.width - 1, r.y + r.height / 2);
                break;
            case GadgetKind::UserArea:
            case GadgetKind::CustomGui: {
                GeUserArea* area = AreaOf(g);
                // If the area cannot redraw, its place keeps the window's background.
                if (area && area->RedrawArea()) map.Blit(area->GetBitmap(), r.x, r.y, r.width, r.height);
                break;
            }
        }
    }
    // The clip of the last gadget has to be lifted first, or the open lists would be cut to it.
    map.SetDrawClip(0, 0, window_.width - 1, window_.height - 1);
    DrawComboLists(map);
    map.EndDraw();
    picture = map.GetBitmap();
    picture.RemoveAlphaChannel();
    return true;
}

// Enters the text as if typed, one character at a time with a Command after each: "ab" in an empty
// field reports "a" and then "ab". Number fields and sliders go to TypeNumber. The result stays
// true when a Command closes the dialog or removes the field midway.
bool GeDialog::TypeText(Int32 id, const String& text) {
    Gadget* g = FindGadgetOf(id);
    if (g && HasRange(g->kind)) return TypeNumber(id, text);
    if (!g || g->kind != GadgetKind::EditText || !g->enabled) return false;
    Activate(id);
    const std::string& typed = text.Utf8();
    for (std::size_t at = 0; at < typed.size() && IsOpen();) {
        // A character cut off at the end of the text is taken as far as its bytes go, so nothing
        // is read past the end.
        const std::size_t length =
            std::min(Utf8CharacterLength(static_cast<unsigned char>(typed[at])), typed.size() - at);
        // Gadgets may be added or removed by Command: find the edit text again for every character.
        g = FindGadgetOf(id);
        if (!g) break;
        std::string now = g->text.Utf8();
        // Read afresh on each turn, since a Command may have replaced the text or moved the caret.
        // Going back to a character's start keeps the insertion from splitting it.
        const auto caret = static_cast<std::size_t>(CharacterStart(now, g->caret));
        now.insert(caret, typed, at, length);
        g->text = String(now);
        // Text and caret are both stored before Command, so its handler sees them complete and a
        // caret that it sets itself is not overwritten.
        g->caret = static_cast<Int32>(caret + length);
        at += length;
        BaseContainer msg(BFM_ACTION);
        msg.SetInt32(BFM_ACTION_ID, id);
        msg.SetString(BFM_ACTION_VALUE, g->text);
        Command(id, msg);
    }
    return true;
}

// Combo boxes come first, as they have their own meaning for these keys. Escape counts only there,
// so elsewhere it is reported as not handled. Enter is delivered as a key event, while Up and Down
// become a Command of the edit text.
bool GeDialog::PressKey(Int32 id, Key key) {
    Gadget* g = FindGadgetOf(id);
    if (g && g->kind == GadgetKind::ComboBox) return PressComboKey(*g, key);
    // Without a gadget a key goes to the focused combo box's open list.
    if (Gadget* f = id == 0 ? FindGadgetOf(focus_) : nullptr;
        f && f->kind == GadgetKind::ComboBox && f->typing.open)
        return PressComboKey(*f, key);
    if (key == Key::Escape) return false;
    if (key == Key::Enter) {
        // Enter may come without a gadget (id 0) and is then delivered with the focus left as it
        // is. With an id, the gadget must be an enabled edit text.
        if (id != 0 && (!g || g->kind != GadgetKind::EditText || !g->enabled)) return false;
        if (id != 0) Activate(id);
        Deliver(MakeKeyEvent(KEY_ENTER));
        return true;
    }
    if (!g || g->kind != GadgetKind::EditText || !g->enabled) return false;
    Activate(id);
    BaseContainer msg(BFM_ACTION);
    msg.SetInt32(BFM_ACTION_ID, id);
    // Enter and Escape have returned by now; whatever is left and is not Down is reported as up.
    msg.SetBool(key == Key::Down ? BFM_EDIT_KEYDOWN : BFM_EDIT_KEYUP, true);
    Command(id, msg);
    return true;
}

bool GeDialog::PressButton(Int32 id) {
    Gadget* g = FindGadgetOf(id);
    if (!g || !g->enabled || IsHidden(id) ||
        (g->kind != GadgetKind::Button && g->kind != GadgetKind::Checkbox))
        return false;
    BaseContainer msg(BFM_ACTION);
    msg.SetInt32(BFM_ACTION_ID, id);
    if (g->kind == GadgetKind::Checkbox) {
        // The state flips before Command, so a handler that calls GetBool reads the same value as
        // the message carries. A plain button's message has no value.
        g->checked = !g->checked;
        msg.SetBool(BFM_ACTION_VALUE, g->checked);
    }
    Command(id, msg);
    return true;
}

// Takes a choice as the user would make it: unlike SetInt32 it accepts only an entry of the
// current list view, and it sends a Command.
bool GeDialog::ChooseEntry(Int32 id, Int32 entry) {
    Gadget* g = FindGadgetOf(id);
    if (!g || g->kind != GadgetKind::ComboBox || !g->enabled || IsHidden(id)) return false;
    const ComboListView list = ComboList(id);
    if (std::find(list.entries.begin(), list.entries.end(), entry) == list.entries.end()) return false;
    // The list is closed and the value stored before Command, whose handler may remove the gadget;
    // g is not used after it.
    CloseComboList(*g);
    g->value = entry;
    BaseContainer msg(BFM_ACTION);
    msg.SetInt32(BFM_ACTION_ID, id);
    msg.SetInt32(BFM_ACTION_VALUE, entry);
    Command(id, msg);
    return true;
}

// Enters a value as the user would. NaN, disabled and hidden gadgets are refused, and values
// outside the range are brought into it.
bool GeDialog::EnterValue(Int32 id, Float value) {
    Gadget* g = FindGadgetOf(id);
    if (!g || !HasRange(g->kind) || !g->enabled || IsHidden(id) || !(value == value)) return false;
    // A slider moves in steps from its minimum.
    if (g->kind == GadgetKind::Slider && g->min > std::numeric_limits<Float>::lowest())
        value = g->min + std::round((value - g->min) / g->step) * g->step;
    SetFloat(id, value);
    BaseContainer msg(BFM_ACTION);
    msg.SetInt32(BFM_ACTION_ID, id);
    // The stored value is sent, after steps and limits, not the one that was entered.
    msg.SetFloat(BFM_ACTION_VALUE, g->value);
    Command(id, msg);
    return true;
}

}  // namespace cinema
