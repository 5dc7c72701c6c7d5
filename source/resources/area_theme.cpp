/*
 * Scales pixel sizes to the interface font, derives a palette from the host's theme and turns a
 * drag on a scrollbar into a scroll offset. The palette starts from the background colour, which
 * is darkened or blended with the ink or the accent. Nothing is kept between calls: the drag
 * writes the caller's offset and reports through the callback.
 */
#include "resources/area_theme.h"

#include <algorithm>

#include "host/interface_colours.h"
#include "host/mouse_drag.h"

namespace cinema {

namespace {

Vector Mix(double a, const Vector& x, double b, const Vector& y) {
    return x * a + y * b;
}

}  // namespace

Int32 ScaledSize(Int32 n, Int32 digit_width) {
    const Int64 d = digit_width < 2 ? 1 : digit_width;
    // The added 3 rounds sizes from 0 up to the nearest pixel: 10 at digit width 9 gives 93 / 7 =
    // 13.
    return static_cast<Int32>((Int64(n) * d + 3) / 7);
}

SearchPalette ThemePalette() {
    Int32 r = 0, g = 0, b = 0;
    const Vector base = GetInterfaceColour(kInterfaceColourBackground, r, g, b)
                            ? Vector(r, g, b) * (1.0 / 255.0)
                            : Vector(0.145, 0.145, 0.145);
    const bool dark = base.x + base.y + base.z < 1.5;
    Vector ink = GetInterfaceColour(kInterfaceColourText, r, g, b) ? Vector(r, g, b) * (0.5 / 255.0)
                                                                   : Vector(0.447, 0.447, 0.451);
    // The text colour was halved into 0 to 0.5; a dark theme lifts it to 0.5 to 1, so a channel of
    // 200 gives 0.39 or 0.89.
    if (dark) ink += Vector(0.5, 0.5, 0.5);
    SearchPalette p;
    p.dark = dark;
    p.base = base;
    p.textBase = ink;
    p.panel = base * (dark ? 0.8 : 0.91);
    p.deep = base * (dark ? 0.6 : 0.83);
    p.stripe = Mix(0.95, base, 0.05, ink);
    p.hoverFill = Mix(0.89, base, 0.11, ink);
    p.rule = Mix(0.87, base, 0.13, ink);
    p.text = Mix(0.04, base, 0.96, ink);
    p.heading = Mix(0.12, base, 0.88, ink);
    p.dimText = Mix(0.25, base, 0.75, ink);
    p.faintText = Mix(0.58, base, 0.42, ink);
    p.selection = Mix(0.8, base, 0.2, kSearchAccent);
    p.hover = Mix(0.9, base, 0.1, kSearchAccent);
    return p;
}

void DragScrollThumb(GeUserArea& area, Int32& offset, Int32 view, Int32 content, Int32 inset, bool vertical,
                     Int32 x, Int32 y, const std::function<void()>& changed) {
    if (view <= 0 || content <= view) return;
    const Int32 track = view - inset;
    if (track < 13) return;
    // With 200 of 1000 pixels shown and no inset, the thumb is 40 long and its 160 pixels of
    // travel cover 800 of scroll, so offset 400 puts it at 80.
    const Int32 thumb = std::max<Int32>(26, static_cast<Int32>(Int64(view) * track / content));
    const Int32 range = std::max(1, track - thumb);
    const Int32 max_scroll = content - view;
    const Int32 pos = (vertical ? y : x) - inset;
    Int32 thumb_start = static_cast<Int32>(Int64(offset) * range / std::max(1, max_scroll));
    if (pos < thumb_start || pos >= thumb_start + thumb) {
        thumb_start = std::clamp(pos - thumb / 2, 0, range);
        offset = static_cast<Int32>(Int64(thumb_start) * max_scroll / range);
        changed();
    }
    area.MouseDragStart(KEY_MLEFT, x, y, MOUSEDRAGFLAGS_DONTHIDEMOUSE);
    double moved = 0.0;
    Float dx = 0.0, dy = 0.0;
    while (area.MouseDrag(&dx, &dy, nullptr) == MOUSEDRAGRESULT::CONTINUE) {
        moved += vertical ? dy : dx;
        // `moved` itself is not clamped, so a pointer dragged past the end must come back before
        // the thumb leaves it.
        const Int32 at = std::clamp(static_cast<Int32>(thumb_start + moved), 0, range);
        offset = static_cast<Int32>(Int64(at) * max_scroll / range);
        changed();
    }
    area.MouseDragEnd();
}

}  // namespace cinema
