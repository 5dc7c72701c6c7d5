// Requests that make the host's views and editors show changed values. Headless, they are counted.
#pragma once

#include "host/types.h"

namespace cinema {

// Posts an update event: views redraw and editors re-read their values.
void EventAdd();
// Refreshes the host's interface (menus, attribute editors and preference pages).
void RefreshInterface();

// Draw flags of DrawViews.
inline constexpr Int32 DRAWFLAGS_NO_THREAD = 0x2;
inline constexpr Int32 DRAWFLAGS_ONLY_ACTIVE_VIEW = 0x400;

// Redraws the views at once (headless: counted, with the flags of each request).
void DrawViews(Int32 flags);
Int64 DrawViewsCount();
// The flags of the last DrawViews; 0 before the first.
Int32 LastDrawViewsFlags();

Int64 EventAddCount();
Int64 RefreshInterfaceCount();

}  // namespace cinema
