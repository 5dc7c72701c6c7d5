/*
 * Checks the sentences that describe a stack to the user, the line for each machine, and the data
 * handed to the info sheet. Objects come from the optics fixture; a test changes their container,
 * calls an update function and reads the texts back from the object's parameters.
 * UpdateStackSummaryText writes the stack texts from the current parameters and from flags left by
 * the optics update, so a change shows up only after another call. UpdateInfoSheetData does the
 * same for the sheet and the Info texts.
 */
#include "projector/optics/stack_summary.h"

#include <gtest/gtest.h>

#include <string>

#include "optics_test_fixture.h"
#include "projector/optics/optics_update.h"
#include "projector/record/spec_texts.h"

namespace cinema {
namespace {

// Adds two helpers to the optics fixture: one reads back the unit lines, the other sets up a
// custom projector as a rig.
class StackSummaryTest : public testing::OpticsObjectTest {
protected:
    // Reads the whole range of line parameters in id order, blanks included, so index i is the
    // parameter kStackUnitLineFirst + i.
    std::vector<std::string> Lines(BaseObject* op) {
        std::vector<std::string> lines;
        for (Int32 id = kStackUnitLineFirst; id < kStackUnitLineFirst + kStackUnitLineCount; ++id)
            lines.push_back(Text(op, id));
        return lines;
    }
    // Sets the counts without running an update. The caller must call one before reading texts.
    BaseObject* CustomRig(Int32 units, Int32 cross) {
        BaseObject* op = Make();
        BaseContainer& bc = Data(op);
        bc.SetBool(kStackEnabled, true);
        bc.SetInt32(kStackUnits, units);
        bc.SetInt32(kStackUnitsCross, cross);
        return op;
    }
};

TEST_F(StackSummaryTest, OneCatalogueMachine) {
    BaseObject* op = MakeCatalogue(1, 10);
    Data(op).SetFloat(kProjectorThrowRatio, 1.5);
    UpdateStackSummaryText(op);
    EXPECT_EQ(Text(op, kStackSentence), "Stacking off -- one machine. Model max 3 without frame.");
    EXPECT_EQ(Text(op, kStackLumensSentence), "4000 lm on screen (rated output).");
    EXPECT_EQ(Text(op, kStackLoadSentence), "20 kg, 800 W at 220 V for this machine.");
    const std::vector<std::string> lines = Lines(op);
    EXPECT_EQ(lines[0], "One machine: the shift on the Optics tab is the whole of it.");
    // Lines without a machine must be written as empty strings, so that none survive from a larger
    // rig.
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i], "") << i;

    // With the lens loss: 3 % at the wide end, 7 % at the tele end of 1.2 to 2.0.
    const testing::PreferencesScope loss({{kPrefLensLoss, 1.0}});
    UpdateStackSummaryText(op);
    // TR 1.5 lies (1.5 - 1.2) / (2.0 - 1.2) = 0.375 of the way through the zoom range. The loss is
    // then 3 + 0.375 x 4 = 4.5 %, and 4000 x 0.955 = 3820.
    EXPECT_EQ(Text(op, kStackLumensSentence),
              "4000 lm rated, less 4.5 % in the lens at TR 1.500 = 3820 lm on screen.");
}

TEST_F(StackSummaryTest, ARigOnACatalogueFrame) {
    // Frame 51 takes 4 on a table and publishes no ceiling maximum.
    std::string source = testing::kProjectorTestCatalogue;
    const std::string limits = R"("stack_max_table_mount": 4, "stack_max_ceiling_mount": 1,)";
    // The text must match the catalogue source exactly. If it is reworded there, find returns npos
    // and replace throws std::out_of_range.
    source.replace(source.find(limits), limits.size(), R"("stack_max_table_mount": 4,)");
    const testing::ProjectorTestCatalogue catalogue(source.c_str());
    ASSERT_TRUE(catalogue.loaded());
    // The edited catalogue has to be in use before the object is made, as the frame limits in the
    // texts below come from it.
    UseCatalogue(catalogue.file());

    BaseObject* op = MakeCatalogue(1, 10);
    BaseContainer& bc = Data(op);
    bc.SetBool(kStackEnabled, true);
    bc.SetInt32(kStackUnits, 3);
    bc.SetInt32(kStackUnitsCross, 2);
    bc.SetInt32(kFrameChoice, 1051);
    UpdateStackSummaryText(op);
    // The 0.30 m is frame 51's stacking pitch, the 0.50 m the spacing across. With the ceiling
    // maximum removed, the limit sentence ends after the table count.
    EXPECT_EQ(
        Text(op, kStackSentence),
        "3 piled up x 2 side by side, 0.30 m apart (frame) and 0.50 m across. The frame takes 4 on a table.");
    EXPECT_EQ(Text(op, kStackLumensSentence), "6 x 4000 lm = 24000 lm on screen. Black level adds up too.");
    // Six machines at 800 W make 4800 W. Six at 20 kg make 120 kg, so the total of 123 kg includes
    // 3 kg beyond the machines.
    EXPECT_EQ(Text(op, kStackLoadSentence), "123 kg, 4800 W at 220 V in the frame.");
    const std::vector<std::string> lines = Lines(op);
    // The label is padded to 17 characters, so that what follows it lines up from one row to the
    // next.
    EXPECT_EQ(lines[0].substr(0, 17), "row 1, col 1     ");
    EXPECT_EQ(lines[5].substr(0, 12), "row 3, col 2");
    // Index 6 is the first line after the six machines.
    EXPECT_EQ(lines[6], "");

    // The optics update's fit flag and gap hold add their warnings.
    bc.SetBool(kProjectorRigFits, false);
    // The flag was set by hand, with no optics update in between, which shows that the summary
    // goes by the stored flag.
    UpdateStackSummaryText(op);
    EXPECT_NE(
        Text(op, kStackSentence).find(" LENS SHIFT CANNOT SPAN THIS FRAME -- the machines stay parallel"),
        std::string::npos);
    // The fit flag goes back to true first, so the gap warning is tested without the other one.
    bc.SetBool(kProjectorRigFits, true);
    bc.SetBool(kStackGapLimited, true);
    UpdateStackSummaryText(op);
    EXPECT_NE(Text(op, kStackSentence).find(" Horizontal gap held to what the lens shift can make up."),
              std::string::npos);
    // A lens without an image circle: the lines are what each slot demands.
    bc.SetInt32(kProjectorLens, 11);
    UpdateStackSummaryText(op);
    EXPECT_NE(Text(op, kStackSentence).find(" No image circle is published for this model"),
              std::string::npos);
}

// Pins the edge of the line list: eight machines fill it exactly, and a larger rig gives up its
// last line to a count of the rest.
TEST_F(StackSummaryTest, UnitLines) {
    BaseObject* twelve = CustomRig(4, 3);
    // The optics update also refreshes the summary, so no separate call is needed here.
    UpdateProjectorOptics(twelve, nullptr, false);
    std::vector<std::string> lines = Lines(twelve);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(lines[i].substr(0, 4), "row ") << i;
    // Seven machines are listed, which leaves 12 - 7 = 5 for the closing line.
    EXPECT_EQ(lines[7], "... and 5 more machines -- see the report for the whole rig.");

    BaseObject* eight = CustomRig(4, 2);
    UpdateProjectorOptics(eight, nullptr, false);
    lines = Lines(eight);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(lines[i].substr(0, 4), "row ") << i;
    // With eight machines the last line still belongs to a machine, not to a count.
    EXPECT_EQ(lines[7].substr(0, 12), "row 4, col 2");

    // Side by side only: columns; far apart, the lens runs out.
    BaseObject* wide = CustomRig(1, 2);
    Data(wide).SetFloat(kStackTypedPitch, 0.0);
    // A body 600 cm wide forces the 6.00 m spacing, which puts both machines 3 m off the centre,
    // further than the shift reaches.
    Data(wide).SetFloat(kCustomBodyWidth, 600.0);
    UpdateStackSummaryText(wide);
    lines = Lines(wide);
    EXPECT_EQ(lines[0].substr(0, 16), "col 1           ");
    EXPECT_NE(lines[0].find("  lens runs out -- lands "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" cm off"), std::string::npos);
    // Just the first 35 characters are compared, so the expected text stops inside a word.
    EXPECT_EQ(Text(wide, kStackSentence).substr(0, 35), "2 machines side by side, 6.00 m acr");

    BaseObject* piled = CustomRig(2, 1);
    UpdateStackSummaryText(piled);
    EXPECT_EQ(Text(piled, kStackSentence).substr(0, 42), "2 machines piled up, 0.40 m apart (body he");
    EXPECT_EQ(Lines(piled)[1].substr(0, 5), "row 2");
}

// Zero lumens on a custom projector means that the output is unknown, so the text must say so and
// not print 0 lm.
TEST_F(StackSummaryTest, ACustomProjectorWithoutOutput) {
    BaseObject* op = Make();
    Data(op).SetFloat(kCustomLumens, 0.0);
    UpdateStackSummaryText(op);
    EXPECT_EQ(Text(op, kStackLumensSentence), "This model's output is not published.");
    EXPECT_EQ(Text(op, kStackLoadSentence), "Weight and power draw are not published for this model.");
    EXPECT_EQ(Text(op, kStackSentence), "Stacking off -- one machine.");
    // The lens loss never applies to a custom projector.
    const testing::PreferencesScope loss({{kPrefLensLoss, 1.0}});
    Data(op).SetFloat(kCustomLumens, 5000.0);
    UpdateStackSummaryText(op);
    EXPECT_EQ(Text(op, kStackLumensSentence), "5000 lm on screen (rated output).");
    // A custom frame has no limit.
    Data(op).SetInt32(kFrameChoice, 1);
    UpdateStackSummaryText(op);
    // The frame's limit is reported even while stacking is off, because the choice of frame does
    // not depend on it.
    EXPECT_EQ(Text(op, kStackSentence), "Stacking off -- one machine. A custom frame has no stack limit.");
}

TEST_F(StackSummaryTest, PitchLabelsAndLimits) {
    EXPECT_STREQ(StackPitchSourceLabel(0), "datasheet");
    EXPECT_STREQ(StackPitchSourceLabel(1), "typed below");
    EXPECT_STREQ(StackPitchSourceLabel(2), "body height");
    EXPECT_STREQ(StackPitchSourceLabel(3), "frame");
    EXPECT_STREQ(StackPitchSourceLabel(4), "custom frame height");
    // Numbers outside 0 to 4, on either side, fall back to the label for body height.
    EXPECT_STREQ(StackPitchSourceLabel(9), "body height");
    EXPECT_STREQ(StackPitchSourceLabel(-1), "body height");

    // One row per wording. A maximum of -1 means not published, and the text begins with a space
    // because it is appended to another sentence.
    struct Case {
        bool frame, custom;
        Int32 model_max, table, hung;
        const char* text;
    } cases[] = {
        {false, false, 3, -1, -1, " Model max 3 without frame."},
        {false, false, 1, -1, -1, " The datasheet gives no stack limit."},
        {true, true, 3, 2, 2, " A custom frame has no stack limit."},
        {true, false, 0, 4, 2, " The frame takes 4 on a table, 2 hung."},
        {true, false, 0, 4, -1, " The frame takes 4 on a table."},
        {true, false, 0, 0, 3, " The frame takes 3 hung."},
        {true, false, 0, -1, 0, " The frame's stack limit is not published."},
    };
    // The rows also pin the edge values. A model maximum of 1 counts as no stated limit, a frame
    // maximum of 0 is left out just like -1, and a custom frame hides the numbers given with it.
    for (const Case& c : cases) {
        StackFrameInfo frame;
        frame.has_frame = c.frame;
        frame.frame_is_custom = c.custom;
        frame.model_max = c.model_max;
        frame.frame_max_table = c.table;
        frame.frame_max_ceiling = c.hung;
        EXPECT_EQ(StackLimitText(frame).Utf8(), c.text);
    }
}

TEST_F(StackSummaryTest, InfoSheetFrames) {
    // Maps a frame choice to the sheet's value: 1005 gives frame 5, a custom frame gives -1, no
    // frame gives 0. The older flag counts only with choice 0, so choice 7 with the flag set still
    // gives 0.
    struct Case {
        Int32 choice;
        bool legacy;
        Int32 frame;
    } cases[] = {{1, false, -1}, {1005, false, 5}, {0, true, -1},
                 {0, false, 0},  {1000, false, 0}, {7, true, 0}};
    for (const Case& c : cases) {
        // A new object for every row keeps one row's flag from affecting the next.
        BaseObject* op = MakeCatalogue(1, 12);
        Data(op).SetInt32(kFrameChoice, c.choice);
        Data(op).SetBool(kLegacyCustomFrame, c.legacy);
        UpdateInfoSheetData(op);
        EXPECT_EQ(Sheet(op).frame_choice, c.frame) << c.choice;
        EXPECT_EQ(Sheet(op).projector_id, 1);
        EXPECT_EQ(Sheet(op).lens_id, 12);
    }
    // A new projector carries its sheet and summary from the start.
    BaseObject* fresh = Make();
    EXPECT_EQ(Sheet(fresh).frame_choice, 0);
    EXPECT_EQ(Text(fresh, kStackUnitLineFirst),
              "One machine: the shift on the Optics tab is the whole of it.");
    // Both updates must accept a null object and return; the check is that the test gets past
    // these calls.
    UpdateInfoSheetData(nullptr);
    UpdateStackSummaryText(nullptr);
}

TEST_F(StackSummaryTest, TheInfoSheetUpdateRefillsTheInfoTab) {
    BaseObject* op = MakeCatalogue(1, 12);
    UpdateInfoSheetData(op);
    EXPECT_EQ(Text(op, 6010), "Testa");
    EXPECT_EQ(Text(op, 6011), "Mesh One");
    EXPECT_EQ(Text(op, 6050), "L12");
    // Back to custom mode, every Info text is a dash again.
    Data(op).SetInt32(kProjectorKind, kCustomProjector);
    UpdateInfoSheetData(op);
    // The catalogue texts written above must be replaced, not just left alone, when the record no
    // longer applies.
    for (const Int32 id : kInfoTabParameters) EXPECT_EQ(Text(op, id), "-") << id;
}

}  // namespace
}  // namespace cinema
