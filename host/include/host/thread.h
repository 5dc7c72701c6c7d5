// The host's threads as long-running work sees them: a break test that says whether the thread was told to
// stop. Renders, viewport textures and batch jobs poll it and end early when it answers true.
#pragma once

#include <atomic>

#include "host/types.h"

namespace cinema {

class BaseThread {
public:
    BaseThread() = default;
    virtual ~BaseThread() = default;
    BaseThread(const BaseThread&) = delete;
    BaseThread& operator=(const BaseThread&) = delete;

    // True once the thread was told to stop. May be called from any thread.
    virtual bool TestBreak() { return stop_.load(std::memory_order_acquire); }
    // The thread's body, run when the host starts it; a thread object that is only polled never runs it.
    virtual void Main() {}
    // The name the host shows for the thread.
    virtual const char* GetThreadName() { return "Thread"; }
    // Tells the thread to stop; its next break test answers true.
    void RequestStop() { stop_.store(true, std::memory_order_release); }

private:
    std::atomic<bool> stop_{false};
};

// Stops the host's running threads (renders, viewport work) before a plugin changes the document from the
// main thread. Headless there are none to stop; each call is counted so a test can see it was made.
void StopAllThreads();
Int64 StopAllThreadsCount();

}  // namespace cinema
