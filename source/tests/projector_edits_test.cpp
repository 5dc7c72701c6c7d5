// Edits of a projector object as the user makes them: the parameter access, the messages after a set, the
// buttons, drags and load/merge events, the Protection tag and the auto names.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "deferred_work_scope.h"
#include "host/document.h"
#include "host/events.h"
#include "host/material.h"
#include "host/node_data.h"
#include "host/shader.h"
#include "host/user_actions.h"
#include "image/test_card_params.h"
#include "math/calc_input_rules.h"
#include "math/image_circle.h"
#include "optics_test_fixture.h"
#include "projector/object/consistency.h"
#include "projector/object/drawn_items.h"
#include "projector/object/messages.h"
#include "projector/object/names.h"
#include "projector/object/parameters.h"
#include "projector/object/projector_generator.h"
#include "projector/object/slides.h"
#include "projector/record/stack_frame.h"
#include "projector/optics/optics_update.h"
#include "projector/record/projector_params.h"
#include "resources/gui_data_types.h"

namespace cinema {
namespace {

namespace card = common_ketra::card_id;

// Fixture for the edits. SetUp builds the base, then the deferred-work scope, then a fresh
// document, and TearDown undoes them in reverse. Objects from Make() or MakeCatalogue() start
// outside the document, and several tests rely on that to see how a projector behaves without a
// slide material.
class ProjectorEditsTest : public testing::OpticsObjectTest {
protected:
    void SetUp() override {
        OpticsObjectTest::SetUp();
        work_ = std::make_unique<testing::DeferredWorkScope>();
        document_ = BaseDocument::Alloc();
    }
    void TearDown() override {
        // Remove() unlinks the head of the list, so the loop asks for the first object again each
        // time instead of following a next pointer. The document is empty when it is freed, and
        // the deferred-work scope outlives it.
        for (BaseObject* op = document_->GetFirstObject(); op; op = document_->GetFirstObject()) op->Remove();
        BaseDocument::Free(document_);
        work_.reset();
        OpticsObjectTest::TearDown();
    }
    // A projector in the document with its slide material.
    BaseObject* InDocument(BaseObject* op) {
        document_->InsertObject(op, nullptr);
        // Insertion alone links no slide material, as the load and merge test shows by inserting
        // by hand. Tests that reach the test card shader need this step.
        Generator(op).SyncSlide(op, document_);
        return op;
    }
    // Reads through GetParameter, so computed defaults, clamps and mirrored card values are seen.
    // Data(op) gives the raw container instead, and comparing the two shows what is stored and
    // what is only derived. The result of GetParameter is dropped, so an unanswered ID comes back
    // as an empty GeData.
    static GeData Get(BaseObject* op, Int32 id) {
        GeData value;
        op->GetParameter(DescID(id), value);
        return value;
    }
    // Sends the message a button click produces. The handler runs inside Message(), so tests can
    // check its effect on the next line unless that effect is queued for the main thread.
    static void Press(BaseObject* op, Int32 button) {
        DescriptionCommand command{DescID(button)};
        op->Message(kMsgDescriptionCommand, &command);
    }

    // Owned by the fixture through the Alloc and Free pair, unlike work_, which frees itself.
    BaseDocument* document_ = nullptr;
    std::unique_ptr<testing::DeferredWorkScope> work_;
};

TEST_F(ProjectorEditsTest, MirroredCardParametersReadTheSlideCardOrItsDefaults) {
    BaseObject* loose = Make();
    // A mirrored ID is the card's own ID plus a fixed offset: 42030 stands for card parameter
    // 1030. Without a card to ask, the read falls back to the card's defaults.
    EXPECT_EQ(Get(loose, 42030), TestPatternDefaults().GetData(1030));

    BaseObject* op = InDocument(Make());
    ASSERT_NE(LinkedSlideMaterial(op), nullptr);
    BaseShader* shader = FirstTestCardShader(LinkedSlideMaterial(op));
    ASSERT_NE(shader, nullptr);
    // Taken before the write, because the write has to mark the shader as changed as well as store
    // the value. Storing alone would leave this count where it was.
    const UInt32 updates = shader->GetUpdateCount();
    EXPECT_TRUE(op->SetParameter(DescID(42030), GeData(Int32(0))));
    // The fallback 7 differs from the expected 0, so a missing entry cannot pass for a stored
    // zero. Other reads in these tests use the same trick.
    EXPECT_EQ(shader->GetDataInstance()->GetInt32(1030, 7), 0);
    EXPECT_GT(shader->GetUpdateCount(), updates);
    EXPECT_EQ(Get(op, 42030).GetInt32(), 0);
    // The object's own container never holds the mirrored value.
    EXPECT_FALSE(Data(op).Contains(42030));
    // A write without a card is dropped but handled.
    EXPECT_TRUE(loose->SetParameter(DescID(42031), GeData(Int32(0))));
    EXPECT_FALSE(Data(loose).Contains(42031));
}

TEST_F(ProjectorEditsTest, DefaultsOfTheSlideSwitchAndBrightness) {
    BaseObject* op = Make();
    // Both entries are removed so that the getter has to supply its own defaults. The switch must
    // then answer as an Int32 of 1.
    Data(op).RemoveData(kShowSlide);
    Data(op).RemoveData(kSlideBrightness);
    EXPECT_EQ(Get(op, kShowSlide).GetType(), DataType::Int32);
    EXPECT_EQ(Get(op, kShowSlide).GetInt32(), 1);
    EXPECT_EQ(Get(op, kSlideBrightness).GetFloat(), 1.0);
    // The negative value goes straight into the container, past any check made on setting, so the
    // floor of 0.0 has to come from the read.
    Data(op).SetFloat(kSlideBrightness, -2.0);
    EXPECT_EQ(Get(op, kSlideBrightness).GetFloat(), 0.0);
}

TEST_F(ProjectorEditsTest, ADisplayShiftBeyondTheTravelIsClamped) {
    BaseObject* op = Make();
    BaseContainer& bc = Data(op);
    bc.SetInt32(kCustomMatrixWidth, 1920);
    bc.SetInt32(kCustomMatrixHeight, 1080);
    bc.SetFloat(kCustomShiftRight, 5.0);
    bc.SetFloat(kCustomShiftLeft, 5.0);
    bc.SetFloat(kCustomShiftUp, 5.0);
    bc.SetFloat(kCustomShiftDown, 5.0);
    const common_ketra::ShiftTravel travel =
        common_ketra::CustomShiftTravelRaw(5.0, 5.0, 5.0, 5.0, 1920, 1080);
    // Guards the test itself: the request of 10.0 must lie beyond the displayed limit, or the
    // clamp below would never be reached.
    ASSERT_LT(ShiftToDisplay(bc, true, travel.right), 10.0);
    EXPECT_TRUE(op->SetParameter(DescID(kProjectorShiftH), GeData(10.0)));
    // The container keeps the raw shift while the parameter shows the converted one, so the limit
    // is compared raw here and through ShiftToDisplay on the next line.
    EXPECT_NEAR(bc.GetFloat(kProjectorShiftH), travel.right, 1e-9);
    EXPECT_NEAR(Get(op, kProjectorShiftH).GetFloat(), ShiftToDisplay(bc, true, travel.right), 1e-12);
    // The older alias writes the same axis.
    EXPECT_TRUE(op->SetParameter(DescID(kLegacyShiftMarker), GeData(0.1)));
    // With this matrix a shown shift of 0.1 is stored as 0.05. Reading through the alias converts
    // back to 0.1, so both IDs share one stored value.
    EXPECT_NEAR(bc.GetFloat(kProjectorShiftH), 0.05, 1e-9);
    EXPECT_NEAR(Get(op, kLegacyShiftMarker).GetFloat(), 0.1, 1e-12);
}

TEST_F(ProjectorEditsTest, EnablingOfDependentFields) {
    BaseObject* op = Make();
    BaseContainer& bc = Data(op);
    bc.SetBool(kShowSlide, false);
    struct Case {
        Int32 id;
        bool enabled;
    };
    // With the slide off, 42030 and 4012 are closed while 41901 and 41910 stay open, so the slide
    // switch does not govern the whole mirrored range.
    for (const Case& c : {Case{41901, true}, Case{41910, true}, Case{42030, false}, Case{4012, false}})
        EXPECT_EQ(op->GetEnabling(DescID(c.id)), c.enabled) << c.id;
    bc.SetBool(kShowSlide, true);
    // A slide image closes card field 42030 even though the slide is shown, while 4012 opens.
    // Having the slide on is therefore not enough for 42030.
    bc.SetFilename(kProjectorSlideImage, Filename("/tmp/slide.png"));
    EXPECT_FALSE(op->GetEnabling(DescID(42030)));
    EXPECT_TRUE(op->GetEnabling(DescID(41901)));
    EXPECT_TRUE(op->GetEnabling(DescID(4012)));
    bc.SetBool(kStackEnabled, false);
    EXPECT_FALSE(op->GetEnabling(DescID(kStackUnits)));
    bc.SetBool(kStackEnabled, true);
    EXPECT_TRUE(op->GetEnabling(DescID(kStackUnits)));
    bc.SetInt32(kProjectorModel, 0);
    EXPECT_FALSE(op->GetEnabling(DescID(kProjectorLens)));
    // The calculation mode decides whether the throw ratio is an input: mode 1 closes the field
    // and mode 2 opens it.
    bc.SetInt32(kProjectorCalcMode, 1);
    EXPECT_FALSE(op->GetEnabling(DescID(kProjectorThrowRatio)));
    bc.SetInt32(kProjectorCalcMode, 2);
    EXPECT_TRUE(op->GetEnabling(DescID(kProjectorThrowRatio)));
    bc.SetBool(kProjectorFreeFromTarget, true);
    EXPECT_FALSE(op->GetEnabling(DescID(kShowBankingRing)));
}

TEST_F(ProjectorEditsTest, TheScaleSetsTheThrowRatioOnlyWhenEditable) {
    BaseObject* op = Make();
    BaseContainer& bc = Data(op);
    bc.SetFloat(kProjectorThrowRatio, 1.5);
    // Builds the custom data value the scale control would send: a ratio together with a flag
    // saying whether it may be edited.
    const auto scale = [](Float ratio, Int32 editable) {
        TrScaleData record;
        record.throw_ratio = ratio;
        record.editable = editable;
        return GeData(kTrScaleDataTypeId, record);
    };
    // The stored record is locked while the incoming one claims to be editable. The ratio staying
    // at 1.5 shows that the stored flag decides, not the one sent.
    bc.SetData(kProjectorTrScale, scale(1.5, 0));
    DescFlagsSet flags = DescFlagsSet::None;
    // Calls the generator directly because op->SetParameter does not hand back the flags. A
    // refused ratio must still report ParameterWritten, so the set counts as handled.
    EXPECT_TRUE(Generator(op).SetDParameter(op, DescID(kProjectorTrScale), scale(2.0, 1), flags));
    EXPECT_EQ(flags, DescFlagsSet::ParameterWritten);
    EXPECT_EQ(bc.GetFloat(kProjectorThrowRatio), 1.5);
    bc.SetData(kProjectorTrScale, scale(1.5, 1));
    EXPECT_TRUE(op->SetParameter(DescID(kProjectorTrScale), scale(2.0, 1)));
    EXPECT_EQ(bc.GetFloat(kProjectorThrowRatio), 2.0);
    // A ratio below the range is raised to the floor of 0.001 rather than rejected, which keeps
    // the stored ratio positive.
    EXPECT_TRUE(op->SetParameter(DescID(kProjectorTrScale), scale(-1.0, 1)));
    EXPECT_EQ(bc.GetFloat(kProjectorThrowRatio), 0.001);
}

TEST_F(ProjectorEditsTest, AnInputTheModeDoesNotHonourChangesNothing) {
    BaseObject* op = MakeCatalogue(1, 10);
    BaseContainer& bc = Data(op);
    bc.SetInt32(kProjectorCalcMode, 2);
    // Settles the optics first, so that any later difference in the container comes from the set
    // and not from a pending recalculation.
    UpdateProjectorOptics(op, Generator(op).GetCachedModelRecord(&bc), false);
    // A copy, whereas bc refers to the live container. Comparing whole containers also catches a
    // stray write to a parameter this test does not name.
    const BaseContainer before = bc;
    EXPECT_TRUE(
        SetParameterAsUser(op, DescID(kProjectorScreenWidth), GeData(bc.GetFloat(kProjectorScreenWidth))));
    EXPECT_EQ(bc, before);
}

TEST_F(ProjectorEditsTest, ShowAllThenHideAll) {
    BaseObject* op = InDocument(Make());
    BaseContainer& bc = Data(op);
    for (Int32 id : kDisplaySwitches) bc.SetBool(id, false);
    // The card layers live in the shader, so these writes need the slide material from InDocument.
    // Without it they would be dropped and the layers would keep their defaults.
    for (Int32 id : kMirroredCardLayers) op->SetParameter(DescID(id), GeData(Int32(0)));
    // Starting at -1 means a count that was never written cannot pass for zero drawn items.
    Int32 drawn = -1, total = 0;
    CountDrawnOverlayItems(op, drawn, total);
    ASSERT_EQ(drawn, 0);
    // One button does both jobs. With nothing drawn the press shows all 16 items, and with those
    // drawn the next press hides them again.
    Press(op, 4021);
    CountDrawnOverlayItems(op, drawn, total);
    EXPECT_EQ(drawn, 16);
    Press(op, 4021);
    CountDrawnOverlayItems(op, drawn, total);
    EXPECT_EQ(drawn, 0);
}

TEST_F(ProjectorEditsTest, ResetDisplayBringsBackTheCardAndTheGreyCasing) {
    BaseObject* op = InDocument(Make());
    BaseContainer& bc = Data(op);
    BaseShader* shader = FirstTestCardShader(LinkedSlideMaterial(op));
    ASSERT_NE(shader, nullptr);
    // Every card parameter a reset touches, set away from its default.
    std::vector<Int32> touched;
    // Walks the mirrored range and skips IDs for which the card has no default. The text "changed"
    // replaces each remaining value, so an entry that is back at its default afterwards was put
    // there by the reset.
    for (Int32 id = 41900; id <= 42300; ++id) {
        const GeData* value = TestPatternDefaults().GetDataPointer(id - kTestCardMirror);
        if (!value) continue;
        shader->GetDataInstance()->SetData(id - kTestCardMirror, GeData(String("changed")));
    }
    bc.SetVector(kProjectorCasingColour, Vector(1.0, 0.0, 0.0));
    // Set to true beforehand so that the final check proves the reset cleared it. Otherwise a flag
    // that was already false would pass.
    Generator(op).materials_synced = true;
    Press(op, 4022);
    Int32 reset = 0;
    for (Int32 id = 41900; id <= 42300; ++id) {
        const GeData* value = TestPatternDefaults().GetDataPointer(id - kTestCardMirror);
        if (value && shader->GetDataInstance()->GetData(id - kTestCardMirror) == *value) ++reset;
    }
    // Counts the parameters back at their defaults. Any the reset leaves alone still hold
    // "changed" and do not count, so a change to the set of reset parameters changes this number.
    EXPECT_EQ(reset, 59);
    EXPECT_EQ(bc.GetVector(kProjectorCasingColour), Vector(90.0 / 255.0, 90.0 / 255.0, 90.0 / 255.0));
    EXPECT_EQ(bc.GetInt32(kProjectorDisplayColourMode, 7), 0);
    EXPECT_FALSE(bc.GetBool(kShowNominalScreen, true));
    EXPECT_TRUE(bc.GetBool(kShowImageCone));
    EXPECT_FALSE(Generator(op).materials_synced);
}

TEST_F(ProjectorEditsTest, ALoweredGapPostsOneNotice) {
    BaseObject* op = Make();
    BaseContainer& bc = Data(op);
    bc.SetBool(kStackEnabled, true);
    // Two machines side by side, so a cross gap exists and a very wide one outruns the lens shift.
    bc.SetInt32(kStackUnits, 1);
    bc.SetInt32(kStackUnitsCross, 2);
    SetParameterAsUser(op, DescID(kStackExtraCrossGap), GeData(1000.0));
    const Float gap = bc.GetFloat(kStackExtraCrossGap);
    ASSERT_LT(gap, 1000.0);
    // The notice is queued for the main thread, so the queue has to run before the dialogs are
    // read.
    maxon::RunUntilIdle(2000);
    const std::vector<std::string> dialogs = testing::DeferredWorkScope::Dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    char metres[32];
    // The gap is stored in centimetres and reported in metres with three decimals: a gap of 250
    // would read "2.500 m".
    std::snprintf(metres, sizeof metres, "%.3f m", gap / 100.0);
    EXPECT_EQ(dialogs[0], "Horizontal gap limited to " + std::string(metres) +
                              ": with a wider gap the lens shift cannot bring the outer projectors onto the "
                              "image.\n\nThe projectors stay parallel, so lens shift is all that converges "
                              "them. Use a wider image or a lens with more shift.");
    // A gap that stays posts nothing.
    SetParameterAsUser(op, DescID(kStackExtraCrossGap), GeData(gap));
    maxon::RunUntilIdle(2000);
    EXPECT_EQ(testing::DeferredWorkScope::Dialogs().size(), 1u);
}

TEST_F(ProjectorEditsTest, TheCasingColourDrivesTheDisplayColour) {
    struct Case {
        Vector colour;
        Int32 mode;
    };
    // White is matched with a tolerance: a channel at 0.9995 still counts as white and gives mode
    // 0, while 0.99 gives mode 1 and copies the casing colour to the display colour.
    for (const Case& c : {Case{Vector(1.0, 1.0, 1.0), 0}, Case{Vector(0.9995, 1.0, 1.0), 0},
                          Case{Vector(0.99, 1.0, 1.0), 1}}) {
        BaseObject* op = Make();
        SetParameterAsUser(op, DescID(kProjectorCasingColour), GeData(c.colour));
        EXPECT_EQ(Data(op).GetInt32(kProjectorDisplayColourMode, -1), c.mode) << c.colour.x;
        if (c.mode == 1) {
            EXPECT_EQ(Data(op).GetVector(kProjectorDisplayColour), c.colour);
        }
    }
}

TEST_F(ProjectorEditsTest, ThePlacementModePlacesAMissingAnchorAtTheNominalThrow) {
    BaseObject* op = Make();
    BaseContainer& bc = Data(op);
    bc.SetFloat(kProjectorScreenWidth, 400.0);
    bc.SetFloat(kProjectorThrowRatio, 1.5);
    op->SetRelPos(Vector(10.0, 20.0, 30.0));
    ProjectorGenerator& g = Generator(op);
    // Puts the generator in the state where no anchor is known, so the mode switch has to work one
    // out. The zero axis offset keeps the expected point on the object's own Z axis.
    g.anchor_valid = false;
    g.axis_offset = Vector();
    SetParameterAsUser(op, DescID(kProjectorPlacementMode), GeData(Int32(1)));
    ASSERT_TRUE(g.anchor_valid);
    const Float distance = common_ketra::NominalThrowDistance(400.0, 1.5, 100.0);
    // The point lies at the throw distance in local space and goes through the object's global
    // matrix, so the position 10, 20, 30 is part of the expected anchor.
    EXPECT_NEAR((g.anchor - (op->GetMg() * Vector(0.0, 0.0, distance))).GetLength(), 0.0, 1e-9);
    EXPECT_TRUE(bc.GetContainerInstance(kAxisHoldContainer) != nullptr);
    // With the projector free of its target, a second switch only stores the hold.
    bc.SetBool(kProjectorFreeFromTarget, true);
    const Vector anchor = g.anchor;
    const Float width = bc.GetFloat(kProjectorScreenWidth);
    // Removed so that finding it again after the second switch proves that switch stored it, and
    // that it is not left over from the first.
    bc.RemoveData(kAxisHoldContainer);
    SetParameterAsUser(op, DescID(kProjectorPlacementMode), GeData(Int32(0)));
    EXPECT_EQ(g.anchor, anchor);
    EXPECT_EQ(bc.GetFloat(kProjectorScreenWidth), width);
    EXPECT_TRUE(bc.GetContainerInstance(kAxisHoldContainer) != nullptr);
}

TEST_F(ProjectorEditsTest, DragsRecordTheirStartAndShift) {
    BaseObject* op = Make();
    BaseContainer& bc = Data(op);
    bc.SetFloat(kProjectorScreenWidth, 300.0);
    bc.SetFloat(kProjectorThrowRatio, 2.0);
    ProjectorGenerator& g = Generator(op);
    g.drag_state.world_drag_started = true;
    g.drag_state.copy_on_drag = true;  // set by the Ctrl press that starts the drag
    SetInputQualifiers(QUALIFIER_SHIFT);
    op->Message(kMsgInteractionStart);
    EXPECT_TRUE(g.drag_state.copy_on_drag);
    // The start of a drag records the width of 300 and the distance that follows from it: 300
    // times the ratio 2.0 gives 600. It clears the world drag flag but must leave copy_on_drag
    // alone, since that is set before this message.
    EXPECT_EQ(g.drag_screen_width, 300.0);
    EXPECT_EQ(g.drag_distance, 600.0);
    EXPECT_TRUE(g.drag_shift_held);
    EXPECT_FALSE(g.drag_state.world_drag_started);
    // Shift is still held here, but the input query fails. The flag must then become false rather
    // than keep the true from the previous start.
    FailNextInputStates(1);
    op->Message(kMsgInteractionStart);
    EXPECT_FALSE(g.drag_shift_held);
    // The end of a drag sets the hold mode from held alone: 8 becomes 2 while held, and 5 becomes
    // 0 when not.
    g.hold_mode = 8;
    g.held = true;
    op->Message(kMsgInteractionEnd);
    EXPECT_EQ(g.hold_mode, 2);
    g.hold_mode = 5;
    g.held = false;
    op->Message(kMsgInteractionEnd);
    EXPECT_EQ(g.hold_mode, 0);
}

TEST_F(ProjectorEditsTest, StackCountsAreHeldAtLoadAndOnEveryChange) {
    // A custom projector whose picture (a kilometre wide) any rig's shift reaches, so that only the bounds
    // hold the counts.
    BaseObject* op = InDocument(Make());
    BaseContainer& bc = Data(op);
    for (const Int32 id : {kCustomShiftUp, kCustomShiftDown, kCustomShiftLeft, kCustomShiftRight})
        bc.SetFloat(id, 1.0);
    bc.SetInt32(kProjectorCalcMode, 1);
    bc.SetFloat(kProjectorScreenWidth, 100000.0);
    bc.SetFloat(kProjectorWidthRequest, 100000.0);
    // A user's edit: the value set, then the host's validation message after it.
    const auto edit = [op](Int32 id, const GeData& value) {
        const bool set = op->SetParameter(DescID(id), value);
        DescriptionPostSet validated{DescID(id)};
        op->Message(kMsgDescriptionValidate, &validated);
        return set;
    };
    ASSERT_TRUE(edit(kStackEnabled, GeData(true)));
    // The rows run in order on one container, so each starts from the result of the row before.
    // After 1 x 64, asking for 32 units leaves room for 64 / 32 = 2 across. The smallest Int32 and
    // zero are both raised to 1. That smallest value is written as a subtraction because
    // 2147483648 does not fit an int before it is negated.
    const struct {
        Int32 id;
        Int32 value;
        Int32 units, units_cross;
    } edits[] = {
        {kStackUnits, 2147483647, 64, 1},       // the most in either direction
        {kStackUnitsCross, 2147483647, 1, 64},  // the count just set is kept, the other lowered
        {kStackUnits, 32, 32, 2},
        {kStackUnitsCross, -2147483647 - 1, 32, 1},
        {kStackUnits, 0, 1, 1},
    };
    for (const auto& e : edits) {
        ASSERT_TRUE(edit(e.id, GeData(e.value))) << e.value;
        EXPECT_EQ(bc.GetInt32(kStackUnits), e.units) << e.id << " = " << e.value;
        EXPECT_EQ(bc.GetInt32(kStackUnitsCross), e.units_cross) << e.id << " = " << e.value;
    }
    maxon::RunUntilIdle();
    const std::vector<std::string> shown = testing::DeferredWorkScope::Dialogs();
    ASSERT_FALSE(shown.empty());
    // Only the start of the first dialog is compared, because several of these edits are held and
    // what follows the prefix depends on the counts.
    EXPECT_EQ(shown[0].rfind("The stack was held to ", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("a rig holds at most 64 machines, 64 in either direction."), std::string::npos)
        << shown[0];

    // At load: a rig the file asks of beyond every bound is held and the user told which projector.
    ClearShownDialogs();
    // The name ends in a control character. The dialog must show it as the visible text \x1b
    // instead of passing it on raw.
    op->SetName(String("Rig\x1b"));
    // With both counts too large and neither of them just edited, the units win: they are held to
    // 64 and the cross count drops to 1.
    bc.SetInt32(kStackUnits, 2147483647);
    bc.SetInt32(kStackUnitsCross, 2147483647);
    SendDocumentInfo(document_, MSG_DOCUMENTINFO_TYPE_LOAD);
    EXPECT_EQ(bc.GetInt32(kStackUnits), 64);
    EXPECT_EQ(bc.GetInt32(kStackUnitsCross), 1);
    maxon::RunUntilIdle();
    EXPECT_EQ(
        testing::DeferredWorkScope::Dialogs(),
        std::vector<std::string>{"Projector \"Rig\\x1b\": The stack was held to 64 piled up x 1 side by "
                                 "side: a rig holds at most 64 machines, 64 in either direction."});
    // Counts set straight into the container are read as they stand and held by the next normalisation,
    // which every build runs first.
    bc.SetInt32(kStackUnits, 2147483647);
    bc.SetInt32(kStackUnitsCross, 2);
    EXPECT_EQ(ResolveStackFrame(&bc, nullptr).units, 2147483647);
    NormalizeProjectorParameters(op, nullptr);
    const StackFrameInfo frame = ResolveStackFrame(&bc, nullptr);
    EXPECT_EQ(frame.units, 64);
    EXPECT_EQ(frame.units_cross, 1);
    // The lumens factor matches the machines in the held rig, 64 x 1, not the count first written.
    EXPECT_EQ(frame.lumens_factor, 64.0);
}

TEST_F(ProjectorEditsTest, LoadAndMergeEventsTagAndSyncTheProjector) {
    BaseObject* op = Make();
    document_->InsertObject(op, nullptr);
    Data(op).SetInt32(kLegacyShiftMarker, 1);
    // Loading adds the protection tag and removes the old marker but makes no slide material,
    // which the check for null below confirms.
    SendDocumentInfo(document_, MSG_DOCUMENTINFO_TYPE_LOAD);
    EXPECT_NE(op->GetTag(kProtectionTagType), nullptr);
    EXPECT_FALSE(Data(op).Contains(kLegacyShiftMarker));
    EXPECT_EQ(LinkedSlideMaterial(op), nullptr);
    BaseObject* other = Make();
    // A merge that names another object must leave this projector alone, although it sits in the
    // same document. Only the merge that names op links its slide.
    SendDocumentInfo(document_, MSG_DOCUMENTINFO_TYPE_MERGE, other);
    EXPECT_EQ(LinkedSlideMaterial(op), nullptr);
    SendDocumentInfo(document_, MSG_DOCUMENTINFO_TYPE_MERGE, op);
    EXPECT_NE(LinkedSlideMaterial(op), nullptr);
}

TEST_F(ProjectorEditsTest, ANewProjectorFromTheMenuGetsItsTagAndSlide) {
    BaseObject* op = CreateObjectAsUser(document_, kProjectorObjectId);
    ASSERT_NE(op, nullptr);
    EXPECT_NE(op->GetTag(kProtectionTagType), nullptr);
    EXPECT_NE(LinkedSlideMaterial(op), nullptr);
    // A custom projector queues its casing settle.
    EXPECT_GE(maxon::PendingMainThreadJobs(), 1u);
    // Filled with a valid pointer first, so the null afterwards can only have been written by the
    // message handler.
    BaseObject* camera = op;
    op->Message(kMsgGetProjectorCamera, &camera);
    EXPECT_EQ(camera, nullptr);
    // The test takes the object out of the document and frees it itself, in that order, so
    // TearDown no longer finds it there.
    op->Remove();
    BaseObject::Free(op);
}

// ---- Protection tag and names ----

TEST_F(ProjectorEditsTest, TheProtectionTagIsAddedOnceAndOnlyTheFirstIsAdjusted) {
    BaseObject* op = Make();
    EnsureProjectorProtectionTag(op);
    BaseTag* tag = op->GetTag(kProtectionTagType);
    ASSERT_NE(tag, nullptr);
    const BaseContainer& t = *tag->GetDataInstance();
    EXPECT_EQ(t.GetInt32(kProtectionPosition, 7), 0);
    EXPECT_EQ(t.GetInt32(kProtectionRotation, 7), 0);
    EXPECT_EQ(t.GetInt32(kProtectionScale, 7), 1);
    EXPECT_TRUE(tag->GetBit(BIT_HIDE_IN_MANAGER));
    // Both tags get a rotation value of 1 before the second call. It must set the first tag back
    // to 0, leave the second at 1 and add no third tag.
    BaseTag* second = op->MakeTag(kProtectionTagType);
    second->GetDataInstance()->SetInt32(kProtectionRotation, 1);
    tag->GetDataInstance()->SetInt32(kProtectionRotation, 1);
    EnsureProjectorProtectionTag(op);
    EXPECT_EQ(op->GetTags().size(), 2u);
    EXPECT_EQ(tag->GetDataInstance()->GetInt32(kProtectionRotation), 0);
    EXPECT_EQ(second->GetDataInstance()->GetInt32(kProtectionRotation), 1);
}

TEST_F(ProjectorEditsTest, AutoNames) {
    // The head is read from lens 10 but serves for lens 12 too, since both projectors are model 1
    // and only the lens part of the name differs.
    const std::string model_part = ReadAutoNameParts(&Data(MakeCatalogue(1, 10))).head;
    ASSERT_FALSE(model_part.empty());
    const std::string zoom = model_part + common_ketra::kAutoNameSeparator + "Zoom";
    const std::string longer = model_part + common_ketra::kAutoNameSeparator + "Long";
    struct Case {
        const char* name;
        Int32 kind;
        std::string object_name;
        std::string stored;
        bool key_current;
        bool only_when_stored;
        std::string expected;
    };
    // A current key leaves the name alone whatever it says. With an old key the stored name is
    // looked for inside the object's name and only that part is replaced, so "Left " survives.
    // With nothing stored, a catalogue projector takes the full name unless only_when_stored is
    // set.
    const Case cases[] = {
        {"named for its model and lens stays", kCatalogueProjector, "Mine", zoom, true, false, "Mine"},
        {"a lens change follows", kCatalogueProjector, zoom, zoom, false, false, longer},
        {"an edited name keeps the user's text", kCatalogueProjector, "Left " + zoom, zoom, false, false,
         "Left " + longer},
        {"never named: the object names it", kCatalogueProjector, "Projector", "", false, false, longer},
        {"never named: the hook's pass skips it", kCatalogueProjector, "Projector", "", false, true,
         "Projector"},
        {"custom keeps its name", kCustomProjector, "Custom", "", false, false, "Custom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseObject* op = MakeCatalogue(1, 12);
        BaseContainer& bc = Data(op);
        bc.SetInt32(kProjectorKind, c.kind);
        op->SetName(String(c.object_name));
        bc.SetString(1005, String(c.stored));
        // The object has lens 12, so a key built for lens 10 is out of date and makes the refresh
        // see a lens change.
        bc.SetInt64(1006, c.key_current ? AutoNameKey(1, 12) : AutoNameKey(1, 10));
        RefreshProjectorAutoName(op, c.only_when_stored);
        EXPECT_EQ(op->GetName().Utf8(), c.expected);
        // A renamed projector must also store the new name and key, or the next refresh would work
        // from the old pair. Cases that keep their name are not checked for this.
        if (c.expected != c.object_name) {
            EXPECT_EQ(bc.GetString(1005).Utf8(), longer);
            EXPECT_EQ(bc.GetInt64(1006), AutoNameKey(1, 12));
        }
    }
    const ProjectorNamePair names = GetDatabaseProjectorNames(MakeCatalogue(1, 10));
    EXPECT_EQ(names.lens, "Zoom");
    EXPECT_FALSE(names.model.empty());
    BaseObject* custom = Make();
    EXPECT_TRUE(GetDatabaseProjectorNames(custom).model.empty());
    // The model fills the upper 32 bits and the lens the lower 32. A lens of -1 must go in as
    // 0xFFFFFFFF without its sign spreading into the model's half, which gives 0x1FFFFFFFF for
    // model 1.
    EXPECT_EQ(AutoNameKey(1, -1), Int64(0x1FFFFFFFF));
}

TEST_F(ProjectorEditsTest, ALensChangeRenamesTheProjector) {
    BaseObject* op = InDocument(MakeCatalogue(1, 10));
    BaseContainer& bc = Data(op);
    bc.SetBool(kProjectorLensLock, true);
    // The model is set to the value it already has. The set still runs the steps after an edit,
    // which give the projector its first automatic name.
    SetParameterAsUser(op, DescID(kProjectorModel), GeData(Int32(1)));
    const std::string first = op->GetName().Utf8();
    const std::string model_part = ReadAutoNameParts(&bc).head;
    EXPECT_EQ(first.rfind(model_part, 0), 0u) << first;
    bc.SetInt32(kProjectorLens, 12);
    SetParameterAsUser(op, DescID(kProjectorLens), GeData(Int32(12)));
    EXPECT_EQ(op->GetName().Utf8(), model_part + common_ketra::kAutoNameSeparator + "Long");
    // The test card follows the name.
    BaseShader* shader = FirstTestCardShader(LinkedSlideMaterial(op));
    ASSERT_NE(shader, nullptr);
    // The card carries the full object name in one field, while its kModel field holds just the
    // lens part, "Long".
    EXPECT_EQ(shader->GetDataInstance()->GetString(card::kName), op->GetName());
    EXPECT_EQ(shader->GetDataInstance()->GetString(card::kModel).Utf8(), "Long");
}

}  // namespace
}  // namespace cinema
