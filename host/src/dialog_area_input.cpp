// The user's input on a dialog's user areas: presses, typing, keys, drags and wheel turns at the area's own
// pixels, placed in the window in 64 bits.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "dialog_gadget.h"
#include "font.h"
#include "host/input_events.h"
#include "host/user_area.h"

namespace cinema {

namespace {

// The window position of the area's own pixel (x, y), summed in 64 bits; false when it leaves the 32-bit
// coordinates of the window.
bool WindowPoint(const LayoutRect& r, Int32 x, Int32 y, Int32& wx, Int32& wy) {
    const Int64 sx = Int64{r.x} + x, sy = Int64{r.y} + y;
    if (sx < std::numeric_limits<Int32>::min() || sx > std::numeric_limits<Int32>::max() ||
        sy < std::numeric_limits<Int32>::min() || sy > std::numeric_limits<Int32>::max())
        return false;
    wx = static_cast<Int32>(sx);
    wy = static_cast<Int32>(sy);
    return true;
}

}  // namespace

GeUserArea* GeDialog::ShownArea(Int32 id) const {
    const Gadget* g = FindGadgetOf(id);
    return g && !IsHidden(id) ? AreaOf(*g) : nullptr;
}

bool GeDialog::PressArea(Int32 id, Int32 x, Int32 y, bool double_click, bool right, Int32 qualifiers) {
    GeUserArea* area = ShownArea(id);
    if (!area) return false;
    Int32 wx = 0, wy = 0;
    if (!WindowPoint(GadgetRect(id), x, y, wx, wy)) return false;
    area->InputEvent(
        MakeMouseEvent(wx, wy, double_click, qualifiers, right ? BFM_INPUT_MOUSERIGHT : BFM_INPUT_MOUSELEFT));
    return true;
}

bool GeDialog::TypeIntoArea(Int32 id, const String& text) {
    if (!ShownArea(id)) return false;
    const std::string& typed = text.Utf8();
    for (std::size_t at = 0; at < typed.size() && IsOpen();) {
        const std::size_t length =
            std::min(Utf8CharacterLength(static_cast<unsigned char>(typed[at])), typed.size() - at);
        const std::string character = typed.substr(at, length);
        const std::vector<char32_t> code = detail::DecodeUtf8(character);
        // The area may be removed by what a key does: find it again for every character.
        GeUserArea* area = ShownArea(id);
        if (!area) break;
        area->InputEvent(
            MakeKeyEvent(code.empty() ? 0 : static_cast<Int32>(code.front()), 0, String(character)));
        at += length;
    }
    return true;
}

bool GeDialog::PressAreaKey(Int32 id, Int32 key) {
    GeUserArea* area = ShownArea(id);
    if (!area) return false;
    area->InputEvent(MakeKeyEvent(key));
    return true;
}

bool GeDialog::DragArea(Int32 id, const std::vector<std::pair<Int32, Int32>>& path) {
    GeUserArea* area = ShownArea(id);
    if (!area || path.empty()) return false;
    const LayoutRect r = GadgetRect(id);
    // The press at the first point, the path held from the second on, the release at the last.
    std::vector<PointerStep> points(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (!WindowPoint(r, path[i].first, path[i].second, points[i].x, points[i].y)) return false;
    }
    std::vector<PointerStep> walk(points.begin() + 1, points.end());
    walk.push_back(points.back());
    walk.back().held = false;
    ScriptPointerPath(walk);
    area->InputEvent(MakeMouseEvent(points.front().x, points.front().y));
    return true;
}

bool GeDialog::TurnWheel(Int32 id, Int32 delta, Int32 x, Int32 y) {
    GeUserArea* area = ShownArea(id);
    if (!area) return false;
    Int32 wx = 0, wy = 0;
    if (!WindowPoint(GadgetRect(id), x, y, wx, wy)) return false;
    if (!area->InputEvent(MakeWheelEvent(wx, wy, delta))) WheelScrollGroup(ScrollGroupAround(id), delta);
    return true;
}

}  // namespace cinema
