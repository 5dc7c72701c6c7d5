/*
 * Drives two kinds of delayed main-thread work on a simulated clock: a message channel that shows
 * its latest text in a dialog, and the making of a casing material after a burst of size edits.
 * Both take the same path: a request arms one timer, further requests add no second timer while it
 * is pending, and when it falls due the work is either finished or put off by arming again. The
 * tests move time by hand and check pending timers, dialogs, materials and the armed time at exact
 * milliseconds. Between the two groups, plain tests pin how a container becomes a casing spec and
 * when two specs share a material name.
 */
#include "projector/object/settle.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "deferred_work_scope.h"
#include "host/draw_pass.h"
#include "host/events.h"
#include "host/link.h"
#include "host/module.h"
#include "projector/assembly/casing_material.h"
#include "projector/record/projector_params.h"
#include "projector_object_fixture.h"
#include "startup/plugin_messages.h"

namespace cinema {
namespace {

using testing::DeferredWorkScope;

// The scope is a member, so it exists before each test body starts and ends after it; gtest builds
// a new fixture object per test.
class DeferredMessageTest : public ::testing::Test {
protected:
    static std::vector<std::string> Dialogs() { return DeferredWorkScope::Dialogs(); }
    // Advances the clock by `ms` and runs what fell due.
    static void Pass(Int64 ms) {
        // The clock moves first so that timers see the new time, and main-thread jobs run last so
        // that a job queued by a timer runs within the same call.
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
    // The second post comes 60 ms into the wait and must not restart it: 60 + 59 = 119 ms still
    // shows nothing, and one more millisecond reaches the 120 ms of the first post.
    Pass(60);
    PostDeferredMessage("second refusal");
    EXPECT_EQ(maxon::PendingTimers(), 1u);  // posting while armed only replaces the text
    Pass(59);
    EXPECT_TRUE(Dialogs().empty());
    Pass(1);  // 0.12 s after the first post
    EXPECT_EQ(Dialogs(), std::vector<std::string>{"second refusal"});
    EXPECT_FALSE(DeferredMessageArmed());
    // Draining everything shows that the replaced text left no second dialog behind.
    maxon::RunUntilIdle();
    EXPECT_EQ(Dialogs().size(), 1u);
    // The text stays: the next post starts a new round.
    PostDeferredMessage("third");
    maxon::RunUntilIdle();
    EXPECT_EQ(Dialogs(), (std::vector<std::string>{"second refusal", "third"}));
}

TEST_F(DeferredMessageTest, AHeldButtonKeepsTheMessageBackUntilItIsReleased) {
    // Each poll uses one step of this path, the third value being the button state. The polls fall
    // at 120, 240 and 360 ms; the post at 180 ms changes the text but not the rhythm, or the third
    // poll would not have come by 360 ms.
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
        // Both rounds share one fixture, so the first round's dialog has to go before the second
        // compares the whole list.
        ClearShownDialogs();
        if (unreadable_step) {
            // The step also says that the button is down, so the dialog proves that an unreadable
            // state counts as not held. The other branch makes the query call itself fail.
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
    // Had the channel stayed armed without a timer, later posts would merely replace the text and
    // no dialog would ever come.
    EXPECT_FALSE(DeferredMessageArmed());
    EXPECT_EQ(maxon::PendingTimers(), 0u);
    PostDeferredMessage("tries again");
    EXPECT_TRUE(DeferredMessageArmed());
    maxon::RunUntilIdle();
    EXPECT_EQ(Dialogs(), std::vector<std::string>{"tries again"});
    // A refused re-arm while the button is held shows nothing and leaves the channel unarmed.
    ScriptPointerPath({{0, 0, true}});
    PostDeferredMessage("held");
    // The failure is set after the post, so the post's own timer is granted and the refusal hits
    // the re-arm made by the poll at 120 ms.
    maxon::FailNextTimers(1);
    Pass(120);
    EXPECT_FALSE(DeferredMessageArmed());
    EXPECT_EQ(Dialogs().size(), 1u);
}

TEST_F(DeferredMessageTest, PostsFromOtherThreadsAreIgnored) {
    std::thread worker([] { PostDeferredMessage("from a worker"); });
    // Joining first means that the checks below cannot race with the post.
    worker.join();
    EXPECT_FALSE(DeferredMessageArmed());
    EXPECT_EQ(maxon::PendingTimers(), 0u);
    maxon::RunUntilIdle();
    EXPECT_TRUE(Dialogs().empty());
}

TEST_F(DeferredMessageTest, TheEndOfActivityReleasesTheChannel) {
    PostDeferredMessage("never shown");
    EXPECT_EQ(maxon::PendingTimers(), 1u);
    // The message handler returns false here even though it has dropped the pending timer.
    EXPECT_EQ(PluginMessage(kMessageEndActivity, nullptr), false);
    EXPECT_EQ(maxon::PendingTimers(), 0u);
    EXPECT_FALSE(DeferredMessageArmed());
    maxon::RunUntilIdle();
    EXPECT_TRUE(Dialogs().empty());
}

TEST(ReadCustomCasing, FallbacksClampedOffsetsAndTheLiftedColour) {
    BaseContainer bc;
    // An empty container yields a complete spec, so callers get usable sizes before anything has
    // been set.
    CasingMaterialSpec spec = ReadCustomCasing(bc);
    EXPECT_EQ(spec.width, 80.0);
    EXPECT_EQ(spec.height, 40.0);
    EXPECT_EQ(spec.depth, 110.0);
    EXPECT_EQ(spec.lens_diameter, 10.0);
    EXPECT_TRUE(spec.branded);
    EXPECT_EQ(spec.colour, Vector(1, 1, 1));
    EXPECT_EQ(CustomCasingMaterialName(spec, spec.colour).Utf8(),
              "Custom Casing 80.0x40.0x110.0 lens 10.0 at 0.0,0.0");

    bc.SetFloat(kCustomBodyWidth, 60.0);
    // A size that is not positive is replaced by the fallback, not clamped: the height reads back
    // as 40.
    bc.SetFloat(kCustomBodyHeight, -5.0);
    bc.SetFloat(kCustomBodyDepth, 90.0);
    bc.SetFloat(kCustomLensDiameter, 20.0);
    bc.SetFloat(kCustomLensOffsetX, 100.0);  // held on the front face: (60 - 20) / 2
    // This offset lies within the limit (40 - 20) / 2 = 10, which uses the fallback height of 40,
    // so it passes through unchanged.
    bc.SetFloat(kCustomLensOffsetY, -3.0);
    bc.SetVector(kProjectorCasingColour, Vector(0, 0, 0));
    spec = ReadCustomCasing(bc);
    EXPECT_EQ(spec.width, 60.0);
    EXPECT_EQ(spec.height, 40.0);
    EXPECT_EQ(spec.depth, 90.0);
    EXPECT_EQ(spec.lens_diameter, 20.0);
    EXPECT_NEAR(spec.lens_offset_x, 20.0, 1e-9);
    EXPECT_NEAR(spec.lens_offset_y, -3.0, 1e-9);
    // Black is lifted to mid grey on reading, so the spec's colour can differ from the one stored
    // in the container.
    EXPECT_EQ(spec.colour, Vector(0.5, 0.5, 0.5));
}

TEST(CasingMaterialNameUnchanged, SizesShowOneDecimalAndTheColour) {
    CasingMaterialSpec a = ReadCustomCasing(BaseContainer());
    CasingMaterialSpec b = a;
    // The comparison works on the printed text: 80.04 prints as 80.0 like the original, while
    // 80.06 prints as 80.1.
    b.width = 80.04;
    EXPECT_TRUE(CasingMaterialNameUnchanged(a, b));
    b.width = 80.06;
    EXPECT_FALSE(CasingMaterialNameUnchanged(a, b));
    b = a;
    b.colour = Vector(1, 0, 0);
    EXPECT_FALSE(CasingMaterialNameUnchanged(a, b));
    b = a;
    b.lens_offset_y = 0.04;
    EXPECT_TRUE(CasingMaterialNameUnchanged(a, b));
}

// Runs the settle against a real document made active for the test, because the delayed job looks
// for its projector there. Edits go through EditWidth, time through Pass, and results are read
// from the document's materials and the object's container.
class CasingSettleTest : public testing::ProjectorObjectTest {
protected:
    void SetUp() override {
        ProjectorObjectTest::SetUp();
        ASSERT_TRUE(RegisterProjectorTextureShader());
        deferred_ = std::make_unique<DeferredWorkScope>();
        document_ = BaseDocument::Alloc();
        ASSERT_NE(document_, nullptr);
        SetActiveDocument(document_);  // the host owns it now
    }
    void TearDown() override {
        // Teardown undoes the setup in reverse, with the deferred work going before the documents
        // it may refer to. It also runs when an assertion in SetUp failed, and resetting an empty
        // pointer does nothing.
        deferred_.reset();
        ResetDocuments();
        ProjectorObjectTest::TearDown();
    }
    // A custom projector in the document (or the one given) with a body 80 x 40 x 110 cm.
    BaseObject* AddProjector(BaseDocument* document = nullptr) {
        // The returned pointer does not own the object; the document it is inserted into does.
        BaseObject* op = NewProjector();
        BaseContainer& bc = *op->GetDataInstance();
        bc.SetInt32(kProjectorKind, kCustomProjector);
        bc.SetFloat(kCustomBodyWidth, 80.0);
        bc.SetFloat(kCustomBodyHeight, 40.0);
        bc.SetFloat(kCustomBodyDepth, 110.0);
        bc.SetFloat(kCustomLensDiameter, 10.0);
        bc.SetVector(kProjectorCasingColour, Vector(1, 1, 1));
        (document ? document : document_)->InsertObject(op, nullptr);
        return op;
    }
    // The message handler's side of a casing edit: the new width, the edit time, then the request.
    static void EditWidth(BaseObject* op, Float width) {
        op->GetDataInstance()->SetFloat(kCustomBodyWidth, width);
        // The edit time decides how long the settle still has to wait when its timer falls due, so
        // it is stamped before the request.
        Generator(op).casing_edit_time = GeGetTimer();
        Generator(op).ScheduleCasingSettle(op);
    }
    // Advances the clock by `ms` and runs what fell due.
    static void Pass(Int64 ms) {
        maxon::AdvanceClock(ms);
        maxon::RunDueTimers();
        maxon::RunMainThreadJobs();
    }
    std::size_t Materials() const { return document_->GetMaterials().size(); }

    // Not owned by the fixture, and dangling once TearDown has reset the documents.
    BaseDocument* document_ = nullptr;

private:
    std::unique_ptr<DeferredWorkScope> deferred_;
};

TEST_F(CasingSettleTest, EditsInABurstSettleOnce515MsAfterTheLast) {
    BaseObject* op = AddProjector();
    ProjectorGenerator& g = Generator(op);
    const Int64 t0 = maxon::ClockMilliseconds();
    ResetDrawViewsCalls();
    const Int64 events = EventAddCount();
    EditWidth(op, 81.0);
    EXPECT_EQ(maxon::NextTimerDue(), t0 + 500);
    // The armed time doubles as the pending mark: 0 means that no settle is waiting.
    EXPECT_EQ(g.casing_settle_armed_time, static_cast<Int32>(t0));
    Pass(100);
    EditWidth(op, 82.0);
    Pass(100);
    EditWidth(op, 83.0);
    EXPECT_EQ(maxon::PendingTimers(), 1u);  // the later requests are absorbed
    Pass(300);                              // 500 ms: the last edit is 300 ms old
    EXPECT_EQ(Materials(), 0u);
    // The material is due 515 ms after the last edit. That edit came at 200 ms, so at 500 ms
    // another 215 ms remain and the new timer is due at 715 ms.
    EXPECT_EQ(maxon::NextTimerDue(), t0 + 715);
    EXPECT_EQ(g.casing_settle_armed_time, static_cast<Int32>(t0 + 500));
    Pass(214);
    EXPECT_EQ(Materials(), 0u);
    Pass(1);
    ASSERT_EQ(Materials(), 1u);
    EXPECT_EQ(document_->GetMaterials()[0]->GetName().Utf8(),
              "Custom Casing 83.0x40.0x110.0 lens 10.0 at 0.0,0.0");
    const BaseContainer& bc = *op->GetDataInstance();
    EXPECT_TRUE(bc.GetBool(kCasingSettled));
    EXPECT_EQ(bc.GetVector(kCasingSettledBody), Vector(83, 40, 110));
    // The lens vector packs the two offsets in x and y and the diameter in z.
    EXPECT_EQ(bc.GetVector(kCasingSettledLens), Vector(0, 0, 10));
    EXPECT_EQ(bc.GetVector(kCasingSettledColour), Vector(1, 1, 1));
    EXPECT_EQ(g.casing_settle_armed_time, 0);
    EXPECT_EQ(DrawViewsCalls(), std::vector<Int32>{0x402});
    // The whole burst costs one event and one redraw, however many edits it held.
    EXPECT_EQ(EventAddCount(), events + 1);
    maxon::RunUntilIdle();
    EXPECT_EQ(Materials(), 1u);
}

TEST_F(CasingSettleTest, AChangeTheNameDoesNotShowLeavesTheMaterialAlone) {
    BaseObject* op = AddProjector();
    // The width equals the one already set, but nothing has been settled yet, so this still makes
    // the first material.
    EditWidth(op, 80.0);
    maxon::RunUntilIdle();
    ASSERT_EQ(Materials(), 1u);
    ResetDrawViewsCalls();
    // Taken before the edit, so the check below covers both the write to the container and the
    // settle that changes nothing.
    const UInt32 dirty = op->GetDirty(DirtyFlags::Data);
    EditWidth(op, 80.04);
    maxon::RunUntilIdle();
    EXPECT_EQ(Materials(), 1u);
    // The cached body stays at 80, the size the existing material was made for, not the edited
    // 80.04.
    EXPECT_EQ(op->GetDataInstance()->GetVector(kCasingSettledBody), Vector(80, 40, 110));
    EXPECT_TRUE(DrawViewsCalls().empty());
    EXPECT_EQ(op->GetDirty(DirtyFlags::Data), dirty);
    // A visible change makes the next material; the cached casing follows.
    EditWidth(op, 90.0);
    maxon::RunUntilIdle();
    EXPECT_EQ(Materials(), 2u);
    EXPECT_EQ(op->GetDataInstance()->GetVector(kCasingSettledBody), Vector(90, 40, 110));
    // A cached body with a side that is not positive is settled again.
    op->GetDataInstance()->SetVector(kCasingSettledBody, Vector(0, 40, 110));
    // Called directly, without a timer, to test the cache check alone.
    SettleCasingMaterial(Generator(op), op, document_);
    EXPECT_EQ(op->GetDataInstance()->GetVector(kCasingSettledBody), Vector(90, 40, 110));
    EXPECT_EQ(Materials(), 2u);  // the material of that name already exists
}

TEST_F(CasingSettleTest, ACatalogueProjectorNeverSettles) {
    BaseObject* op = AddProjector();
    op->GetDataInstance()->SetInt32(kProjectorKind, kCatalogueProjector);
    EditWidth(op, 81.0);
    maxon::RunUntilIdle();
    EXPECT_EQ(Materials(), 0u);
    // The key must be missing altogether; a stored false would fail here too.
    EXPECT_FALSE(op->GetDataInstance()->Contains(kCasingSettled));
}

TEST_F(CasingSettleTest, ARefusedTimerLeavesTheSettleUnscheduled) {
    BaseObject* op = AddProjector();
    ProjectorGenerator& g = Generator(op);
    maxon::FailNextTimers(1);
    EditWidth(op, 81.0);
    EXPECT_EQ(maxon::PendingTimers(), 0u);
    EXPECT_EQ(g.casing_settle_armed_time, 0);
    EditWidth(op, 81.0);  // nothing pending: the next request arms
    EXPECT_EQ(maxon::PendingTimers(), 1u);

    // A settle armed at t0 whose timer is lost holds requests off for 2000 ms.
    const Int32 armed = g.casing_settle_armed_time;
    // Dropping the timer by hand leaves the armed time in place, which is the state of a settle
    // whose callback will not come.
    g.casing_settle_timer.reset();
    EXPECT_EQ(maxon::PendingTimers(), 0u);
    Pass(1999);
    EditWidth(op, 82.0);
    EXPECT_EQ(maxon::PendingTimers(), 0u);
    Pass(1);
    // At exactly 2000 ms the request does try to arm and uses up this refusal. Were it still held
    // off, the refusal would hit the request at 2001 ms and the check there for one pending timer
    // would fail.
    maxon::FailNextTimers(1);
    EditWidth(op, 82.0);
    EXPECT_EQ(maxon::PendingTimers(), 0u);
    EXPECT_EQ(g.casing_settle_armed_time, armed);  // kept as it was
    Pass(1);
    EditWidth(op, 82.0);
    EXPECT_EQ(maxon::PendingTimers(), 1u);
    maxon::RunUntilIdle();
    EXPECT_EQ(Materials(), 1u);

    // Without a link to hold the object nothing is scheduled.
    FailNextLinkAllocations(1);
    EditWidth(op, 95.0);
    EXPECT_EQ(maxon::PendingTimers(), 0u);
}

TEST_F(CasingSettleTest, AReArmThatFailsSettlesAtOnce) {
    BaseObject* op = AddProjector();
    EditWidth(op, 81.0);
    Pass(400);
    // Written straight into the container at 400 ms, so the callback at 500 ms finds an edit only
    // 100 ms old and wants 415 ms more. With that timer refused, it settles at once instead of
    // losing the edit.
    op->GetDataInstance()->SetFloat(kCustomBodyWidth, 84.0);
    Generator(op).casing_edit_time = GeGetTimer();
    maxon::FailNextTimers(1);
    Pass(100);
    EXPECT_EQ(Materials(), 1u);
    EXPECT_EQ(Generator(op).casing_settle_armed_time, 0);
}

TEST_F(CasingSettleTest, OnlyTheMainThreadSchedules) {
    BaseObject* op = AddProjector();
    std::thread worker([op] { Generator(op).ScheduleCasingSettle(op); });
    worker.join();
    EXPECT_EQ(maxon::PendingTimers(), 0u);
    EXPECT_EQ(Generator(op).casing_settle_armed_time, 0);
    Generator(op).ScheduleCasingSettle(nullptr);
    EXPECT_EQ(maxon::PendingTimers(), 0u);
}

TEST_F(CasingSettleTest, AFreedOrForeignProjectorIsNotFound) {
    // Freeing the object releases its pending timer.
    BaseObject* freed = AddProjector();
    EditWidth(freed, 81.0);
    EXPECT_EQ(maxon::PendingTimers(), 1u);
    BaseObject::Free(freed);
    EXPECT_EQ(maxon::PendingTimers(), 0u);

    // A job whose link outlived its object, or points into another document, finds nothing.
    BaseObject* gone = AddProjector();
    // The link is made while the object lives and the job is called by hand, because freeing the
    // object would also release a real timer.
    const CasingSettleLink to_gone = MakeCasingSettleLink(gone);
    BaseObject::Free(gone);
    RunCasingSettleJob(to_gone);
    BaseDocument* other = BaseDocument::Alloc();
    BaseObject* elsewhere = AddProjector(other);
    const CasingSettleLink to_other = MakeCasingSettleLink(elsewhere);
    RunCasingSettleJob(to_other);
    EXPECT_FALSE(elsewhere->GetDataInstance()->Contains(kCasingSettled));
    // A link to an object that is not a projector is refused.
    BaseObject* plain = BaseObject::Alloc(kNullObjectType);
    document_->InsertObject(plain, nullptr);
    const CasingSettleLink to_plain = MakeCasingSettleLink(plain);
    RunCasingSettleJob(to_plain);
    RunCasingSettleJob(nullptr);
    EXPECT_EQ(Materials(), 0u);
    EXPECT_TRUE(other->GetMaterials().empty());
    // This document was not made active, so the test still owns it and frees it together with its
    // projector.
    BaseDocument::Free(other);
}

TEST_F(CasingSettleTest, NoMaterialLeavesNothingCached) {
    BaseObject* op = AddProjector();
    SettleCasingMaterial(Generator(op), op, nullptr);
    EXPECT_FALSE(op->GetDataInstance()->Contains(kCasingSettled));
    SettleCasingMaterial(Generator(op), nullptr, document_);
    // Capturing by reference holds because the thread is joined before the locals go out of scope.
    std::thread worker([&] { SettleCasingMaterial(Generator(op), op, document_); });
    worker.join();
    EXPECT_FALSE(op->GetDataInstance()->Contains(kCasingSettled));
    EXPECT_EQ(Materials(), 0u);
}

}  // namespace
}  // namespace cinema
