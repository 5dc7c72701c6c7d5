#include "host/parallel.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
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

// Shared by the workers of one loop: chunk k covers [from + k chunk, min(from + (k + 1) chunk, to)).
struct LoopState {
    std::atomic<std::uint64_t> next{0};
    std::uint64_t chunks = 0;
    cinema::Int64 from = 0;
    cinema::Int64 to = 0;
    std::uint64_t chunk = 1;
    std::atomic<bool> failed{false};
    std::mutex lock;
    std::exception_ptr error;

    void Range(std::uint64_t k, cinema::Int64& begin, cinema::Int64& end) const {
        const std::uint64_t offset = k * chunk;
        const std::uint64_t span = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
        begin = static_cast<cinema::Int64>(static_cast<std::uint64_t>(from) + offset);
        end = span - offset <= chunk ? to
                                     : static_cast<cinema::Int64>(static_cast<std::uint64_t>(begin) + chunk);
    }
};

void Work(LoopState& state, const std::function<void(cinema::Int64, cinema::Int64)>& body) {
    while (!state.failed.load(std::memory_order_relaxed)) {
        const std::uint64_t k = state.next.fetch_add(1, std::memory_order_relaxed);
        if (k >= state.chunks) return;
        cinema::Int64 begin, end;
        state.Range(k, begin, end);
        try {
            body(begin, end);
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

Result<void> ParallelForChunks(cinema::Int64 from, cinema::Int64 to, cinema::Int64 chunk,
                               const std::function<void(cinema::Int64, cinema::Int64)>& body, int workers) {
    if (cinema::detail::TakeInjectedFailure(g_fail_loops))
        return Error("the parallel loop could not be started");
    if (to <= from) return Result<void>();
    LoopState state;
    state.from = from;
    state.to = to;
    state.chunk = static_cast<std::uint64_t>(std::max<cinema::Int64>(chunk, 1));
    const std::uint64_t span = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
    state.chunks = span / state.chunk + (span % state.chunk != 0 ? 1 : 0);
    if (g_serial.load()) {
        for (std::uint64_t k = 0; k < state.chunks; ++k) {
            cinema::Int64 begin, end;
            state.Range(k, begin, end);
            body(begin, end);
        }
        return Result<void>();
    }
    const int limit = workers > 0 ? std::min(workers, ParallelWorkerCount()) : ParallelWorkerCount();
    const std::uint64_t helpers =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(limit), state.chunks) - 1;
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(helpers));
    for (std::uint64_t k = 0; k < helpers; ++k) {
        try {
            threads.emplace_back([&state, &body] { Work(state, body); });
        } catch (const std::system_error&) {
            break;  // fewer workers; the calling thread still runs every chunk left
        }
    }
    Work(state, body);
    for (std::thread& t : threads) t.join();
    if (state.error) std::rethrow_exception(state.error);
    return Result<void>();
}

Result<void> ParallelFor(cinema::Int64 from, cinema::Int64 to,
                         const std::function<void(cinema::Int64)>& body) {
    return ParallelForChunks(from, to, 1, [&body](cinema::Int64 begin, cinema::Int64 end) {
        for (cinema::Int64 i = begin; i < end; ++i) body(i);
    });
}

}  // namespace maxon
