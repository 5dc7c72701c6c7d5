// Scroll groups: the vertical bar at the group's right while its content is taller than the group, and the
// wheel and the bar's drag that move the content.
#include <algorithm>
#include <limits>

#include "dialog_gadget.h"
#include "host/clip_map.h"

namespace cinema {

namespace {

// A wheel notch (120) scrolls three lines of the dialog font.
constexpr Int64 kWheelNotch = 120;
constexpr Int64 kWheelLines = 3;

}  // namespace

using namespace gadget_look;

ScrollGroupBar ScrollBarOfGroup(const LayoutElement& group) {
    ScrollGroupBar bar;
    if (!group.group || !group.scroll_vertical) return bar;
    bar.offset = group.scroll_y;
    bar.content = group.content_height;
    bar.visible = group.rect.height - group.border[1] - group.border[3];
    const Int32 x = group.rect.x + group.rect.width - group.border[2] - kScrollBarWidth;
    if (bar.visible <= 0 || bar.content <= bar.visible || x < group.rect.x) return bar;
    bar.shown = true;
    bar.track = {x, group.rect.y + group.border[1], kScrollBarWidth, bar.visible};
    const Int32 share = static_cast<Int32>(Int64(bar.visible) * bar.visible / bar.content);
    const Int32 length = std::clamp(share, std::min(kScrollThumbMinimum, bar.visible), bar.visible);
    const Int64 free = bar.visible - length;
    const Int64 range = bar.content - bar.visible;
    bar.thumb = {x, bar.track.y + static_cast<Int32>(free * bar.offset / range), kScrollBarWidth, length};
    return bar;
}

void DrawScrollGroupBar(GeClipMap& map, const ScrollGroupBar& bar) {
    if (!bar.shown) return;
    const Palette palette = DialogPalette();
    const LayoutRect& t = bar.track;
    UseColour(map, palette.field);
    map.FillRect(t.x, t.y, t.x + t.width - 1, t.y + t.height - 1);
    // The thumb, inset from the track's sides and ends.
    const LayoutRect& m = bar.thumb;
    UseColour(map, palette.text);
    if (m.height > 2) map.FillRect(m.x + 3, m.y + 1, m.x + m.width - 4, m.y + m.height - 2);
}

std::size_t GeDialog::ShownScrollGroup(Int32 id) const {
    const Gadget* g = FindGadgetOf(id);
    if (!g || g->kind != GadgetKind::Group) return 0;
    const auto index = static_cast<std::size_t>(g - gadgets_.data());
    return layout_[index].scroll_vertical && LayoutElementShown(layout_, index) ? index : 0;
}

std::size_t GeDialog::ScrollGroupAround(Int32 id) const {
    const Gadget* g = FindGadgetOf(id);
    if (!g) return 0;
    // Groups come before their elements, so the walk ends.
    for (auto i = static_cast<Int32>(g - gadgets_.data()); i > 0;) {
        const Int32 parent = layout_[i].parent;
        if (parent <= 0 || parent >= i) break;
        if (layout_[parent].scroll_vertical) return static_cast<std::size_t>(parent);
        i = parent;
    }
    return 0;
}

void GeDialog::ScrollGroupTo(std::size_t group, Int64 offset) {
    layout_[group].scroll_y =
        static_cast<Int32>(std::clamp<Int64>(offset, 0, std::numeric_limits<Int32>::max()));
    // The solver keeps the offset within the content and moves the gadgets and areas inside.
    Relayout(asked_.width, asked_.height);
}

bool GeDialog::WheelScrollGroup(std::size_t group, Int32 delta) {
    if (group == 0 || !open_) return false;
    const ScrollGroupBar bar = ScrollBarOfGroup(layout_[group]);
    if (!bar.shown) return false;
    ScrollGroupTo(group, bar.offset - Int64(delta) * kWheelLines * Measure().TextHeight() / kWheelNotch);
    return true;
}

ScrollGroupBar GeDialog::GetScrollBar(Int32 id) const {
    const std::size_t group = ShownScrollGroup(id);
    return group != 0 ? ScrollBarOfGroup(layout_[group]) : ScrollGroupBar();
}

bool GeDialog::TurnScrollGroupWheel(Int32 id, Int32 delta) {
    const std::size_t group = ShownScrollGroup(id);
    if (group == 0 || !open_) return false;
    WheelScrollGroup(group, delta);
    return true;
}

bool GeDialog::DragScrollBar(Int32 id, const std::vector<std::pair<Int32, Int32>>& path) {
    const std::size_t group = ShownScrollGroup(id);
    if (group == 0 || !open_ || path.empty()) return false;
    const ScrollGroupBar bar = ScrollBarOfGroup(layout_[group]);
    const LayoutRect& r = layout_[group].rect;
    const Int64 x = Int64(r.x) + path.front().first;
    const Int64 y = Int64(r.y) + path.front().second;
    const LayoutRect& t = bar.track;
    if (!bar.shown || x < t.x || x >= Int64(t.x) + t.width || y < t.y || y >= Int64(t.y) + t.height)
        return false;
    const LayoutRect& m = bar.thumb;
    if (y < m.y || y >= Int64(m.y) + m.height) {
        ScrollGroupTo(group, Int64(bar.offset) + (y < m.y ? -bar.visible : bar.visible));
        return true;
    }
    // The thumb follows the pointer: its free travel spans the content's hidden height.
    const Int64 free = std::max(t.height - m.height, 1);
    const Int64 range = bar.content - bar.visible;
    for (std::size_t i = 1; i < path.size(); ++i) {
        // Beyond the free travel the offset stays at an end: bounded before it is scaled.
        const Int64 moved = std::clamp<Int64>(Int64(path[i].second) - path.front().second, -free, free);
        ScrollGroupTo(group, bar.offset + moved * range / free);
    }
    return true;
}

}  // namespace cinema
