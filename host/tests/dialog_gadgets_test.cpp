// The dialog's gadgets: values and their ranges, combo entries, buttons and check boxes, enabling and
// hiding, the caret, groups emptied and filled again, and the whole window's drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "halyx_build_paths.h"
#include "host/dialog.h"
#include "host/dialog_script.h"
#include "host/events.h"
#include "host/interface_colours.h"
#include "host/user_area.h"
#include "scripted_steps.h"

namespace cinema {
namespace {

constexpr Int32 kDialogId = 1069549;
constexpr Int32 kQuery = 1000;
constexpr Int32 kBrand = 1003;
constexpr Int32 kMinimum = 1004;
constexpr Int32 kMinimumSlider = 1007;
constexpr Int32 kCount = 1006;
constexpr Int32 kPins = 1010;
constexpr Int32 kAdd = 1011;
constexpr Int32 kSections = 1020;
constexpr Int32 kSheet = 1030;
constexpr Int32 kBelow = 1031;
constexpr Int32 kArea = 1040;

// An area of one colour, 200 x 120 at least.
class SwatchArea : public GeUserArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override {
        width = 200;
        height = 120;
        return true;
    }
    void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
        SetPen(Vector(1.0, 0.0, 0.0));
        // The far corner is the last pixel inside, 199 for a width of 200. The clip arguments are
        // ignored and the whole area is filled, so keeping it within the scroll group is left to
        // the dialog.
        FillRectangle(0, 0, GetWidth() - 1, GetHeight() - 1);
    }
};

// A filter row, a check box and a button, a titled group of sections and a scroll group, as the search
// window and the configuration panel build them; records its commands.
class PanelDialog : public GeDialog {
public:
    // Gadgets go into the group open at the time, in the order of the calls, so each GroupBegin
    // needs its GroupEnd before the next part of the window starts.
    bool CreateLayout() override {
        SetTitle("Panel");
        // Four columns for four gadgets, which puts the whole filter in one row. Identifier 0 is
        // given to groups and texts that no test looks up, and so may repeat.
        GroupBegin(0, BFH_SCALEFIT, 4, 1, String(), 0);
        GroupBorderSpace(14, 8, 14, 0);
        GroupSpace(8, 0);
        AddComboBox(kBrand, BFH_LEFT, 240, 0);
        AddEditNumberArrows(kMinimum, BFH_LEFT, 65, 0);
        AddEditSlider(kMinimumSlider, BFH_SCALEFIT, 180, 0);
        AddStaticText(kCount, BFH_RIGHT, 160, 0, String("40 of 40"), BORDER_NONE);
        GroupEnd();
        AddEditText(kQuery, BFH_SCALEFIT);
        GroupBegin(0, BFH_SCALEFIT, 2, 1, String(), 0);
        AddCheckbox(kPins, BFH_LEFT, 0, 0, String("Differences only"));
        AddButton(kAdd, BFH_RIGHT, 0, 0, String("Add to scene"));
        GroupEnd();
        AddSeparatorH(0, BFH_FIT);
        GroupBegin(kSections, BFH_SCALEFIT, 1, 0, String("Tabs visible"), 0);
        GroupBorder(BORDER_GROUP_FRAME);
        GroupBorderSpace(20, 0, 0, 10);
        AddStaticText(0, BFH_LEFT, 0, 0, String("Display"), BORDER_NONE);
        GroupEnd();
        // The 60 pixels asked for are half of the area's 120, so at the smallest window height
        // there is something to clip.
        ScrollGroupBegin(kSheet, BFH_SCALEFIT | BFV_SCALEFIT, SCROLLGROUP_VERT | SCROLLGROUP_AUTOVERT, 0, 60);
        AddUserArea(kArea, BFH_SCALEFIT);
        // The area is attached by identifier, so its gadget is added first.
        AttachUserArea(area, kArea, USERAREAFLAGS_COREMESSAGE);
        GroupEnd();
        AddStaticText(kBelow, BFH_SCALEFIT, 0, 0, String("below"), BORDER_THIN_FRAME);
        return true;
    }
    bool Command(Int32 id, const BaseContainer& msg) override {
        // One line for each command: identifier, value as a number, value as a switch. A box just
        // ticked gives "1010 1 on", a plain button "1011 0 off".
        commands.push_back(std::to_string(id) + " " + std::to_string(msg.GetInt32(BFM_ACTION_VALUE)) + " " +
                           (msg.GetBool(BFM_ACTION_VALUE) ? "on" : "off"));
        return true;
    }
    SwatchArea area;
    std::vector<std::string> commands;
};

class DialogGadgets : public OpenWindowTest<PanelDialog, kDialogId, 800, 400> {
protected:
    // Another name for the window of the test base, which gets the dialog class, its identifier
    // and the size 800 x 400 as its arguments.
    PanelDialog& panel = window;
};

TEST_F(DialogGadgets, NumbersAndSlidersClampIntoTheirRange) {
    // Setting a value clamps it but does not snap it to the step: 12345 stays as it is with a step
    // of 500, and 99999 becomes 40000. With the bounds swapped, 100 and 10, a 7 comes out as 10,
    // the lower of the two.
    const struct {
        Int32 gadget;
        Int32 value, min, max, step;
        Int32 expected;
    } cases[] = {
        {kMinimum, 8000, 0, 40000, 500, 8000},         {kMinimum, -5, 0, 40000, 500, 0},
        {kMinimum, 99999, 0, 40000, 500, 40000},       {kMinimumSlider, 12345, 0, 40000, 500, 12345},
        {kMinimumSlider, 50000, 0, 40000, 500, 40000}, {kMinimumSlider, 7, 100, 10, 1, 10},  // swapped bounds
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(panel.SetInt32(c.gadget, c.value, c.min, c.max, c.step));
        Int32 value = 0;
        ASSERT_TRUE(panel.GetInt32(c.gadget, value));
        EXPECT_EQ(value, c.expected) << c.gadget << " " << c.value;
    }
    // Without bounds the whole int32 range.
    panel.SetInt32(kMinimum, 0, 0, 40000, 500);
    panel.SetInt32(kMinimum, 45000);
    Int32 value = 0;
    panel.GetInt32(kMinimum, value);
    EXPECT_EQ(value, 45000);
    panel.SetInt32(kMinimum, std::numeric_limits<Int32>::min());
    panel.GetInt32(kMinimum, value);
    EXPECT_EQ(value, std::numeric_limits<Int32>::min());
    // Floats; a float set without a range keeps the one set.
    ASSERT_TRUE(panel.SetFloat(kMinimumSlider, 0.257, 0.0, 1.0, 0.01));
    Float f = 0.0;
    ASSERT_TRUE(panel.GetFloat(kMinimumSlider, f));
    EXPECT_DOUBLE_EQ(f, 0.257);
    // Unlike the integers above, 3.0 is held to the range set before, 0 to 1, and becomes 1.0.
    EXPECT_TRUE(panel.SetFloat(kMinimumSlider, 3.0));
    panel.GetFloat(kMinimumSlider, f);
    EXPECT_DOUBLE_EQ(f, 1.0);
    // Gadgets without such a value refuse.
    EXPECT_FALSE(panel.SetInt32(kQuery, 1, 0, 2, 1));
    EXPECT_FALSE(panel.GetFloat(kBrand, f));
    EXPECT_FALSE(panel.SetFloat(4242, 1.0));
}

TEST_F(DialogGadgets, EnteredValuesClampAndSlidersSnapToTheirStep) {
    // Entered values are held to the range and step in force, so both gadgets get theirs first.
    panel.SetInt32(kMinimum, 0, 0, 40000, 500);
    panel.SetInt32(kMinimumSlider, 0, 0, 40000, 500);
    // The slider goes to the nearest step: 12345 is 24.69 steps of 500 and becomes 25 steps,
    // 12500, while 12240 is 24.48 steps and becomes 12000. The number field only clamps and keeps
    // 12345.
    const struct {
        Int32 gadget;
        Float entered;
        Int32 expected;
    } cases[] = {
        {kMinimum, 12345, 12345},       {kMinimum, 41000, 40000},  {kMinimumSlider, 12345, 12500},
        {kMinimumSlider, 12240, 12000}, {kMinimumSlider, -800, 0}, {kMinimumSlider, 39999, 40000},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that exactly one command can be expected from each entry.
        panel.commands.clear();
        ASSERT_TRUE(panel.EnterValue(c.gadget, c.entered));
        Int32 value = 0;
        panel.GetInt32(c.gadget, value);
        EXPECT_EQ(value, c.expected) << c.gadget << " " << c.entered;
        ASSERT_EQ(panel.commands.size(), 1u);
        // The gadget identifiers have four digits, so the first four characters of the line are
        // the whole identifier.
        EXPECT_EQ(panel.commands[0].substr(0, 4), std::to_string(c.gadget));
    }
}

TEST_F(DialogGadgets, ComboEntriesAreChosenRemovedAndAddedAgain) {
    ASSERT_TRUE(panel.AddChild(kBrand, 0, "All brands"));
    ASSERT_TRUE(panel.AddChild(kBrand, 1, "Aldrion"));
    ASSERT_TRUE(panel.AddChild(kBrand, 2, "Corvessa"));
    // Entries are chosen by their identifier, not by their place in the list.
    ASSERT_TRUE(panel.SetInt32(kBrand, 2));
    Int32 chosen = -1;
    ASSERT_TRUE(panel.GetInt32(kBrand, chosen));
    EXPECT_EQ(chosen, 2);
    ASSERT_TRUE(panel.ChooseEntry(kBrand, 1));
    panel.GetInt32(kBrand, chosen);
    EXPECT_EQ(chosen, 1);
    // Only the choice made with ChooseEntry sent a command; setting the entry by SetInt32 sent
    // none.
    EXPECT_EQ(panel.commands, std::vector<std::string>{"1003 1 on"});
    EXPECT_FALSE(panel.ChooseEntry(kBrand, 7));  // no such entry
    EXPECT_FALSE(panel.ChooseEntry(kMinimum, 0));
    ASSERT_TRUE(panel.FreeChildren(kBrand));
    EXPECT_FALSE(panel.ChooseEntry(kBrand, 1));
    // The same text returns under another identifier, and 5 is then the one that chooses it.
    ASSERT_TRUE(panel.AddChild(kBrand, 5, "Aldrion"));
    EXPECT_TRUE(panel.ChooseEntry(kBrand, 5));
    EXPECT_FALSE(panel.AddChild(kQuery, 1, "no combo"));
}

TEST_F(DialogGadgets, ButtonsAndCheckBoxesSendTheirCommand) {
    // Starts as true, so the false expected below must have been written by GetBool.
    bool on = true;
    ASSERT_TRUE(panel.GetBool(kPins, on));
    EXPECT_FALSE(on);
    ASSERT_TRUE(panel.PressButton(kPins));
    ASSERT_TRUE(panel.PressButton(kAdd));
    panel.GetBool(kPins, on);
    EXPECT_TRUE(on);
    // The box sends its state after the change, the button has none and sends 0.
    EXPECT_EQ(panel.commands, (std::vector<std::string>{"1010 1 on", "1011 0 off"}));
    ASSERT_TRUE(panel.SetBool(kPins, false));
    panel.GetBool(kPins, on);
    EXPECT_FALSE(on);
    // An edit text cannot be pressed, and a button has no state to set.
    EXPECT_FALSE(panel.PressButton(kQuery));
    EXPECT_FALSE(panel.SetBool(kAdd, true));
}

TEST_F(DialogGadgets, AnAreasActionMessageIsTheCommandOfItsGadget) {
    BaseContainer action(BFM_ACTION);
    // The action names its gadget itself; the dialog turns it into Command with this identifier
    // and passes the value on.
    action.SetInt32(BFM_ACTION_ID, kArea);
    action.SetInt32(BFM_ACTION_VALUE, 17);
    ASSERT_TRUE(panel.area.SendParentMessage(action));
    EXPECT_EQ(panel.commands, std::vector<std::string>{"1040 17 on"});
    // Other messages are not commands.
    panel.area.SendParentMessage(BaseContainer(BFM_LAYOUT_CHANGED));
    EXPECT_EQ(panel.commands.size(), 1u);
}

TEST_F(DialogGadgets, DisabledGadgetsIgnoreInputAndDrawDimmed) {
    BaseBitmap before;
    // Drawn before anything is disabled, as the picture to compare with.
    ASSERT_TRUE(panel.DrawDialog(before));
    // With a range and an entry in place, the value 10 and the entry 1 would be accepted, so the
    // refusals below come from the disabling alone.
    panel.SetInt32(kMinimum, 0, 0, 40000, 500);
    panel.AddChild(kBrand, 1, "Aldrion");
    for (const Int32 id : {kQuery, kBrand, kMinimum, kMinimumSlider, kPins, kAdd, kBelow})
        ASSERT_TRUE(panel.Enable(id, false)) << id;
    EXPECT_FALSE(panel.IsEnabled(kAdd));
    EXPECT_FALSE(panel.TypeText(kQuery, "brand=x"));
    EXPECT_FALSE(panel.ChooseEntry(kBrand, 1));
    EXPECT_FALSE(panel.EnterValue(kMinimum, 10));
    EXPECT_FALSE(panel.PressButton(kPins));
    EXPECT_FALSE(panel.PressButton(kAdd));
    EXPECT_TRUE(panel.commands.empty());
    // The framed text below the sheet draws its ink fainter.
    BaseBitmap dimmed;
    ASSERT_TRUE(panel.DrawDialog(dimmed));
    const LayoutRect r = panel.GadgetRect(kBelow);
    // Gives the highest sum of red, green and blue, 0 to 765, within the rectangle. The outermost
    // ring of pixels is left out, so that the frame's colour does not stand in for the ink's.
    const auto brightest = [&r](const BaseBitmap& picture) {
        Int32 most = 0;
        for (Int32 y = r.y + 1; y < r.y + r.height - 1; ++y) {
            for (Int32 x = r.x + 1; x < r.x + r.width - 1; ++x) {
                Int32 red = 0, green = 0, blue = 0;
                picture.GetPixel(x, y, red, green, blue);
                most = std::max(most, red + green + blue);
            }
        }
        return most;
    };
    EXPECT_LT(brightest(dimmed), brightest(before));
    // Enabling restores the input: the same press that was refused above now succeeds.
    ASSERT_TRUE(panel.Enable(kAdd, true));
    EXPECT_TRUE(panel.PressButton(kAdd));
    EXPECT_FALSE(panel.Enable(4242, true));
}

TEST_F(DialogGadgets, HiddenGadgetsTakeNoRoomOnceTheLayoutChanges) {
    // Both rectangles are kept from before the change, to compare with the layouts that follow.
    const LayoutRect sections = panel.GadgetRect(kSections);
    const LayoutRect count = panel.GadgetRect(kCount);
    ASSERT_GT(sections.height, 0);
    ASSERT_TRUE(panel.HideElement(kSections, true));
    EXPECT_TRUE(panel.IsHidden(kSections));
    // Hiding alone is not a new layout, so LayoutChanged comes before the rectangles are read
    // again.
    ASSERT_TRUE(panel.LayoutChanged(kSections));
    EXPECT_EQ(panel.GadgetRect(kSections), LayoutRect());
    // The scroll group below moves up into the room, and takes the spare height with it.
    EXPECT_EQ(panel.GadgetRect(kSheet).y, sections.y);
    // The count lies in the filter row above the hidden group and does not move.
    EXPECT_EQ(panel.GadgetRect(kCount), count);
    // A hidden group hides what lies in it.
    ASSERT_TRUE(panel.HideElement(kSheet, true));
    panel.LayoutChanged(0);
    // The area was not hidden itself; the answer takes its enclosing group into account.
    EXPECT_TRUE(panel.IsHidden(kArea));
    EXPECT_EQ(panel.GadgetRect(kArea), LayoutRect());
    ASSERT_TRUE(panel.HideElement(kSections, false));
    ASSERT_TRUE(panel.HideElement(kSheet, false));
    panel.LayoutChanged(0);
    // With both groups shown again the layout comes out as it was at the start.
    EXPECT_EQ(panel.GadgetRect(kSections), sections);
    EXPECT_FALSE(panel.HideElement(4242, true));
}

TEST_F(DialogGadgets, TheCaretMessageMovesTheEditTextsCaret) {
    // 19 bytes long, so 19 is the position behind the last character.
    const std::string query = "lumens>5000 weight=";
    // The position sent, the caret expected after clamping to 0 to 19, then the text typed there
    // and the result. Sent 400 gives 19 and -3 gives 0; an x typed at 0 lands in front.
    const struct {
        Int32 sent;
        Int32 caret;
        const char* typed;
        const char* text;
    } cases[] = {
        {19, 19, "7", "lumens>5000 weight=7"},
        {0, 0, "x", "xlumens>5000 weight="},
        {400, 19, "", "lumens>5000 weight="},  // beyond the end: at the end
        {-3, 0, "", "lumens>5000 weight="},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(panel.SetString(kQuery, query));
        // SetString puts the caret at the end, so each case starts from 19 and not from where the
        // last one left it.
        EXPECT_EQ(panel.CaretPosition(kQuery), 19);
        ASSERT_TRUE(panel.Activate(kQuery));
        BaseContainer msg(BFM_EDIT_SETCURSOR);
        msg.SetInt32(BFM_EDIT_SETCURSOR_POSITION, c.sent);
        ASSERT_TRUE(panel.SendMessage(kQuery, msg));
        EXPECT_EQ(panel.CaretPosition(kQuery), c.caret) << c.sent;
        EXPECT_EQ(panel.FocusedGadget(), kQuery);
        panel.TypeText(kQuery, c.typed);
        String text;
        panel.GetString(kQuery, text);
        EXPECT_EQ(text.Utf8(), c.text);
    }
    // Inside a character of several bytes, the caret moves to its start.
    panel.SetString(kQuery, "a\xC3\xA9");
    BaseContainer msg(BFM_EDIT_SETCURSOR);
    msg.SetInt32(BFM_EDIT_SETCURSOR_POSITION, 2);
    panel.SendMessage(kQuery, msg);
    EXPECT_EQ(panel.CaretPosition(kQuery), 1);
    // A combo box does not take the message, an edit text takes no other kind here, and a gadget
    // without a caret reports -1.
    EXPECT_FALSE(panel.SendMessage(kBrand, msg));
    EXPECT_FALSE(panel.SendMessage(kQuery, BaseContainer(BFM_ACTION)));
    EXPECT_EQ(panel.CaretPosition(kBrand), -1);
}

TEST_F(DialogGadgets, AFlushedGroupIsFilledAgainAtRunTime) {
    // A local of the test, gone before the fixture's panel is, which is why the window is closed
    // in the last line.
    SwatchArea fresh;
    // Besides removing the gadgets, this opens the group again: what is added from here goes into
    // it, without a GroupBegin, until LayoutChanged.
    ASSERT_TRUE(panel.LayoutFlushGroup(kSheet));
    EXPECT_FALSE(panel.HasGadget(kArea));
    EXPECT_EQ(panel.FindGadget(kArea), nullptr);
    // The gadgets added now go into the group, the area under its old identifier among them.
    ASSERT_TRUE(panel.AddStaticText(2001, BFH_LEFT, 0, 0, "Projector body", BORDER_NONE));
    ASSERT_TRUE(panel.GroupBegin(2002, BFH_SCALEFIT, 2, 1, String(), 0));
    ASSERT_TRUE(panel.AddCheckbox(2003, BFH_LEFT, 0, 0, "Lens"));
    // Ends group 2002 only, so the area added next lies in the scroll group and below the check
    // box.
    ASSERT_TRUE(panel.GroupEnd());
    ASSERT_TRUE(panel.AddUserArea(kArea, BFH_SCALEFIT));
    ASSERT_TRUE(panel.AttachUserArea(fresh, kArea, 0));
    ASSERT_TRUE(panel.LayoutChanged(kSheet));
    EXPECT_FALSE(panel.AddButton(2004, 0, 0, 0, "late"));  // LayoutChanged ends the filling
    const LayoutRect sheet = panel.GadgetRect(kSheet);
    for (const Int32 id : {2001, 2002, 2003, kArea}) {
        const LayoutRect r = panel.GadgetRect(id);
        EXPECT_GT(r.width, 0) << id;
        // Only the top left corner is tested, as content of a scroll group may reach past its
        // lower edge.
        EXPECT_TRUE(sheet.Contains(r.x, r.y)) << id;
    }
    EXPECT_GT(panel.GadgetRect(kArea).y, panel.GadgetRect(2003).y);
    // The layout has passed its size on to the newly attached area as well.
    EXPECT_EQ(fresh.GetWidth(), panel.GadgetRect(kArea).width);
    // The text below stays below the group.
    EXPECT_GE(panel.GadgetRect(kBelow).y, sheet.y + sheet.height);
    EXPECT_FALSE(panel.LayoutFlushGroup(kQuery));  // no group
    panel.Close();  // before the area goes
}

TEST_F(DialogGadgets, TheWholeWindowIsDrawnWithTheAreasInPlace) {
    // At its minimum height the scroll group has its asked 60 pixels.
    panel.Close();
    // Opened again with a height of 0, which gives the window its minimum. At the fixture's 400
    // the scroll group could take spare height and exceed 60.
    ASSERT_TRUE(panel.Open(DLG_TYPE::ASYNC, kDialogId, -1, -1, 800, 0));
    BaseBitmap picture;
    ASSERT_TRUE(panel.DrawDialog(picture));
    EXPECT_EQ(picture.GetBw(), 800);
    EXPECT_EQ(picture.GetBh(), panel.WindowSize().height);
    EXPECT_EQ(panel.GadgetRect(kSheet).height, 60);
    const LayoutRect sheet = panel.GadgetRect(kSheet);
    const LayoutRect area = panel.GadgetRect(kArea);
    // The scroll group asks 60 pixels for content of 120: what lies below it is clipped.
    EXPECT_LT(sheet.height, area.height);
    Int32 r = 0, g = 0, b = 0;
    picture.GetPixel(area.x + 5, area.y + 5, r, g, b);
    // Five pixels in from the area's corner lies within the visible 60, so the area's red must
    // show.
    EXPECT_EQ((std::vector<Int32>{r, g, b}), (std::vector<Int32>{255, 0, 0}));
    const LayoutRect below = panel.GadgetRect(kBelow);
    picture.GetPixel(below.x + below.width / 2, below.y + below.height / 2, r, g, b);
    // The area is 60 pixels taller than its group; drawn without clipping, its red would cover
    // this text.
    EXPECT_NE(r, 255);
    // The titled frame leaves the title's height above the group's first gadget.
    const LayoutRect sections = panel.GadgetRect(kSections);
    // The group scales horizontally and so spans the full width of the window.
    EXPECT_EQ(sections.width, 800);
    EXPECT_GT(sections.height, 2 * 10);

    const std::filesystem::path folder = std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / "dialogs";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "dialog_gadgets_panel.png";
    // Saved and read back to test the picture's way through a file. PNG loses nothing, so the
    // pixel is still full red afterwards.
    ASSERT_EQ(picture.Save(Filename(file.string()), kImageFormatPng), ImageResult::Ok);
    BaseBitmap read;
    ASSERT_EQ(read.Init(Filename(file.string())), ImageResult::Ok);
    EXPECT_EQ(read.GetBw(), 800);
    read.GetPixel(area.x + 5, area.y + 5, r, g, b);
    EXPECT_EQ(r, 255);
}

}  // namespace
}  // namespace cinema
