// What a window shows as text, for a script or a test to read: the gadgets' texts and the user areas'
// drawn texts, less what scroll groups hide.
#include <algorithm>

#include "dialog_gadget.h"
#include "host/bitmap.h"
#include "host/user_area.h"

namespace cinema {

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
    std::vector<DialogText> texts;
    const auto add = [&](std::size_t i, Int32 x, Int32 y, const String& text) {
        if (!text.Utf8().empty() && ClipOf(i).Contains(x, y))
            texts.push_back({gadgets_[i].id, x, y, text.Utf8()});
    };
    for (std::size_t i = 1; i < gadgets_.size(); ++i) {
        const Gadget& g = gadgets_[i];
        const LayoutRect& r = layout_[i].rect;
        if (r.width <= 0 || r.height <= 0 || !LayoutElementShown(layout_, i)) continue;
        // A text counts as shown where its gadget's middle row lies in view.
        const Int32 y = r.y + r.height / 2;
        switch (g.kind) {
            case GadgetKind::Group:
                if (g.border_style != BORDER_NONE && g.border_title) add(i, r.x, r.y, g.text);
                break;
            case GadgetKind::StaticText:
            case GadgetKind::EditText:
            case GadgetKind::Button:
            case GadgetKind::Checkbox:
                add(i, r.x, y, g.text);
                break;
            case GadgetKind::ComboBox:
                add(i, r.x, y, g.EntryLabel(static_cast<Int32>(g.value)));
                break;
            case GadgetKind::Number:
            case GadgetKind::Slider:
                add(i, r.x, y, NumberText(g.value));
                break;
            case GadgetKind::UserArea:
            case GadgetKind::CustomGui: {
                const GeUserArea* area = AreaOf(g);
                if (!area) break;
                for (const DrawnText& t : area->DrawnTexts()) {
                    if (t.x < 0 || t.y < 0 || t.x >= r.width || t.y >= r.height) continue;
                    add(i, r.x + t.x, r.y + t.y, t.text);
                }
                break;
            }
            case GadgetKind::Separator:
                break;
        }
    }
    return texts;
}

}  // namespace cinema
