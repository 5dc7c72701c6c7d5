// The calculation-block panel: which quantity to honour (tabs), its requested value (arrows, drag, typed
// text) and the five-row table of the scene's values beside the values honouring the request gives.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "host/input_events.h"
#include "host/interface_colours.h"
#include "math/calc_input_rules.h"
#include "math/number_text.h"
#include "resources/drawing_kit.h"
#include "ui/gui/custom_guis.h"
#include "ui/gui/gadget_drawing.h"
#include "ui/gui/gadget_input.h"

namespace cinema {

namespace {

// Width in pixels of the arrow zone at either end of the field. Drawing and clicks both use it, so
// the value text and the hit test keep to the same border.
constexpr Int32 kArrowZone = 13;
constexpr double kUnitsPerMetre = 100.0;

// The field's colours when the host has none.
const Vector kFieldFallback(0.03, 0.03, 0.04);
const Vector kSelectionFallback(0.2, 0.45, 0.95);
const Vector kSelectedTextFallback(1.0, 1.0, 1.0);

// One tab of the panel. Step and drag are in stored units, so the 10.0 of the two lengths is 10
// cm, seen as 0.10 m, and the 0.05 of the pixel size is millimetres.
struct CalcMode {
    const char* tab;
    const char* label;
    int input_value;  // the index of the requested value in the datum
    double step;      // of the arrows
    double drag;      // per pixel of a drag
    int edit_decimals;
    bool metres;  // shown and typed in metres, stored in centimetres
};

// By mode index (mode - 1).
constexpr std::array<CalcMode, 4> kModes = {{
    {"SW", "Screen width", 4, 10.0, 1.0, 2, true},
    {"L", "Distance from target", 7, 10.0, 1.0, 2, true},
    {"Pixel", "Pixel size", 5, 0.05, 0.005, 3, false},
    {"Lux", "Illuminance", 6, 10.0, 5.0, 0, false},
}};

// The rows of the table. Height is the one quantity that cannot be requested, so it has no entry
// in kModes and its label stands apart.
enum class Quantity { Width, Height, Distance, Pixel, Lux };

constexpr const char* kHeightLabel = "Screen height";

const char* Label(Quantity q) {
    switch (q) {
        case Quantity::Width:
            return kModes[0].label;
        case Quantity::Height:
            return kHeightLabel;
        case Quantity::Distance:
            return kModes[1].label;
        case Quantity::Pixel:
            return kModes[2].label;
        case Quantity::Lux:
            return kModes[3].label;
    }
    return "";
}

// The mode's own quantity first, then distance, width (with the height after it), pixel size and
// illuminance, each once.
std::array<Quantity, 5> RowOrder(Int32 mode_index) {
    // Takes the index counted from 0, not the stored mode counted from 1. An index without a case
    // of its own gets the width order, so the result always holds the five quantities.
    switch (mode_index) {
        case 1:
            return {Quantity::Distance, Quantity::Width, Quantity::Height, Quantity::Pixel, Quantity::Lux};
        case 2:
            return {Quantity::Pixel, Quantity::Distance, Quantity::Width, Quantity::Height, Quantity::Lux};
        case 3:
            return {Quantity::Lux, Quantity::Distance, Quantity::Width, Quantity::Height, Quantity::Pixel};
        default:
            return {Quantity::Width, Quantity::Height, Quantity::Distance, Quantity::Pixel, Quantity::Lux};
    }
}

// Takes the stored centimetres: 450 is shown as 4.50 m.
std::string Metres(double centimetres) {
    return common_ketra::FormatFixed(centimetres / 100.0, 2) + " m";
}
std::string Millimetres(double mm) {
    return common_ketra::FormatFixed(mm, 2) + " mm";
}
std::string Lux(double lux) {
    return common_ketra::FormatFixed(lux, 0) + " lux";
}

// The shown text of the input value of the mode index.
std::string InputValueText(const CalcBlockData& data, Int32 index) {
    // The index must lie in 0..3, because it picks a table entry unchecked; the area passes its
    // clamped ModeIndex. Index 0 reads slot 4, index 1 slot 7.
    const double v = data.values[kModes[static_cast<std::size_t>(index)].input_value];
    switch (index) {
        case 2:
            return Millimetres(v);
        case 3:
            return Lux(v);
        default:
            return Metres(v);
    }
}

struct RowTexts {
    std::string scene;
    std::string honoured;  // empty: "-"
};

// The honoured column is filled only when the request applies; otherwise all its cells fall back
// to the dash. The height has no honoured value in either case. Slot 7 is both the scene distance
// and the input value of the distance mode, so that mode has no separate request.
RowTexts TextsOf(Quantity q, const CalcBlockData& d, const common_ketra::HonourRequestResult& r) {
    switch (q) {
        case Quantity::Width:
            return {Metres(d.values[0]), r.applies ? Metres(r.request_width) : std::string()};
        case Quantity::Height:
            return {Metres(d.values[8]), std::string()};
        case Quantity::Distance:
            return {Metres(d.values[7]), r.applies ? Metres(r.distance) : std::string()};
        case Quantity::Pixel:
            return {Millimetres(d.values[2]), r.applies ? Millimetres(r.pixel_mm) : std::string()};
        case Quantity::Lux:
            return {Lux(d.values[3]), r.applies ? Lux(r.lux) : std::string()};
    }
    return {};
}

// Lets CommitEdit tell a number from a lone "-" or ".", which must not be stored as a value.
bool HasDigit(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Draws the text right-aligned so that it ends at `right`.
void DrawRight(GeUserArea* area, const std::string& text, Int32 right, Int32 y, const Vector& colour,
               const Vector& background) {
    DrawTextRightAligned(area, right, y, text, colour, background);
}

}  // namespace

// ---- the GUI's edits ------------------------------------------------------------------------------------

void CalcBlockCustomGui::SetMode(Int32 mode) {
    // Modes count from 1 here. Choosing the mode that is already set sends no action, so clicking
    // the active tab changes nothing in the scene.
    if (mode < 1 || mode > 4 || several_ || mode == datum_.input_mode) return;
    datum_.input_mode = mode;
    several_ = false;
    PushToArea();
    // A change of tab is not part of a drag, so the action carries no drag flag, unlike the one
    // SetValue sends.
    SendAction(std::nullopt);
}

void CalcBlockCustomGui::SetValue(Int32 mode_index, Float value, bool in_drag) {
    if (several_) return;
    // Flooring happens here for arrows, drags and typed text alike, so the stored value can differ
    // from the one passed in. Callers should read it back instead of relying on their own sum.
    const Float floored = common_ketra::FloorCalcBlockInput(mode_index, value, kUnitsPerMetre);
    // An index outside 0..3 writes to the distance slot instead of reading past the table.
    const int slot = mode_index >= 0 && mode_index <= 3
                         ? kModes[static_cast<std::size_t>(mode_index)].input_value
                         : kModes[1].input_value;
    datum_.values[slot] = floored;
    PushToArea();
    // The flag is true for the steps of a running drag and false for the value that ends it, for
    // an arrow click or for typed text.
    SendAction(in_drag);
}

// ---- the area -------------------------------------------------------------------------------------------

Int32 CalcBlockUserArea::ModeIndex() const {
    // Turns the stored mode 1..4 into an index 0..3. Clamping keeps the table lookups in range: a
    // stored 0 gives 0 and a stored 9 gives 3.
    return std::clamp(value.input_mode, Int32(1), Int32(4)) - 1;
}

// The layout is fixed from top to bottom: tabs in rows 0 to 25, input row 26 to 53, column headers
// 54 to 71, then five table rows of 24 pixels from 72. MouseInput and Timer repeat these numbers
// for their hit tests, so a change here has to be made there as well.
void CalcBlockUserArea::DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) {
    OffScreenOn();
    GadgetPalette p;
    // The palette has to be filled before its colours are used, and it has to outlive b and t,
    // which refer into it.
    p.Fill(this);
    const Vector& b = p.Background();
    const Vector& t = p.Text();
    const Int32 w = GetWidth(), h = GetHeight();
    if (w > 0 && h > 0) FillGadgetRect(this, 0, 0, w - 1, h - 1, b);

    // With differing values there is nothing sensible to show or edit. InputEvent and Timer check
    // the same flag, so the panel does not react either.
    if (several) {
        DrawSetFont(FONT_LABEL);
        DrawTextAdvance(this, 8, (26 - FontHeight()) / 2, "Selection differs", p.Mix(0.62, 0.38), b);
        return;
    }

    // Label column, field column.
    DrawSetFont(FONT_LABEL);
    Int32 label = TextWidth(this, "INPUT");
    // Measured over all five labels, so the column does not jump when the mode changes the order
    // of the rows. The label font has to be set first, since the widths depend on it.
    for (const Quantity q : RowOrder(0)) label = std::max(label, TextWidth(this, Label(q)));
    // 16 pixels of margin, at most half the area, at least 40. A widest label of 120 gives 136 in
    // an area 400 wide, 100 in one 200 wide, and 40 in one 60 wide.
    label = std::max(std::min(label + 16, w / 2), Int32(40));
    // Kept for DrawTable, MouseInput and Timer, so clicks are judged by the columns that were last
    // drawn.
    labelWidth = label;
    const Int32 field_x = label + (w - label) / 2;
    // The field takes the odd pixel: 301 pixels beside the labels split into 150 for the scene
    // column and 151 for the field, with no gap at the right edge.
    const Int32 field_w = (w - label) - (w - label) / 2;
    const Int32 index = ModeIndex();
    const Vector ink = p.Mix(0.05, 0.95);

    // Header row: "INPUT" and the four tabs.
    DrawSetFont(FONT_CAPTION);
    DrawTextAdvance(this, 8, (26 - FontHeight()) / 2, "INPUT", p.Mix(0.40, 0.60), b);
    const Int32 q = (w - label) / 4;
    DrawSetFont(FONT_LABEL);
    for (Int32 i = 0; i < 4; ++i) {
        // The last tab takes what the division leaves: 303 pixels give three tabs of 75 and one of
        // 78.
        const Int32 tw = i < 3 ? q : w - label - 3 * q;
        const Int32 x0 = label + q * i + 2;
        // Compares with the raw mode, not with the clamped index, so a stored mode outside 1..4
        // highlights no tab.
        const bool active = i == value.input_mode - 1;
        const Vector fill = active ? b * 0.78 + kGadgetAccent * 0.22 : p.Mix(0.91, 0.09);
        const Vector text = active ? t * 0.5 + kGadgetLightAccent * 0.5 : p.Mix(0.40, 0.60);
        const Vector frame = active ? kGadgetLightAccent : p.Mix(0.85, 0.15);
        // Rectangle corners are inclusive, so the fill covers tw - 4 pixels, the same as the frame
        // below. Under 5 pixels the right edge would lie left of the left one.
        if (tw >= 5) FillGadgetRect(this, x0, 3, x0 + tw - 5, 22, fill);
        const std::string tab = FitTextToWidth(this, kModes[static_cast<std::size_t>(i)].tab, tw - 10);
        DrawGadgetText(this, tab, x0 + (tw - 4 - TextWidth(this, tab)) / 2, 3 + (20 - FontHeight()) / 2,
                       text);
        DrawGadgetFrame(this, x0, 3, tw - 4, 20, frame);
    }

    // Input row: band, bar, the mode's label and the field.
    const Vector band = b * 0.86 + kGadgetAccent * 0.14;
    if (w > 0) FillGadgetRect(this, 0, 26, w - 1, 53, band);
    FillGadgetRect(this, 0, 26, 1, 53, kGadgetAccent);
    DrawSetFont(FONT_LABEL);
    DrawTextAdvance(this, 8, 26 + (28 - FontHeight()) / 2,
                    FitTextToWidth(this, kModes[static_cast<std::size_t>(index)].label, label - 12), ink,
                    band);
    // Drawn after the band, which would otherwise paint over the field.
    DrawField(field_x, field_w, ink);

    // Column headers and the table.
    DrawSetFont(FONT_CAPTION);
    const Int32 header_y = 54 + (18 - FontHeight()) / 2;
    // Shortened like the cells below them, so that a narrow area does not run the two into each other.
    DrawRight(this, FitTextToWidth(this, "FROM SCENE", (w - label) / 2 - 12), field_x - 8, header_y,
              p.Mix(0.40, 0.60), b);
    DrawRight(this, FitTextToWidth(this, "TO HONOUR IT", field_w - 12), w - 8, header_y, p.Mix(0.40, 0.60),
              b);
    if (w > 0) FillGadgetRect(this, 0, 71, w - 1, 71, p.Mix(0.85, 0.15));
    DrawTable(field_x, b, t);
}

void CalcBlockUserArea::DrawField(Int32 field_x, Int32 field_w, const Vector& ink) {
    // Draws the value with its arrows, or the open edit with selection and caret. The field's rows
    // 29 to 50 lie inside the input band, 3 pixels from its top and bottom.
    const Vector field = GadgetHostColour(this, kInterfaceColourFieldBackground, kFieldFallback);
    if (field_w >= 5) FillGadgetRect(this, field_x + 2, 29, field_x + field_w - 3, 50, field);
    DrawSetFont(FONT_STRONG);
    const Int32 fh = FontHeight();
    const Int32 y = 29 + (22 - fh) / 2;
    const Int32 index = ModeIndex();

    // An edit opened for another mode is not drawn in this one. Its caret positions are dropped
    // too, so they cannot be used with text that is not on screen.
    if (!editing || editColumn != index) {
        caretX.clear();
        // While hovered, the value keeps clear of the arrow at the right (its zone is 13 pixels wide).
        const std::string text =
            FitTextToWidth(this, InputValueText(value, index), field_w - (hover ? 38 : 12));
        // The right margin grows by the arrow zone while hovered, so the value moves left by 13
        // pixels and the arrow does not cover it.
        const Int32 right = field_x + field_w - 8 - (hover ? kArrowZone : 0);
        DrawGadgetText(this, text, right - TextWidth(this, text), y, ink);
        if (hover) {
            DrawGadgetText(this, "<", field_x + 7, y, ink);
            DrawGadgetText(this, ">", field_x + field_w - 7 - TextWidth(this, ">"), y, ink);
        }
        DrawGadgetFrame(this, field_x + 2, 29, field_w - 4, 22, kGadgetLightAccent);
        return;
    }

    const Vector selection = GadgetHostColour(this, kInterfaceColourSelection, kSelectionFallback);
    const Vector edit_ink = GadgetHostColour(this, kInterfaceColourEditText, ink);
    const Vector selected_ink = GadgetHostColour(this, kInterfaceColourSelectedText, kSelectedTextFallback);
    const Int32 length = static_cast<Int32>(editText.size());
    // One position more than there are characters: entry i is the x before character i, and the
    // last one lies behind the text. "4.50" gives five entries. Mouse clicks are turned into caret
    // positions with this list.
    caretX.assign(static_cast<std::size_t>(length) + 1, 0);
    for (Int32 i = 0; i <= length; ++i) {
        // Measures the whole prefix instead of adding up single widths, so the caret stands where
        // the drawn text really ends.
        caretX[static_cast<std::size_t>(i)] = field_x + 7 + TextWidth(this, editText.substr(0, i));
    }
    // The caret may stand on either side of the anchor, depending on the direction of selecting.
    const Int32 lo = std::min(caret, anchor), hi = std::max(caret, anchor);
    // The bounds are tested before lo and hi are used as indexes into the caret positions.
    const bool selected = lo != hi && lo >= 0 && hi <= length;
    if (selected && fh > 0 && caretX[hi] > caretX[lo]) {
        FillGadgetRect(this, caretX[lo], y, caretX[hi] - 1, y + fh - 1, selection);
    }
    // The order matters: selection background, then the whole text, then the selected part once
    // more in its own colour on top.
    DrawGadgetText(this, editText, field_x + 7, y, edit_ink);
    // The caret shows only without a selection and only in the visible phase of its blinking.
    if (!selected && caretVisible && caret >= 0 && caret <= length && fh > 0) {
        const Int32 cx = caretX[static_cast<std::size_t>(caret)];
        FillGadgetRect(this, cx, y, cx, y + fh - 1, edit_ink);
    }
    if (selected) DrawGadgetText(this, editText.substr(lo, hi - lo), caretX[lo], y, selected_ink);
    // A frame two pixels thick made of four filled bars marks the open edit. The width test keeps
    // the bars from turning inside out in a very narrow field.
    if (field_w > 6) {
        FillGadgetRect(this, field_x + 3, 29, field_x + field_w - 4, 30, selection);
        FillGadgetRect(this, field_x + 3, 49, field_x + field_w - 4, 50, selection);
        FillGadgetRect(this, field_x + 2, 30, field_x + 3, 49, selection);
        FillGadgetRect(this, field_x + field_w - 4, 30, field_x + field_w - 3, 49, selection);
    }
}

void CalcBlockUserArea::DrawTable(Int32 field_x, const Vector& b, const Vector& t) {
    const Int32 w = GetWidth();
    const Int32 label = labelWidth;
    const Int32 index = ModeIndex();
    // Worked out anew at each drawing and not stored, so the right column always fits the values
    // shown. The scene's width, distance, pixel size and illuminance come first, then the
    // requested width, pixel size and illuminance.
    const common_ketra::HonourRequestResult honoured =
        common_ketra::HonourRequest(index, value.values[0], value.values[7], value.values[2], value.values[3],
                                    value.values[4], value.values[5], value.values[6], kUnitsPerMetre);
    const std::array<Quantity, 5> rows = RowOrder(index);
    const Int32 scene_w = (w - label) / 2;
    const Int32 honour_w = w - field_x;
    for (Int32 r = 0; r < 5; ++r) {
        // Row tops are 72, 96, 120, 144 and 168. The first row needs no line of its own, since the
        // header line at 71 lies directly above it.
        const Int32 top = 72 + 24 * r;
        if (r > 0 && w > 0) FillGadgetRect(this, 0, top, w - 1, top, b * 0.925 + t * 0.075);
        DrawSetFont(FONT_LABEL);
        DrawTextAdvance(this, 8, top + (24 - FontHeight()) / 2,
                        FitTextToWidth(this, Label(rows[static_cast<std::size_t>(r)]), label - 12),
                        b * 0.40 + t * 0.60, b);
        const RowTexts texts = TextsOf(rows[static_cast<std::size_t>(r)], value, honoured);
        // Each cell is its text with its left edge and width. The texts are held by pointer, so
        // they must stay alive until the row is drawn.
        const std::array<std::pair<const std::string*, std::pair<Int32, Int32>>, 2> cells = {
            {{&texts.scene, {label, scene_w}}, {&texts.honoured, {field_x, honour_w}}}};
        for (const auto& [text, span] : cells) {
            const auto [x, width] = span;
            // A cell without text gets a pale dash in the middle; a value is set right-aligned, 8
            // pixels from the edge.
            if (text->empty()) {
                DrawSetFont(FONT_LABEL);
                DrawTextAdvance(this, x + (width - TextWidth(this, "-")) / 2, top + (24 - FontHeight()) / 2,
                                "-", b * 0.78 + t * 0.22, b);
            } else {
                DrawSetFont(FONT_STRONG);
                const std::string shown = FitTextToWidth(this, *text, width - 12);
                DrawTextAdvance(this, x + width - 8 - TextWidth(this, shown), top + (24 - FontHeight()) / 2,
                                shown, b * 0.05 + t * 0.95, b);
            }
        }
    }
}

bool CalcBlockUserArea::InputEvent(const BaseContainer& msg) {
    if (!gui || several) return false;
    const GadgetEvent event = ReadGadgetEvent(this, msg);
    // Keys are taken only while an edit is open; otherwise false leaves them to the host.
    if (event.keyboard) return editing && KeyInput(event.key, event.qualifiers, event.typed);
    if (!event.left_press) return false;
    return MouseInput(event.x, event.y, event.double_click);
}

// Handles one key of the open edit. The length and the selection bounds are taken before the key
// changes anything, so the helpers below must not be used after another change to the text.
bool CalcBlockUserArea::KeyInput(Int32 key, Int32 qualifiers, const std::string& typed) {
    const bool shift = (qualifiers & kQualifierShift) != 0;
    const Int32 length = static_cast<Int32>(editText.size());
    const Int32 lo = std::min(caret, anchor), hi = std::max(caret, anchor);
    // With Shift the anchor stays and the selection grows or shrinks; without it the anchor
    // follows and the selection is gone. Clamping makes Left at the start and Right at the end
    // harmless.
    const auto move_to = [&](Int32 position) {
        caret = std::clamp(position, Int32(0), length);
        if (!shift) anchor = caret;
    };
    const auto delete_selection = [&] {
        editText.erase(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo));
        caret = anchor = lo;
    };
    switch (key) {
        case kKeyEnter:
            // Enter and Escape return at once, because the edit is closed and redrawn by then; the
            // shared ending below is for an edit that goes on.
            CommitEdit();
            return true;
        case kKeyEscape:
            CancelEdit();
            return true;
        case kKeyBackspace:
            // A selection is removed as a whole; without one the character before the caret goes,
            // and at the start of the text nothing happens.
            if (lo != hi) {
                delete_selection();
            } else if (caret > 0) {
                editText.erase(static_cast<std::size_t>(caret - 1), 1);
                caret = anchor = caret - 1;
            }
            break;
        case kKeyDelete:
            if (lo != hi) {
                delete_selection();
            } else if (caret < length) {
                editText.erase(static_cast<std::size_t>(caret), 1);
                anchor = caret;
            }
            break;
        case kKeyLeft:
            move_to(caret - 1);
            break;
        case kKeyRight:
            move_to(caret + 1);
            break;
        case kKeyHome:
            move_to(0);
            break;
        case kKeyEnd:
            move_to(length);
            break;
        default:
            // Tested before the typed text, so the shortcut selects everything instead of reaching
            // TypeCharacter.
            if ((qualifiers & kQualifierCtrl) != 0 && (key == 'A' || key == 'a')) {
                anchor = 0;
                caret = length;
            } else if (!typed.empty()) {
                TypeCharacter(typed[0]);
            }
            break;
    }
    // Makes the caret visible right after a key, whatever its blink phase. Keys that did nothing
    // are reported as handled too, so they do not reach the host during an edit.
    caretVisible = true;
    Redraw();
    return true;
}

void CalcBlockUserArea::TypeCharacter(char c) {
    const Int32 lo = std::min(caret, anchor), hi = std::max(caret, anchor);
    const bool digit = c >= '0' && c <= '9';
    // Comma and point count as the same separator, and a text may hold only one of them.
    // CommitEdit later turns the comma into a point.
    const bool separator = (c == ',' || c == '.') && editText.find_first_of(",.") == std::string::npos;
    // A minus is accepted only at the very start and only once.
    const bool minus = c == '-' && lo == 0 && editText.find('-') == std::string::npos;
    if (!digit && !separator && !minus) return;
    // Replaces the selection; when nothing is selected the replaced length is 0 and this is a
    // plain insertion at the caret.
    editText.replace(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo), 1, c);
    caret = anchor = lo + 1;
}

// Takes a left press in area coordinates; true means that it was used. The column positions are
// computed as in DrawMsg, from the label width stored there.
bool CalcBlockUserArea::MouseInput(Int32 x, Int32 y, bool double_click) {
    const Int32 w = GetWidth();
    if (w <= 0 || x < 0 || x >= w) return false;
    const Int32 label = labelWidth;
    const Int32 field_x = label + (w - label) / 2;
    const Int32 field_w = (w - label) - (w - label) / 2;
    const bool in_field = y >= 26 && y <= 53 && x >= field_x && x < field_x + field_w;

    // Inside the field a press sets the caret. Anywhere else it commits the edit and is then
    // handled like an ordinary press, so one click on a tab both stores the text and changes the
    // mode.
    if (editing) {
        if (in_field) {
            const Int32 fallback = static_cast<Int32>(editText.size());
            caret = anchor = NearestCaretIndex(caretX, x, fallback);
            caretVisible = true;
            Redraw();
            // The anchor stays where the press put it while the caret follows the mouse, which
            // makes the selection. A move that does not reach another caret position is not
            // redrawn.
            FollowLeftButton(this, [&](Int32 px, Int32) {
                const Int32 next = NearestCaretIndex(caretX, px, fallback);
                if (next == caret) return false;
                caret = next;
                Redraw();
                return true;
            });
            return true;
        }
        CommitEdit();
    }

    if (y < 0) return false;
    if (y <= 25) {
        // The label column is not a tab, and the width test also prevents a division by zero
        // below.
        if (x < label || w <= label) return false;
        // With 303 pixels of tabs, an offset of 75 gives 300 / 303 = 0 and so mode 1, while 76
        // gives 304 / 303 = 1 and so mode 2.
        gui->SetMode(std::clamp((x - label) * 4 / (w - label), Int32(0), Int32(3)) + 1);
        return true;
    }
    if (y > 53 || !in_field) return false;

    const Int32 index = ModeIndex();
    const CalcMode& mode = kModes[static_cast<std::size_t>(index)];
    const Int32 dx = x - field_x;
    // The arrow zones come before the double-click test, so two quick clicks on an arrow are two
    // steps and do not open the edit.
    if (dx < kArrowZone || dx >= field_w - kArrowZone) {
        const double step = dx >= field_w - kArrowZone ? mode.step : -mode.step;
        gui->SetValue(index, value.values[mode.input_value] + step, false);
        return true;
    }
    if (double_click) {
        BeginEdit(index);
        return true;
    }
    // Each drag position is computed from this start value and the whole offset, not from the last
    // value, so flooring and rounding do not add up. A distance of 450 dragged 20 pixels to the
    // right becomes 470, and dragging back restores 450.
    const double start_value = value.values[mode.input_value];
    Int32 last_x = x;
    bool moved = false;
    FollowLeftButton(this, [&](Int32 px, Int32) {
        // Purely vertical movement changes nothing and sends no action.
        if (px == last_x) return false;
        last_x = px;
        moved = true;
        gui->SetValue(index, start_value + mode.drag * (px - x), true);
        return true;
    });
    // Sends the last value once more with the drag flag off, which ends the drag. A press without
    // movement sends nothing, so the first click of a double click leaves the value alone.
    if (moved) gui->SetValue(index, start_value + mode.drag * (last_x - x), false);
    return true;
}

void CalcBlockUserArea::BeginEdit(Int32 mode_index) {
    const CalcMode& mode = kModes[static_cast<std::size_t>(std::clamp(mode_index, Int32(0), Int32(3)))];
    const double v = value.values[mode.input_value];
    editing = true;
    editColumn = mode_index;
    // The text is in the unit the user sees: a stored 450 opens as 4.50, a pixel size with three
    // decimals and an illuminance with none.
    editText = common_ketra::FormatFixed(mode.metres ? v / 100.0 : v, mode.edit_decimals);
    // Anchor at the start and caret at the end select the whole text, so the first typed digit
    // replaces it.
    anchor = 0;
    caret = static_cast<Int32>(editText.size());
    caretVisible = true;
    hadFocus = false;
    blinkCount = 0;
    // Asks for the keyboard focus, since the edit lives on the keys this area receives.
    if (GetDialog()) GetDialog()->Activate(gadget_id);
    Redraw();
}

void CalcBlockUserArea::CommitEdit() {
    if (!editing) return;
    std::string text = editText;
    // The point is the decimal sign for the parser: "4,5" becomes 4.5 and is stored as 450 for a
    // length.
    std::replace(text.begin(), text.end(), ',', '.');
    // Text without a digit closes the edit and keeps the old value.
    if (HasDigit(text) && gui) {
        const char* end = nullptr;
        const double typed = common_ketra::ParseDouble(text.c_str(), &end);
        const bool metres = editColumn == 0 || editColumn == 1;
        // Uses the mode the edit was opened for, not the current one. It has to run before
        // EndEdit, which clears that index and the text.
        gui->SetValue(editColumn, metres ? typed * 100.0 : typed, false);
    }
    EndEdit();
}

void CalcBlockUserArea::CancelEdit() {
    if (editing) EndEdit();
}

// The common end of committing and cancelling; it discards the text, so a value worth keeping must
// have been passed on before.
void CalcBlockUserArea::EndEdit() {
    editing = false;
    editColumn = -1;
    hadFocus = false;
    editText.clear();
    caretX.clear();
    caret = anchor = 0;
    Redraw();
}

void CalcBlockUserArea::Timer(const BaseContainer& msg) {
    if (editing) {
        // The callback lets the periodic handling of the edit store the text as Enter does.
        // Hovering is not tracked during an edit.
        TickOpenEdit([this] { CommitEdit(); });
        return;
    }
    if (several) return;
    BaseContainer state;
    // The mouse position is polled, and when it cannot be read the hover state stays as it was.
    if (!GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state)) return;
    Int32 x = state.GetInt32(BFM_INPUT_X), y = state.GetInt32(BFM_INPUT_Y);
    Global2Local(&x, &y);
    const Int32 w = GetWidth();
    const Int32 field_x = labelWidth + (w - labelWidth) / 2;
    const bool now = w > 0 && y >= 26 && y <= 53 && x >= field_x && x < w;
    // Redraws only when the pointer enters or leaves the field, not at each tick.
    if (now != hover) {
        hover = now;
        Redraw();
    }
}

Int32 CalcBlockUserArea::Message(const BaseContainer& msg, BaseContainer& result) {
    // The horizontal arrows announce that the value can be dragged, so they appear only over the
    // field and not during an edit. Other messages, and cursor requests elsewhere, go to the base
    // class.
    if (IsCursorRequest(msg) && !several && hover && !editing) return AnswerHorizontalArrowsCursor(result);
    return GeUserArea::Message(msg, result);
}

}  // namespace cinema
