/*
 * Counts StopAllThreads calls in one atomic; relaxed order suffices because the counter publishes
 * no other data.
 */
#include "host/thread.h"

namespace cinema {

namespace {
std::atomic<Int64> g_stop_all_threads_calls{0};
}  // namespace

void StopAllThreads() {
    g_stop_all_threads_calls.fetch_add(1, std::memory_order_relaxed);
}

Int64 StopAllThreadsCount() {
    return g_stop_all_threads_calls.load(std::memory_order_relaxed);
}

}  // namespace cinema
