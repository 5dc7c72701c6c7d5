// The host's threads as long-running work sees them: a break test that says whether the thread was told to
// stop. Renders, viewport textures and batch jobs poll it and end early when it answers true.
#pragma once

#include <atomic>

namespace cinema {

class BaseThread {
public:
    BaseThread() = default;
    virtual ~BaseThread() = default;
    BaseThread(const BaseThread&) = delete;
    BaseThread& operator=(const BaseThread&) = delete;

    // True once the thread was told to stop. May be called from any thread.
    virtual bool TestBreak() { return stop_.load(std::memory_order_acquire); }
    // Tells the thread to stop; its next break test answers true.
    void RequestStop() { stop_.store(true, std::memory_order_release); }

private:
    std::atomic<bool> stop_{false};
};

}  // namespace cinema
