#include "report/report_window_holder.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "host/jobs.h"
#include "host/memory.h"

namespace cinema {

namespace {

// How often, in host clock time, the holder looks for windows that were closed.
constexpr double kSweepSeconds = 0.25;

static_assert(alignof(ReportBuilderDialog) <= alignof(std::max_align_t),
              "the host's memory is aligned for plain records only");

struct HeldWindows {
    std::vector<ReportBuilderDialog*> windows;
    maxon::TimerRef sweep;
};

HeldWindows& Held() {
    // Never destroyed: the windows are freed by the plugin's end, not by the process's statics.
    static auto* held = new HeldWindows();
    return *held;
}

void FreeWindow(ReportBuilderDialog* window) {
    window->~ReportBuilderDialog();
    FreeHostMemory(window);
}

void ArmSweep() {
    HeldWindows& held = Held();
    // Runs as a timer job of its own: a window that closed itself in its timer step has returned from it.
    held.sweep = maxon::AddOneShotTimer(kSweepSeconds, 0.0, [] {
        if (SweepHeldReportWindows() > 0) ArmSweep();
    });
}

}  // namespace

ReportBuilderDialog* MakeHeldReportWindow() {
    void* block = AllocateHostMemory(sizeof(ReportBuilderDialog));
    if (!block) return nullptr;
    HeldWindows& held = Held();
    ReportBuilderDialog* window = nullptr;
    try {
        window = new (block) ReportBuilderDialog();
        held.windows.push_back(window);
    } catch (...) {
        if (window) window->~ReportBuilderDialog();
        FreeHostMemory(block);
        throw;
    }
    ArmSweep();
    return window;
}

std::size_t SweepHeldReportWindows() {
    std::vector<ReportBuilderDialog*>& windows = Held().windows;
    const auto closed = std::stable_partition(windows.begin(), windows.end(),
                                              [](const ReportBuilderDialog* w) { return w->IsOpen(); });
    std::vector<ReportBuilderDialog*> gone(closed, windows.end());
    windows.erase(closed, windows.end());
    for (ReportBuilderDialog* window : gone) FreeWindow(window);
    return windows.size();
}

std::size_t HeldReportWindowCount() {
    return Held().windows.size();
}

void ReleaseHeldReportWindows() {
    HeldWindows& held = Held();
    held.sweep.reset();
    std::vector<ReportBuilderDialog*> gone = std::move(held.windows);
    held.windows.clear();
    for (ReportBuilderDialog* window : gone) {
        window->Close();
        FreeWindow(window);
    }
}

}  // namespace cinema
