// Requests that make the host's views and editors show changed values. Headless, they are counted.
#pragma once

#include "host/types.h"

namespace cinema {

// Posts an update event: views redraw and editors re-read their values.
void EventAdd();
// Refreshes the host's interface (menus, attribute editors and preference pages).
void RefreshInterface();

Int64 EventAddCount();
Int64 RefreshInterfaceCount();

}  // namespace cinema
