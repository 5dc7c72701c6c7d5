// The main thread's job queue, the host's millisecond clock and one-shot timers. The clock is virtual:
// the host program advances it to the next due timer when nothing else is left to do, and tests drive it.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "host/types.h"

namespace maxon {

using Job = std::function<void()>;

// Marks the calling thread as the host's main thread.
void SetMainThread();
bool IsMainThread();

// Queues a job for the main thread; false when the host refuses (a test can make it refuse).
bool ExecuteOnMainThread(Job job);
// Runs queued jobs on the calling (main) thread until the queue is empty; answers how many ran.
std::size_t RunMainThreadJobs();
std::size_t PendingMainThreadJobs();
// Makes the next `count` queue requests fail.
void FailNextMainThreadJobs(int count);

// The host's clock in milliseconds.
cinema::Int64 ClockMilliseconds();
void AdvanceClock(cinema::Int64 milliseconds);

// The monotonic wall clock in milliseconds, beside the virtual clock above: real time since the process
// started, plus every jump a test made. Budgets and durations shown to a person use it.
double WallClockMilliseconds();
// Moves the wall clock on by `milliseconds` (tests).
void JumpWallClock(double milliseconds);
// Holds the wall clock still, only its jumps moving it, until released (tests whose figures read it to the
// tenth of a second on a busy machine). Released, it reads the real time again, never earlier than held.
void HoldWallClock(bool held);
// Holds the wall clock while it lives.
class WallClockHeld {
public:
    WallClockHeld() { HoldWallClock(true); }
    ~WallClockHeld() { HoldWallClock(false); }
    WallClockHeld(const WallClockHeld&) = delete;
    WallClockHeld& operator=(const WallClockHeld&) = delete;
};

struct TimerState;
// A pending one-shot timer; the timer is cancelled when the last reference to it is released.
using TimerRef = std::shared_ptr<TimerState>;

// Creates a one-shot timer that queues `job` on the main thread once `delay_seconds` have passed.
// Null when the host refuses (a test can make it refuse).
TimerRef AddOneShotTimer(double delay_seconds, double tolerance_seconds, Job job);
void FailNextTimers(int count);
// Fires the timers that are due at the current clock; answers how many fired.
std::size_t RunDueTimers();
// The clock time of the earliest pending timer.
std::optional<cinema::Int64> NextTimerDue();
std::size_t PendingTimers();

// Runs jobs and timers until none is left, advancing the clock to each next timer; stops after
// `max_clock_ms` of clock time. Answers the number of jobs run.
std::size_t RunUntilIdle(cinema::Int64 max_clock_ms = 600000);

// Drops every job and timer (tests).
void ResetJobsAndTimers();

}  // namespace maxon

namespace cinema {
// The host's 32-bit millisecond timer value.
Int32 GeGetTimer();
// The wall clock in milliseconds (maxon::WallClockMilliseconds).
double GeGetMilliSeconds();
// Waits on the calling thread; headless, the host clock moves on by the time (timers due meanwhile fire at
// the next run of the timers).
void GeSleep(Int32 milliseconds);
}  // namespace cinema
