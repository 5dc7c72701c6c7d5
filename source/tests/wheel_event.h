// A turn of the mouse wheel over a search-window area, as the host reports it (120 per notch, positive
// away from the user).
#pragma once

#include "host/input_events.h"

namespace cinema::testing {

using cinema::MakeWheelEvent;

}  // namespace cinema::testing
