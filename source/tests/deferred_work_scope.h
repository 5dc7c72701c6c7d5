// The main thread, its queue and timers, the dialogs, the pointer and the deferred-message channel, empty at
// the start of a test and again at its end.
#pragma once

#include <string>
#include <vector>

#include "host/dialogs.h"
#include "host/input_events.h"
#include "host/jobs.h"
#include "projector/object/settle.h"

namespace cinema::testing {

class DeferredWorkScope {
public:
    DeferredWorkScope() {
        maxon::SetMainThread();
        Clear();
    }
    ~DeferredWorkScope() { Clear(); }
    DeferredWorkScope(const DeferredWorkScope&) = delete;
    DeferredWorkScope& operator=(const DeferredWorkScope&) = delete;

    // The texts of the dialogs shown so far.
    static std::vector<std::string> Dialogs() {
        std::vector<std::string> texts;
        for (const ShownDialog& d : ShownDialogs()) texts.push_back(d.text);
        return texts;
    }

private:
    static void Clear() {
        ReleaseDeferredMessages();
        maxon::ResetJobsAndTimers();
        ResetInputState();
        ClearShownDialogs();
    }
};

}  // namespace cinema::testing
