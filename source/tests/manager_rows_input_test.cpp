/*
 * Feeds the manager's row list with scripted mouse, key, wheel and timer input and checks the
 * actions it sends to its dialog. A press runs its whole drag inside InputEvent, polling the
 * pointer until it is released, so the path has to be scripted before the press. The area reports
 * through messages, and a recording dialog stores them and plays the window's part during sweeps
 * by handing changed rows back. Positions are computed from the layout of the last redraw, so a
 * test that changes rows or size redraws before it looks at zones again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/input_events.h"
#include "host/user_area.h"
#include "list_zones.h"
#include "ui/manager/manager_areas.h"

namespace cinema {
namespace {

// Stands in for the window: records the actions and answers the sweep's toggles as the window does, by
// changing the rows and handing them back before the area goes on.
class RecordingWindow : public CDialog {
public:
    // Registers itself as the area's dialog and keeps a reference to the area, so the area has to
    // outlive it.
    explicit RecordingWindow(ManagerRowsArea& area) : area_(area) {
        area.SetDialog(this);
        area.gadgetId = 2001;
    }
    // In a sweep action, value is the row, value2 the column's zone kind and value3 the state to
    // set. Other kinds are recorded and leave the rows as they are.
    Int32 Message(const BaseContainer& msg, BaseContainer&) override {
        const ListAction a = ReadListAction(msg);
        actions.push_back(a);
        if ((a.kind == kListActionSweepStart || a.kind == kListActionSweepStep) && a.value >= 0 &&
            a.value < static_cast<Int32>(area_.rows.size())) {
            // Edits a copy and returns it through SetRows, so the area takes the new state by the
            // same path it uses for any other hand-over.
            std::vector<ManagerRow> rows = area_.rows;
            ManagerRow& r = rows[static_cast<std::size_t>(a.value)];
            bool& flag = a.value2 == kZoneActive ? r.active
                         : a.value2 == kZoneLamp ? r.lamp
                         : a.value2 == kZoneLock ? r.lock
                                                 : r.solo;
            // The start flips the pressed row. A step sets the state it carries instead, so swept
            // rows end up equal to the first one whatever they were before.
            flag = a.kind == kListActionSweepStart ? !flag : a.value3 != 0;
            area_.SetRows(rows);
        }
        return 1;
    }
    // Reduces the record to pairs of kind and row, the part most tests compare; value2 and value3
    // are checked separately where they matter.
    std::vector<std::pair<Int32, Int32>> Kinds() const {
        std::vector<std::pair<Int32, Int32>> out;
        for (const ListAction& a : actions) out.emplace_back(a.kind, a.value);
        return out;
    }
    std::vector<ListAction> actions;

private:
    ManagerRowsArea& area_;
};

// An empty group name means no group. The id is what a running rename follows when the rows are
// replaced, and the width of 500 is the start value for the width drags.
ManagerRow Projector(const std::string& name, const std::string& group, UInt64 id) {
    ManagerRow row;
    row.name = name;
    row.groupName = group;
    row.inGroup = !group.empty();
    row.objectId = id;
    row.screenWidth = 500.0;
    return row;
}

ManagerRow Group(const std::string& name, Int32 members) {
    ManagerRow row;
    row.kind = kManagerGroupRow;
    row.name = name;
    row.memberCount = members;
    row.activeState = kGroupStateAll;
    row.lampState = kGroupStateAll;
    return row;
}

// "North" with Facades 1 and 2, then Facades 3 and 4 in no group; the label font gives d = 7.
class ManagerRowsInputTest : public ::testing::Test {
protected:
    // The font height must be set before the redraw, because RowY and NameX read the layout that
    // the redraw produces. Clearing the record last gives a test an empty list to start from.
    void SetUp() override {
        ResetFontPixelHeightsForTest();
        ResetInputState();
        SetFontPixelHeightForTest(FONT_LABEL, 13.0);
        area.rows = {Group("North", 2), Projector("Facade 1", "North", 11),
                     Projector("Facade 2", "North", 12), Projector("Facade 3", "", 13),
                     Projector("Facade 4", "", 14)};
        area.SetSize(500, 300);
        area.RedrawArea();
        window.actions.clear();
    }
    void TearDown() override {
        ResetInputState();
        ResetFontPixelHeightsForTest();
    }
    // The middle of row i.
    Int32 RowY(Int32 i) const {
        // Adds up the heights of the rows above, then half a projector row, also when row i is a
        // group. Scrolling is not taken into account, so this holds for an unscrolled list.
        Int32 y = area.layout.columnHeaderHeight;
        for (Int32 k = 0; k < i; ++k) {
            y += area.rows[k].kind == kManagerGroupRow ? area.layout.groupRowHeight
                                                       : area.layout.projectorRowHeight;
        }
        return y + area.layout.projectorRowHeight / 2;
    }
    // Returns once the interaction has finished, including a drag along the scripted path. The
    // result tells whether the area took the event.
    bool Press(Int32 x, Int32 y, bool double_click = false, Int32 qualifiers = 0) {
        return area.InputEvent(MakeMouseEvent(x, y, double_click, qualifiers));
    }
    Int32 NameX() const { return area.layout.nameX + 20; }

    ManagerRowsArea area;
    // Declared after area so that it is constructed later and destroyed first, as it refers to the
    // area.
    RecordingWindow window{area};
};

TEST_F(ManagerRowsInputTest, PressOnANameIsAClickOrADrag) {
    struct Case {
        const char* what;
        Int32 from_row;
        // Used only when from_row and to_row are equal; other cases go to the target row.
        Int32 dx;
        Int32 to_row;  // -1: below the rows
        std::vector<std::pair<Int32, Int32>> sent;
        // Compared only when a drop is expected. The 0 in the cases without one is a filler.
        Int32 drop_row;
    };
    const std::vector<Case> cases = {
        {"moved 4 px (Manhattan) is a click", 3, 4, 3, {{kZoneName, 3}}, 0},
        {"moved 3 + 2 px is a drag onto its own row", 3, 5, 3, {}, 0},
        {"a drop on its own group only redraws", 1, 0, 2, {}, 0},
        {"a drop on an ungrouped projector", 1, 0, 4, {{kListActionDrop, 1}}, 4},
        {"a drop below the rows targets no group", 1, 0, -1, {{kListActionDrop, 1}}, -1},
        {"a drop on a group header", 3, 0, 0, {{kListActionDrop, 3}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.actions.clear();
        const Int32 x = NameX(), y = RowY(c.from_row);
        // 280 is still inside the area, which is 300 high, but below the last of the five rows.
        const Int32 ty = c.to_row < 0 ? 280 : RowY(c.to_row);
        std::vector<PointerStep> path;
        if (c.to_row == c.from_row) {
            // A dx of 4 goes straight right, while 5 is split into 3 right and 2 down. That is 5
            // pixels in Manhattan distance but about 3.6 in a straight line, so the case would
            // fail if the threshold were measured the other way.
            path = {{x + (c.dx > 4 ? 3 : c.dx), y + (c.dx > 4 ? 2 : 0)}};
        } else {
            // The first step of 6 pixels passes the click threshold, so the drag is under way
            // before the pointer reaches its target.
            path = {{x, y + 6}, {x, ty}, {x, ty}};
        }
        ScriptPointerPath(path);
        EXPECT_TRUE(Press(x, y));
        EXPECT_EQ(window.Kinds(), c.sent);
        if (!c.sent.empty() && c.sent[0].first == kListActionDrop) {
            EXPECT_EQ(window.actions[0].value2, c.drop_row);
        }
        // Drag state must be cleared however the press ended, or the next redraw would still show
        // a drag.
        EXPECT_EQ(area.dragRow, -1);
        EXPECT_FALSE(area.dragging);
    }
}

TEST_F(ManagerRowsInputTest, DraggingASelectedRowCarriesTheSelection) {
    for (Int32 i : {1, 2, 3}) area.rows[static_cast<std::size_t>(i)].selected = true;
    // Sets the drag state by hand, since a real press would run to its end before the label could
    // be examined.
    area.dragRow = 1;
    area.dragging = true;
    area.dragPointerX = 40;
    area.dragPointerY = RowY(4);
    area.FindDropTarget(40, RowY(2));  // Facade 3 would leave "no group" for "North": still valid
    EXPECT_TRUE(area.dropValid);
    EXPECT_EQ(area.dropGroup, "North");
    area.RedrawArea();
    bool label = false;
    // The count covers the three selected rows and not just the row under the pointer when the
    // drag began.
    for (const DrawnText& t : area.DrawnTexts()) label = label || t.text.Utf8() == "3 projectors";
    EXPECT_TRUE(label);
    area.rows[3].selected = false;
    area.FindDropTarget(40, RowY(2));
    EXPECT_FALSE(area.dropValid);  // Facades 1 and 2 are in "North" already
}

TEST_F(ManagerRowsInputTest, ALampSweepSendsOnlyForLitRowsAndNothingSweptBack) {
    area.rows[3].lamp = false;
    area.RedrawArea();
    const Int32 x = area.layout.lampX + 5;
    // The path jumps from row 1 to row 4 in one step, so the area has to fill in the rows between,
    // and then comes back over rows it has already handled.
    ScriptPointerPath({{x, RowY(1)}, {x, RowY(4)}, {x, RowY(2)}, {x, RowY(1)}});
    EXPECT_TRUE(Press(x, RowY(1)));
    // The press turns row 1 off, so the sweep carries "off". Row 2 gets a step, row 3 is dark
    // already and is passed over, row 4 gets a step, and the way back sends nothing. The end
    // action names the row where the sweep began.
    const std::vector<std::pair<Int32, Int32>> sent = {{kListActionSweepStart, 1},
                                                       {kListActionSweepStep, 2},
                                                       {kListActionSweepStep, 4},
                                                       {kListActionSweepEnd, 1}};
    EXPECT_EQ(window.Kinds(), sent);
    EXPECT_EQ(window.actions[1].value2, kZoneLamp);
    EXPECT_EQ(window.actions[1].value3, 0);
    // A refused first toggle (the state did not change) sweeps nothing.
    area.SetRows({Projector("Locked", "", 21), Projector("Other", "", 22)});
    area.RedrawArea();
    // Records kinds but leaves the rows alone. The area finds the pressed row unchanged after the
    // start action, so it sends neither steps nor an end.
    struct Refusing : CDialog {
        Int32 Message(const BaseContainer& msg, BaseContainer&) override {
            kinds.push_back(ReadListAction(msg).kind);
            return 1;
        }
        std::vector<Int32> kinds;
    } refusing;
    area.SetDialog(&refusing);
    ScriptPointerPath({{x, RowY(0)}, {x, RowY(1)}});
    EXPECT_TRUE(Press(x, RowY(0)));
    EXPECT_EQ(refusing.kinds, std::vector<Int32>{kListActionSweepStart});
    // refusing is a local that is destroyed before the area, so the area must not be left pointing
    // at it.
    area.SetDialog(&window);
}

TEST_F(ManagerRowsInputTest, ValueAndMoveDrags) {
    const Int32 y = RowY(3);
    area.rows[3].banking = 0.0;
    struct Case {
        const char* what;
        Int32 x;
        // Turned into area coordinates before scripting, as the same offsets are applied to
        // different columns.
        std::vector<PointerStep> path;  // offsets from the press
        std::vector<Int32> kinds;
        Int32 value2;  // of the second action
        Int32 value3;
    };
    const Int32 sz = area.layout.sizeX + 5, bk = area.layout.bankX + 5, tg = area.layout.moveX + 5;
    // Kinds 10 and 13 open and close a value drag, with 11 as a width step and 12 as a banking
    // step; 15 and 17 do the same for a move, with 16 as its step. Values are whole numbers: 125
    // pixels double 500 to 1000, the lower stop is 5 % of 500 = 25, and 20 pixels of banking give
    // 10 degrees, sent as 1000 hundredths. The recording window does not apply these, so the next
    // case starts from 500 and 0 again.
    const std::vector<Case> cases = {
        {"screen width +125 px doubles 500 cm", sz, {{125, 0}}, {10, 11, 13}, 1000, 0},
        {"screen width far left stops at 5 %", sz, {{-2000, 0}}, {10, 11, 13}, 25, 0},
        {"banking +20 px adds 10 degrees", bk, {{20, 0}}, {10, 12, 13}, 1000, 0},
        {"a move under 2 px sends no step", tg, {{1, 1}}, {15, 17}, 0, 0},
        {"a move past 2 px sends its offsets", tg, {{2, 1}, {4, -3}}, {15, 16, 16, 17}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.actions.clear();
        std::vector<PointerStep> path;
        for (const PointerStep& s : c.path) path.push_back({c.x + s.x, y + s.y});
        ScriptPointerPath(path);
        EXPECT_TRUE(Press(c.x, y));
        std::vector<Int32> kinds;
        for (const ListAction& a : window.actions) kinds.push_back(a.kind);
        ASSERT_EQ(kinds, c.kinds);
        // The second action is the first step, except for the move without steps, where it is the
        // end action and its 0 says that the threshold was not passed.
        EXPECT_EQ(window.actions[1].value2, c.value2);
        EXPECT_EQ(window.actions[1].value3, c.value3);
        for (const ListAction& a : window.actions) EXPECT_EQ(a.value, 3);
    }
    EXPECT_EQ(window.actions.back().value2, 1);  // the move passed its threshold
    window.actions.clear();
    // A double click on banking sends a single reset and starts no value drag.
    EXPECT_TRUE(Press(bk, y, true));
    ASSERT_EQ(window.actions.size(), 1u);
    EXPECT_EQ(window.actions[0].kind, kListActionResetBanking);
}

TEST_F(ManagerRowsInputTest, AFailedPollEndsEveryLoop) {
    struct Case {
        const char* what;
        Int32 x;
        std::vector<Int32> kinds;
    };
    // What has been sent stays sent: a sweep stops after its start with no end action, while width
    // and move drags still close with theirs but carry no step. The row drag falls back to a click
    // since no movement was seen.
    const std::vector<Case> cases = {
        {"row drag: a plain click", NameX(), {kZoneName}},
        {"sweep", area.layout.activeX + 5, {kListActionSweepStart}},
        {"screen width", area.layout.sizeX + 5, {10, 13}},
        {"move", area.layout.moveX + 5, {15, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.actions.clear();
        // The flags on the first step make that poll fail. The later steps lead to another row, so
        // a loop that went on would show up as extra actions.
        ScriptPointerPath({{c.x + 30, RowY(4), true, true}, {c.x + 30, RowY(4)}, {c.x + 30, RowY(4)}});
        EXPECT_TRUE(Press(c.x, RowY(3)));
        std::vector<Int32> kinds;
        for (const ListAction& a : window.actions) kinds.push_back(a.kind);
        EXPECT_EQ(kinds, c.kinds);
        // Drops the steps that were not consumed, which would otherwise feed the next case's
        // press.
        ResetInputState();
    }
    // Placing the caret ends as well.
    area.StartRename(3);
    area.RedrawArea();
    // The press lands at the start of the text. Had the loop continued, the second step, 60 pixels
    // into the editor, would have moved the caret away from 0.
    ScriptPointerPath({{area.editorRect.x + 2, RowY(3), true, true}, {area.editorRect.x + 60, RowY(3)}});
    EXPECT_TRUE(Press(area.editorRect.x + 2, RowY(3)));
    EXPECT_EQ(area.rename.caret, 0);
}

TEST_F(ManagerRowsInputTest, RenameEditor) {
    // An accented letter of two bytes followed by a digit. The literal is split because a hex
    // escape takes in as many hex digits as follow, so the 1 would become part of it.
    area.rows[3].name =
        "\xC3\xA9"
        "1";
    area.StartRename(3);
    EXPECT_TRUE(area.rename.active);
    EXPECT_EQ(area.renameObject, 13u);
    EXPECT_EQ(area.rename.anchor, 0);
    // Starting a rename selects the whole name. Positions count bytes, hence 3 for two characters.
    EXPECT_EQ(area.rename.caret, 3);
    // Caret stops and the editor rectangle are filled in by drawing, so the redraw has to come
    // before they are used.
    area.RedrawArea();
    std::vector<Int32> stops;
    for (const CaretStop& s : area.caretStops) stops.push_back(s.position);
    // There is no stop at 1, which would split the two-byte letter.
    EXPECT_EQ(stops, (std::vector<Int32>{0, 2, 3}));
    // A plain click collapses the selection at the nearest stop; Shift-click extends it from the anchor.
    const Int32 y = area.editorRect.y + 2;
    EXPECT_TRUE(Press(area.caretStops[1].x, y));
    EXPECT_EQ(area.rename.caret, 2);
    EXPECT_EQ(area.rename.anchor, 2);
    EXPECT_TRUE(Press(area.caretStops[2].x + 1, y, false, QUALIFIER_SHIFT));
    EXPECT_EQ(area.rename.caret, 3);
    EXPECT_EQ(area.rename.anchor, 2);
    // Typed keys edit, Enter commits the row, a click outside commits, Escape cancels.
    EXPECT_TRUE(area.InputEvent(MakeKeyEvent('x', 0, String("x"))));
    // The selection ran from 2 to 3, so the typed x replaces the digit and leaves the accented
    // letter intact.
    EXPECT_EQ(area.rename.text, "\xC3\xA9x");
    EXPECT_TRUE(area.InputEvent(MakeKeyEvent(kKeyEnter)));
    // The recording window does not close the editor after Enter, so the rename is still active
    // and this click commits a second time. It goes no further than that: no lamp sweep starts.
    EXPECT_TRUE(Press(area.layout.lampX, RowY(1)));
    ASSERT_EQ(window.Kinds(), (std::vector<std::pair<Int32, Int32>>{{kListActionCommitRename, 3},
                                                                    {kListActionCommitRename, 3}}));
    // The rows hand-over follows the projector to its new place and cancels when it is gone.
    std::vector<ManagerRow> moved = area.rows;
    std::swap(moved[3], moved[4]);
    area.SetRows(moved);
    // The renamed projector is found again by its id 13 at index 4. Removing the last row then
    // takes it out of the list, which ends the rename.
    EXPECT_EQ(area.renameRow, 4);
    moved.pop_back();
    area.SetRows(moved);
    EXPECT_FALSE(area.rename.active);
    EXPECT_EQ(area.renameRow, -1);
    area.StartRename(0);
    // A group row is remembered by its name, where a projector is remembered by its object id.
    EXPECT_EQ(area.renameGroup, "North");
    EXPECT_TRUE(area.InputEvent(MakeKeyEvent(kKeyEscape)));
    EXPECT_FALSE(area.rename.active);
    EXPECT_FALSE(area.InputEvent(MakeKeyEvent(kKeyEnter)));  // no rename: keys are the host's
}

TEST_F(ManagerRowsInputTest, ClicksThroughTheBaseHandler) {
    struct Case {
        const char* what;
        // 0 stands for the name column and -1 for the lock column; other values are taken as x
        // directly.
        Int32 x;
        // Values of 20 and above mean the empty space below the rows, at y = 290.
        Int32 row;
        bool double_click;
        Int32 channel;
        std::vector<std::pair<Int32, Int32>> sent;
    };
    // A plain click is sent with the zone kind as its action kind. On empty space the left button
    // reports the name zone with row -1, while the right button sends nothing although the event
    // still counts as handled.
    const std::vector<Case> cases = {
        {"expander", 3, 0, false, BFM_INPUT_MOUSELEFT, {{kZoneExpander, 0}}},
        {"group name", 0, 0, false, BFM_INPUT_MOUSELEFT, {{kZoneName, 0}}},
        {"double click on a projector name", 0, 3, true, BFM_INPUT_MOUSELEFT, {{kZoneName, 3}}},
        {"empty space", 0, 40, false, BFM_INPUT_MOUSELEFT, {{kZoneName, -1}}},
        {"right button on empty space", 0, 40, false, BFM_INPUT_MOUSERIGHT, {}},
        {"right button on a lock", -1, 3, false, BFM_INPUT_MOUSERIGHT, {{kZoneLock, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.actions.clear();
        const Int32 x = c.x < 0 ? area.layout.lockX + 3 : c.x == 0 ? NameX() : c.x;
        const Int32 y = c.row < 20 ? RowY(c.row) : 290;
        EXPECT_TRUE(area.InputEvent(MakeMouseEvent(x, y, c.double_click, 0, c.channel)));
        EXPECT_EQ(window.Kinds(), c.sent);
        if (c.channel == BFM_INPUT_MOUSERIGHT && !c.sent.empty()) {
            EXPECT_TRUE(window.actions[0].rightButton);
        }
    }
}

// A notch of the wheel moves the drawn rows by two lines of the body font; the column header, drawn last in
// the caption font, does not change the step.
TEST_F(ManagerRowsInputTest, AWheelNotchMovesTheDrawnRowsByTwoBodyLines) {
    ManagerRowsArea probe;
    // A separate area measures the line height, so the font selected in the area under test stays
    // as its own drawing left it.
    probe.DrawSetFont(FONT_STANDARD);
    const Int32 line = probe.FontHeight();
    probe.DrawSetFont(FONT_CAPTION);
    // If both fonts had the same height, the test could not tell which one sets the step.
    ASSERT_NE(probe.FontHeight(), line);
    std::vector<ManagerRow> rows = area.rows;
    // The ids carry on from the fixture's 11 to 14, so Facade 5 gets 15 and no two projectors
    // share one.
    for (UInt64 i = 5; i <= 30; ++i) rows.push_back(Projector("Facade " + std::to_string(i), "", 10 + i));
    area.SetRows(rows);
    area.SetSize(500, 200);
    area.RedrawArea();
    const auto name_top = [this](Int32 row) {
        const ListHitZone* z = testing::FindZone(area, kZoneName, row);
        return z ? z->y1 : -1;
    };
    const Int32 before = name_top(5);
    // Row 5 must still lie below the column header after moving up by two lines, or its zone could
    // be clipped or missing and the difference would mean nothing.
    ASSERT_GT(before, 2 * line + area.layout.columnHeaderHeight);
    ASSERT_TRUE(area.InputEvent(MakeWheelEvent(50, 100, -120)));
    // The wheel changes the scroll position; the zones show it after a redraw.
    area.RedrawArea();
    EXPECT_EQ(before - name_top(5), 2 * line);
}

TEST_F(ManagerRowsInputTest, HoverFollowsThePointer) {
    SetPointerPosition(area.layout.lockX + 3, RowY(3));
    area.Timer(BaseContainer());
    EXPECT_EQ(area.hoverKind, kZoneLock);
    EXPECT_EQ(area.hoverRow, 3);
    // x = 900 is outside the area, which is 500 wide, so the next timer call has to clear the
    // hover to kind 0 and row -1.
    SetPointerPosition(900, 10);
    area.Timer(BaseContainer());
    EXPECT_EQ(area.hoverKind, 0);
    EXPECT_EQ(area.hoverRow, -1);
}

}  // namespace
}  // namespace cinema
