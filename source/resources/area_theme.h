// What the plugin's custom-drawn areas share: the palette derived from the host's theme, the scaled sizes of
// the interface font, the mouse wheel's channel and the drag of a scrollbar thumb.
#pragma once

#include <functional>

#include "host/input_events.h"
#include "host/types.h"
#include "host/user_area.h"

namespace cinema {

// The input channel of the mouse wheel; its event's value is 120 per notch as an integer, or notches as a
// floating-point value.
inline constexpr Int32 kMouseWheelChannel = BFM_INPUT_MOUSEWHEEL;

// The colours of the search window's areas, derived from the host's theme.
struct SearchPalette {
    Vector base;
    Vector textBase;
    Vector panel;
    Vector deep;
    Vector stripe;
    Vector hoverFill;
    Vector rule;
    Vector text;
    Vector heading;
    Vector dimText;
    Vector faintText;
    Vector selection;
    Vector hover;
    bool dark = true;
};

// The colours that stay the same in both themes.
inline const Vector kSearchAccent(0.184, 0.498, 0.847);
inline const Vector kSearchAccentDark(0.149, 0.408, 0.69);
inline const Vector kSearchAccentPale(0.863, 0.918, 0.984);
inline const Vector kSearchAccentLight(0.341, 0.647, 0.918);
inline const Vector kSearchHeaderRule(0.11, 0.247, 0.42);

// Drags a scrollbar thumb over the content (`view` pixels shown of `content`, the track starting `inset`
// pixels in): a press outside the thumb first jumps its middle to the pointer, then the thumb follows the
// drag until the button is released; `changed` runs after each change of `offset`.
void DragScrollThumb(GeUserArea& area, Int32& offset, Int32 view, Int32 content, Int32 inset, bool vertical,
                     Int32 x, Int32 y, const std::function<void()>& changed);

// The palette of the host's current theme (its interface colours, or the fallback greys).
SearchPalette ThemePalette();

// px(n) for the digit width d of the body font: (n * d + 3) / 7, d taken as 1 below 2.
Int32 ScaledSize(Int32 n, Int32 digit_width);

}  // namespace cinema
