/*
 * Turns host input messages and polled pointer state into values in an area's own coordinates, and
 * holds the caret and cursor helpers shared by self-drawn fields. Nothing is kept here between
 * calls: the blink counter, the caret flag and the list of caret positions belong to the caller.
 */
#include "ui/gui/gadget_input.h"

#include <cstdlib>

#include "host/input_events.h"
#include "host/jobs.h"

namespace cinema {

GadgetEvent ReadGadgetEvent(const GeUserArea* area, const BaseContainer& msg) {
    GadgetEvent event;
    const Int32 device = msg.GetInt32(BFM_INPUT_DEVICE);
    event.qualifiers = msg.GetInt32(BFM_INPUT_QUALIFIER);
    // Keyboard events return early, so the position and press fields keep their defaults.
    if (device == BFM_INPUT_KEYBOARD) {
        event.keyboard = true;
        event.key = msg.GetInt32(BFM_INPUT_CHANNEL);
        event.typed = msg.GetString(BFM_INPUT_ASC).Utf8();
        return event;
    }
    event.left_press = device == BFM_INPUT_MOUSE && msg.GetInt32(BFM_INPUT_CHANNEL) == BFM_INPUT_MOUSELEFT;
    event.x = msg.GetInt32(BFM_INPUT_X);
    event.y = msg.GetInt32(BFM_INPUT_Y);
    area->Global2Local(&event.x, &event.y);
    event.double_click = msg.GetBool(BFM_INPUT_DOUBLECLICK);
    return event;
}

void FollowLeftButton(GeUserArea* area, const std::function<bool(Int32 x, Int32 y)>& step) {
    BaseContainer state;
    while (area->GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state) &&
           state.GetInt32(BFM_INPUT_VALUE) != 0) {
        Int32 x = state.GetInt32(BFM_INPUT_X), y = state.GetInt32(BFM_INPUT_Y);
        area->Global2Local(&x, &y);
        // The wait comes only after a step that changed nothing, so a resting pointer does not
        // spin the loop at full speed.
        if (!step(x, y)) GeSleep(1);
    }
}

Int32 NearestCaretIndex(const std::vector<Int32>& caret_x, Int32 x, Int32 fallback) {
    if (caret_x.empty()) return fallback;
    std::size_t best = 0;
    for (std::size_t i = 1; i < caret_x.size(); ++i) {
        // The strict comparison keeps the earlier index on a tie: carets at 0 and 10 with x at 5
        // give index 0.
        if (std::abs(caret_x[i] - x) < std::abs(caret_x[best] - x)) best = i;
    }
    return static_cast<Int32>(best);
}

bool AdvanceCaretBlink(Int32& blink_count, bool& caret_visible) {
    const Int32 before = blink_count++;
    if (before < 7) return false;
    blink_count = 0;
    caret_visible = !caret_visible;
    return true;
}

Int32 AnswerHorizontalArrowsCursor(BaseContainer& result) {
    // Replaces whatever the container held, so the cursor entry has to be set after this line.
    result = BaseContainer(BFM_GETCURSORINFO);
    result.SetInt32(RESULT_CURSOR, MOUSE_ARROW_H);
    return 1;
}

bool IsCursorRequest(const BaseContainer& msg) {
    return msg.GetId() == BFM_GETCURSORINFO;
}

}  // namespace cinema
