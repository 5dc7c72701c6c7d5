// Requests that make the host's views and editors show changed values. Headless, they are counted.
#pragma once

#include <vector>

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
// The status bar's busy spinner, shown beside the text until the status bar is cleared; clearing empties
// the text too. Each call is recorded (tests read the counts).
void StatusSetSpin();
void StatusClear();
bool StatusSpinning();
Int64 StatusSpinCount();

// Redraws the views of the active document (only its active view with DRAWFLAGS_ONLY_ACTIVE_VIEW of
// draw_pass.h), each by DrawView of base_draw.h, on the calling thread. Every call is recorded with its
// flags.
bool DrawViews(Int32 flags);
std::vector<Int32> DrawViewsCalls();
void ResetDrawViewsCalls();

Int64 EventAddCount();
Int64 RefreshInterfaceCount();

}  // namespace cinema
