// What a window shows as text, for a script or a test to read: the gadgets' texts and the user areas'
// drawn texts, less what scroll groups hide and what an open combo list covers, each with its extent and
// the box it is drawn into.
#include <algorithm>

#include "dialog_gadget.h"
#include "host/bitmap.h"
#include "host/user_area.h"

namespace cinema {

using namespace gadget_look;

namespace {

bool Intersect(const LayoutRect& a, const LayoutRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool Inside(const LayoutRect& a, const LayoutRect& b) {
    return a.x >= b.x && a.y >= b.y && a.x + a.width <= b.x + b.width && a.y + a.height <= b.y + b.height;
}

LayoutRect Clip(const LayoutRect& a, const LayoutRect& b) {
    const Int32 x1 = std::max(a.x, b.x), y1 = std::max(a.y, b.y);
    const Int32 x2 = std::min(a.x + a.width, b.x + b.width), y2 = std::min(a.y + a.height, b.y + b.height);
    return {x1, y1, std::max(x2 - x1, 0), std::max(y2 - y1, 0)};
}

}  // namespace

LayoutRect GeDialog::ClipOf(std::size_t index) const {
    LayoutRect clip{0, 0, window_.width, window_.height};
    if (index >= layout_.size()) return {};
    // Groups come before their elements, so the walk ends.
    for (auto child = static_cast<Int32>(index);
         layout_[child].parent > 0 && layout_[child].parent < child;) {
        child = layout_[child].parent;
        if (!layout_[child].scroll_vertical) continue;
        const LayoutRect& s = layout_[child].rect;
        const Int32 x1 = std::max(clip.x, s.x), y1 = std::max(clip.y, s.y);
        const Int32 x2 = std::min(clip.x + clip.width, s.x + s.width);
        const Int32 y2 = std::min(clip.y + clip.height, s.y + s.height);
        clip = {x1, y1, std::max(x2 - x1, 0), std::max(y2 - y1, 0)};
    }
    return clip;
}

std::vector<DialogText> GeDialog::ShownTexts() {
    BaseBitmap picture;
    if (!DrawDialog(picture)) return {};
    GeClipMap& measure = Measure();
    const Int32 line = measure.TextHeight();
    std::vector<DialogText> texts;
    // A gadget's text at (x, y) in its box, shown where the anchor point lies in view.
    const auto add = [&](std::size_t i, Int32 anchor_x, Int32 anchor_y, Int32 x, Int32 y, const String& text,
                         const LayoutRect& box) {
        if (text.Utf8().empty() || !ClipOf(i).Contains(anchor_x, anchor_y)) return;
        texts.push_back({gadgets_[i].id, x, y, measure.TextWidth(text), line, box, text.Utf8()});
    };
    // Texts vertically centred in the box, as DrawTextBox draws them.
    const auto centred = [&](std::size_t i, Int32 x, const String& text, const LayoutRect& box) {
        const LayoutRect& r = layout_[i].rect;
        add(i, r.x, r.y + r.height / 2, x, box.y + (box.height - line) / 2, text, box);
    };
    std::vector<LayoutRect> lists;
    for (std::size_t i = 1; i < gadgets_.size(); ++i) {
        const Gadget& g = gadgets_[i];
        const LayoutRect& r = layout_[i].rect;
        if (r.width <= 0 || r.height <= 0 || !LayoutElementShown(layout_, i)) continue;
        switch (g.kind) {
            case GadgetKind::Group:
                if (g.border_style != BORDER_NONE && g.border_title)
                    add(i, r.x, r.y, r.x + FrameInset() + 2, r.y, g.text, {r.x, r.y, r.width, line});
                break;
            case GadgetKind::StaticText:
                centred(i, r.x + StaticPadding(), g.text, r);
                break;
            case GadgetKind::EditText: {
                // A text longer than the field shows its end: the part in view is recorded.
                const Int32 room = std::max(r.width - 2 * EditPadding(), 0);
                if (g.text.Utf8().empty() || !ClipOf(i).Contains(r.x, r.y + r.height / 2)) break;
                texts.push_back({g.id, r.x + EditPadding(), r.y + (r.height - line) / 2,
                                 std::min(measure.TextWidth(g.text), room), line, r, g.text.Utf8()});
                break;
            }
            case GadgetKind::Button:
                centred(i, r.x + (r.width - measure.TextWidth(g.text)) / 2, g.text, r);
                break;
            case GadgetKind::Checkbox:
                centred(i, r.x + CheckSize() + EditPadding(), g.text, r);
                break;
            case GadgetKind::ComboBox: {
                // While its list is open the field shows what was typed, and the list its entries.
                const LayoutRect field{r.x, r.y, std::max(r.width - ArrowRoom(), 0), r.height};
                const String shown = g.typing.open ? String(g.typing.typed) : g.EntryLabel(ToInt32(g.value));
                centred(i, r.x + EditPadding(), shown, field);
                const ComboListView list = ComboList(g.id);
                const Int32 first = ComboListFirstRow(list);
                const Int32 rows = ComboListRows(list);
                if (!list.open || rows == 0) break;
                lists.push_back({r.x, r.y + r.height, r.width, rows * r.height});
                for (Int32 row = 0; row < rows; ++row) {
                    const LayoutRect box{r.x, r.y + r.height * (row + 1), r.width, r.height};
                    const String label = g.EntryLabel(list.entries[first + row]);
                    if (label.Utf8().empty()) continue;
                    texts.push_back({g.id, r.x + ComboListPadding(), box.y + (box.height - line) / 2,
                                     measure.TextWidth(label), line, box, label.Utf8()});
                }
                break;
            }
            case GadgetKind::Number:
                centred(i, r.x + EditPadding(), NumberText(g.value),
                        {r.x, r.y, std::max(r.width - ArrowRoom(), 0), r.height});
                break;
            case GadgetKind::Slider:
                centred(i, r.x + EditPadding(), NumberText(g.value),
                        {r.x, r.y, std::min(SliderField(), r.width), r.height});
                break;
            case GadgetKind::UserArea:
            case GadgetKind::CustomGui: {
                const GeUserArea* area = AreaOf(g);
                if (!area) break;
                // A text shows where it reaches into the part of the area in view.
                const LayoutRect clip = ClipOf(i);
                const Int32 x1 = std::max(clip.x, r.x), y1 = std::max(clip.y, r.y);
                const Int32 x2 = std::min(clip.x + clip.width, r.x + r.width);
                const Int32 y2 = std::min(clip.y + clip.height, r.y + r.height);
                const LayoutRect view{x1, y1, std::max(x2 - x1, 0), std::max(y2 - y1, 0)};
                for (const DrawnText& t : area->DrawnTexts()) {
                    LayoutRect extent{r.x + t.x, r.y + t.y, t.width, t.height};
                    LayoutRect box{r.x + t.box_x, r.y + t.box_y, t.box_width, t.box_height};
                    if (t.covered || t.text.Utf8().empty() || !Intersect(extent, view)) continue;
                    // A row or cell that scrolled partly out of view shows the part of its text in view.
                    if (!Inside(box, view)) {
                        box = Clip(box, view);
                        extent = Clip(extent, view);
                    }
                    texts.push_back(
                        {g.id, extent.x, extent.y, extent.width, extent.height, box, t.text.Utf8()});
                }
                break;
            }
            case GadgetKind::Separator:
                break;
        }
    }
    // An open combo list lies over the window: what it covers is not shown.
    if (!lists.empty()) {
        std::erase_if(texts, [&](const DialogText& t) {
            const LayoutRect extent{t.x, t.y, t.width, t.height};
            return std::any_of(lists.begin(), lists.end(), [&](const LayoutRect& list) {
                return Intersect(extent, list) && !(t.box.x >= list.x && t.box.y >= list.y &&
                                                    t.box.y + t.box.height <= list.y + list.height);
            });
        });
    }
    return texts;
}

}  // namespace cinema
