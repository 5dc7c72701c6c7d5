/*
 * Provides a main-thread job queue, one-shot timers and two clocks. Timers run on a simulated
 * clock that moves only through AdvanceClock, while the wall clock follows real time plus added
 * jumps. RunDueTimers moves the jobs of due timers into the queue and RunMainThreadJobs runs them.
 * RunUntilIdle alternates the two and moves the clock from one due time to the next.
 */
#include "host/jobs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "failure_injection.h"

namespace maxon {

// The list in JobState holds only weak references, so a timer lives as long as its TimerRef, and
// dropping the last one before it fires cancels it.
struct TimerState {
    cinema::Int64 due = 0;
    Job job;
};

namespace {

struct JobState {
    std::mutex lock;
    std::deque<Job> queue;
    std::vector<std::weak_ptr<TimerState>> timers;
    std::thread::id main_thread;
    bool main_thread_set = false;
    std::atomic<int> fail_jobs{0};
    std::atomic<int> fail_timers{0};
    // The clock starts at one second so that a stored time of 0 can mean "none".
    cinema::Int64 clock_ms = 1000;
};

JobState& State() {
    static JobState* state = new JobState();
    return *state;
}

}  // namespace

void SetMainThread() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().main_thread = std::this_thread::get_id();
    State().main_thread_set = true;
}

bool IsMainThread() {
    std::lock_guard<std::mutex> guard(State().lock);
    // False on all threads until SetMainThread has been called.
    return State().main_thread_set && State().main_thread == std::this_thread::get_id();
}

bool ExecuteOnMainThread(Job job) {
    if (!job) return false;
    std::lock_guard<std::mutex> guard(State().lock);
    if (cinema::detail::TakeInjectedFailure(State().fail_jobs)) return false;
    State().queue.push_back(std::move(job));
    return true;
}

std::size_t RunMainThreadJobs() {
    std::size_t count = 0;
    for (;;) {
        Job job;
        {
            // The lock covers only taking the job out. The job runs unlocked, so it can queue
            // further jobs, and these run in the same call and are counted.
            std::lock_guard<std::mutex> guard(State().lock);
            if (State().queue.empty()) break;
            job = std::move(State().queue.front());
            State().queue.pop_front();
        }
        job();
        ++count;
    }
    return count;
}

std::size_t PendingMainThreadJobs() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().queue.size();
}

void FailNextMainThreadJobs(int count) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().fail_jobs = count;
}

cinema::Int64 ClockMilliseconds() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().clock_ms;
}

void AdvanceClock(cinema::Int64 milliseconds) {
    std::lock_guard<std::mutex> guard(State().lock);
    // Zero and negative steps are ignored, so the clock never runs backwards.
    if (milliseconds > 0) State().clock_ms += milliseconds;
}

namespace {
const std::chrono::steady_clock::time_point g_wall_start = std::chrono::steady_clock::now();
std::atomic<double> g_wall_jumps{0.0};
// While held (a negative value when not), the real time the wall clock stands at.
std::atomic<double> g_wall_held_at{-1.0};

double RealMillisecondsSinceStart() {
    const std::chrono::duration<double, std::milli> since = std::chrono::steady_clock::now() - g_wall_start;
    return since.count();
}
}  // namespace

double WallClockMilliseconds() {
    const double held = g_wall_held_at.load();
    // Jumps count even while the clock is held: held at 500, a jump of 200 reads 700. After
    // release it follows real time again, including the time that passed meanwhile.
    return (held >= 0.0 ? held : RealMillisecondsSinceStart()) + g_wall_jumps.load();
}

void HoldWallClock(bool held) {
    g_wall_held_at.store(held ? RealMillisecondsSinceStart() : -1.0);
}

void JumpWallClock(double milliseconds) {
    // The negated test turns away NaN as well as zero and negative values.
    if (!(milliseconds > 0.0)) return;
    double seen = g_wall_jumps.load();
    // A failed exchange reloads the current total into seen, so jumps made at the same time on
    // other threads are not lost.
    while (!g_wall_jumps.compare_exchange_weak(seen, seen + milliseconds)) {
    }
}

TimerRef AddOneShotTimer(double delay_seconds, double tolerance_seconds, Job job) {
    (void)tolerance_seconds;
    if (!job) return nullptr;
    std::lock_guard<std::mutex> guard(State().lock);
    if (cinema::detail::TakeInjectedFailure(State().fail_timers)) return nullptr;
    auto timer = std::make_shared<TimerState>();
    // A negative delay counts as zero and is due at once. Adding 0.5 rounds to the nearest
    // millisecond: 0.0166 s is 16.6 ms and becomes 17.
    const double delay_ms = std::max(0.0, delay_seconds) * 1000.0;
    timer->due = State().clock_ms + static_cast<cinema::Int64>(delay_ms + 0.5);
    timer->job = std::move(job);
    State().timers.push_back(timer);
    return timer;
}

void FailNextTimers(int count) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().fail_timers = count;
}

std::size_t RunDueTimers() {
    std::vector<Job> due;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        auto& timers = State().timers;
        std::vector<std::shared_ptr<TimerState>> firing;
        for (auto it = timers.begin(); it != timers.end();) {
            auto t = it->lock();
            // The owner has dropped this timer, so only its entry is left to remove.
            if (!t) {
                it = timers.erase(it);
            } else if (t->due <= State().clock_ms) {
                firing.push_back(t);
                it = timers.erase(it);
            } else {
                ++it;
            }
        }
        // Jobs are queued by due time, and timers due at the same moment keep the order in which
        // they were added.
        std::stable_sort(firing.begin(), firing.end(),
                         [](const auto& a, const auto& b) { return a->due < b->due; });
        for (auto& t : firing) due.push_back(t->job);
        // A fired timer's job runs through the main-thread queue.
        for (auto& j : due) State().queue.push_back(j);
    }
    return due.size();
}

std::optional<cinema::Int64> NextTimerDue() {
    std::lock_guard<std::mutex> guard(State().lock);
    std::optional<cinema::Int64> next;
    for (auto& w : State().timers) {
        if (auto t = w.lock()) {
            if (!next || t->due < *next) next = t->due;
        }
    }
    return next;
}

std::size_t PendingTimers() {
    std::lock_guard<std::mutex> guard(State().lock);
    std::size_t n = 0;
    for (auto& w : State().timers) {
        if (!w.expired()) ++n;
    }
    return n;
}

std::size_t RunUntilIdle(cinema::Int64 max_clock_ms) {
    const cinema::Int64 start = ClockMilliseconds();
    std::size_t count = 0;
    for (;;) {
        count += RunMainThreadJobs();
        if (RunDueTimers() > 0) continue;
        const auto next = NextTimerDue();
        // The limit is measured from the start of the call. Starting at 1000 with a limit of 1000,
        // a timer due at 1500 fires, one due at 3000 does not, and the clock is left at 1500.
        if (!next || *next - start > max_clock_ms) break;
        AdvanceClock(*next - ClockMilliseconds());
    }
    return count;
}

// Both clocks and the main thread setting are kept.
void ResetJobsAndTimers() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().queue.clear();
    State().timers.clear();
    State().fail_jobs = 0;
    State().fail_timers = 0;
}

}  // namespace maxon

namespace cinema {
Int32 GeGetTimer() {
    // Keeps the low 32 bits, so the result turns negative once the clock passes 2147483647 ms.
    // Compare times by their difference, not by size.
    return static_cast<Int32>(static_cast<UInt32>(maxon::ClockMilliseconds()));
}
double GeGetMilliSeconds() {
    return maxon::WallClockMilliseconds();
}
void GeSleep(Int32 milliseconds) {
    // Sleeping moves the simulated clock instead of blocking. Timers that become due wait for the
    // next RunDueTimers, and GeGetMilliSeconds is not moved by it.
    maxon::AdvanceClock(milliseconds);
    std::this_thread::yield();
}
}  // namespace cinema
