/*
 * Tests the colour chooser and the rename dialog when their answers come from a script. A test
 * lines up answers, opens dialogs, and then checks both the value handed back and the record from
 * ShownDialogs. Answers and record live outside the fixture and are shared by all tests, so the
 * fixture clears them before and after each one. An empty optional stands for a cancel, and a
 * dialog with no answer left cancels too.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/dialogs.h"

namespace cinema {
namespace {

class ChoiceDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { ClearShownDialogs(); }
    void TearDown() override { ClearShownDialogs(); }
};

TEST_F(ChoiceDialogsTest, ColourChooserAnswersFromTheScriptAndCancelsWithout) {
    ScriptColourAnswers({Vector(1.0, 0.5, 0.0), std::nullopt});
    // Adds to the end of the script, so it answers the third dialog, after the cancel.
    QueueColourAnswer(Vector(0.0, 0.0, 1.0));
    const Vector casing(0.2, 0.2, 0.2);
    const struct {
        bool chosen;
        Vector after;
    } rows[] = {
        {true, Vector(1.0, 0.5, 0.0)},
        {false, casing},  // cancelled: unchanged
        {true, Vector(0.0, 0.0, 1.0)},
        {false, casing},  // no answer left
    };
    for (const auto& row : rows) {
        Vector colour = casing;
        EXPECT_EQ(GeChooseColor(colour), row.chosen);
        EXPECT_EQ(colour, row.after);
    }
    const std::vector<ShownDialog> shown = ShownDialogs();
    ASSERT_EQ(shown.size(), std::size(rows));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].kind, DialogKind::Colour);
        // The record keeps the colour the dialog opened with, even where an answer replaced it.
        EXPECT_EQ(shown[i].colour, casing);
        EXPECT_EQ(shown[i].answered, rows[i].chosen);
    }
}

TEST_F(ChoiceDialogsTest, TextInputIsPrefilledAndAnsweredInOrder) {
    // Three answers serve four dialogs; the last row finds none left and keeps its text.
    ScriptTextAnswers({String("Truss A"), std::nullopt, String("")});
    const struct {
        const char* before;
        bool entered;
        const char* after;
    } rows[] = {
        {"Group", true, "Truss A"},
        {"Group", false, "Group"},  // cancelled
        {"Group", true, ""},        // an empty text is an answer; the caller refuses it
        {"Balcony", false, "Balcony"},
    };
    for (const auto& row : rows) {
        String text(row.before);
        EXPECT_EQ(RenameDialog(text), row.entered);
        EXPECT_EQ(text.Utf8(), row.after);
    }
    const std::vector<ShownDialog> shown = ShownDialogs();
    ASSERT_EQ(shown.size(), std::size(rows));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].kind, DialogKind::TextInput);
        // What is recorded is the text filled in beforehand, not the one entered.
        EXPECT_EQ(shown[i].text, rows[i].before);
        EXPECT_EQ(shown[i].answered, rows[i].entered);
    }
}

TEST_F(ChoiceDialogsTest, EachKindKeepsItsOwnAnswers) {
    // A question's scripted answer is not taken by a colour or text dialog, nor the other way round.
    ScriptDialogAnswers({DialogAnswer::No});
    ScriptTextAnswers({String("Front")});
    Vector colour(0.1, 0.1, 0.1);
    // Cancels although a question answer and a text answer are waiting, and must leave both for
    // the calls below.
    EXPECT_FALSE(GeChooseColor(colour));
    EXPECT_EQ(QuestionDialog(DialogKind::YesNo, "Replace?"), DialogAnswer::No);
    String text("Group");
    EXPECT_TRUE(RenameDialog(text));
    EXPECT_EQ(text.Utf8(), "Front");
    ClearShownDialogs();
    QueueColourAnswer(Vector(1.0, 1.0, 1.0));
    QueueTextAnswer(String("x"));
    ClearShownDialogs();  // forgets the queued answers as well
    EXPECT_FALSE(GeChooseColor(colour));
    EXPECT_FALSE(RenameDialog(text));
}

}  // namespace
}  // namespace cinema
