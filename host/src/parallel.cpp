#include "host/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "failure_injection.h"

namespace maxon {

namespace {

std::atomic<bool> g_serial{false};
std::atomic<int> g_fail_loops{0};

// Shared by the workers of one loop.
struct LoopState {
    std::atomic<cinema::Int64> next;
    cinema::Int64 end;
    std::atomic<bool> failed{false};
    std::mutex lock;
    std::exception_ptr error;
};

void Work(LoopState& state, const std::function<void(cinema::Int64)>& body) {
    while (!state.failed.load(std::memory_order_relaxed)) {
        const cinema::Int64 i = state.next.fetch_add(1, std::memory_order_relaxed);
        if (i >= state.end) return;
        try {
            body(i);
        } catch (...) {
            std::lock_guard<std::mutex> guard(state.lock);
            if (!state.error) state.error = std::current_exception();
            state.failed.store(true);
        }
    }
}

}  // namespace

int ParallelWorkerCount() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void SetParallelLoopsSerial(bool serial) {
    g_serial.store(serial);
}
bool ParallelLoopsSerial() {
    return g_serial.load();
}
void FailNextParallelLoops(int count) {
    g_fail_loops.store(std::max(0, count));
}

Result<void> ParallelFor(cinema::Int64 from, cinema::Int64 to,
                         const std::function<void(cinema::Int64)>& body) {
    if (cinema::detail::TakeInjectedFailure(g_fail_loops))
        return Error("the parallel loop could not be started");
    if (to <= from) return Result<void>();
    if (g_serial.load()) {
        for (cinema::Int64 i = from; i < to; ++i) body(i);
        return Result<void>();
    }
    LoopState state;
    state.next.store(from);
    state.end = to;
    const cinema::Int64 helpers = std::min<cinema::Int64>(ParallelWorkerCount(), to - from) - 1;
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(std::max<cinema::Int64>(helpers, 0)));
    for (cinema::Int64 k = 0; k < helpers; ++k) {
        try {
            workers.emplace_back([&state, &body] { Work(state, body); });
        } catch (const std::system_error&) {
            break;  // fewer workers; the calling thread still runs every index left
        }
    }
    Work(state, body);
    for (std::thread& t : workers) t.join();
    if (state.error) std::rethrow_exception(state.error);
    return Result<void>();
}

}  // namespace maxon
