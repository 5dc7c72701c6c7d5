/*
 * Checks loops that call a body for each index, or for each chunk, of a half-open range, either
 * with helper threads or, in serial mode, in order on the calling thread. The serial switch and
 * the number of loops told to fail outlive a single loop, so the fixture resets both after each of
 * its tests. Bodies that may run on several threads count into atomics, and the counts are read
 * once the loop has returned. A loop that cannot start says so in its result, while an exception
 * from the body is thrown on to the caller. The final test stands apart and checks that a thread
 * object sees a stop request made from another thread.
 */
#include "host/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "host/thread.h"

namespace {

// Back to parallel execution whatever a test did.
class ParallelLoops : public testing::Test {
protected:
    // This also runs when an assertion has left the test early. The zero clears a requested
    // failure that no loop has used up.
    void TearDown() override {
        maxon::SetParallelLoopsSerial(false);
        maxon::FailNextParallelLoops(0);
    }
};

TEST_F(ParallelLoops, EveryIndexRunsExactlyOnce) {
    for (const auto& [from, to] :
         std::vector<std::pair<cinema::Int64, cinema::Int64>>{{0, 1}, {0, 1000}, {-5, 37}}) {
        // One counter per index, shifted by from: in the range -5 to 37 index -5 uses slot 0 and
        // index 36 slot 41.
        std::vector<std::atomic<int>> hits(static_cast<std::size_t>(to - from));
        ASSERT_TRUE(maxon::ParallelFor(from, to,
                                       [&](cinema::Int64 i) { ++hits[static_cast<std::size_t>(i - from)]; }));
        for (std::size_t k = 0; k < hits.size(); ++k) EXPECT_EQ(hits[k].load(), 1) << from + cinema::Int64(k);
    }
    int calls = 0;
    // Empty and reversed ranges succeed without a call.
    EXPECT_TRUE(maxon::ParallelFor(3, 3, [&](cinema::Int64) { ++calls; }));
    EXPECT_TRUE(maxon::ParallelFor(3, 1, [&](cinema::Int64) { ++calls; }));
    EXPECT_EQ(calls, 0);
    EXPECT_GE(maxon::ParallelWorkerCount(), 1);
}

TEST_F(ParallelLoops, SerialModeRunsInOrderOnTheCallingThread) {
    maxon::SetParallelLoopsSerial(true);
    EXPECT_TRUE(maxon::ParallelLoopsSerial());
    // The body changes this vector and the flag without a lock, which is valid only because serial
    // mode keeps every call on this thread.
    std::vector<cinema::Int64> order;
    const auto caller = std::this_thread::get_id();
    bool elsewhere = false;
    ASSERT_TRUE(maxon::ParallelFor(0, 50, [&](cinema::Int64 i) {
        order.push_back(i);
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
    }));
    ASSERT_EQ(order.size(), 50u);
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], cinema::Int64(i));
    EXPECT_FALSE(elsewhere);
}

TEST_F(ParallelLoops, ALoopThatCannotStartRunsNothing) {
    // The first loop uses up the single failure, so the same loop started again runs all ten
    // indices.
    maxon::FailNextParallelLoops(1);
    std::atomic<int> calls{0};
    const auto failed = maxon::ParallelFor(0, 10, [&](cinema::Int64) { ++calls; });
    EXPECT_FALSE(failed);
    EXPECT_FALSE(failed.GetError().GetMessage().empty());
    EXPECT_EQ(calls.load(), 0);
    EXPECT_TRUE(maxon::ParallelFor(0, 10, [&](cinema::Int64) { ++calls; }));
    EXPECT_EQ(calls.load(), 10);
}

TEST_F(ParallelLoops, AnExceptionOfTheBodyReachesTheCaller) {
    for (bool serial : {false, true}) {
        maxon::SetParallelLoopsSerial(serial);
        EXPECT_THROW(maxon::ParallelFor(0, 200,
                                        [](cinema::Int64 i) {
                                            if (i == 17) throw std::runtime_error("row 17");
                                        }),
                     std::runtime_error);
    }
}

TEST_F(ParallelLoops, ChunksCoverTheRangeOnceInOrderWhenSerial) {
    struct Case {
        cinema::Int64 from, to, chunk;
        int workers;
    };
    for (const bool serial : {false, true}) {
        maxon::SetParallelLoopsSerial(serial);
        // The ranges cover a negative start, a chunk longer than the whole range (64 for 10
        // indices gives one chunk) and lengths of 0 and -4, which count as 1.
        for (const Case& c : std::vector<Case>{{0, 1000, 7, 0},
                                               {-5, 37, 1, 3},
                                               {0, 10, 64, 8},
                                               {3, 9, 0, 2},
                                               {3, 9, -4, 1},
                                               {0, 100000, 1000, 8}}) {
            std::vector<std::atomic<int>> hits(static_cast<std::size_t>(c.to - c.from));
            std::mutex lock;
            std::vector<std::pair<cinema::Int64, cinema::Int64>> chunks;
            ASSERT_TRUE(maxon::ParallelForChunks(
                c.from, c.to, c.chunk,
                [&](cinema::Int64 begin, cinema::Int64 end) {
                    for (cinema::Int64 i = begin; i < end; ++i) ++hits[static_cast<std::size_t>(i - c.from)];
                    // The lock guards only the list of chunks; the hit counters are atomic.
                    std::lock_guard<std::mutex> guard(lock);
                    chunks.emplace_back(begin, end);
                },
                c.workers));
            for (std::size_t k = 0; k < hits.size(); ++k) ASSERT_EQ(hits[k].load(), 1) << c.from << " " << k;
            // Chunks of the asked length (at least 1), the last one shorter.
            const cinema::Int64 length = std::max<cinema::Int64>(c.chunk, 1);
            // The division rounds up: 1000 indices in chunks of 7 give 1006 / 7 = 143 chunks, the
            // last one running from 994 to 1000.
            EXPECT_EQ(static_cast<cinema::Int64>(chunks.size()), (c.to - c.from + length - 1) / length);
            // Parallel chunks finish in any order, so they are sorted by their start before the
            // k-th is compared with its expected bounds.
            std::sort(chunks.begin(), chunks.end());
            for (std::size_t k = 0; k < chunks.size(); ++k) {
                EXPECT_EQ(chunks[k].first, c.from + static_cast<cinema::Int64>(k) * length);
                EXPECT_EQ(chunks[k].second, std::min(chunks[k].first + length, c.to));
            }
        }
    }
    // Serial: the chunks run in order on the calling thread.
    maxon::SetParallelLoopsSerial(true);
    std::vector<cinema::Int64> starts;
    ASSERT_TRUE(maxon::ParallelForChunks(
        0, 50, 8, [&](cinema::Int64 begin, cinema::Int64) { starts.push_back(begin); }));
    EXPECT_EQ(starts, (std::vector<cinema::Int64>{0, 8, 16, 24, 32, 40, 48}));
}

// A loop started in the body of another, and loops started by several threads at once, all complete: a
// caller never waits for a helper that is busy elsewhere.
TEST_F(ParallelLoops, NestedAndConcurrentLoopsComplete) {
    // The inner loops start while outer bodies are still running. Each adds its 100 indices
    // whatever the chunk bounds, the last chunk being 98 to 100.
    std::atomic<int> inner{0};
    ASSERT_TRUE(maxon::ParallelFor(0, 40, [&](cinema::Int64) {
        EXPECT_TRUE(maxon::ParallelForChunks(
            0, 100, 7, [&](cinema::Int64 b, cinema::Int64 e) { inner += static_cast<int>(e - b); }));
    }));
    EXPECT_EQ(inner.load(), 40 * 100);
    // One loop adds 0 to 999, which is 499500, and 6 threads run 20 loops each, so the sum is
    // 59940000. A lost or repeated chunk would change it.
    std::atomic<cinema::Int64> total{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 6; ++t) {
        callers.emplace_back([&] {
            for (int k = 0; k < 20; ++k) {
                EXPECT_TRUE(maxon::ParallelForChunks(0, 1000, 16, [&](cinema::Int64 b, cinema::Int64 e) {
                    for (cinema::Int64 i = b; i < e; ++i) total += i;
                }));
            }
        });
    }
    for (std::thread& c : callers) c.join();
    EXPECT_EQ(total.load(), 6 * 20 * (999 * 1000 / 2));
}

TEST_F(ParallelLoops, ChunkedLoopsShareTheFailureRules) {
    maxon::FailNextParallelLoops(1);
    int calls = 0;
    EXPECT_FALSE(maxon::ParallelForChunks(0, 10, 2, [&](cinema::Int64, cinema::Int64) { ++calls; }));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(maxon::ParallelForChunks(5, 5, 2, [&](cinema::Int64, cinema::Int64) { ++calls; }));
    EXPECT_EQ(calls, 0);
    EXPECT_THROW(maxon::ParallelForChunks(0, 1000, 10,
                                          [](cinema::Int64 begin, cinema::Int64) {
                                              // Chunks of 10 from 0 make 500 the start of a chunk,
                                              // so exactly one call throws.
                                              if (begin == 500) throw std::runtime_error("chunk 50");
                                          }),
                 std::runtime_error);
}

TEST(BaseThread, BreakTestAnswersTrueOnceToldToStop) {
    cinema::BaseThread thread;
    EXPECT_FALSE(thread.TestBreak());
    // The join ends the other thread before the next line, so the request has certainly been made
    // when it is tested.
    std::thread([&] { thread.RequestStop(); }).join();
    EXPECT_TRUE(thread.TestBreak());
}

}  // namespace
