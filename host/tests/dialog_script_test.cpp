/*
 * Tests the path of a dialog script from JSON text to whoever consumes it. ParseDialogScript, or
 * LoadDialogScript for a file, fills a DialogScript or refuses with a message naming the place of
 * the fault. ScriptDialogs and ScriptDialog then queue the content: steps wait per dialog for
 * TakeDialogStep, while answers wait for the next menu, colour chooser, text or file dialog shown.
 * The queues and the recorded failure outlive a single call, so the fixture resets them around
 * each of its tests. The random-input test only parses and does without the fixture.
 */
#include "host/dialog_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../../common_ketra/tests/text_mutations.h"
#include "dialog_script_checks.h"
#include "halyx_build_paths.h"
#include "host/dialogs.h"
#include "host/popup_menu.h"

namespace cinema {
namespace {

class DialogScriptTest : public ::testing::Test {
protected:
    // PendingDialogSteps counts over all dialogs, so the exact totals expected below hold only if
    // a test starts with empty queues; ReadsEveryStep, for one, ends with 7 steps still waiting.
    void SetUp() override { ResetDialogScripts(); }
    void TearDown() override { ResetDialogScripts(); }
};

TEST_F(DialogScriptTest, ReadsEveryStep) {
    DialogScript script;
    std::string error;
    // ASSERT rather than EXPECT: the lines below index into the parsed dialogs and steps, which a
    // refused script would not have.
    ASSERT_TRUE(ParseDialogScript(R"({"dialogs": [
        {"id": 1068745, "steps": [{"type": "orvel 8"}, {"type": "x", "gadget": 1000}, {"key": "down"},
                                  {"key": "enter", "gadget": 1000}, {"press": 2}, {"press": 0, "right": true},
                                  {"command": 1}, {"snapshot": "a.PNG"}, {"close": true}]},
        {"id": 7, "steps": []}]})",
                                  script, error))
        << error;
    ASSERT_EQ(script.dialogs.size(), 2u);
    EXPECT_EQ(script.dialogs[0].id, 1068745);
    EXPECT_EQ(script.dialogs[1].id, 7);
    const std::vector<DialogStep>& s = script.dialogs[0].steps;
    ASSERT_EQ(s.size(), 9u);
    EXPECT_EQ(s[0].kind, DialogStepKind::Type);
    EXPECT_EQ(s[0].text, "orvel 8");
    // A step that names no gadget reads as 0. The reader refuses a written 0, so the two cannot be
    // confused.
    EXPECT_EQ(s[0].gadget, 0);
    EXPECT_EQ(s[1].gadget, 1000);
    EXPECT_EQ(s[2].key, DialogStepKey::Down);
    EXPECT_EQ(s[3].key, DialogStepKey::Enter);
    EXPECT_EQ(s[3].gadget, 1000);
    EXPECT_EQ(s[4].kind, DialogStepKind::Press);
    // Rows count from 0, so this press is on the third row.
    EXPECT_EQ(s[4].row, 2);
    EXPECT_FALSE(s[4].right);
    EXPECT_TRUE(s[5].right);
    EXPECT_EQ(s[6].kind, DialogStepKind::Command);
    // A command's number is stored in the gadget field, which is why dialog_script_checks.h leaves
    // commands out of its test for gadgets below 0.
    EXPECT_EQ(s[6].gadget, 1);
    // The suffix is matched without regard to case, and the name keeps the case it was written in.
    EXPECT_EQ(s[7].text, "a.PNG");
    EXPECT_EQ(s[8].kind, DialogStepKind::Close);
    // Dialogs and steps are both counted from 0 here, so steps[4] is the fifth entry, the first
    // press.
    EXPECT_EQ(s[4].where, "dialogs[0].steps[4]");

    // Queued per dialog, taken in order.
    ScriptDialogs(script);
    // Nine steps from the first dialog and none from dialog 7.
    EXPECT_EQ(PendingDialogSteps(), 9u);
    // Dialog 7 was scripted with an empty list: asking for a step gives nothing and must not use
    // up one that waits for another dialog.
    EXPECT_FALSE(TakeDialogStep(7).has_value());
    EXPECT_EQ(TakeDialogStep(1068745)->text, "orvel 8");
    EXPECT_EQ(TakeDialogStep(1068745)->text, "x");
    // Two of the nine were taken; the empty take for dialog 7 did not change the count.
    EXPECT_EQ(PendingDialogSteps(), 7u);
}

TEST_F(DialogScriptTest, AScriptThatDoesNotReadNamesTheStep) {
    // Each row pairs a text with the start of the refusal it must get. In the row of 300 nested
    // brackets the limit is 256 levels, so the bracket at column 257 is the first one too deep and
    // is the place reported.
    const struct {
        std::string text;
        std::string error;
    } rows[] = {
        {R"([])", "a dialog script is a JSON object"},
        {R"({"dialogs": {}})", "dialogs: a list of dialogs is needed"},
        {R"({"dialogs": [], "extra": 1})", "extra: unknown member"},
        {R"({"dialogs": [{"steps": []}]})", "dialogs[0]: the dialog's id is missing"},
        {R"({"dialogs": [{"id": "x", "steps": []}]})", "dialogs[0].id: a 32-bit integer expected"},
        {R"({"dialogs": [{"id": 1, "steps": [{"wave": 1}]}]})",
         "dialogs[0].steps[0]: unknown step: it names none of type, key, press, command, snapshot, close"},
        {R"({"dialogs": [{"id": 1, "steps": [{"type": "a", "key": "up"}]}]})",
         "dialogs[0].steps[0]: a step does one thing; it names both type and key"},
        {R"({"dialogs": [{"id": 1, "steps": [{"type": 3}]}]})", "dialogs[0].steps[0].type: a text expected"},
        {R"({"dialogs": [{"id": 1, "steps": [{"key": "left"}]}]})",
         "dialogs[0].steps[0].key: not a key: \"left\" (up, down, enter or escape)"},
        {R"({"dialogs": [{"id": 1, "steps": [{"type": "a"}, {"press": -1}]}]})",
         "dialogs[0].steps[1].press: rows are counted from 0"},
        {R"({"dialogs": [{"id": 1, "steps": [{"snapshot": "a.jpg"}]}]})",
         "dialogs[0].steps[0].snapshot: a snapshot is written as a .png file"},
        {R"({"dialogs": [{"id": 1, "steps": [{"close": false}]}]})",
         "dialogs[0].steps[0].close: close takes true"},
        {R"({"dialogs": [{"id": 1, "steps": [{"command": 1, "gadget": 2}]}]})",
         "dialogs[0].steps[0].gadget: unknown member"},
        {R"({"dialogs": [{"id": 1, "steps": [{"key": "up", "gadget": 0}]}]})",
         "dialogs[0].steps[0].gadget: gadget identifiers are above 0"},
        {R"({"dialogs": [{"id": 1, "steps": [{"combo": 2}]}]})", "dialogs[0].steps[0].gadget: missing"},
        {R"({"dialogs": [{"id": 1, "steps": [{"value": "inf", "gadget": 4}]}]})",
         "dialogs[0].steps[0].value: a value is a finite number"},
        {R"({"dialogs": [{"id": 1, "steps": [{"click": 0}]}]})",
         "dialogs[0].steps[0].click: gadget identifiers are above 0"},
        {R"({"dialogs": [{"id": 1, "steps": [{"area": 5, "x": 3}]}]})", "dialogs[0].steps[0].y: missing"},
        {R"({"dialogs": [{"id": 1, "steps": [{"area": 5, "x": 3, "y": 4, "drag": 5}]}]})",
         "dialogs[0].steps[0]: a step does one thing; it names both area and drag"},
        {R"({"dialogs": [{"id": 1, "steps": [{"drag": 5, "path": []}]}]})",
         "dialogs[0].steps[0].path: a path of [x, y] points is needed"},
        {R"({"dialogs": [{"id": 1, "steps": [{"drag": 5, "path": [[1, 2], [3]]}]}]})",
         "dialogs[0].steps[0].path[1]: a point is [x, y]"},
        {R"({"dialogs": [{"id": 1, "steps": [{"wheel": 5, "delta": 120, "x": 1}]}]})",
         "dialogs[0].steps[0]: a wheel position needs both x and y"},
        {R"({"dialogs": [{"id": 1, "steps": [{"tick": -1}]}]})",
         "dialogs[0].steps[0].tick: a tick runs from 0 to 3600000 ms"},
        {R"({"dialogs": [{"id": 1, "steps": [{"tick": 3600001}]}]})",
         "dialogs[0].steps[0].tick: a tick runs from 0 to 3600000 ms"},
        {R"({"dialogs": [{"id": 1, "steps": [{"select": "Facade 1"}]}]})",
         "dialogs[0].steps[0].select: a list of object names is needed"},
        {R"({"dialogs": [{"id": 1, "steps": [{"select": ["Facade 1", 3]}]}]})",
         "dialogs[0].steps[0].select[1]: a text expected"},
        {std::string(300, '[') + std::string(300, ']'), "line 1, column 257: nested deeper than 256 levels"},
        // A key given twice: the second "dialogs" would drop every step of the first.
        {"{\"dialogs\": [{\"id\": 1, \"steps\": [{\"close\": true}]}],\n \"dialogs\": []}",
         "dialogs: the key is given twice (line 2)"},
        {R"({"dialogs": [{"id": 1, "steps": [{"click": 5, "click": 6}]}]})",
         "dialogs[0].steps[0].click: the key is given twice (line 1)"},
        {R"({"dialogs": [{"id": 1, "steps": [{"tick": 1e400}]}]})",
         "[json.exception.out_of_range.406] number overflow parsing '1e400' at dialogs[0].steps[0].tick "
         "(line 1)"},
    };
    for (const auto& row : rows) {
        // A new script for each row, so that the check for emptiness below speaks of this parse
        // alone.
        DialogScript script;
        std::string error;
        EXPECT_FALSE(ParseDialogScript(row.text, script, error)) << row.text;
        // Only as many characters as the row gives are compared, so a row may stop before the end
        // of a longer message. A message shorter than the row still fails.
        EXPECT_EQ(error.substr(0, row.error.size()), row.error) << row.text;
        // A refusal leaves no partial result, even where the fault comes late: the row with
        // "press": -1 has a readable step before it, and that step must not be handed out either.
        EXPECT_TRUE(script.dialogs.empty());
    }
    DialogScript script;
    std::string error;
    EXPECT_FALSE(ParseDialogScript("{\"dialogs\": [", script, error));
    // For text that breaks off, the detail is the JSON library's own wording, so only the words
    // "parse error" are looked for.
    EXPECT_NE(error.find("parse error"), std::string::npos) << error;
}

// Answers for menus, colour choosers and text dialogs stand among the steps; giving the script queues them,
// in script order, for whichever menu or dialog of their kind is shown next.
TEST_F(DialogScriptTest, AnswersForMenusAndDialogsAreQueuedForThem) {
    ClearShownPopupMenus();
    ClearShownDialogs();
    DialogScript script;
    std::string error;
    ASSERT_TRUE(ParseDialogScript(R"({"dialogs": [
        {"id": 1068746, "steps": [{"press": 0, "right": true}, {"menu": 900100}, {"text_answer": "Truss A"},
                                  {"colour": [1, 0.5, 0]}, {"menu": 0}, {"colour": null}, {"text_answer": null},
                                  {"file_answer": "out/hall"}, {"file_answer": null}]},
        {"id": 1068747, "steps": [{"menu": 900102}]}]})",
                                  script, error))
        << error;
    // The nine entries of the first dialog are split: the press is its one step, the other eight
    // are answers.
    ASSERT_EQ(script.dialogs[0].steps.size(), 1u);
    ASSERT_EQ(script.dialogs[0].answers.size(), 8u);
    // Answers keep their number among all entries of the list. This one is the second menu answer:
    // fourth among the answers, but entry 4 of the steps because the press is entry 0.
    EXPECT_EQ(script.dialogs[0].answers[3].where, "dialogs[0].steps[4]");
    ScriptDialogs(script);
    EXPECT_EQ(PendingDialogSteps(), 1u);  // the press; answers are no dialog's steps

    BaseContainer menu;
    menu.InsData(900100, String("Rename..."));
    menu.InsData(900102, String("Remove from group"));
    EXPECT_EQ(ShowPopupMenu(nullptr, MOUSEPOS, MOUSEPOS, menu, 584), 900100);
    // An answer of 0 matches no entry of the menu and is returned as it stands.
    EXPECT_EQ(ShowPopupMenu(nullptr, MOUSEPOS, MOUSEPOS, menu, 584), 0);
    EXPECT_EQ(ShowPopupMenu(nullptr, MOUSEPOS, MOUSEPOS, menu, 584), 900102);  // the second dialog's
    Vector colour(0.2, 0.2, 0.2);
    EXPECT_TRUE(GeChooseColor(colour));
    EXPECT_EQ(colour, Vector(1.0, 0.5, 0.0));
    // A null answer cancels, so the chooser returns false.
    EXPECT_FALSE(GeChooseColor(colour));
    String text("Group");
    EXPECT_TRUE(RenameDialog(text));
    EXPECT_EQ(text.Utf8(), "Truss A");
    EXPECT_FALSE(RenameDialog(text));
    // The file dialog takes the path, its forced suffix added, then the cancel.
    Filename file("Conference hall.pdf");
    EXPECT_TRUE(FileSelectDialog(file, FileSelectMode::Save, String("Export PDF"), String("pdf")));
    // The scripted path replaces the suggested name, and the suffix passed to the dialog is added:
    // "out/hall" with "pdf" becomes "out/hall.pdf".
    EXPECT_EQ(file.Utf8(), "out/hall.pdf");
    EXPECT_FALSE(FileSelectDialog(file, FileSelectMode::Save, String("Export PDF"), String("pdf")));
    // Cancelling leaves the caller's filename as the previous call set it.
    EXPECT_EQ(file.Utf8(), "out/hall.pdf");

    // Refusals particular to answers. A second action beside an answer is reported as an unknown
    // member, while two step actions together, such as type and key, get the message that a step
    // does one thing.
    const struct {
        const char* text;
        const char* error;
    } rows[] = {
        {R"({"dialogs": [{"id": 1, "steps": [{"menu": "900100"}]}]})",
         "dialogs[0].steps[0].menu: a 32-bit integer expected"},
        {R"({"dialogs": [{"id": 1, "steps": [{"menu": 1, "gadget": 2}]}]})",
         "dialogs[0].steps[0].gadget: unknown member"},
        {R"({"dialogs": [{"id": 1, "steps": [{"colour": [1, 2, 0]}]}]})",
         "dialogs[0].steps[0].colour: colour components run from 0 to 1"},
        {R"({"dialogs": [{"id": 1, "steps": [{"colour": [1, 0]}]}]})",
         "dialogs[0].steps[0].colour: [x, y, z]"},
        {R"({"dialogs": [{"id": 1, "steps": [{"text_answer": 5}]}]})",
         "dialogs[0].steps[0].text_answer: a text expected"},
        {R"({"dialogs": [{"id": 1, "steps": [{"text_answer": "a", "type": "b"}]}]})",
         "dialogs[0].steps[0].type: unknown member"},
        {R"({"dialogs": [{"id": 1, "steps": [{"file_answer": ""}]}]})",
         "dialogs[0].steps[0].file_answer: a file answer names a file (null cancels)"},
        {R"({"dialogs": [{"id": 1, "steps": [{"file_answer": ["a.pdf"]}]}]})",
         "dialogs[0].steps[0].file_answer: a text expected"},
    };
    for (const auto& row : rows) {
        EXPECT_FALSE(ParseDialogScript(row.text, script, error)) << row.text;
        EXPECT_EQ(error.substr(0, std::string(row.error).size()), row.error) << row.text;
    }
    ClearShownPopupMenus();
    ClearShownDialogs();
}

TEST_F(DialogScriptTest, FilesAreBoundedAndAFailureDropsTheQueuedSteps) {
    const std::filesystem::path folder = std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / "dialog-scripts";
    std::filesystem::create_directories(folder);
    const std::filesystem::path big = folder / "big.json";
    {
        // The text value alone is kMaxDialogScriptBytes long, so the JSON around it takes the file
        // over the limit. The enclosing block closes the stream, which puts all bytes in the file
        // before it is loaded.
        std::ofstream out(big);
        out << R"({"dialogs": [{"id": 1, "steps": [{"type": ")" << std::string(kMaxDialogScriptBytes, 'x')
            << R"("}]}]})";
    }
    DialogScript script;
    std::string error;
    EXPECT_FALSE(LoadDialogScript(big, script, error));
    EXPECT_EQ(error, big.string() + " is larger than 1 MiB");
    EXPECT_FALSE(LoadDialogScript(folder / "missing.json", script, error));
    // rfind from position 0 tests for a prefix; what follows "cannot read " is left open.
    EXPECT_EQ(error.rfind("cannot read ", 0), 0u) << error;

    const std::filesystem::path small = folder / "small.json";
    // The temporary stream is closed at the end of the statement, so the file is complete when the
    // next line loads it.
    std::ofstream(small) << R"({"dialogs": [{"id": 5, "steps": [{"key": "sideways"}]}]})";
    EXPECT_FALSE(LoadDialogScript(small, script, error));
    // The loader puts the file's path before the reader's own message, which still names the step.
    EXPECT_EQ(error, small.string() +
                         ": dialogs[0].steps[0].key: not a key: \"sideways\" (up, down, enter or escape)");

    // Steps queued without a place are named by their dialog and number.
    DialogStep a;
    a.kind = DialogStepKind::Type;
    DialogStep b;
    b.kind = DialogStepKind::Press;
    ScriptDialog(5, {a, b});
    // This step of dialog 6 is never taken. Dialog 5's queue is empty after the two takes below,
    // so only this step can show that a failure drops what waits for other dialogs as well.
    ScriptDialog(6, {a});
    ASSERT_TRUE(TakeDialogStep(5).has_value());
    const DialogStep second = *TakeDialogStep(5);
    // Numbers in this form count from 1, and the second step stays step 2 although the first has
    // already left the queue.
    EXPECT_EQ(second.where, "dialog 5, step 2");
    FailDialogScript(second, "no row");
    FailDialogScript(a, "later failures are not kept");
    // The first failure wins. Its text is put together from the step's place, the name of its kind
    // in brackets and the reason given.
    EXPECT_EQ(DialogScriptFailure(), "dialog 5, step 2 (press): no row");
    EXPECT_EQ(PendingDialogSteps(), 0u);
    ResetDialogScripts();
    EXPECT_TRUE(DialogScriptFailure().empty());
}

// Seeded mutations of scripts through the reader: every property of dialog_script_checks.h must hold. The
// libFuzzer target fuzz/dialog_script_fuzz.cpp searches the same properties without a bound.
TEST(DialogScriptRandomInput, MutatedScripts) {
    // The two large numbers lie one beyond either end of the 32-bit range, so mutations can reach
    // the integer check right at its edge.
    const std::vector<std::string> tokens = text_mutations::JsonTokens(
        {"\"dialogs\"", "\"id\"",      "\"steps\"",    "\"type\"",        "\"key\"",
         "\"press\"",   "\"command\"", "\"snapshot\"", "\"close\"",       "\"gadget\"",
         "\"right\"",   "\"up\"",      "\"enter\"",    "\"a.png\"",       "2147483648",
         "-2147483649", "\"menu\"",    "\"colour\"",   "\"text_answer\"", "null"});
    const std::vector<std::string> seeds = {
        R"({"dialogs": [{"id": 1068745, "steps": [{"type": "orvel 8"}, {"key": "down", "gadget": 1000},
            {"press": 2, "right": true}, {"command": 1}, {"snapshot": "a.png"}, {"close": true}]}]})",
        R"({"dialogs": [{"id": 5, "steps": [{"key": "enter"}]}, {"id": 6, "steps": []}]})",
        R"({"dialogs": [{"id": 5, "steps": [{"menu": 900100}, {"colour": [0, 0.5, 1]}, {"text_answer": "a"}]}]})",
    };
    // A fixed seed gives the same random sequence on each run, so an input that failed comes up
    // again.
    std::mt19937 rng(20260917u);
    int accepted = 0;
    std::set<std::string> refusals;
    for (int round = 0; round < 4000; ++round) {
        const std::string text = text_mutations::Mutate(seeds[round % seeds.size()], tokens, rng);
        std::string message;
        // An empty result covers both outcomes that are allowed, an accepted text and a refusal
        // with a reason; the message tells them apart. On a fault the test stops and prints the
        // input.
        ASSERT_EQ(dialog_script_checks::DialogScriptTextFault(text, &message), "") << "input: " << text;
        if (message.empty()) {
            ++accepted;
        } else {
            // Cut at the first colon, a refusal is reduced to the place it names: "dialogs[0].id:
            // a 32-bit integer expected" counts as "dialogs[0].id". A message without a colon is
            // kept whole.
            refusals.insert(message.substr(0, message.find(':')));
        }
    }
    // These lower bounds guard the test itself: if nearly all mutations were refused, or all for
    // the same few reasons, the properties would hold without much of the reader having run.
    EXPECT_GT(accepted, 20);
    EXPECT_GE(refusals.size(), 10u);
    for (const std::string& seed : seeds) EXPECT_EQ(dialog_script_checks::DialogScriptTextFault(seed), "");
}

TEST_F(DialogScriptTest, TheStepsOfGadgetsAreasAndTheClockRead) {
    DialogScript script;
    std::string error;
    ASSERT_TRUE(ParseDialogScript(R"({"dialogs": [{"id": 1069548, "steps": [
        {"combo": 3, "gadget": 1003}, {"value": 12000.5, "gadget": 1007}, {"click": 1021},
        {"area": 1015, "x": 40, "y": 12, "double": true, "right": true}, {"area": 1015, "x": 1, "y": 2},
        {"drag": 1017, "path": [[10, 5], [30, 5], [60, 6]]}, {"wheel": 1015, "delta": -240},
        {"wheel": 1015, "delta": 120, "x": 7, "y": 8}, {"tick": 140}, {"select": ["Facade 1", "Facade 2"]},
        {"select": []}]}]})",
                                  script, error))
        << error;
    const std::vector<DialogStep>& steps = script.dialogs[0].steps;
    ASSERT_EQ(steps.size(), 11u);
    EXPECT_EQ(steps[0].kind, DialogStepKind::Combo);
    // The chosen entry and the combo's identifier are separate fields; a click, by contrast,
    // carries its identifier as its own value and stores it in gadget.
    EXPECT_EQ(steps[0].entry, 3);
    EXPECT_EQ(steps[0].gadget, 1003);
    EXPECT_EQ(steps[1].kind, DialogStepKind::Value);
    EXPECT_DOUBLE_EQ(steps[1].value, 12000.5);
    EXPECT_EQ(steps[2].kind, DialogStepKind::Click);
    EXPECT_EQ(steps[2].gadget, 1021);
    EXPECT_EQ(steps[3].kind, DialogStepKind::Area);
    EXPECT_EQ((std::vector<Int32>{steps[3].gadget, steps[3].x, steps[3].y}),
              (std::vector<Int32>{1015, 40, 12}));
    EXPECT_TRUE(steps[3].double_click);
    EXPECT_TRUE(steps[3].right);
    // Flags left out of a step read as false.
    EXPECT_FALSE(steps[4].double_click || steps[4].right);
    EXPECT_EQ(steps[5].kind, DialogStepKind::Drag);
    EXPECT_EQ(steps[5].path, (std::vector<std::pair<Int32, Int32>>{{10, 5}, {30, 5}, {60, 6}}));
    EXPECT_EQ(steps[6].kind, DialogStepKind::Wheel);
    EXPECT_EQ(steps[6].delta, -240);
    // Without x and y a wheel step has no position and says so through this flag, so that a
    // missing position differs from one at 0, 0. Giving just one of the two is refused.
    EXPECT_FALSE(steps[6].at);
    EXPECT_TRUE(steps[7].at);
    EXPECT_EQ(steps[7].x, 7);
    EXPECT_EQ(steps[8].kind, DialogStepKind::Tick);
    EXPECT_EQ(steps[8].milliseconds, 140);
    EXPECT_EQ(steps[9].kind, DialogStepKind::Select);
    EXPECT_EQ(steps[9].names, (std::vector<std::string>{"Facade 1", "Facade 2"}));
    // An empty selection is a valid step, unlike the empty path of a drag, which is refused.
    EXPECT_TRUE(steps[10].names.empty());
    // A kind named just "step" would make a failure text such as "dialog 5, step 2 (press): no
    // row" useless for telling what was attempted.
    for (const DialogStep& step : steps) EXPECT_STRNE(DialogStepName(step.kind), "step");
}

}  // namespace
}  // namespace cinema
