// Input pieces the self-drawn fields of the calculation block and the throw-ratio scale share: reading an
// event, the while-button-held pointer loop, the caret placed by the pointer, the caret blink of the 60 ms
// field timer, and the cursor answer over a draggable field.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/container.h"
#include "host/types.h"
#include "host/user_area.h"

namespace cinema {

// The period of the fields' timer: caret blink, focus check and hover tracking.
inline constexpr Int32 kGadgetTimerMs = 60;

// What an input event holds, positions in the area's own pixels.
struct GadgetEvent {
    bool keyboard = false;
    bool left_press = false;  // a press of the left mouse button
    Int32 key = 0;
    Int32 qualifiers = 0;
    Int32 x = 0;
    Int32 y = 0;
    bool double_click = false;
    std::string typed;  // the text the key types (may be empty)
};
GadgetEvent ReadGadgetEvent(const GeUserArea* area, const BaseContainer& msg);

// Polls the pointer while the left button is held and hands each position (area pixels) to `step`, which
// answers whether it changed anything; when it did not, waits 1 ms. Ends on release or when the pointer
// state cannot be read.
void FollowLeftButton(GeUserArea* area, const std::function<bool(Int32 x, Int32 y)>& step);

// The index of the caret position nearest to x (the first on ties); `fallback` when there are none.
Int32 NearestCaretIndex(const std::vector<Int32>& caret_x, Int32 x, Int32 fallback);
// One tick of a field's timer: counts it and, when the count before it was 7 or more, restarts the count and
// toggles the caret (every eighth tick, 480 ms); answers whether it toggled.
bool AdvanceCaretBlink(Int32& blink_count, bool& caret_visible);
// Fills the answer to the cursor request with the horizontal arrows; answers 1 (handled).
Int32 AnswerHorizontalArrowsCursor(BaseContainer& result);
bool IsCursorRequest(const BaseContainer& msg);

}  // namespace cinema
