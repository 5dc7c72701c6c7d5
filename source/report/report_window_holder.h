// The owner of the report windows that no command keeps: a window made here is freed once the host has
// closed it (by a sweep on the host's timers, never inside the window's own timer step) or at the plugin's
// end. Main thread only.
#pragma once

#include <cstddef>

#include "report/report_builder_dialog.h"

namespace cinema {

// A new window in the host's memory, held until it has been closed; null when the host refuses the memory.
ReportBuilderDialog* MakeHeldReportWindow();
// Frees the held windows that are no longer open; answers how many are still held.
std::size_t SweepHeldReportWindows();
std::size_t HeldReportWindowCount();
// The plugin's end: closes and frees every held window.
void ReleaseHeldReportWindows();

}  // namespace cinema
