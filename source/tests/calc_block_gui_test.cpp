/*
 * Drives the panel of the calculation block as a user would: presses, keys, pointer moves and
 * timer ticks go into its user area, and the tests read back the drawn texts, the actions sent to
 * the manager and the datum stored on the projector. A test starts with Open or, when it adds the
 * projectors itself, with OpenShown; the geometry helpers and caret positions need the shown and
 * drawn area these leave behind. The expected numbers rest on slots of the values array: 4 is the
 * screen width in centimetres, 5 the pixel size, 6 the illuminance and 7 the distance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "decimal_comma_locale.h"
#include "gadget_panel_fixture.h"
#include "host/events.h"
#include "resources/drawing_kit.h"
#include "ui/gui/gadget_drawing.h"

namespace cinema {
namespace {

using testing::ProjectorValues;
using testing::SampleCalcBlock;

// Heights in the tests are relative to the panel's own top: y 10 hits the mode tabs, y 40 the
// input field, and the table rows start at y 72.
class CalcBlockPanel : public testing::GadgetPanelTest {
protected:
    void Open(Int32 mode = 1) {
        ProjectorValues v;
        v.calc = SampleCalcBlock(mode);
        projector_ = AddProjector(v);
        OpenShown();
    }
    // Expects the projectors to be in the document already. An ASSERT in here leaves only this
    // helper, not the test that called it.
    void OpenShown() {
        gui_ = Show<CalcBlockCustomGui>(testing::kCalcBlockParameter);
        ASSERT_NE(gui_, nullptr);
        // The panel's top is looked up by its gui pointer, because Press and the scripted pointer
        // paths need y in the coordinates of the whole area.
        for (std::size_t i = 0; i < manager_->PanelCount(); ++i) {
            if (manager_->Gui(i) == gui_) top_ = manager_->PanelTop(i);
        }
        ASSERT_TRUE(Area().RedrawArea());
        // Emptied last, so that the action counts in a test start from zero whatever showing the
        // panel has sent.
        manager_->ClearActions();
    }
    CalcBlockUserArea& Area() { return gui_->UserArea(); }
    Int32 FieldX() { return Area().labelWidth + (Area().GetWidth() - Area().labelWidth) / 2; }
    // The odd pixel goes to the field: with 225 pixels right of the labels FieldX adds 112 and the
    // width is 113, so the field ends exactly at the area's right edge.
    Int32 FieldW() {
        const Int32 rest = Area().GetWidth() - Area().labelWidth;
        return rest - rest / 2;
    }
    // Adds top_ to y only. Scripted pointer paths and SetPointerPosition do not pass through here
    // and have to add it themselves.
    bool Press(Int32 x, Int32 y, bool double_click = false) {
        return Area().InputEvent(MakeMouseEvent(x, top_ + y, double_click));
    }
    bool Key(Int32 key, const std::string& typed = std::string(), Int32 qualifiers = 0) {
        return Area().InputEvent(MakeKeyEvent(key, qualifiers, String(typed)));
    }
    // Sends one key event per byte, with the byte both as key code and as typed text, so it suits
    // plain ASCII only.
    void Type(const std::string& text) {
        for (const char c : text) Key(c, std::string(1, c));
    }
    void BeginFieldEdit() {
        // A double click in the middle of the field opens the edit; presses near its ends would
        // meet the step arrows.
        ASSERT_TRUE(Press(FieldX() + FieldW() / 2, 40, true));
        ASSERT_TRUE(Area().editing);
    }
    // Reads the object in the document, not the gui's copy, so it shows whether a change really
    // arrived there.
    CalcBlockData Stored() const {
        return ValueOf<CalcBlockData>(projector_, testing::kCalcBlockParameter, kCalcBlockDataTypeId);
    }
    // The labels of the table rows, top to bottom.
    std::vector<std::string> RowLabels() {
        std::vector<std::string> labels;
        for (const DrawnText& t : Area().DrawnTexts()) {
            // Relies on row labels being drawn at x 8 and in order from top to bottom; the y bound
            // keeps the tabs, the input row and the headings out.
            if (t.x == 8 && t.y >= 72) labels.push_back(t.text.Utf8());
        }
        return labels;
    }
    std::vector<std::string> HonourColumn() {
        std::vector<std::string> cells;
        for (const DrawnText& t : Area().DrawnTexts()) {
            // The last table column begins at the same x as the input field, hence FieldX as its
            // left bound.
            if (t.y >= 72 && t.x >= FieldX()) cells.push_back(t.text.Utf8());
        }
        return cells;
    }

    CalcBlockCustomGui* gui_ = nullptr;
    BaseObject* projector_ = nullptr;
    Int32 top_ = 0;
};

TEST_F(CalcBlockPanel, RowOrderAndHonouredValuesOfEachMode) {
    struct Case {
        Int32 mode;
        std::vector<std::string> rows;
        std::vector<std::string> honour;
    };
    // In modes 2 to 4 the input quantity leads and the others keep their order. The honoured
    // values scale with it: in mode 1 a wish of 3.00 m against 2.50 m from the scene is a factor
    // of 1.2, so 1.30 mm becomes 1.56 mm and 480 lux divided by 1.44 becomes 333 lux.
    const std::vector<Case> cases = {
        {1,
         {"Screen width", "Screen height", "Distance from target", "Pixel size", "Illuminance"},
         {"3.00 m", "-", "4.80 m", "1.56 mm", "333 lux"}},
        {2,
         {"Distance from target", "Screen width", "Screen height", "Pixel size", "Illuminance"},
         {"-", "-", "-", "-", "-"}},
        {3,
         {"Pixel size", "Distance from target", "Screen width", "Screen height", "Illuminance"},
         {"1.50 mm", "4.62 m", "2.88 m", "-", "361 lux"}},
        {4,
         {"Illuminance", "Distance from target", "Screen width", "Screen height", "Pixel size"},
         {"600 lux", "3.58 m", "2.24 m", "-", "1.16 mm"}},
    };
    Open();
    for (const Case& c : cases) {
        // Hands the datum straight to the gui, so one open panel serves all four modes without a
        // new document.
        TriState<GeData> value;
        value.Add(GeData(kCalcBlockDataTypeId, SampleCalcBlock(c.mode)));
        ASSERT_TRUE(gui_->SetData(value));
        ASSERT_TRUE(Area().RedrawArea());
        EXPECT_EQ(RowLabels(), c.rows) << c.mode;
        EXPECT_EQ(HonourColumn(), c.honour) << c.mode;
    }
    // These texts come from the last redraw of the loop, so they belong to mode 4; that is why 600
    // lux is among them.
    const auto texts = Texts(Area());
    for (const char* t : {"INPUT", "SW", "L", "Pixel", "Lux", "FROM SCENE", "TO HONOUR IT", "2.50 m",
                          "1.41 m", "600 lux", "1.30 mm", "480 lux"}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    }
    EXPECT_TRUE(Area().IsOffScreenOn());
}

TEST_F(CalcBlockPanel, ArrowsStepByMode) {
    struct Case {
        Int32 mode;
        bool right;
        int slot;
        double expected;
    };
    // One press steps the width, the distance and the illuminance by 10 and the pixel size by
    // 0.05, in stored units: a width of 300 becomes 310, which is ten centimetres.
    for (const Case& c : {Case{1, true, 4, 310.0}, Case{1, false, 4, 290.0}, Case{2, true, 7, 410.0},
                          Case{3, true, 5, 1.55}, Case{3, false, 5, 1.45}, Case{4, true, 6, 610.0}}) {
        NewDocument();
        Open(c.mode);
        // Five pixels inside either end of the field lies on an arrow.
        const Int32 x = c.right ? FieldX() + FieldW() - 5 : FieldX() + 5;
        ASSERT_TRUE(Press(x, 40));
        ASSERT_EQ(manager_->Actions().size(), 1u);
        EXPECT_EQ(manager_->Actions()[0].in_drag, 0);
        EXPECT_NEAR(Stored().values[c.slot], c.expected, 1e-9) << c.mode << c.right;
        EXPECT_EQ(Stored().input_mode, c.mode);
    }
}

TEST_F(CalcBlockPanel, DragInIlluminanceModeAddsFiveLuxPerPixel) {
    Open(4);
    const Int32 x = FieldX() + FieldW() / 2;
    // Offsets count from the press at x: 4 pixels give 600 + 4 * 5 = 620 and 10 give 650. The
    // repeated position sends no action of its own, and the release sends the last value once more
    // with in_drag 0.
    ScriptPointerPath(
        {{x + 4, top_ + 40}, {x + 4, top_ + 40}, {x + 10, top_ + 41}, {x + 10, top_ + 41, false}});
    ASSERT_TRUE(Press(x, 40));
    const auto& actions = manager_->Actions();
    ASSERT_EQ(actions.size(), 3u);
    const auto lux = [](const AttributeAction& a) {
        return GetCustomRecord<CalcBlockData>(a.value, kCalcBlockDataTypeId)->values[6];
    };
    EXPECT_EQ(actions[0].id, testing::kCalcBlockParameter);
    EXPECT_EQ(actions[0].in_drag, 1);
    EXPECT_DOUBLE_EQ(lux(actions[0]), 620.0);
    EXPECT_EQ(actions[1].in_drag, 1);
    EXPECT_DOUBLE_EQ(lux(actions[1]), 650.0);
    EXPECT_EQ(actions[2].in_drag, 0);
    EXPECT_DOUBLE_EQ(lux(actions[2]), 650.0);
    EXPECT_DOUBLE_EQ(Stored().values[6], 650.0);

    // A press that does not move sends nothing; a drag ends when the pointer state cannot be read.
    manager_->ClearActions();
    ASSERT_TRUE(Press(x, 40));
    EXPECT_TRUE(manager_->Actions().empty());
    // From the stored 650 the moves of -2 and -3 pixels give 640 and 635. The unreadable state
    // then ends the drag with 635, so the -9 behind it, which would give 605, is not reached.
    ScriptPointerPath({{x - 2, top_ + 40}, {x - 3, top_ + 40}, {0, 0, true, true}, {x - 9, top_ + 40}});
    ASSERT_TRUE(Press(x, 40));
    ASSERT_EQ(manager_->Actions().size(), 3u);
    EXPECT_DOUBLE_EQ(lux(manager_->Actions()[2]), 650.0 - 15.0);
}

TEST_F(CalcBlockPanel, TypedValuesCommitByMode) {
    struct Case {
        Int32 mode;
        std::string typed;
        int slot;
        double expected;
    };
    // The width is typed in metres and stored in centimetres, so "1,5" becomes 150. Values under
    // the floor are raised to it: 0.01 for the width, 1 for the distance and 0.1 for the
    // illuminance, in stored units.
    for (const Case& c : {Case{1, "1,5", 4, 150.0}, Case{2, "0", 7, 1.0}, Case{3, "2.25", 5, 2.25},
                          Case{4, "-5", 6, 0.1}, Case{1, "0", 4, 0.01}}) {
        NewDocument();
        Open(c.mode);
        BeginFieldEdit();
        Type(c.typed);
        EXPECT_EQ(Area().editText, c.typed);
        ASSERT_TRUE(Key(kKeyEnter));
        EXPECT_FALSE(Area().editing);
        ASSERT_EQ(manager_->Actions().size(), 1u) << c.typed;
        EXPECT_NEAR(Stored().values[c.slot], c.expected, 1e-9) << c.mode << " " << c.typed;
    }
}

TEST_F(CalcBlockPanel, EditBeginsWithTheWholeValueSelectedAndFiltersCharacters) {
    Open(1);
    BeginFieldEdit();
    EXPECT_EQ(Area().editText, "3.00");
    EXPECT_EQ(Area().anchor, 0);
    EXPECT_EQ(Area().caret, 4);
    EXPECT_TRUE(Area().HasFocus());
    ASSERT_TRUE(Area().RedrawArea());
    // Four characters have five caret places, the one behind the last character included.
    EXPECT_EQ(Area().caretX.size(), 5u);
    EXPECT_EQ(Area().caretX[0], FieldX() + 7);

    // Letters are ignored; a second separator is refused; a minus only at the start.
    Type("ab1.,2");
    EXPECT_EQ(Area().editText, "1.2");
    Type("-");
    EXPECT_EQ(Area().editText, "1.2");
    Key(kKeyHome);
    Type("-");
    // The caret stands behind the first minus by now, so the second one is no longer at the start
    // and is refused.
    Type("-");
    EXPECT_EQ(Area().editText, "-1.2");
    // Keys that move and delete; Ctrl+A selects all.
    Key(kKeyEnd);
    Key(kKeyLeft, "", QUALIFIER_SHIFT);
    // The pair is caret then anchor here, but anchor then caret in the Ctrl+A check further down.
    EXPECT_EQ(std::make_pair(Area().caret, Area().anchor), std::make_pair(3, 4));
    Key(kKeyBackspace);
    EXPECT_EQ(Area().editText, "-1.");
    Key(kKeyHome);
    Key(kKeyDelete);
    EXPECT_EQ(Area().editText, "1.");
    Key('a', "a", QUALIFIER_CTRL);
    EXPECT_EQ(std::make_pair(Area().anchor, Area().caret), std::make_pair(0, 2));

    // Only letters left: the edit ends without a change.
    Key(kKeyBackspace);
    Type("abc");
    EXPECT_EQ(Area().editText, "");
    ASSERT_TRUE(Key(kKeyEnter));
    EXPECT_FALSE(Area().editing);
    EXPECT_TRUE(manager_->Actions().empty());
    EXPECT_DOUBLE_EQ(Stored().values[4], 300.0);
    // Escape cancels; keys are not used while idle.
    BeginFieldEdit();
    Type("9");
    ASSERT_TRUE(Key(kKeyEscape));
    EXPECT_FALSE(Area().editing);
    EXPECT_TRUE(manager_->Actions().empty());
    EXPECT_FALSE(Key('5', "5"));
}

TEST_F(CalcBlockPanel, PressesWhileEditing) {
    Open(1);
    BeginFieldEdit();
    ASSERT_TRUE(Area().RedrawArea());
    // A press in the field places the caret, then follows the pointer with the anchor fixed.
    const std::vector<Int32> caret_x = Area().caretX;
    // The press just right of place 1 sets the anchor there; the script then moves to place 3 and
    // releases at the same spot.
    ScriptPointerPath({{caret_x[3], top_ + 40}, {caret_x[3], top_ + 40, false}});
    ASSERT_TRUE(Press(caret_x[1] + 1, 40));
    EXPECT_EQ(Area().anchor, 1);
    EXPECT_EQ(Area().caret, 3);
    EXPECT_TRUE(Area().editing);

    // A tab press commits first, then switches the mode.
    Key(kKeyHome);
    Key(kKeyEnd, "", QUALIFIER_SHIFT);
    Type("1,5");
    const Int32 w = Area().GetWidth();
    const Int32 label = Area().labelWidth;
    // Four tabs share the width right of the labels, so 5/8 of it is the middle of the third tab,
    // which stands for mode 3.
    ASSERT_TRUE(Press(label + (w - label) * 5 / 8, 10));
    ASSERT_EQ(manager_->Actions().size(), 2u);
    EXPECT_DOUBLE_EQ(
        GetCustomRecord<CalcBlockData>(manager_->Actions()[0].value, kCalcBlockDataTypeId)->values[4], 150.0);
    EXPECT_EQ(manager_->Actions()[0].in_drag, 0);
    EXPECT_EQ(manager_->Actions()[1].in_drag, -1);  // a mode change carries no in-drag entry
    EXPECT_EQ(Stored().input_mode, 3);
    EXPECT_DOUBLE_EQ(Stored().values[4], 150.0);
    EXPECT_FALSE(Area().editing);
    // The current tab again, a press left of the tabs and one below the input row change nothing.
    ASSERT_TRUE(Press(label + (w - label) * 5 / 8, 10));
    EXPECT_FALSE(Press(label - 2, 10));
    EXPECT_FALSE(Press(20, 120));
    EXPECT_EQ(manager_->Actions().size(), 2u);
}

TEST_F(CalcBlockPanel, CaretBlinksAndFocusLossCommits) {
    Open(1);
    BeginFieldEdit();
    Type("2");
    EXPECT_TRUE(Area().caretVisible);
    // The caret changes every eighth tick: seven leave it visible, the eighth hides it and eight
    // more bring it back.
    Tick(7);
    EXPECT_TRUE(Area().caretVisible);
    EXPECT_TRUE(Area().hadFocus);
    Tick(1);
    EXPECT_FALSE(Area().caretVisible);
    Tick(8);
    EXPECT_TRUE(Area().caretVisible);
    // A key shows the caret again.
    Tick(8);
    Key(kKeyLeft);
    EXPECT_TRUE(Area().caretVisible);

    GeUserArea::SetKeyboardFocus(nullptr);
    // One tick lets the area notice the lost focus; the typed "2" is then committed as 2 m, stored
    // as 200.
    Tick(1);
    EXPECT_FALSE(Area().editing);
    EXPECT_DOUBLE_EQ(Stored().values[4], 200.0);
}

TEST_F(CalcBlockPanel, HoverShowsArrowsAndAsksForTheHorizontalCursor) {
    Open(1);
    SetPointerPosition(FieldX() + 20, top_ + 40);
    Tick(1);
    EXPECT_TRUE(Area().hover);
    EXPECT_EQ(manager_->Cursor(FieldX() + 20, top_ + 40), MOUSE_ARROW_H);
    ASSERT_TRUE(Area().RedrawArea());
    const auto texts = Texts(Area());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "<"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), ">"), texts.end());
    BeginFieldEdit();
    EXPECT_EQ(manager_->Cursor(FieldX() + 20, top_ + 40), MOUSE_POINT_HAND);
    Key(kKeyEscape);
    SetPointerPosition(FieldX() - 5, top_ + 40);
    Tick(1);
    EXPECT_FALSE(Area().hover);
    // Asks at the same point as before, yet the answer has changed: the cursor follows the hover
    // state of the last tick, not the coordinates of the request.
    EXPECT_EQ(manager_->Cursor(FieldX() + 20, top_ + 40), MOUSE_POINT_HAND);
}

TEST_F(CalcBlockPanel, SeveralValuesShowSelectionDiffersAndTakeNoInput) {
    AddProjector({});
    ProjectorValues other;
    // A single differing slot is enough for the gui to count the selection as several values.
    other.calc.values[3] = 500.0;
    projector_ = AddProjector(other);
    OpenShown();
    EXPECT_TRUE(gui_->Several());
    EXPECT_EQ(Texts(Area()), std::vector<std::string>{"Selection differs"});
    EXPECT_FALSE(Press(FieldX() + FieldW() - 3, 40));
    EXPECT_FALSE(Press(FieldX() + FieldW() / 2, 40, true));
    EXPECT_FALSE(Area().editing);
    gui_->SetMode(3);
    gui_->SetValue(0, 10.0, false);
    EXPECT_TRUE(manager_->Actions().empty());
    BaseContainer result;
    EXPECT_EQ(Area().Message(MakeCursorRequest(0, 0), result), 0);
}

TEST_F(CalcBlockPanel, SetModeAndSetValueOfTheGui) {
    Open(1);
    gui_->SetMode(0);
    gui_->SetMode(5);
    gui_->SetMode(1);
    EXPECT_TRUE(manager_->Actions().empty());
    gui_->SetMode(2);
    ASSERT_EQ(manager_->Actions().size(), 1u);
    EXPECT_EQ(manager_->Actions()[0].in_drag, -1);
    EXPECT_EQ(gui_->Datum().input_mode, 2);
    EXPECT_EQ(Area().value.input_mode, 2);
    // An index above 3 stores the distance; values at or below the floor become the floor.
    gui_->SetValue(7, 123.0, true);
    EXPECT_DOUBLE_EQ(gui_->Datum().values[7], 123.0);
    gui_->SetValue(2, -1.0, false);
    EXPECT_DOUBLE_EQ(gui_->Datum().values[5], 0.001);
    EXPECT_EQ(manager_->Actions().back().in_drag, 0);
    EXPECT_EQ(manager_->Actions().back().id, testing::kCalcBlockParameter);
}

TEST_F(CalcBlockPanel, DecimalCommaLocaleStillReadsAndShowsPoints) {
    Open(1);
    common_ketra::ScopedDecimalCommaLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no decimal-comma locale on this machine";
    // The panel was first drawn before the locale changed, so it has to be drawn again for the
    // texts to say anything.
    ASSERT_TRUE(Area().RedrawArea());
    const auto texts = Texts(Area());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "3.00 m"), texts.end());
    BeginFieldEdit();
    EXPECT_EQ(Area().editText, "3.00");
    Type("1,5");
    Key(kKeyEnter);
    EXPECT_DOUBLE_EQ(Stored().values[4], 150.0);
}

TEST_F(CalcBlockPanel, NarrowAreaShortensItsTexts) {
    Open(1);
    ASSERT_TRUE(Area().SetSize(150, 192));
    ASSERT_TRUE(Area().RedrawArea());
    EXPECT_EQ(Area().labelWidth, 75);
    for (const DrawnText& t : Area().DrawnTexts()) {
        // TextWidth measures with the font set at the moment, so each text needs its own font set
        // first.
        Area().DrawSetFont(t.font);
        EXPECT_LE(t.x + TextWidth(&Area(), t.text.Utf8()), 150) << t.text.Utf8();
    }
    const auto labels = RowLabels();
    ASSERT_EQ(labels.size(), 5u);
    EXPECT_EQ(labels[2].substr(labels[2].size() - 3), "...");
    // A datum whose mode is outside 1 to 4 is drawn as the nearest mode, with no tab marked.
    CalcBlockData odd = SampleCalcBlock(1);
    odd.input_mode = 9;
    // Written straight into the area, past SetData, so that the drawing itself has to cope with
    // mode 9. It draws as mode 4, with illuminance in the first row.
    Area().value = odd;
    ASSERT_TRUE(Area().RedrawArea());
    EXPECT_EQ(RowLabels()[0].substr(0, 5), "Illum");
}

}  // namespace
}  // namespace cinema
