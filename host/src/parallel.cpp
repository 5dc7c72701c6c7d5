#include "host/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "failure_injection.h"

namespace maxon {

namespace {

std::atomic<bool> g_serial{false};
std::atomic<int> g_fail_loops{0};
std::atomic<int> g_worker_limit{0};

using ChunkBody = std::function<void(cinema::Int64, cinema::Int64)>;

// One loop: chunk k covers [from + k chunk, min(from + (k + 1) chunk, to)).
struct Loop {
    std::atomic<std::uint64_t> next{0};
    std::uint64_t chunks = 0;
    cinema::Int64 from = 0;
    cinema::Int64 to = 0;
    std::uint64_t chunk = 1;
    const ChunkBody* body = nullptr;
    std::atomic<bool> failed{false};
    std::exception_ptr error;  // under the pool's lock
    // Helpers that may still join, and helpers at work; under the pool's lock.
    std::uint64_t seats = 0;
    std::uint64_t working = 0;

    void Range(std::uint64_t k, cinema::Int64& begin, cinema::Int64& end) const {
        const std::uint64_t offset = k * chunk;
        const std::uint64_t span = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
        begin = static_cast<cinema::Int64>(static_cast<std::uint64_t>(from) + offset);
        end = span - offset <= chunk ? to
                                     : static_cast<cinema::Int64>(static_cast<std::uint64_t>(begin) + chunk);
    }
};

// Threads kept from the first parallel loop on (one fewer than the cores; the calling thread makes the
// last), each taking chunks of whichever loop has a free seat. A loop never waits for a helper to come: its
// caller runs every chunk left, so a loop started inside another one's body still completes.
class Pool {
public:
    static Pool& Instance() {
        static Pool* pool = new Pool;  // lives until the process ends; its threads sleep between loops
        return *pool;
    }

    void Run(Loop& loop, int helpers) {
        bool wake = false;
        {
            std::lock_guard<std::mutex> guard(lock_);
            StartThreads(helpers);
            loop.seats = static_cast<std::uint64_t>(std::max(helpers, 0));
            // Decided under the lock: a helper may take a seat as soon as the loop is listed.
            wake = loop.seats > 0;
            if (wake) waiting_.push_back(&loop);
        }
        if (wake) wake_.notify_all();
        Work(loop);
        std::unique_lock<std::mutex> guard(lock_);
        waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), &loop), waiting_.end());
        done_.wait(guard, [&] { return loop.working == 0; });
    }

private:
    // Threads are started as loops ask for them, up to the cores less one; fewer when the system refuses.
    void StartThreads(int wanted) {
        const auto limit = static_cast<std::size_t>(std::max(ParallelWorkerCount() - 1, 0));
        while (threads_ < std::min(static_cast<std::size_t>(std::max(wanted, 0)), limit)) {
            try {
                std::thread([this] { Serve(); }).detach();
            } catch (const std::system_error&) {
                return;  // the calling threads still run every chunk
            }
            ++threads_;
        }
    }

    void Serve() {
        std::unique_lock<std::mutex> guard(lock_);
        for (;;) {
            wake_.wait(guard, [&] { return !waiting_.empty(); });
            Loop& loop = *waiting_.front();
            if (--loop.seats == 0) waiting_.pop_front();
            ++loop.working;
            guard.unlock();
            Work(loop);
            guard.lock();
            if (--loop.working == 0) done_.notify_all();
        }
    }

    void Work(Loop& loop) {
        while (!loop.failed.load(std::memory_order_relaxed)) {
            const std::uint64_t k = loop.next.fetch_add(1, std::memory_order_relaxed);
            if (k >= loop.chunks) return;
            cinema::Int64 begin, end;
            loop.Range(k, begin, end);
            try {
                (*loop.body)(begin, end);
            } catch (...) {
                std::lock_guard<std::mutex> guard(lock_);
                if (!loop.error) loop.error = std::current_exception();
                loop.failed.store(true);
            }
        }
    }

    std::mutex lock_;
    std::condition_variable wake_, done_;
    std::deque<Loop*> waiting_;  // loops with free seats, oldest first
    std::size_t threads_ = 0;
};

}  // namespace

int ParallelWorkerCount() {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int limit = g_worker_limit.load();
    return limit > 0 ? std::min(limit, cores) : cores;
}

void SetParallelWorkerLimit(int workers) {
    g_worker_limit.store(std::max(0, workers));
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
                               const ChunkBody& body, int workers) {
    if (cinema::detail::TakeInjectedFailure(g_fail_loops))
        return Error("the parallel loop could not be started");
    if (to <= from) return Result<void>();
    Loop loop;
    loop.from = from;
    loop.to = to;
    loop.chunk = static_cast<std::uint64_t>(std::max<cinema::Int64>(chunk, 1));
    loop.body = &body;
    const std::uint64_t span = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
    loop.chunks = span / loop.chunk + (span % loop.chunk != 0 ? 1 : 0);
    if (g_serial.load()) {
        for (std::uint64_t k = 0; k < loop.chunks; ++k) {
            cinema::Int64 begin, end;
            loop.Range(k, begin, end);
            body(begin, end);
        }
        return Result<void>();
    }
    const int limit = workers > 0 ? std::min(workers, ParallelWorkerCount()) : ParallelWorkerCount();
    const auto helpers =
        static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(limit), loop.chunks) - 1);
    Pool::Instance().Run(loop, helpers);
    if (loop.error) std::rethrow_exception(loop.error);
    return Result<void>();
}

Result<void> ParallelFor(cinema::Int64 from, cinema::Int64 to,
                         const std::function<void(cinema::Int64)>& body) {
    return ParallelForChunks(from, to, 1, [&body](cinema::Int64 begin, cinema::Int64 end) {
        for (cinema::Int64 i = begin; i < end; ++i) body(i);
    });
}

}  // namespace maxon
