#include "projector/object/settle.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "deferred_work_scope.h"
#include "host/module.h"
#include "plugin_messages.h"

namespace cinema {
namespace {

using testing::DeferredWorkScope;

class DeferredMessageTest : public ::testing::Test {
protected:
    static std::vector<std::string> Dialogs() { return DeferredWorkScope::Dialogs(); }
    // Advances the clock by `ms` and runs what fell due.
    static void Pass(Int64 ms) {
        maxon::AdvanceClock(ms);
        maxon::RunDueTimers();
        maxon::RunMainThreadJobs();
    }

private:
    DeferredWorkScope scope_;
};

TEST_F(DeferredMessageTest, ABurstShowsOneDialogWithTheLatestText) {
    PostDeferredMessage("first refusal");
    EXPECT_TRUE(DeferredMessageArmed());
    EXPECT_EQ(maxon::PendingTimers(), 1u);
    Pass(60);
    PostDeferredMessage("second refusal");
    EXPECT_EQ(maxon::PendingTimers(), 1u);  // posting while armed only replaces the text
    Pass(59);
    EXPECT_TRUE(Dialogs().empty());
    Pass(1);  // 0.12 s after the first post
    EXPECT_EQ(Dialogs(), std::vector<std::string>{"second refusal"});
    EXPECT_FALSE(DeferredMessageArmed());
    maxon::RunUntilIdle();
    EXPECT_EQ(Dialogs().size(), 1u);
    // The text stays: the next post starts a new round.
    PostDeferredMessage("third");
    maxon::RunUntilIdle();
    EXPECT_EQ(Dialogs(), (std::vector<std::string>{"second refusal", "third"}));
}

TEST_F(DeferredMessageTest, AHeldButtonKeepsTheMessageBackUntilItIsReleased) {
    ScriptPointerPath({{5, 5, true}, {6, 5, true}, {7, 5, false}});
    PostDeferredMessage("while dragging");
    Pass(120);
    Pass(60);
    PostDeferredMessage("the latest");
    Pass(60);
    EXPECT_TRUE(Dialogs().empty());
    EXPECT_TRUE(DeferredMessageArmed());
    Pass(120);  // the third poll finds the button up
    EXPECT_EQ(Dialogs(), std::vector<std::string>{"the latest"});
    const std::vector<InputQuery> queries = InputStateQueries();
    ASSERT_EQ(queries.size(), 3u);
    for (const InputQuery& q : queries) {
        EXPECT_EQ(q.device, BFM_INPUT_MOUSE);
        EXPECT_EQ(q.channel, BFM_INPUT_MOUSELEFT);
    }
}

TEST_F(DeferredMessageTest, AFailedButtonQueryShowsTheMessage) {
    for (const bool unreadable_step : {false, true}) {
        ClearShownDialogs();
        if (unreadable_step) {
            ScriptPointerPath({{0, 0, true, true}});
        } else {
            FailNextInputStates(1);
        }
        PostDeferredMessage("shown anyway");
        Pass(120);
        EXPECT_EQ(Dialogs(), std::vector<std::string>{"shown anyway"}) << unreadable_step;
    }
}

TEST_F(DeferredMessageTest, ARefusedTimerLeavesTheChannelUnarmed) {
    maxon::FailNextTimers(1);
    PostDeferredMessage("lost timer");
    EXPECT_FALSE(DeferredMessageArmed());
    EXPECT_EQ(maxon::PendingTimers(), 0u);
    PostDeferredMessage("tries again");
    EXPECT_TRUE(DeferredMessageArmed());
    maxon::RunUntilIdle();
    EXPECT_EQ(Dialogs(), std::vector<std::string>{"tries again"});
    // A refused re-arm while the button is held shows nothing and leaves the channel unarmed.
    ScriptPointerPath({{0, 0, true}});
    PostDeferredMessage("held");
    maxon::FailNextTimers(1);
    Pass(120);
    EXPECT_FALSE(DeferredMessageArmed());
    EXPECT_EQ(Dialogs().size(), 1u);
}

TEST_F(DeferredMessageTest, PostsFromOtherThreadsAreIgnored) {
    std::thread worker([] { PostDeferredMessage("from a worker"); });
    worker.join();
    EXPECT_FALSE(DeferredMessageArmed());
    EXPECT_EQ(maxon::PendingTimers(), 0u);
    maxon::RunUntilIdle();
    EXPECT_TRUE(Dialogs().empty());
}

TEST_F(DeferredMessageTest, TheEndOfActivityReleasesTheChannel) {
    PostDeferredMessage("never shown");
    EXPECT_EQ(maxon::PendingTimers(), 1u);
    EXPECT_EQ(PluginMessage(kMessageEndActivity, nullptr), false);
    EXPECT_EQ(maxon::PendingTimers(), 0u);
    EXPECT_FALSE(DeferredMessageArmed());
    maxon::RunUntilIdle();
    EXPECT_TRUE(Dialogs().empty());
}

}  // namespace
}  // namespace cinema
