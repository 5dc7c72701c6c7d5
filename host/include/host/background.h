// Work a module runs off the main thread, started through the host so that the host knows of it: the host
// program waits for it (with a deadline) before it ends the module.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace maxon {

using BackgroundJob = std::function<void()>;

// Runs the job on a new thread of its own, joined by the next wait that finds no job running, or at the
// process's exit once its job has ended (the exit waits up to 2 s for jobs still running); false when no
// thread could be started (the job then never runs). An exception that escapes the job ends only the job.
bool StartBackgroundJob(BackgroundJob job);
// How many background jobs run now.
std::size_t RunningBackgroundJobs();
// Waits until no background job runs or the time is up; answers whether none runs (their threads are then
// joined, their clean-up done).
bool WaitForBackgroundJobs(std::chrono::milliseconds timeout);
// Waits without a limit (tests).
void WaitForAllBackgroundJobs();
// Makes the next `count` starts fail (tests).
void FailNextBackgroundJobs(int count);

}  // namespace maxon
