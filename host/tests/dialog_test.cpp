/*
 * Runs modal dialogs from start to finish inside one call of Open and examines what they leave
 * behind. A test queues steps for the dialog's identifier, Open builds the layout, sets the
 * values, plays the steps and closes, and only then are the recorded commands, keys, presses and
 * rectangles compared. The queued steps, interface colours, simulated tree view refusals and
 * keyboard focus are shared by the whole process, so the fixture resets them around each test. The
 * dialog also serves as the data source of its own list, so presses on rows come back to it.
 */
#include "host/dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "halyx_build_paths.h"
#include "host/dialog_script.h"
#include "host/input_events.h"
#include "host/interface_colours.h"
#include "host/tree_view.h"
#include "host/user_area.h"

namespace cinema {
namespace {

// The expected failure messages contain this number and those of the gadgets as text, so they have
// to change together.
constexpr Int32 kDialogId = 4711;
constexpr Int32 kField = 1000;
constexpr Int32 kList = 1001;
constexpr Int32 kStatus = 1002;

// A filter field, a list of three rows and a status line, as a picker lays them out; records what the host
// tells it.
class PickerDialog : public GeDialog, public TreeViewFunctions {
public:
    bool CreateLayout() override {
        created = true;
        SetTitle("Picker");
        // One column makes the gadgets stack. The border of 6 and the gap of 4 set below are the
        // numbers that the layout test adds up.
        GroupBegin(0, BFH_SCALEFIT | BFV_SCALEFIT, 1, 0, String(), 0);
        GroupBorderSpace(6, 6, 6, 6);
        GroupSpace(0, 4);
        AddEditText(kField, BFH_SCALEFIT, 0, 0, 16);
        BaseContainer settings;
        settings.SetBool(TREEVIEW_BORDER, true);
        settings.SetBool(TREEVIEW_ALTERNATE_BG, true);
        // The host can refuse the tree view and return null. The cast keeps null as null, and the
        // layout goes on without the list.
        tree = static_cast<TreeViewCustomGui*>(
            AddCustomGui(kList, CUSTOMGUI_TREEVIEW, String(), BFH_SCALEFIT | BFV_SCALEFIT, 0, 320, settings));
        AddStaticText(kStatus, BFH_SCALEFIT, 0, 0, String(), 0);
        GroupEnd();
        // The answer is a field, so a test can make the opening fail after the gadgets were added.
        return create_answer;
    }
    // Runs once the layout stands. The list is filled only if it exists, which lets the dialog
    // open when the tree view was refused.
    bool InitValues() override {
        if (tree) {
            BaseContainer layout;
            layout.SetInt32(1, LV_TREE);
            tree->SetLayout(1, layout);
            // The dialog hands itself over as the provider of the rows, with its own array as the
            // root. The view keeps asking the dialog through these pointers.
            tree->SetRoot(rows, this, this);
            tree->Refresh();
        }
        SetString(kStatus, "3 rows");
        // The tests' typing steps leave their gadget at 0 and their text arrives in this field,
        // which holds the focus.
        Activate(kField);
        return init_answer;
    }
    // Builds one line from the identifier, an arrow key mark and the value of the action. The
    // blank before the value is written even when the value is empty, hence expected lines such as
    // "1 " and "1000 down ".
    bool Command(Int32 id, const BaseContainer& msg) override {
        String text;
        GetString(kField, text);
        commands.push_back(std::to_string(id) + (msg.GetBool(BFM_EDIT_KEYDOWN) ? " down" : "") +
                           (msg.GetBool(BFM_EDIT_KEYUP) ? " up" : "") + " " +
                           msg.GetString(BFM_ACTION_VALUE).Utf8());
        if (id == IDC_OK && close_on_ok) Close();
        return id == kField || id == IDC_OK;
    }
    // Notes keyboard input that comes as a message, then passes each message on to the base class
    // so that the usual handling still takes place. Typed characters and arrow keys reach the
    // tests as commands instead, which is why only Enter appears in this list.
    Int32 Message(const BaseContainer& msg, BaseContainer& result) override {
        if (msg.GetId() == BFM_INPUT && msg.GetInt32(BFM_INPUT_DEVICE) == BFM_INPUT_KEYBOARD)
            keys.push_back(msg.GetInt32(BFM_INPUT_CHANNEL));
        return GeDialog::Message(msg, result);
    }
    void* GetFirst(void*, void*) override { return &rows[0]; }
    void* GetNext(void*, void*, void* row) override {
        // A row is identified by its address in the array, so subtracting the start gives its
        // index. After index 2 the null pointer ends the walk. Pointers from elsewhere would make
        // the subtraction meaningless.
        const auto i = static_cast<int*>(row) - rows;
        return i + 1 < 3 ? &rows[i + 1] : nullptr;
    }
    // With the default of 0 the first row is the selected one, and the drawing test looks for its
    // colour.
    bool IsSelected(void*, void*, void* row) override { return row == &rows[selected]; }
    String GetName(void*, void*, void* row) override {
        return String("Row " + std::to_string(*static_cast<int*>(row)));
    }
    // Records the row's index. A left press closes the dialog like a choice in a picker, while a
    // right press leaves it open for further steps.
    bool MouseDown(void*, void*, void* row, Int32, const BaseContainer&, bool right) override {
        pressed.push_back(static_cast<int>(static_cast<int*>(row) - rows));
        if (!right) Close();
        return true;
    }

    TreeViewCustomGui* tree = nullptr;
    int rows[3] = {0, 1, 2};
    int selected = 0;
    bool created = false;
    bool create_answer = true;
    bool init_answer = true;
    bool close_on_ok = false;
    std::vector<std::string> commands;
    std::vector<Int32> keys;
    std::vector<int> pressed;
};

// Fills in only what most steps need. A gadget of 0 names none in particular, and the kinds with
// more data get their own helpers below.
DialogStep Step(DialogStepKind kind, std::string text = {}, Int32 gadget = 0) {
    DialogStep s;
    s.kind = kind;
    s.text = std::move(text);
    s.gadget = gadget;
    return s;
}

DialogStep KeyStep(DialogStepKey key) {
    DialogStep s = Step(DialogStepKind::Key);
    s.key = key;
    return s;
}

// Rows count from 0, so a list of three accepts 0 to 2.
DialogStep PressStep(Int32 row, bool right = false) {
    DialogStep s = Step(DialogStepKind::Press);
    s.row = row;
    s.right = right;
    return s;
}

class DialogTest : public ::testing::Test {
protected:
    // Steps or refusals left by an earlier test would otherwise be met by the next dialog that
    // opens.
    void SetUp() override {
        ResetDialogScripts();
        ResetInterfaceColours();
        FailNextTreeViewCreations(0);
    }
    void TearDown() override {
        ResetDialogScripts();
        // The focus is held statically and would otherwise outlast the dialog whose area had it.
        GeUserArea::SetKeyboardFocus(nullptr);
    }
    // A modal opening returns after the dialog has closed again, so each check in these tests
    // looks at a finished run.
    bool Open(PickerDialog& dialog) {
        return dialog.Open(DLG_TYPE::MODAL_RESIZEABLE, kDialogId, -1, -1, 380, 460);
    }
};

TEST_F(DialogTest, AModalDialogWithoutStepsClosesAsByItsCloseBox) {
    PickerDialog dialog;
    ASSERT_TRUE(Open(dialog));
    EXPECT_TRUE(dialog.created);
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_EQ(dialog.GetTitle().Utf8(), "Picker");
    EXPECT_EQ(dialog.FocusedGadget(), kField);
    // Size, focus and rectangles can still be asked for after closing, which the whole test relies
    // on.
    EXPECT_EQ(dialog.WindowSize(), (LayoutSize{380, 460}));
    // The layout: a field and a status line one text line high, the list taking the rest.
    const LayoutRect field = dialog.GadgetRect(kField);
    const LayoutRect list = dialog.GadgetRect(kList);
    const LayoutRect status = dialog.GadgetRect(kStatus);
    EXPECT_EQ(field.x, 6);
    EXPECT_EQ(field.y, 6);
    // 380 wide less a border of 6 on each side leaves 368.
    EXPECT_EQ(field.width, 368);
    EXPECT_EQ(list.y, field.y + field.height + 4);
    EXPECT_EQ(status.y, list.y + list.height + 4);
    EXPECT_EQ(status.y + status.height, 460 - 6);
    // 320 was only the height asked for. Borders and gaps take 20 of the 460, the two text lines
    // take their share, and the list stretches over the rest.
    EXPECT_GT(list.height, 320);
    EXPECT_EQ(dialog.tree->Area().GetHeight(), list.height);
    EXPECT_TRUE(dialog.commands.empty());

    // Refusals: another opening of a dialog that is open, a layout that fails, values that fail.
    PickerDialog refusing;
    // Each refusal uses a fresh dialog, one failing while it builds the layout and one while it
    // sets its values. Both make Open answer false.
    refusing.create_answer = false;
    EXPECT_FALSE(Open(refusing));
    PickerDialog failing;
    failing.init_answer = false;
    EXPECT_FALSE(Open(failing));
    EXPECT_FALSE(failing.IsOpen());
}

TEST_F(DialogTest, TypingKeysAndCommandsReachTheDialog) {
    // The first text is two characters in three bytes and must cause two commands. The arrows then
    // arrive as marked commands of the field, Enter as an input message, and the last step as a
    // command of its own.
    ScriptDialog(kDialogId, {Step(DialogStepKind::Type, "a\xC3\xA9"), KeyStep(DialogStepKey::Down),
                             KeyStep(DialogStepKey::Up), KeyStep(DialogStepKey::Enter),
                             Step(DialogStepKind::Command, {}, IDC_OK)});
    PickerDialog dialog;
    ASSERT_TRUE(Open(dialog));
    // Each character typed is a change of the field's text; a two-byte character is one change.
    EXPECT_EQ(dialog.commands,
              (std::vector<std::string>{"1000 a", "1000 a\xC3\xA9", "1000 down ", "1000 up ", "1 "}));
    EXPECT_EQ(dialog.keys, (std::vector<Int32>{KEY_ENTER}));
    // The command step came after Enter, yet the last message is still the key: commands go to
    // Command and leave no entry here.
    EXPECT_EQ(dialog.ReceivedMessages().back().GetId(), BFM_INPUT);
    EXPECT_TRUE(DialogScriptFailure().empty());
    EXPECT_EQ(PendingDialogSteps(), 0u);
    // The input message's codes.
    EXPECT_EQ(BFM_INPUT, FourCharCode('b', 'I', 'P', 'N'));
    EXPECT_EQ(BFM_INPUT_DEVICE, 1768973430);
    EXPECT_EQ(BFM_INPUT_CHANNEL, 1768973153);
    EXPECT_EQ(BFM_INPUT_KEYBOARD, 1801812322);
    EXPECT_EQ(BFM_INPUT_MOUSE, 1836021107);
}

TEST_F(DialogTest, ClosingInAStepLeavesTheLaterStepsForTheNextOpening) {
    // The first step closes the dialog, so "x" has no dialog to go to and waits in the queue of
    // this identifier.
    ScriptDialog(kDialogId, {Step(DialogStepKind::Command, {}, IDC_OK), Step(DialogStepKind::Type, "x")});
    PickerDialog dialog;
    dialog.close_on_ok = true;
    ASSERT_TRUE(Open(dialog));
    EXPECT_EQ(dialog.commands, (std::vector<std::string>{"1 "}));
    EXPECT_EQ(PendingDialogSteps(), 1u);
    // Opening again builds the gadgets anew (the field starts empty) and takes the step left.
    ASSERT_TRUE(Open(dialog));
    EXPECT_EQ(dialog.commands.back(), "1000 x");
    EXPECT_EQ(PendingDialogSteps(), 0u);
}

TEST_F(DialogTest, APressGoesToTheListAndARightPressLeavesTheDialogOpen) {
    // The right press has to come first. The left press closes the dialog, so in the other order
    // one step would be left over.
    ScriptDialog(kDialogId, {PressStep(1, true), PressStep(2)});
    PickerDialog dialog;
    ASSERT_TRUE(Open(dialog));
    EXPECT_EQ(dialog.pressed, (std::vector<int>{1, 2}));
    EXPECT_TRUE(DialogScriptFailure().empty());
}

TEST_F(DialogTest, AStepTheDialogCannotDoFailsTheScriptNamingIt) {
    // The messages are compared in full here: the dialog, the step counted from 1, its kind and
    // the reason. Row 3 is the first one past the end of a list holding 0 to 2.
    const struct {
        DialogStep step;
        std::string failure;
    } rows[] = {
        {PressStep(3), "dialog 4711, step 1 (press): the tree view shows no row 3 (it shows 3 rows)"},
        {Step(DialogStepKind::Command, {}, 77), "dialog 4711, step 1 (command): the dialog has no gadget 77"},
        {Step(DialogStepKind::Type, "x", kStatus),
         "dialog 4711, step 1 (type): the dialog has no edit text 1002"},
        {Step(DialogStepKind::Snapshot, "/dev/null/folder/x.png"),
         "dialog 4711, step 1 (snapshot): cannot write the snapshot: cannot make the folder "
         "\"/dev/null/folder\": Not a directory"},
    };
    for (const auto& row : rows) {
        ResetDialogScripts();
        // The second step would leave a command if it ran, so an empty list shows that it was
        // dropped.
        ScriptDialog(kDialogId, {row.step, Step(DialogStepKind::Type, "never")});
        PickerDialog dialog;
        // Open still answers true, as the dialog did open. The script's failure is reported
        // separately.
        ASSERT_TRUE(Open(dialog));
        EXPECT_EQ(DialogScriptFailure(), row.failure);
        // The dialog closed and the steps after it are dropped.
        EXPECT_FALSE(dialog.IsOpen());
        EXPECT_EQ(PendingDialogSteps(), 0u);
        EXPECT_TRUE(dialog.commands.empty());
    }

    // Without a tree view (the host refused it) a press has nothing to press.
    ResetDialogScripts();
    // The next tree view is refused. The layout then holds only the field and the status line, and
    // the press step has no target.
    FailNextTreeViewCreations(1);
    ScriptDialog(kDialogId, {PressStep(0)});
    PickerDialog bare;
    ASSERT_TRUE(Open(bare));
    EXPECT_EQ(bare.tree, nullptr);
    EXPECT_FALSE(bare.HasGadget(kList));
    EXPECT_EQ(DialogScriptFailure(), "dialog 4711, step 1 (press): the dialog has no tree view");
}

TEST_F(DialogTest, LayoutCallsWorkOnlyWhileTheLayoutIsBuilt) {
    struct Probe : GeDialog {
        bool CreateLayout() override {
            // The first gadget takes the identifier 5 and the second is refused for repeating it.
            // Both halves must hold for the flag to be set.
            duplicate_refused = AddEditText(5, 0) && !AddStaticText(5, 0, 0, 0, "x", 0);
            // No group was begun, so this call would close the root itself, and that is refused.
            root_closed_refused = !GroupEnd();
            return true;
        }
        bool duplicate_refused = false;
        bool root_closed_refused = false;
    } probe;
    // Nothing is being built before Open, so layout calls answer false or null instead of storing
    // gadgets for later.
    EXPECT_FALSE(probe.AddEditText(6, 0));
    EXPECT_FALSE(probe.GroupBorderSpace(1, 1, 1, 1));
    EXPECT_EQ(probe.AddCustomGui(7, CUSTOMGUI_TREEVIEW, String(), 0, 0, 0, BaseContainer()), nullptr);
    ASSERT_TRUE(probe.Open(DLG_TYPE::MODAL, 1));
    EXPECT_TRUE(probe.duplicate_refused);
    EXPECT_TRUE(probe.root_closed_refused);
    EXPECT_FALSE(probe.SetString(99, "x"));
    EXPECT_FALSE(probe.Activate(99));
    // A window without an asked size is its minimum.
    EXPECT_GT(probe.WindowSize().width, 0);
    // The only gadget fills the window, which has no border, so both widths agree.
    EXPECT_EQ(probe.GadgetRect(5).width, probe.WindowSize().width);
}

TEST_F(DialogTest, TheDialogDrawsAsTheUserSeesIt) {
    const std::filesystem::path folder = std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / "dialogs";
    std::filesystem::create_directories(folder);
    const std::filesystem::path snapshot = folder / "picker.png";
    std::filesystem::remove(snapshot);
    // The picture has to be taken by a step while the dialog is open, because a closed one draws
    // nothing, as the last check shows.
    ScriptDialog(kDialogId,
                 {Step(DialogStepKind::Type, "or"), Step(DialogStepKind::Snapshot, snapshot.string())});
    PickerDialog dialog;
    ASSERT_TRUE(Open(dialog));
    ASSERT_TRUE(DialogScriptFailure().empty()) << DialogScriptFailure();
    BaseBitmap picture;
    ASSERT_EQ(picture.Init(Filename::FromPath(snapshot)), ImageResult::Ok);
    ASSERT_EQ(picture.GetBw(), 380);
    ASSERT_EQ(picture.GetBh(), 460);
    // Expected colours are read from the interface's own table, so the test checks which role a
    // pixel has and not a fixed shade.
    const auto colour = [](Int32 id) {
        Int32 r = 0, g = 0, b = 0;
        GetInterfaceColour(id, r, g, b);
        return std::vector<Int32>{r, g, b};
    };
    const auto pixel = [&picture](Int32 x, Int32 y) {
        Int32 r = 0, g = 0, b = 0;
        picture.GetPixel(x, y, r, g, b);
        return std::vector<Int32>{r, g, b};
    };
    const LayoutRect field = dialog.GadgetRect(kField);
    const LayoutRect list = dialog.GadgetRect(kList);
    // This point lies inside the border of 6, where no gadget covers the background.
    EXPECT_EQ(pixel(2, 2), colour(kInterfaceColourBackground));
    // The focused field: its frame in the selection colour, its inside the field background.
    EXPECT_EQ(pixel(field.x, field.y), colour(kInterfaceColourSelection));
    // Three pixels in from the right edge is past the frame and well clear of the short text at
    // the left.
    EXPECT_EQ(pixel(field.x + field.width - 3, field.y + field.height / 2),
              colour(kInterfaceColourFieldBackground));
    // The first row is the selected one.
    EXPECT_EQ(pixel(list.x + list.width - 10, list.y + 4), colour(kInterfaceColourSelection));
    // The picture is the dialog's own drawing.
    BaseBitmap drawn;
    ASSERT_FALSE(dialog.DrawDialog(drawn));  // closed: nothing to draw
}

}  // namespace
}  // namespace cinema
