#include "host/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "host/thread.h"

namespace {

// Back to parallel execution whatever a test did.
class ParallelLoops : public testing::Test {
protected:
    void TearDown() override {
        maxon::SetParallelLoopsSerial(false);
        maxon::FailNextParallelLoops(0);
    }
};

TEST_F(ParallelLoops, EveryIndexRunsExactlyOnce) {
    for (const auto& [from, to] :
         std::vector<std::pair<cinema::Int64, cinema::Int64>>{{0, 1}, {0, 1000}, {-5, 37}}) {
        std::vector<std::atomic<int>> hits(static_cast<std::size_t>(to - from));
        ASSERT_TRUE(maxon::ParallelFor(from, to,
                                       [&](cinema::Int64 i) { ++hits[static_cast<std::size_t>(i - from)]; }));
        for (std::size_t k = 0; k < hits.size(); ++k) EXPECT_EQ(hits[k].load(), 1) << from + cinema::Int64(k);
    }
    int calls = 0;
    EXPECT_TRUE(maxon::ParallelFor(3, 3, [&](cinema::Int64) { ++calls; }));
    EXPECT_TRUE(maxon::ParallelFor(3, 1, [&](cinema::Int64) { ++calls; }));
    EXPECT_EQ(calls, 0);
    EXPECT_GE(maxon::ParallelWorkerCount(), 1);
}

TEST_F(ParallelLoops, SerialModeRunsInOrderOnTheCallingThread) {
    maxon::SetParallelLoopsSerial(true);
    EXPECT_TRUE(maxon::ParallelLoopsSerial());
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

TEST(BaseThread, BreakTestAnswersTrueOnceToldToStop) {
    cinema::BaseThread thread;
    EXPECT_FALSE(thread.TestBreak());
    std::thread([&] { thread.RequestStop(); }).join();
    EXPECT_TRUE(thread.TestBreak());
}

}  // namespace
