// Typing into a combo box: its list opens and keeps the entries whose label contains what was typed, the
// first of them highlighted; Up and Down move the highlight, Enter or a click chooses, Escape closes the list
// unchosen, and so does the focus moving elsewhere.
#include <algorithm>
#include <string>
#include <string_view>

#include "dialog_gadget.h"
#include "host/dialog_script.h"
#include "host/interface_colours.h"
#include "host/user_area.h"

namespace cinema {

using namespace gadget_look;

namespace {

// The open list shows at most this many rows, each as tall as the combo box, the texts this far in.
constexpr Int32 kMaxListRows = 12;
constexpr Int32 kListPadding = 4;  // at the interface scale

char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ContainsFolded(std::string_view text, std::string_view part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [](char a, char b) { return FoldAscii(a) == FoldAscii(b); }) != text.end();
}

GeDialog::Key KeyOf(DialogStepKey key) {
    switch (key) {
        case DialogStepKey::Up:
            return GeDialog::Key::Up;
        case DialogStepKey::Down:
            return GeDialog::Key::Down;
        case DialogStepKey::Escape:
            return GeDialog::Key::Escape;
        case DialogStepKey::Enter:
            break;
    }
    return GeDialog::Key::Enter;
}

}  // namespace

Int32 ComboListRows(const GeDialog::ComboListView& list) {
    return list.open ? std::min<Int32>(static_cast<Int32>(list.entries.size()), kMaxListRows) : 0;
}

// The rows scroll so that the highlighted one is shown.
Int32 ComboListFirstRow(const GeDialog::ComboListView& list) {
    return std::max(list.highlighted - ComboListRows(list) + 1, 0);
}

Int32 ComboListPadding() {
    return InterfaceLength(kListPadding);
}

GeDialog::ComboListView GeDialog::ComboList(Int32 id) const {
    ComboListView view;
    const Gadget* g = FindGadgetOf(id);
    if (!g || g->kind != GadgetKind::ComboBox) return view;
    view.open = g->typing.open;
    view.typed = String(g->typing.typed);
    for (const auto& [entry, label] : g->entries) {
        if (view.open && !ContainsFolded(label.Utf8(), g->typing.typed)) continue;
        if (view.open && g->typing.highlighted == entry)
            view.highlighted = static_cast<Int32>(view.entries.size());
        view.entries.push_back(entry);
    }
    return view;
}

bool GeDialog::TypeIntoCombo(Int32 id, const String& text) {
    Gadget* g = FindGadgetOf(id);
    if (!g || g->kind != GadgetKind::ComboBox || !g->enabled || IsHidden(id)) return false;
    Activate(id);
    g->typing.open = true;
    g->typing.typed += text.Utf8();
    const ComboListView list = ComboList(id);
    g->typing.highlighted.reset();
    if (!list.entries.empty()) g->typing.highlighted = list.entries.front();
    return true;
}

bool GeDialog::PressComboKey(Gadget& combo, Key key) {
    if (!combo.enabled || IsHidden(combo.id)) return false;
    const ComboListView list = ComboList(combo.id);
    // A closed combo box takes no keys.
    if (!list.open) return false;
    const auto shown = static_cast<Int32>(list.entries.size());
    switch (key) {
        case Key::Escape:
            CloseComboList(combo);
            return true;
        case Key::Enter:
            // Nothing is chosen while no entry is shown.
            return list.highlighted < 0 || ChooseEntry(combo.id, list.entries[list.highlighted]);
        case Key::Up:
        case Key::Down: {
            if (shown == 0) return true;
            const Int32 step = key == Key::Down ? 1 : -1;
            const Int32 at = list.highlighted < 0 ? (step > 0 ? 0 : shown - 1)
                                                  : std::clamp(list.highlighted + step, 0, shown - 1);
            combo.typing.highlighted = list.entries[at];
            return true;
        }
    }
    return false;
}

void GeDialog::CloseComboList(Gadget& combo) {
    if (combo.kind == GadgetKind::ComboBox) combo.typing = ComboTyping();
}

std::optional<std::string> GeDialog::RunComboStep(const DialogStep& step) {
    // A click, a drag or a wheel turn elsewhere closes the open list unchosen, as the focus moving on does.
    const DialogStepKind k = step.kind;
    if (k == DialogStepKind::Area || k == DialogStepKind::Drag || k == DialogStepKind::Wheel ||
        k == DialogStepKind::Click || k == DialogStepKind::Value || k == DialogStepKind::Press ||
        (k == DialogStepKind::Combo && step.gadget != focus_))
        if (Gadget* focused = FindGadgetOf(focus_)) CloseComboList(*focused);
    if (step.kind != DialogStepKind::Type && step.kind != DialogStepKind::Key &&
        step.kind != DialogStepKind::Combo)
        return std::nullopt;
    const Int32 id = step.gadget != 0 || step.kind == DialogStepKind::Combo ? step.gadget : focus_;
    Gadget* g = FindGadgetOf(id);
    if (!g || g->kind != GadgetKind::ComboBox) return std::nullopt;
    // A key while the focused combo box is closed goes where it goes without one (Enter: to the dialog).
    if (step.kind == DialogStepKind::Key && step.gadget == 0 && !g->typing.open) return std::nullopt;
    // A disabled or hidden combo box ignores the user.
    if (!g->enabled || IsHidden(id)) return std::string();
    switch (step.kind) {
        case DialogStepKind::Type:
            TypeIntoCombo(id, String(step.text));
            break;
        case DialogStepKind::Key:
            PressComboKey(*g, KeyOf(step.key));
            break;
        default: {
            // A click in the open list reaches only the entries it shows.
            const ComboListView list = ComboList(id);
            const bool known = std::any_of(g->entries.begin(), g->entries.end(),
                                           [&step](const auto& e) { return e.first == step.entry; });
            if (!list.open || !known ||
                std::find(list.entries.begin(), list.entries.end(), step.entry) != list.entries.end())
                return std::nullopt;
            return "the open list of the combo box " + std::to_string(id) + " does not show entry " +
                   std::to_string(step.entry) + " (typed \"" + list.typed.Utf8().substr(0, 40) + "\")";
        }
    }
    return std::string();
}

void GeDialog::DrawComboLists(GeClipMap& map) const {
    const Palette palette = DialogPalette();
    const Rgb chosen = InterfaceColour(kInterfaceColourSelectedText, {255, 255, 255});
    for (std::size_t i = 1; i < gadgets_.size(); ++i) {
        const Gadget& g = gadgets_[i];
        const LayoutRect& r = layout_[i].rect;
        if (g.kind != GadgetKind::ComboBox || !g.typing.open || r.width <= 0 || r.height <= 0 ||
            !LayoutElementShown(layout_, i))
            continue;
        const ComboListView list = ComboList(g.id);
        const Int32 rows = ComboListRows(list);
        if (rows == 0) continue;
        const Int32 first = ComboListFirstRow(list);
        const Int32 top = r.y + r.height;
        for (Int32 row = 0; row < rows; ++row) {
            const Int32 at = first + row;
            const bool lit = at == list.highlighted;
            DrawTextBox(map, {r.x, top + row * r.height, r.width, r.height}, g.EntryLabel(list.entries[at]),
                        ComboListPadding(), lit ? chosen : palette.edited,
                        lit ? palette.selection : palette.field, nullptr);
        }
        UseColour(map, palette.rule);
        map.Rect(r.x, top, r.x + r.width - 1, top + rows * r.height - 1);
    }
}

}  // namespace cinema
