// A turn of the mouse wheel over a search-window area, as the host reports it.
#pragma once

#include "host/input_events.h"
#include "ui/search/search_user_area.h"

namespace cinema::testing {

// `delta` is 120 per notch, positive away from the user.
inline BaseContainer MakeWheelEvent(Int32 x, Int32 y, Int32 delta) {
    BaseContainer event = MakeMouseEvent(x, y, false, 0, kMouseWheelChannel);
    event.SetInt32(BFM_INPUT_VALUE, delta);
    return event;
}

}  // namespace cinema::testing
