// Scripted steps on an open non-modal window: combo entries, values, clicks, presses, drags and wheel turns
// in its user areas, the clock's ticks and the whole window's snapshot.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "halyx_build_paths.h"
#include "host/dialog.h"
#include "host/dialog_script.h"
#include "host/input_events.h"
#include "host/jobs.h"
#include "host/user_area.h"
#include "scripted_steps.h"

namespace cinema {
namespace {

// The scripts in this file spell these identifiers as plain numbers inside their JSON, and the
// expected command strings repeat them. A changed constant therefore needs the same change in both
// places.
constexpr Int32 kWindowId = 1069548;
constexpr Int32 kBrand = 1003;
constexpr Int32 kSlider = 1007;
constexpr Int32 kClose = 1021;
constexpr Int32 kPinned = 1022;
constexpr Int32 kResults = 1015;

// Logs its presses, drags (the loop's movements) and wheel turns, in its own pixels.
class ResultsArea : public GeUserArea {
public:
    // This is a lower limit only: the area is added with scaling in both directions, so it can be
    // larger in the 900 x 500 window. The wheel test asks for the real rectangle instead of
    // relying on 300 x 200.
    bool GetMinSize(Int32& width, Int32& height) override {
        width = 300;
        height = 200;
        return true;
    }
    // Sorts a message by device first and by channel second. Keyboard messages leave at once,
    // wheel turns next, and whatever remains is taken as a mouse press. Each branch adds readable
    // lines to the log, which the tests compare as a whole, so both wording and order count.
    bool InputEvent(const BaseContainer& msg) override {
        Int32 x = msg.GetInt32(BFM_INPUT_X);
        Int32 y = msg.GetInt32(BFM_INPUT_Y);
        // Messages carry window positions. The area lies below the filter row, so without this
        // conversion a press scripted at 40,12 would be logged with the row's height added to its
        // 12.
        Global2Local(&x, &y);
        const Int32 channel = msg.GetInt32(BFM_INPUT_CHANNEL);
        if (msg.GetInt32(BFM_INPUT_DEVICE) == BFM_INPUT_KEYBOARD) {
            // For a typed character the channel is its code point and the string its text, giving
            // "key 97 'a'". Enter has a key code but no text, so its quotes stay empty.
            log.push_back("key " + std::to_string(channel) + " '" + msg.GetString(BFM_INPUT_ASC).Utf8() + "'");
            return true;
        }
        if (channel == BFM_INPUT_MOUSEWHEEL) {
            log.push_back("wheel " + std::to_string(msg.GetInt32(BFM_INPUT_VALUE)) + " at " +
                          std::to_string(x) + "," + std::to_string(y));
            return true;
        }
        // The words come in a fixed order: button, double, shift, position. A channel other than
        // the right button is written as "left".
        log.push_back(std::string(channel == BFM_INPUT_MOUSERIGHT ? "right" : "left") +
                      (msg.GetBool(BFM_INPUT_DOUBLECLICK) ? " double" : "") +
                      ((msg.GetInt32(BFM_INPUT_QUALIFIER) & QUALIFIER_SHIFT) ? " shift" : "") + " at " +
                      std::to_string(x) +
                      "," + std::to_string(y));
        // Without the flag a press ends here, so the plain press tests see one line per press. A
        // test of dragging has to set it before its steps run.
        if (!drags) return true;
        // The loop starts from the local press position and follows the left button.
        MouseDragStart(BFM_INPUT_MOUSELEFT, x, y, 0);
        Float dx = 0.0, dy = 0.0;
        // Each call that continues yields the movement since the previous point, not the distance
        // from the start. A path of 10,5 then 30,5 then 60,9 gives "moved 20,0" and "moved 30,4".
        // The end of the path ends the loop, so a path of one point logs no movement.
        while (MouseDrag(&dx, &dy, nullptr) == MOUSEDRAGRESULT::CONTINUE)
            log.push_back("moved " + std::to_string(static_cast<int>(dx)) + "," +
                          std::to_string(static_cast<int>(dy)));
        MouseDragEnd();
        log.push_back("released");
        return true;
    }
    bool drags = false;
    std::vector<std::string> log;
};

class SearchWindow : public GeDialog {
public:
    // The four filter gadgets share one row of a group. The group is closed before the user area
    // is added, which puts the area underneath and gives it a vertical offset that the position
    // tests depend on. The area's gadget has to exist before the object is attached to its
    // identifier.
    bool CreateLayout() override {
        GroupBegin(0, BFH_SCALEFIT, 4, 1, String(), 0);
        AddComboBox(kBrand, BFH_LEFT, 240, 0);
        AddEditSlider(kSlider, BFH_SCALEFIT, 180, 0);
        AddButton(kClose, BFH_RIGHT, 0, 0, "Close");
        AddCheckbox(kPinned, BFH_LEFT, 0, 0, "Pinned");
        GroupEnd();
        AddUserArea(kResults, BFH_SCALEFIT | BFV_SCALEFIT);
        AttachUserArea(results, kResults, USERAREAFLAGS_COREMESSAGE);
        return true;
    }
    bool InitValues() override {
        // The entries' identifiers are 0 and 3, not consecutive positions. A combo step names the
        // identifier, so 3 selects "Corvessa" and 9 has no entry.
        AddChild(kBrand, 0, "All brands");
        AddChild(kBrand, 3, "Corvessa");
        // Starts at 0, runs from 0 to 40000 and moves in steps of 500. The slider tests derive
        // their expected values from these limits.
        SetInt32(kSlider, 0, 0, 40000, 500);
        // The period is in milliseconds of the host clock, which the tick steps move on.
        SetTimer(40);
        return true;
    }
    // Logs the gadget with the value it holds at the time of the command, so the log shows what
    // the dialog would read back, not what the step asked for. A button holds no number and keeps
    // the initial 0, hence "1021=0" for Close.
    bool Command(Int32 id, const BaseContainer& msg) override {
        Int32 value = 0;
        GetInt32(id, value);
        commands.push_back(std::to_string(id) + "=" + std::to_string(value));
        // Closing comes after the logging, so the click that ends the window is still recorded.
        if (id == kClose) Close();
        return true;
    }
    // Keeps the clock's time instead of a count, so a test can tell that each tick came at its own
    // due moment and not in a bunch at the end of a step.
    void Timer(const BaseContainer&) override { ticks.push_back(maxon::ClockMilliseconds()); }

    ResultsArea results;
    std::vector<std::string> commands;
    std::vector<Int64> ticks;
};

using DialogSteps = OpenWindowTest<SearchWindow, kWindowId, 900, 500>;

TEST_F(DialogSteps, GadgetStepsSendTheirCommands) {
    // 12345 is 24.69 steps of 500, so it goes to step 25, which is 12500. 99000 is cut to 40000.
    // The two clicks on the check box switch it on and off again, giving 1 and then 0.
    Run(R"({"combo": 3, "gadget": 1003}, {"value": 12345, "gadget": 1007}, {"value": 99000, "gadget": 1007},
           {"click": 1022}, {"click": 1022}, {"click": 1021}, {"command": 1003})");
    // The slider snaps to its step of 500 and stops at its maximum; Close ends the window, so the step
    // after it is not taken.
    EXPECT_EQ(window.commands,
              (std::vector<std::string>{"1003=3", "1007=12500", "1007=40000", "1022=1", "1022=0", "1021=0"}));
    EXPECT_FALSE(window.IsOpen());
    EXPECT_TRUE(DialogScriptFailure().empty());
    // The one step left is the command for 1003. A window closed by its own script keeps the
    // remaining steps queued, and that is not a failure.
    EXPECT_EQ(PendingDialogSteps(), 1u);
}

// Text typed into a number field or slider is read as the user leaves the field: a plain number is entered
// (the slider snapping to its step and stopping at its end), anything else changes nothing. A dialog may read
// its fields' texts itself.
TEST_F(DialogSteps, TextTypedIntoASliderIsReadAsTheUserLeavesIt) {
    // Six texts give three commands. "12345" snaps to 12500, " 8e3 " is 8000 despite its blanks,
    // and "99999" stops at 40000. "abc", "0x10" and "inf" send nothing and do not fail the script
    // either.
    Run(R"({"type": "12345", "gadget": 1007}, {"type": " 8e3 ", "gadget": 1007}, {"type": "abc", "gadget": 1007},
           {"type": "0x10", "gadget": 1007}, {"type": "inf", "gadget": 1007}, {"type": "99999", "gadget": 1007})");
    EXPECT_TRUE(DialogScriptFailure().empty()) << DialogScriptFailure();
    EXPECT_EQ(window.commands, (std::vector<std::string>{"1007=12500", "1007=8000", "1007=40000"}));
    EXPECT_EQ(window.FocusedGadget(), kSlider);
    // Typing into a disabled slider is refused with false, and the value from the last accepted
    // text, 40000, stays.
    window.Enable(kSlider, false);
    EXPECT_FALSE(window.TypeText(kSlider, String("500")));
    Int32 value = 0;
    ASSERT_TRUE(window.GetInt32(kSlider, value));
    EXPECT_EQ(value, 40000);
}

// The accepted forms are an optional single sign, digits with a point, an exponent, and blanks
// around the number. Words such as "inf", hexadecimal, a decimal comma and a number too large to
// hold, such as 1e999, are refused.
TEST(ReadPlainNumber, TakesPlainDecimalNumbersOnly) {
    const struct {
        const char* text;
        bool read;
        Float value;
    } cases[] = {{"12", true, 12.0},    {"-3.5", true, -3.5},  {"+4", true, 4.0},   {" 7\t", true, 7.0},
                 {"1e3", true, 1000.0}, {".5", true, 0.5},     {"-0", true, 0.0},   {"", false, 0.0},
                 {"  ", false, 0.0},    {"abc", false, 0.0},   {"inf", false, 0.0}, {"nan", false, 0.0},
                 {"0x1A", false, 0.0},  {"1e999", false, 0.0}, {"1,5", false, 0.0}, {"+-1", false, 0.0},
                 {"++1", false, 0.0},   {".", false, 0.0},     {"1 2", false, 0.0}, {"e5", false, 0.0}};
    for (const auto& c : cases) {
        // No row expects -99, so a call that reports success without storing a number is caught.
        // After a refusal the value is not looked at.
        Float value = -99.0;
        EXPECT_EQ(ReadPlainNumber(c.text, value), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(value, c.value) << c.text;
            // 0.0 and -0.0 compare equal, so the check above cannot tell them apart and the sign
            // bit is compared separately.
            EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;  // "-0" reads as 0
        }
    }
}

// A window that reads its slider's text in thousands ("12k") and says why it refuses another.
class ThousandsWindow : public SearchWindow {
public:
    // Takes over the reading of the field's text. "12k" loses its last letter, "12" is read as a
    // plain number and multiplied to 12000. Returning false leaves the field's value alone and
    // sends no command.
    bool ReadNumberText(Int32 id, const String& text, Float& value) override {
        std::string t = text.Utf8();
        // The empty test has to come first, because back() on an empty string is undefined.
        if (t.empty() || t.back() != 'k') {
            refused.push_back(t);
            return false;
        }
        t.pop_back();
        // The scaling waits for a successful read. A text such as "xk" is turned down here and is
        // not added to the refused list, which holds only texts without the suffix.
        if (!ReadPlainNumber(t, value)) return false;
        value *= 1000.0;
        return true;
    }
    std::vector<std::string> refused;
};

// The shared fixture opens a SearchWindow, so this test resets the scripts, opens its own window
// and closes it by hand.
TEST(DialogNumberText, ADialogReadsItsFieldsTextsItself) {
    ResetDialogScripts();
    ThousandsWindow window;
    ASSERT_TRUE(window.Open(DLG_TYPE::ASYNC, kWindowId, -1, -1, 900, 500));
    EXPECT_TRUE(window.TypeText(kSlider, String("12k")));
    // A refused text still answers true, because the field did take the typing. That differs from
    // a disabled field, where TypeText answers false. The refusal shows in the missing command and
    // in the refused list.
    EXPECT_TRUE(window.TypeText(kSlider, String("3000")));
    EXPECT_EQ(window.commands, (std::vector<std::string>{"1007=12000"}));
    EXPECT_EQ(window.refused, (std::vector<std::string>{"3000"}));
    CloseOpenDialogs();
}

TEST_F(DialogSteps, DisabledGadgetsIgnoreTheStepAndMissingOnesFailTheScript) {
    window.Enable(kSlider, false);
    // A step on a disabled gadget counts as done without effect: no command is logged and the
    // script goes on.
    Run(R"({"value": 800, "gadget": 1007})");
    EXPECT_TRUE(window.commands.empty());
    EXPECT_TRUE(DialogScriptFailure().empty());
    // Each row is a step that cannot be carried out and the part of the message that has to name
    // the reason. A gadget of the wrong kind is reported like a missing one: 1007 exists, but it
    // is no combo box.
    const struct {
        std::string step;
        std::string failure;
    } cases[] = {
        {R"({"combo": 9, "gadget": 1003})", "(combo): the combo box 1003 has no entry 9"},
        {R"({"combo": 0, "gadget": 1007})", "(combo): the dialog has no combo box 1007"},
        {R"({"value": 1, "gadget": 1003})", "(value): the dialog has no number field or slider 1003"},
        {R"({"click": 1015})", "(click): the dialog has no button or check box 1015"},
        {R"({"area": 1003, "x": 1, "y": 1})", "(area): the dialog has no user area 1003"},
        {R"({"wheel": 77, "delta": 120})", "(wheel): the dialog has no user area 77"},
        // A point whose window position would overflow 32 bits (the area lies below the filter row).
        {R"({"area": 1015, "x": 1, "y": 2147483647})",
         "(area): a point of the user area 1015 lies beyond the window's coordinates (32-bit integers)"},
        {R"({"drag": 1015, "path": [[1, 1], [5, 2147483647]]})",
         "(drag): a point of the user area 1015 lies beyond the window's coordinates (32-bit integers)"},
        {R"({"wheel": 1015, "delta": 120, "x": 3, "y": 2147483647})",
         "(wheel): a point of the user area 1015 lies beyond the window's coordinates (32-bit integers)"},
        // A snapshot that cannot be written says why: its folder cannot be made through a device.
        {R"({"snapshot": "/dev/null/sub/window.png"})",
         "(snapshot): cannot write the snapshot: cannot make the folder \"/dev/null/sub\": Not a directory"},
    };
    for (const auto& c : cases) {
        ResetDialogScripts();
        // The first row uses the window the fixture opened. Each failing step closes it, as the
        // last check of the loop confirms, so the later rows need a new opening.
        if (!window.IsOpen()) {
            ASSERT_TRUE(window.Open(DLG_TYPE::ASYNC, kWindowId, -1, -1, 900, 500));
        }
        Run(c.step);
        // Only a part is searched for, since the full message also names the dialog and the number
        // of the step.
        EXPECT_NE(DialogScriptFailure().find(c.failure), std::string::npos) << DialogScriptFailure();
        EXPECT_FALSE(window.IsOpen());
    }
}

TEST_F(DialogSteps, AreaPressesAndWheelTurnsArriveAtTheirPixel) {
    // The first wheel step gives no position and is expected at the centre of the area. The second
    // gives one and is expected exactly there.
    Run(R"({"area": 1015, "x": 40, "y": 12}, {"area": 1015, "x": 5, "y": 6, "double": true},
           {"area": 1015, "x": 7, "y": 8, "right": true}, {"wheel": 1015, "delta": -240},
           {"wheel": 1015, "delta": 120, "x": 3, "y": 4})");
    const LayoutRect r = window.GadgetRect(kResults);
    // The centre comes from the laid-out rectangle in whole pixels, so the expectation follows the
    // layout if the filter row changes its height.
    const std::string centre = std::to_string(r.width / 2) + "," + std::to_string(r.height / 2);
    EXPECT_EQ(window.results.log,
              (std::vector<std::string>{"left at 40,12", "left double at 5,6", "right at 7,8",
                                        "wheel -240 at " + centre, "wheel 120 at 3,4"}));
    EXPECT_GT(r.y, 0);  // the area lies below the filter row: the positions were made local
}

// Text typed into a user area arrives as one key message per character (its code point and text), Enter
// as its key; a press may hold Shift. An edit-text-only step into a missing gadget still fails.
TEST_F(DialogSteps, KeysTypedIntoAnAreaAndShiftPresses) {
    // The text has two characters but three bytes in UTF-8. It has to arrive as two messages, 97
    // and 233, and the second carries both bytes of its character as text.
    Run(R"({"area": 1015, "x": 4, "y": 5, "shift": true}, {"type": "aé", "gadget": 1015},
           {"key": "enter", "gadget": 1015})");
    EXPECT_TRUE(DialogScriptFailure().empty()) << DialogScriptFailure();
    EXPECT_EQ(window.results.log,
              (std::vector<std::string>{"left shift at 4,5", "key 97 'a'", "key 233 '\xC3\xA9'",
                                        "key " + std::to_string(KEY_ENTER) + " ''"}));
}

TEST_F(DialogSteps, ADragWalksItsPathInTheAreasDragLoop) {
    window.results.drags = true;
    // The first point of a path is the press and each later one a movement. The second drag has a
    // single point, so it is pressed and released without moving.
    Run(R"({"drag": 1015, "path": [[10, 5], [30, 5], [60, 9]]}, {"drag": 1015, "path": [[1, 1]]})");
    EXPECT_EQ(window.results.log, (std::vector<std::string>{"left at 10,5", "moved 20,0", "moved 30,4",
                                                            "released", "left at 1,1", "released"}));
    // The area's loop took each point that was queued for it; a point left over would be met by
    // the next drag.
    EXPECT_EQ(PendingPointerSteps(), 0u);
}

TEST_F(DialogSteps, TicksMoveTheClockAndFireTheTimersInOrder) {
    const Int64 start = maxon::ClockMilliseconds();
    // The first step fires at 40 and 80 and leaves the clock at 100. A step of 0 changes nothing.
    // The next 60 reach 160 and fire at 120 and 160: the timer keeps its rhythm across steps, and
    // a tick due exactly at the end is included.
    Run(R"({"tick": 100}, {"tick": 0}, {"tick": 60})");
    EXPECT_EQ(window.ticks, (std::vector<Int64>{start + 40, start + 80, start + 120, start + 160}));
    EXPECT_EQ(maxon::ClockMilliseconds(), start + 160);
}

TEST_F(DialogSteps, ASnapshotOfTheOpenWindowIsWritten) {
    const std::filesystem::path folder = std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / "dialogs";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "dialog_steps_window.png";
    // A picture from an earlier run would let the test pass without a new one being written.
    std::filesystem::remove(file);
    // The raw string is interrupted to insert the path, then resumed to close the JSON.
    Run(R"({"combo": 3, "gadget": 1003}, {"snapshot": ")" + file.string() + R"("})");
    EXPECT_TRUE(DialogScriptFailure().empty()) << DialogScriptFailure();
    BaseBitmap picture;
    ASSERT_EQ(picture.Init(Filename(file.string())), ImageResult::Ok);
    EXPECT_EQ(picture.GetBw(), 900);
    EXPECT_EQ(picture.GetBh(), 500);
    EXPECT_TRUE(window.IsOpen());
}

// A snapshot and a texts file make their folder with its parents, as the report batch makes its own; a folder
// that cannot be made fails the script with the reason, and nothing is made through a link to nothing.
TEST_F(DialogSteps, SnapshotsAndTextsMakeTheirFolderWithItsParents) {
    namespace fs = std::filesystem;
    // The process number keeps test processes that run side by side out of each other's folders.
    const fs::path root = fs::temp_directory_path() / ("halyx-dialog-folders-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path made = root / "made" / "with" / "parents";
    // None of the three folder levels exists yet. The snapshot creates them, and the texts step
    // then adds one more level below a folder that is already there.
    Run(R"({"snapshot": ")" + (made / "window.png").string() + R"("}, {"texts": ")" +
        (made / "deeper" / "window.txt").string() + R"("})");
    EXPECT_TRUE(DialogScriptFailure().empty()) << DialogScriptFailure();
    EXPECT_TRUE(fs::is_regular_file(made / "window.png"));
    EXPECT_TRUE(fs::is_regular_file(made / "deeper" / "window.txt"));

    // The temporary stream closes at the end of this statement, so the file is complete before the
    // script meets it.
    std::ofstream(root / "afile") << "kept";
    // The link's target is never created, so the link exists while the path behind it does not.
    fs::create_symlink(root / "missing", root / "dangling");
    const std::string r = root.string();
    // There are three ways for a folder to be impossible: a plain file in the middle of the path,
    // a plain file where the folder itself should be, and a link that leads nowhere. Each has its
    // own wording, so the user learns which part of the path is in the way.
    const struct {
        std::string step;
        std::string failure;
    } cases[] = {
        {R"({"snapshot": ")" + r + R"(/afile/sub/w.png"})",
         "(snapshot): cannot write the snapshot: cannot make the folder \"" + r + "/afile/sub\": Not a directory"},
        {R"({"snapshot": ")" + r + R"(/afile/w.png"})",
         "(snapshot): cannot write the snapshot: cannot make the folder \"" + r + "/afile\": it is not a folder"},
        {R"({"texts": ")" + r + R"(/dangling/sub/t.txt"})",
         "(texts): cannot write " + r + "/dangling/sub/t.txt: cannot make the folder \"" + r +
             "/dangling/sub\": \"" + r + "/dangling\" is a link to a missing path"},
    };
    for (const auto& c : cases) {
        ResetDialogScripts();
        if (!window.IsOpen()) {
            ASSERT_TRUE(window.Open(DLG_TYPE::ASYNC, kWindowId, -1, -1, 900, 500));
        }
        Run(c.step);
        EXPECT_NE(DialogScriptFailure().find(c.failure), std::string::npos) << DialogScriptFailure();
    }
    // Creating folders through the link would have made this path appear. The plain file must
    // likewise still hold its text.
    EXPECT_FALSE(fs::exists(root / "missing"));
    std::ifstream kept(root / "afile");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
    fs::remove_all(root);
}

}  // namespace
}  // namespace cinema
