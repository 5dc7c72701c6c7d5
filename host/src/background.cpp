#include "host/background.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <iterator>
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
    // The threads among them whose job has ended.
    std::vector<std::thread::id> ended_threads;
    std::atomic<int> fail_starts{0};
};

BackgroundState& State() {
    static BackgroundState* state = new BackgroundState();
    return *state;
}

void JobEnded() {
    std::lock_guard<std::mutex> guard(State().lock);
    --State().running;
    State().ended_threads.push_back(std::this_thread::get_id());
    State().ended.notify_all();
}

// Joins the threads of ended jobs; called when none runs.
void JoinEndedThreads(std::unique_lock<std::mutex>& guard) {
    std::vector<std::thread> ended = std::move(State().threads);
    State().threads.clear();
    State().ended_threads.clear();
    guard.unlock();
    for (std::thread& thread : ended) thread.join();
    guard.lock();
}

// How long the process's exit waits for jobs still running.
constexpr std::chrono::seconds kExitWait{2};

// At exit, once the jobs still running have ended (or the wait is up), the threads whose job has ended are
// joined, so that a process whose last jobs ended without a wait (a test, a module that never waited)
// leaves none of them unjoined; jobs still running then are left to the process's end.
void JoinEndedThreadsAtExit() {
    std::vector<std::thread> ended;
    {
        std::unique_lock<std::mutex> guard(State().lock);
        State().ended.wait_for(guard, kExitWait, [] { return State().running == 0; });
        std::vector<std::thread>& threads = State().threads;
        const std::vector<std::thread::id>& ids = State().ended_threads;
        const auto running = std::partition(threads.begin(), threads.end(), [&](const std::thread& t) {
            return std::find(ids.begin(), ids.end(), t.get_id()) == ids.end();
        });
        std::move(running, threads.end(), std::back_inserter(ended));
        threads.erase(running, threads.end());
        State().ended_threads.clear();
    }
    for (std::thread& thread : ended) thread.join();
}

}  // namespace

bool StartBackgroundJob(BackgroundJob job) {
    if (!job || cinema::detail::TakeInjectedFailure(State().fail_starts)) return false;
    static const bool joined_at_exit = std::atexit(JoinEndedThreadsAtExit) == 0;
    (void)joined_at_exit;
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
