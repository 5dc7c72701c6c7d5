#include "host/background.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "failure_injection.h"

namespace maxon {

namespace {

// Never destroyed: a job may still end while the process exits.
struct BackgroundState {
    std::mutex lock;
    std::condition_variable ended;
    std::size_t running = 0;
    std::atomic<int> fail_starts{0};
};

BackgroundState& State() {
    static BackgroundState* state = new BackgroundState();
    return *state;
}

void JobEnded() {
    std::lock_guard<std::mutex> guard(State().lock);
    --State().running;
    State().ended.notify_all();
}

}  // namespace

bool StartBackgroundJob(BackgroundJob job) {
    if (!job || cinema::detail::TakeInjectedFailure(State().fail_starts)) return false;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        ++State().running;
    }
    try {
        std::thread([job = std::move(job)]() mutable {
            try {
                job();
            } catch (...) {
            }
            job = nullptr;
            JobEnded();
        }).detach();
        return true;
    } catch (const std::system_error&) {
        JobEnded();
        return false;
    }
}

std::size_t RunningBackgroundJobs() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().running;
}

bool WaitForBackgroundJobs(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> guard(State().lock);
    return State().ended.wait_for(guard, timeout, [] { return State().running == 0; });
}

void WaitForAllBackgroundJobs() {
    std::unique_lock<std::mutex> guard(State().lock);
    State().ended.wait(guard, [] { return State().running == 0; });
}

void FailNextBackgroundJobs(int count) {
    State().fail_starts.store(count);
}

}  // namespace maxon
