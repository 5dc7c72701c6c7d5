// The lens-collision check on the test catalogue: projector 1 with lens 10, whose body collides with frame
// 50 ("Frame A") and the hood 54, while the ND filter 55 only shades it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/dialogs.h"
#include "host/document.h"
#include "host/input_events.h"
#include "host/jobs.h"
#include "projector/object/lens_collision.h"
#include "projector/record/projector_params.h"
#include "projector_object_fixture.h"
#include "projector_test_catalogue.h"

namespace cinema {
namespace {

// The doubled word is intended: "Frame " is a prefix and "Frame A" the name of the frame. The hood
// is listed without a prefix.
constexpr const char* kBothRemoved =
    "The lens now on P1 collides with:\n\n- Frame Frame A\n- Hood\n\nThese accessories were removed (Ctrl+Z "
    "to "
    "put them back).";

// The watch, the timers, the shown dialogs and the active document outlive a single test, so they
// are reset both before and after each one.
class LensCollisionTest : public testing::ProjectorObjectTest {
protected:
    static void SetUpTestSuite() { catalogue_ = new testing::ProjectorTestCatalogue(); }
    static void TearDownTestSuite() {
        delete catalogue_;
        catalogue_ = nullptr;
    }
    // The cache scope needs the catalogue file, so loading is asserted first. Timers and the watch
    // are cleared before the new document becomes active, so nothing pending from earlier can act
    // on it.
    void SetUp() override {
        ProjectorObjectTest::SetUp();
        ASSERT_TRUE(catalogue_->loaded());
        scope_ = std::make_unique<testing::CatalogueCacheScope>(catalogue_->file());
        maxon::SetMainThread();
        maxon::ResetJobsAndTimers();
        ClearShownDialogs();
        ResetLensCollisionWatch();
        document_ = BaseDocument::Alloc();
        SetActiveDocument(document_);
    }
    // The watch and pending jobs are dropped before the documents, so no check can run for a
    // projector that is already gone.
    void TearDown() override {
        ResetLensCollisionWatch();
        maxon::ResetJobsAndTimers();
        ClearShownDialogs();
        ResetDocuments();
        scope_.reset();
        ProjectorObjectTest::TearDown();
    }
    // Creates a projector with model 1 and lens 10. Accessory parameters are the catalogue id plus
    // 1000, so frame 50 is passed as 1050 and the hood 54 as 1054; 0 means none and a frame of 1
    // is a custom one. Values go straight into the container, and the undo test counts on this
    // leaving no undo step behind.
    BaseObject* Projector(const char* name, Int32 frame, Int32 hand) {
        BaseObject* op = NewProjector();
        op->SetName(String(name));
        BaseContainer& bc = *op->GetDataInstance();
        bc.SetInt32(kProjectorKind, kCatalogueProjector);
        bc.SetInt32(kProjectorModel, 1);
        bc.SetInt32(kProjectorLens, 10);
        bc.SetInt32(kFrameChoice, frame);
        bc.SetInt32(kHandAccessory, hand);
        document_->InsertObject(op, nullptr);
        return op;
    }
    static std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const ShownDialog& d : ShownDialogs()) texts.push_back(d.text);
        return texts;
    }

    BaseDocument* document_ = nullptr;
    static inline testing::ProjectorTestCatalogue* catalogue_ = nullptr;

private:
    std::unique_ptr<testing::CatalogueCacheScope> scope_;
};

TEST_F(LensCollisionTest, FrameAndHoodGoInOneUndoStep) {
    BaseObject* op = Projector("P1", 1050, 1054);
    // Set so the test can show that removing the frame clears this flag and that undo brings it
    // back.
    op->GetDataInstance()->SetBool(kLegacyCustomFrame, true);
    // Building the message removes nothing, although its wording speaks of the removal as done:
    // the dialog appears later, once the check has run.
    EXPECT_EQ(LensCollisionMessage(op).Utf8(), kBothRemoved);
    WatchProjectorForLensClash(op);
    EXPECT_TRUE(LensCollisionArmed());
    EXPECT_TRUE(Texts().empty());
    maxon::RunUntilIdle();
    EXPECT_EQ(Texts(), std::vector<std::string>{kBothRemoved});
    EXPECT_FALSE(LensCollisionArmed());
    EXPECT_EQ(WatchedProjectorCount(), 0);
    // Refers to the live container, so the reads below see first the removal and then the undo.
    const BaseContainer& bc = *op->GetDataInstance();
    EXPECT_EQ(bc.GetInt32(kFrameChoice), 0);
    EXPECT_FALSE(bc.GetBool(kLegacyCustomFrame));
    EXPECT_EQ(bc.GetInt32(kHandAccessory), 0);
    EXPECT_TRUE(LensCollisionMessage(op).IsEmpty());
    // One undo puts both back.
    ASSERT_TRUE(document_->DoUndo());
    EXPECT_EQ(bc.GetInt32(kFrameChoice), 1050);
    EXPECT_TRUE(bc.GetBool(kLegacyCustomFrame));
    EXPECT_EQ(bc.GetInt32(kHandAccessory), 1054);
    // A second undo finds nothing, which proves that both accessories went in a single step.
    EXPECT_FALSE(document_->DoUndo());
}

// The name becomes the suffix of the test name, so it must be unique and made of characters that
// GoogleTest accepts there.
struct StaysCase {
    const char* name;
    Int32 frame;
    Int32 hand;
};

class LensCollisionStaysTest : public LensCollisionTest, public ::testing::WithParamInterface<StaysCase> {};

TEST_P(LensCollisionStaysTest, NothingClashingIsRemoved) {
    const StaysCase& c = GetParam();
    BaseObject* op = Projector("P1", c.frame, c.hand);
    EXPECT_TRUE(LensCollisionMessage(op).IsEmpty());
    WatchProjectorForLensClash(op);
    maxon::RunUntilIdle();
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(op->GetDataInstance()->GetInt32(kFrameChoice), c.frame);
    EXPECT_EQ(op->GetDataInstance()->GetInt32(kHandAccessory), c.hand);
}

// In order: the ND filter, which shades the lens without touching it; a custom frame, which is no
// catalogue entry; and a catalogue frame that doesn't collide with lens 10.
INSTANTIATE_TEST_SUITE_P(Choices, LensCollisionStaysTest,
                         ::testing::Values(StaysCase{"ShadowingOnly", 0, 1055},
                                           StaysCase{"CustomFrame", 1, 0},
                                           StaysCase{"FrameWithoutConflict", 1051, 0}),
                         [](const ::testing::TestParamInfo<StaysCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(LensCollisionTest, TheFrameAloneIsListedAfterTheFramePrefix) {
    BaseObject* op = Projector("P1", 1050, 1055);
    EXPECT_EQ(
        LensCollisionMessage(op).Utf8(),
        "The lens now on P1 collides with:\n\n- Frame Frame A\n\nThese accessories were removed (Ctrl+Z to "
        "put them back).");
    // Calls the removal directly, without the watch or its delay. The ND filter must survive
    // although the frame beside it goes.
    op->GetNodeData<ProjectorGenerator>()->RemoveClashingAccessories(op);
    EXPECT_EQ(op->GetDataInstance()->GetInt32(kFrameChoice), 0);
    EXPECT_EQ(op->GetDataInstance()->GetInt32(kHandAccessory), 1055);
}

TEST_F(LensCollisionTest, AHeldButtonHoldsTheCheckBack) {
    BaseObject* op = Projector("P1", 1050, 0);
    WatchProjectorForLensClash(op);
    // Both steps report a pressed button, enough for the two rounds below.
    ScriptPointerPath({PointerStep{0, 0, true}, PointerStep{0, 0, true}});
    for (int i = 0; i < 2; ++i) {
        // Moves the clock by the full delay, so the check comes due in each round. Finding the
        // button held, it stays armed and keeps the projector for another try.
        maxon::AdvanceClock(150);
        maxon::RunDueTimers();
        maxon::RunMainThreadJobs();
        EXPECT_TRUE(Texts().empty());
        EXPECT_TRUE(LensCollisionArmed());
        EXPECT_EQ(WatchedProjectorCount(), 1);
    }
    maxon::RunUntilIdle();
    // The postponed tries must end in one dialog, not one for each round.
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(op->GetDataInstance()->GetInt32(kFrameChoice), 0);
}

// The clashing accessories go 0.15 s after the lens changed, not before: a lens run through quickly (a
// menu scrolled) removes nothing on the way.
TEST_F(LensCollisionTest, TheRemovalWaitsAFewHundredthsOfASecond) {
    BaseObject* op = Projector("P1", 1050, 0);
    WatchProjectorForLensClash(op);
    // Running timers before the clock moves shows that the check doesn't fire at once.
    maxon::RunDueTimers();
    maxon::RunMainThreadJobs();
    maxon::AdvanceClock(149);
    maxon::RunDueTimers();
    maxon::RunMainThreadJobs();
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(op->GetDataInstance()->GetInt32(kFrameChoice), 1050);
    EXPECT_TRUE(LensCollisionArmed());
    // Together with the 149 ms above this makes 150, the first moment at which the check is due.
    maxon::AdvanceClock(1);
    maxon::RunDueTimers();
    maxon::RunMainThreadJobs();
    EXPECT_EQ(Texts().size(), 1u);
    EXPECT_EQ(op->GetDataInstance()->GetInt32(kFrameChoice), 0);
}

TEST_F(LensCollisionTest, EveryWatchedProjectorIsChecked) {
    BaseObject* first = Projector("P1", 1050, 0);
    BaseObject* second = Projector("P2", 0, 1054);
    WatchProjectorForLensClash(first);
    WatchProjectorForLensClash(second);
    // Watching a projector twice counts once, hence two entries and two dialogs, one for each
    // projector.
    WatchProjectorForLensClash(first);
    EXPECT_EQ(WatchedProjectorCount(), 2);
    maxon::RunUntilIdle();
    EXPECT_EQ(Texts().size(), 2u);
    EXPECT_EQ(first->GetDataInstance()->GetInt32(kFrameChoice), 0);
    EXPECT_EQ(second->GetDataInstance()->GetInt32(kHandAccessory), 0);
}

TEST_F(LensCollisionTest, AProjectorOutsideTheActiveDocumentIsNotFound) {
    BaseObject* op = Projector("P1", 1050, 0);
    WatchProjectorForLensClash(op);
    // The document is switched while the check is pending. The projector keeps its frame and is
    // dropped from the watch instead of being tried again.
    SetActiveDocument(BaseDocument::Alloc());
    maxon::RunUntilIdle();
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(op->GetDataInstance()->GetInt32(kFrameChoice), 1050);
    EXPECT_EQ(WatchedProjectorCount(), 0);
}

TEST_F(LensCollisionTest, OnlyALensChangeOnTheSameModelStartsTheCheck) {
    BaseObject* op = Projector("P1", 1050, 0);
    auto& generator = *op->GetNodeData<ProjectorGenerator>();
    // Makes sure that model 1 resolves to a record, so a false result below can't come from a
    // missing one.
    const ResolvedProjector* record = generator.GetCachedModelRecord(op->GetDataInstance());
    ASSERT_NE(record, nullptr);
    // The first sighting only records the pair.
    EXPECT_FALSE(generator.QueueLensClashCheck(op, op->GetDataInstance()));
    EXPECT_FALSE(LensCollisionArmed());
    // Model and lens changed together: no check.
    generator.lens_watch = {2, 12};
    EXPECT_FALSE(generator.QueueLensClashCheck(op, op->GetDataInstance()));
    EXPECT_FALSE(LensCollisionArmed());
    // The lens alone changed: watched.
    generator.lens_watch = {op->GetDataInstance()->GetInt32(kProjectorModel), 12};
    EXPECT_TRUE(generator.QueueLensClashCheck(op, op->GetDataInstance()));
    EXPECT_TRUE(LensCollisionArmed());
    EXPECT_EQ(WatchedProjectorCount(), 1);
}

}  // namespace
}  // namespace cinema
