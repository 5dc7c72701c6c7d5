// Requests that make the host's views and editors show changed values. Headless, they are counted.
#pragma once

#include "host/string.h"
#include "host/types.h"

namespace cinema {

// Posts an update event: views redraw and editors re-read their values.
void EventAdd();
// Refreshes the host's interface (menus, attribute editors and preference pages).
void RefreshInterface();

// The text of the host's status bar; the last text set is kept (tests read it).
void StatusSetText(const String& text);
String StatusText();

Int64 EventAddCount();
Int64 RefreshInterfaceCount();

}  // namespace cinema
