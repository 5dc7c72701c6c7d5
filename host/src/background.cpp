#include "host/background.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "failure_injection.h"

namespace maxon {

namespace {

// Never destroyed: a job may still end while the process exits.
struct BackgroundState {
    std::mutex lock;
    std::condition_variable ended;
    std::size_t running = 0;
    // The threads of the jobs, joined once every job has ended: a join also waits for the thread's own
    // clean-up (thread-local state of the libraries it used), which must not outlast the module.
    std::vector<std::thread> threads;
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

// Joins the threads of ended jobs; called when none runs.
void JoinEndedThreads(std::unique_lock<std::mutex>& guard) {
    std::vector<std::thread> ended = std::move(State().threads);
    State().threads.clear();
    guard.unlock();
    for (std::thread& thread : ended) thread.join();
    guard.lock();
}

}  // namespace

bool StartBackgroundJob(BackgroundJob job) {
    if (!job || cinema::detail::TakeInjectedFailure(State().fail_starts)) return false;
    // Counted and kept before the job can end: its end waits for this lock.
    std::lock_guard<std::mutex> guard(State().lock);
    try {
        State().threads.emplace_back([job = std::move(job)]() mutable {
            try {
                job();
            } catch (...) {
            }
            job = nullptr;
            JobEnded();
        });
    } catch (const std::system_error&) {
        return false;
    }
    ++State().running;
    return true;
}

std::size_t RunningBackgroundJobs() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().running;
}

bool WaitForBackgroundJobs(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> guard(State().lock);
    if (!State().ended.wait_for(guard, timeout, [] { return State().running == 0; })) return false;
    JoinEndedThreads(guard);
    return true;
}

void WaitForAllBackgroundJobs() {
    std::unique_lock<std::mutex> guard(State().lock);
    State().ended.wait(guard, [] { return State().running == 0; });
    JoinEndedThreads(guard);
}

void FailNextBackgroundJobs(int count) {
    State().fail_starts.store(count);
}

}  // namespace maxon
