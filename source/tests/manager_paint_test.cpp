/*
 * Paints the manager's row list, header and action bar into an off-screen area and checks what was
 * drawn. A test fills the area's public fields, sets a size, calls RedrawArea and then reads the
 * results back from the recorded texts, the bitmap pixels and the hit zones. The order matters,
 * because layout and zones describe the last redraw and not the fields as they stand now. Font
 * heights, interface colours and pointer state live outside the areas, so the fixture resets them
 * around its tests. The final test draws nothing: it builds row data from scratch objects and
 * checks order, group states and flags.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/input_events.h"
#include "host/interface_colours.h"
#include "host/object.h"
#include "json/host_handles.h"
#include "list_zones.h"
#include "ui/manager/manager_areas.h"
#include "ui/manager/manager_rows.h"

namespace cinema {
namespace {

// The label font at 13 pixels gives d = 7: every px(N) is N.
class ManagerPaintTest : public ::testing::Test {
protected:
    // The resets come before the label height is set, since the other way round they would discard
    // the 13 pixels on which the literal coordinates below depend.
    void SetUp() override {
        ResetFontPixelHeightsForTest();
        ResetInterfaceColours();
        ResetInputState();
        SetFontPixelHeightForTest(FONT_LABEL, 13.0);
    }
    // Font heights and input state outlive the test object, so they are put back for tests that do
    // not use this fixture. Colours need no reset here because SetUp starts with one.
    void TearDown() override {
        ResetFontPixelHeightsForTest();
        ResetInputState();
    }
};

// Compares the whole string, so a text that was shortened to fit does not count as drawn. The
// first match wins, and x is written only when there is one.
bool DrewText(const GeUserArea& area, const std::string& text, Int32* x = nullptr) {
    for (const DrawnText& t : area.DrawnTexts()) {
        if (t.text.Utf8() != text) continue;
        if (x) *x = t.x;
        return true;
    }
    return false;
}

// Fields not set here keep the defaults of ManagerRow, so a test states just what it depends on.
ManagerRow Projector(const std::string& name, bool in_group = false) {
    ManagerRow row;
    row.name = name;
    row.inGroup = in_group;
    return row;
}

// The two states are passed in directly and not derived from member rows, which lets a test paint
// combinations such as a group without members.
ManagerRow Group(const std::string& name, Int32 members, Int32 active_state, Int32 lamp_state) {
    ManagerRow row;
    row.kind = kManagerGroupRow;
    row.name = name;
    row.memberCount = members;
    row.activeState = active_state;
    row.lampState = lamp_state;
    return row;
}

// Scans a rectangle whose right and bottom edges are included, so a column 22 pixels wide is
// passed as x to x + 21. The background has components from 0 to 1 and is scaled to the bitmap's 0
// to 255. A difference of up to 1.5 per channel is taken as rounding; one channel beyond that is
// enough to count as lit.
bool AnyLit(const GeUserArea& area, Int32 x1, Int32 y1, Int32 x2, Int32 y2, const Vector& background) {
    const Vector bg = background * 255.0;
    for (Int32 y = y1; y <= y2; ++y) {
        for (Int32 x = x1; x <= x2; ++x) {
            Int32 r, g, b;
            area.GetBitmap().GetPixel(x, y, r, g, b);
            if (std::abs(r - bg.x) > 1.5 || std::abs(g - bg.y) > 1.5 || std::abs(b - bg.z) > 1.5) return true;
        }
    }
    return false;
}

// For zones of the row list, value is the row index.
bool HasZone(const ConfigListArea& area, Int32 kind, Int32 value) {
    return testing::FindZone(area, kind, value) != nullptr;
}

TEST_F(ManagerPaintTest, EmptyListAndScrollingLayout) {
    ManagerRowsArea area;
    area.SetSize(500, 200);
    area.RedrawArea();
    EXPECT_TRUE(DrewText(area, "No projector in this scene."));
    EXPECT_TRUE(DrewText(area, "PROJECTOR"));
    const RowLayout& l = area.layout;
    // Columns are laid out leftwards from the right edge: 500 less a margin of 10 and a column of
    // 22 puts BK at 468.
    EXPECT_EQ(l.bankX, 500 - 10 - 22);
    // The same sum carried on to the leftmost control column. The widths of COL and CAM are read
    // from the layout, while the other columns and the gap of 6 are fixed numbers at this font
    // height.
    EXPECT_EQ(l.camX, 500 - 10 - 22 - 22 - 22 - 6 - l.colourWidth - 22 - 22 - 24 - 20 - l.camWidth);
    // A list taller than the area: every column moves 12 pixels left.
    const RowLayout fitting = area.layout;
    for (int i = 0; i < 30; ++i) area.rows.push_back(Projector("Facade " + std::to_string(i)));
    // fitting is a copy and keeps the columns of the first redraw, whereas l refers to the member
    // and changes with this one.
    area.RedrawArea();
    EXPECT_GT(area.contentHeight, 200);
    EXPECT_EQ(area.layout.bankX, fitting.bankX - 12);
    EXPECT_EQ(area.layout.camX, fitting.camX - 12);
    // The name column is anchored on the left, so the 12 pixels are taken from the control side
    // and the name start stays put.
    EXPECT_EQ(area.layout.nameX, fitting.nameX);
    EXPECT_FALSE(DrewText(area, "No projector in this scene."));
}

TEST_F(ManagerPaintTest, NarrowAreaKeepsTheNameWidthAndTheControlZoneWins) {
    ManagerRowsArea area;
    area.SetSize(180, 200);
    area.rows = {Group("North", 2, kGroupStateAll, kGroupStateAll)};
    area.RedrawArea();
    // 180 pixels cannot hold the control columns and a name side by side, so the name stops
    // shrinking at 30 and the columns run over it.
    EXPECT_EQ(area.layout.nameWidth, 30);
    const Int32 y = area.layout.columnHeaderHeight + 2;
    // Establishes the overlap first; without it the next check would pass even if the name zone
    // took precedence.
    ASSERT_LT(area.layout.activeX + 1, area.layout.nameX + area.layout.nameWidth);
    EXPECT_EQ(area.ZoneRow(area.layout.activeX + 1, y), std::make_pair(Int32(kZoneActive), 0));
    EXPECT_EQ(area.ZoneRow(area.layout.nameX, y), std::make_pair(Int32(kZoneName), 0));
    EXPECT_EQ(area.ZoneRow(5, y), std::make_pair(Int32(kZoneExpander), 0));
    // Two pixels from the top is inside the column header, which belongs to no row: kind 0 and row
    // -1.
    EXPECT_EQ(area.ZoneRow(5, 2), std::make_pair(0, -1));
}

TEST_F(ManagerPaintTest, GroupStates) {
    ManagerRowsArea area;
    area.SetSize(500, 200);
    area.rows = {Group("Half", 2, kGroupStateSome, kGroupStateNone), Group("Empty", 0, kGroupStateNone, 0)};
    area.RedrawArea();
    const RowLayout& l = area.layout;
    // Group rows are compared with the hover fill, which is their resting background, while the
    // projector row in the banking test is compared with the base colour.
    const Vector bg = area.palette.hoverFill;
    // The scans end at top + height - 2, which leaves out the last pixel line of the row.
    const Int32 top0 = l.columnHeaderHeight, top1 = top0 + l.groupRowHeight;
    // The dash in A; nothing in L.
    EXPECT_TRUE(AnyLit(area, l.activeX, top0, l.activeX + 21, top0 + l.groupRowHeight - 2, bg));
    EXPECT_FALSE(AnyLit(area, l.lampX, top0, l.lampX + 21, top0 + l.groupRowHeight - 2, bg));
    // A group without members shows nothing in A and L, but keeps both zones.
    EXPECT_FALSE(AnyLit(area, l.activeX, top1, l.lampX + 21, top1 + l.groupRowHeight - 2, bg));
    EXPECT_TRUE(HasZone(area, kZoneActive, 1));
    EXPECT_TRUE(HasZone(area, kZoneLamp, 1));
    // Neither group is named "0" and the first has two members, so this text is the member count
    // of the empty group.
    EXPECT_TRUE(DrewText(area, "0"));
}

TEST_F(ManagerPaintTest, BankingDisabledDrawsTheIconWithoutAZone) {
    ManagerRowsArea area;
    area.SetSize(500, 200);
    ManagerRow free = Projector("Facade 1"), fixed = Projector("Facade 2");
    // The flag is the one difference between the rows apart from their names, so a missing zone in
    // row 1 can be put down to it.
    fixed.bankingDisabled = true;
    area.rows = {free, fixed};
    area.RedrawArea();
    EXPECT_TRUE(HasZone(area, kZoneBanking, 0));
    EXPECT_FALSE(HasZone(area, kZoneBanking, 1));
    const RowLayout& l = area.layout;
    // There is no group row here, so the second row starts one projector row below the column
    // header.
    const Int32 top1 = l.columnHeaderHeight + l.projectorRowHeight;
    EXPECT_TRUE(
        AnyLit(area, l.bankX, top1, l.bankX + 21, top1 + l.projectorRowHeight - 2, area.palette.base));
    // A click there hits no zone.
    EXPECT_EQ(area.ZoneRow(l.bankX + 11, top1 + 3), std::make_pair(0, -1));
}

TEST_F(ManagerPaintTest, HeaderTextsAndCutAllZone) {
    ManagerHeaderArea header;
    header.SetSize(400, 30);
    header.litCount = 1;
    header.projectorCount = 4;
    header.RedrawArea();
    EXPECT_TRUE(DrewText(header, "Projector Manager"));
    EXPECT_TRUE(DrewText(header, "1 / 4 ON"));
    Int32 x = 0;
    // Fetches where the label begins, because its position depends on the text width. The zone is
    // then expected to start 6 pixels before it and to end 10 pixels short of the area's right
    // edge, at 390.
    ASSERT_TRUE(DrewText(header, "CUT ALL", &x));
    ASSERT_EQ(header.zones.size(), 1u);
    EXPECT_EQ(header.zones[0].x1, x - 6);
    EXPECT_EQ(header.zones[0].x2, 400 - 10);
    EXPECT_EQ(header.zones[0].kind, kZoneCutAll);
}

// The fonts at the interface's scale (1) and at twice it (2).
void UseFontsAtScale(Int32 scale) {
    // This replaces the label height from SetUp as well: 13 pixels at scale 1 and 26 at scale 2.
    // The heights stay in force until the next call or the fixture's reset.
    const struct {
        Int32 font;
        Float pixels;
    } fonts[] = {{FONT_STANDARD, 12.0}, {FONT_BOLD, 12.0}, {FONT_LABEL, 13.0}, {FONT_CAPTION, 10.0}};
    for (const auto& f : fonts) SetFontPixelHeightForTest(f.font, f.pixels * scale);
}

// Returns the first exact match, or null. The pointer refers to an entry in the area's record of
// the last redraw, so it should not be kept across another one.
const DrawnText* Text(const GeUserArea& area, const std::string& text) {
    for (const DrawnText& t : area.DrawnTexts())
        if (t.text.Utf8() == text) return &t;
    return nullptr;
}

// Each control column is as wide as its caption needs: the caption keeps px(3) from both edges of its
// column, and the rule before the handle columns stands between "COL" and "TG", in no caption's column.
TEST_F(ManagerPaintTest, ColumnsTakeTheWidthTheirCaptionsNeedAtBothScales) {
    for (const Int32 scale : {1, 2}) {
        SCOPED_TRACE(scale);
        UseFontsAtScale(scale);
        ManagerRowsArea area;
        area.SetSize(500 * scale, 200 * scale);
        area.rows = {Projector("Facade 1")};
        area.RedrawArea();
        // px(3) at the scale under test: 3 pixels, then 6.
        const Int32 p3 = 3 * scale;
        const struct {
            const char* caption;
            Int32 zone;
        } columns[] = {{"CAM", kZoneCamera}, {"LK", kZoneLock},        {"SO", kZoneSolo},
                       {"A", kZoneActive},   {"L", kZoneLamp},         {"COL", kZoneColour},
                       {"TG", kZoneMove},    {"SZ", kZoneScreenWidth}, {"BK", kZoneBanking}};
        // The rule is a line in its colour down the header's middle rows.
        const Vector rule = area.palette.rule * 255.0;
        const Int32 hc = area.layout.columnHeaderHeight;
        // Requires the three rows around the header's middle to match, so a single caption pixel
        // of a similar colour is not mistaken for the rule.
        const auto is_rule = [&](Int32 x) {
            for (const Int32 y : {hc / 2 - 1, hc / 2, hc / 2 + 1}) {
                Int32 r = 0, g = 0, b = 0;
                area.GetBitmap().GetPixel(x, y, r, g, b);
                if (std::abs(r - rule.x) > 1.5 || std::abs(g - rule.y) > 1.5 || std::abs(b - rule.z) > 1.5)
                    return false;
            }
            return true;
        };
        for (const auto& c : columns) {
            SCOPED_TRACE(c.caption);
            const DrawnText* t = Text(area, c.caption);
            // The header itself has no hit zones, so the zone of row 0 supplies the left and right
            // edges of the column. Its x2 is exclusive.
            const ListHitZone* z = testing::FindZone(area, c.zone, 0);
            ASSERT_TRUE(t && z);
            EXPECT_GE(t->x, z->x1 + p3);
            EXPECT_LE(t->x + t->width + p3, z->x2);
            for (Int32 x = z->x1; x < z->x2; ++x) {
                // Skips the caption with a pixel to spare on either side, since its glyphs could
                // match the rule's colour.
                if (x < t->x - 1 || x > t->x + t->width) {
                    EXPECT_FALSE(is_rule(x)) << x;
                }
            }
        }
        const ListHitZone* colour = testing::FindZone(area, kZoneColour, 0);
        const ListHitZone* move = testing::FindZone(area, kZoneMove, 0);
        bool separated = false;
        // Looks in the gap between the two columns, from the end of COL up to the start of TG.
        // Both zones were asserted in the loop above, so neither pointer is null here.
        for (Int32 x = colour->x2; x < move->x1; ++x) separated = separated || is_rule(x);
        EXPECT_TRUE(separated);
    }
}

// The header is as tall as its title needs, and its texts lie on its gradient, not on boxes of the base
// colour; the action bar's pills hold their texts. At twice the scale as at one.
TEST_F(ManagerPaintTest, TheHeaderAndTheBarAreSizedFromTheirTextsAtBothScales) {
    for (const Int32 scale : {1, 2}) {
        SCOPED_TRACE(scale);
        UseFontsAtScale(scale);
        ManagerHeaderArea header;
        header.projectorCount = 4;
        Int32 w = 0, h = 0;
        // The header is given exactly its own minimum size, the tightest case in which the texts
        // must still fit without touching.
        ASSERT_TRUE(header.GetMinSize(w, h));
        header.SetSize(w, h);
        header.RedrawArea();
        for (const char* shown : {"Projector Manager", "0 / 4 ON", "CUT ALL"}) {
            const DrawnText* t = Text(header, shown);
            ASSERT_NE(t, nullptr) << shown;
            EXPECT_TRUE(t->transparent) << shown;
            EXPECT_GE(t->y, scale) << shown;
            EXPECT_LE(t->y + t->height + scale, h) << shown;
            EXPECT_GE(t->x, 0);
            EXPECT_LE(t->x + t->width, w) << shown;
        }
        EXPECT_LT(Text(header, "Projector Manager")->x + Text(header, "Projector Manager")->width,
                  Text(header, "0 / 4 ON")->x);

        ManagerActionBar bar;
        bar.buttons = {{"Group", 20, true, false}, {"Ungroup", 21, true, false}};
        // Only the height is taken from the minimum size; the width is chosen below so that both
        // pills fit.
        ASSERT_TRUE(bar.GetMinSize(w, h));
        bar.SetSize(260 * scale, h);
        bar.RedrawArea();
        ASSERT_EQ(bar.zones.size(), 2u);
        for (std::size_t i = 0; i < bar.zones.size(); ++i) {
            const DrawnText* t = Text(bar, bar.buttons[i].text);
            // Both buttons are enabled and drawn, so zone i belongs to button i. With a disabled
            // or dropped button in between, the indices would no longer agree.
            const ListHitZone& pill = bar.zones[i];
            ASSERT_NE(t, nullptr);
            EXPECT_GT(t->y, pill.y1) << t->text.Utf8();
            EXPECT_LT(t->y + t->height, pill.y2) << t->text.Utf8();
        }
    }
}

TEST_F(ManagerPaintTest, ActionBarDropsAPillPastTheEdge) {
    ManagerActionBar bar;
    bar.buttons = {{"Group", 20, true, false},
                   {"Ungroup every selected projector", 21, true, true},
                   {"Off", 22, false, false}};
    bar.SetSize(400, 30);
    bar.RedrawArea();
    ASSERT_EQ(bar.zones.size(), 2u);  // the disabled one is drawn without a zone
    EXPECT_TRUE(DrewText(bar, "Off"));
    // Pills are placed from left to right and placing stops at the first that does not fit. At 200
    // pixels the long second one fails, which leaves one pill, starting at the margin of 6.
    bar.SetSize(200, 30);
    bar.RedrawArea();
    EXPECT_TRUE(DrewText(bar, "Group"));
    EXPECT_FALSE(DrewText(bar, "Ungroup every selected projector"));
    EXPECT_FALSE(DrewText(bar, "Off"));  // it would fit, but follows a dropped one
    ASSERT_EQ(bar.zones.size(), 1u);
    EXPECT_EQ(bar.zones[0].x1, 6);
    // The notice shows when more than px(60) is left.
    bar.notice = "Locked projectors were left";
    bar.RedrawArea();
    // The notice is drawn last, hence back(). Only its first six characters are compared, because
    // the rest may be cut to the space left beside the pill.
    EXPECT_EQ(bar.DrawnTexts().back().text.Utf8().substr(0, 6), "Locked");
    bar.SetSize(100, 30);
    bar.RedrawArea();
    EXPECT_FALSE(DrewText(bar, "Locked projectors were left"));
}

TEST_F(ManagerPaintTest, ActionBarHover) {
    ManagerActionBar bar;
    bar.buttons = {{"Group", 20, true, false}};
    bar.SetSize(300, 30);
    bar.RedrawArea();
    // The pill starts at x = 6, so 10 lies inside it and 250 lies past its end. No mouse event is
    // sent: Timer reads the pointer itself, and the redraw above has to come first so that there
    // is a zone to hit. -1 stands for no button.
    SetPointerPosition(10, 15);
    bar.Timer(BaseContainer());
    EXPECT_EQ(bar.hoverButton, 0);
    SetPointerPosition(250, 15);
    bar.Timer(BaseContainer());
    EXPECT_EQ(bar.hoverButton, -1);
}

// Four scratch projectors "Facade 1" to "Facade 4" with default row states.
struct FacadeProjectors {
    // Owns the objects; projectors holds plain pointers to the same objects in the same order and
    // must not outlive it.
    std::vector<ObjectHandle> objects;
    std::vector<BaseObject*> projectors;
    // Entry i describes projector i, so the 4 here and the loop count in the constructor have to
    // change together.
    std::vector<ProjectorRowState> states = std::vector<ProjectorRowState>(4);

    FacadeProjectors() {
        for (int i = 0; i < 4; ++i) {
            objects.emplace_back(BaseObject::Alloc(kNullObjectType));
            objects.back()->SetName(String("Facade " + std::to_string(i + 1)));
            projectors.push_back(objects.back().get());
        }
    }
};

// Rows of a scene: Facades 1 and 2 in "North", 3 alone, "South" collapsed with 4.
TEST(ManagerRows, BuildOrdersGroupsThenUngrouped) {
    FacadeProjectors facade;
    std::vector<ObjectHandle>& objects = facade.objects;
    const std::vector<BaseObject*>& projectors = facade.projectors;
    std::vector<ProjectorRowState>& states = facade.states;
    states[0].group = states[1].group = "North";
    // One lit and one dark member make the lamp state of "North" partial, while its active state
    // stays full from the defaults.
    states[1].lamp = false;
    states[3].group = "South";
    // This bit on the object is what comes back as selected in row 4.
    objects[2]->SetBit(BIT_ACTIVE);
    const std::vector<common_ketra::ManagerGroup> groups = {{"North", false}, {"South", true}};
    // The last argument is the projector being looked through: Facade 2, which ends up in row 2.
    const std::vector<ManagerRow> rows = BuildManagerRows(projectors, states, groups, projectors[1]);
    // Five rows: "North", Facade 1, Facade 2, "South" and Facade 3. Facade 4 gets no row because
    // its group is collapsed.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].kind, kManagerGroupRow);
    EXPECT_EQ(rows[0].memberCount, 2);
    EXPECT_EQ(rows[0].activeState, kGroupStateAll);
    EXPECT_EQ(rows[0].lampState, kGroupStateSome);
    EXPECT_TRUE(rows[1].inGroup && !rows[1].lastInGroup);
    EXPECT_TRUE(rows[2].inGroup && rows[2].lastInGroup);
    EXPECT_TRUE(rows[2].lookedThrough);
    EXPECT_EQ(rows[3].name, "South");
    EXPECT_TRUE(rows[3].collapsed);
    EXPECT_EQ(rows[3].memberCount, 1);  // counted though collapsed
    EXPECT_EQ(rows[4].name, "Facade 3");
    EXPECT_FALSE(rows[4].inGroup);
    EXPECT_TRUE(rows[4].selected);
    EXPECT_EQ(rows[4].casingColour, Vector(1, 1, 1));
}

}  // namespace
}  // namespace cinema
