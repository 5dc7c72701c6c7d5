// The detail panel's header and datasheet list: the rows as label and value, the empty state, and the
// drags of the list's side edges with the actions they send.
#include "ui/search/spec_panel.h"

#include <gtest/gtest.h>

#include "resources/drawing_kit.h"
#include "search_panel_fixture.h"

namespace cinema {
namespace {

using testing::AttachedArea;

class SpecPanelTest : public testing::SearchPanelTest {};

Int32 TextWidthOf(SearchUserArea& area, const std::string& text, Int32 font) {
    area.UseFont(font);
    const Int32 w = TextWidth(&area, text);
    area.UseFont(FONT_LABEL);
    return w;
}

std::vector<SpecRow> SampleRows(std::size_t count) {
    std::vector<SpecRow> rows = {{"Lumens", "8 000", "ISO", false}, {"Weight", "", "", true}};
    while (rows.size() < count) rows.push_back({"Row", "value", "", false});
    return rows;
}

TEST_F(SpecPanelTest, RowsShowLabelValueAndUnit) {
    AttachedArea<SpecListArea> list(240, 400, 1017);
    list.rows = SampleRows(2);
    ASSERT_TRUE(list.RedrawArea());
    ASSERT_NE(list.Text("LUMENS"), nullptr);
    EXPECT_EQ(list.Text("LUMENS")->font, FONT_CAPTION);
    EXPECT_EQ(list.Text("8 000")->font, FONT_STRONG);
    const DrawnText* unit = list.Text("ISO");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->x, list.Text("8 000")->x + TextWidthOf(list, "8 000", FONT_STRONG) + 4);
    // Not communicated: "N.C" in the faint colour, no note.
    EXPECT_EQ(list.Text("N.C")->colour, list.Palette().faintText);
    EXPECT_EQ(list.edgeZone, list.Px(4));
    EXPECT_EQ(list.scrollbarMargin, list.Px(5));
    // The grips at both edges, the accent line at the bottom.
    EXPECT_TRUE(list.PixelIs(0, 200, list.Palette().dimText));
    EXPECT_TRUE(list.PixelIs(239, 200, list.Palette().dimText));
    EXPECT_TRUE(list.PixelIs(120, 399, kSearchAccentDark));

    Int32 w = 0, h = 0;
    ASSERT_TRUE(list.GetMinSize(w, h));
    EXPECT_EQ(w, list.Px(212));
    list.preferredWidth = 300;
    ASSERT_TRUE(list.GetMinSize(w, h));
    EXPECT_EQ(w, 300);

    // No rows: the two hints only, scrolling back at 0.
    list.rows.clear();
    list.scrollY = 50;
    ASSERT_TRUE(list.RedrawArea());
    EXPECT_TRUE(list.Drew("Select a projector."));
    EXPECT_TRUE(list.Drew("Double click one to add it."));
    EXPECT_EQ(list.DrawnTexts().size(), 2u);
    EXPECT_EQ(list.scrollY, 0);
    EXPECT_FALSE(list.PixelIs(120, 399, kSearchAccentDark));
    EXPECT_FALSE(list.PixelIs(0, 200, list.Palette().dimText));

    AttachedArea<SpecHeaderArea> header(400, 30, 1016);
    ASSERT_TRUE(header.RedrawArea());
    EXPECT_EQ(header.Text("SPECIFICATIONS")->colour, header.Palette().heading);
    ASSERT_TRUE(header.GetMinSize(w, h));
    EXPECT_EQ(w, header.Px(320));
    EXPECT_EQ(h, header.lineHeight + 13);
}

// A value wider than its row goes over more lines rather than being cut short, and its row grows with them;
// its note follows its last line, or goes below it where it does not fit. Every text lies in its row.
TEST_F(SpecPanelTest, AValueWiderThanItsRowGoesOverMoreLines) {
    AttachedArea<SpecListArea> list(150, 400, 1017);
    const std::string chip = "Single-chip DMD \xC2\xB7 0.80\"";
    const std::string size = "148 \xC3\x97 118 \xC3\x97 152";
    list.rows = {
        {"Chip", chip, "", false}, {"Dimensions", size, "cm", false}, {"Lumens", "8 000", "ISO", false}};
    ASSERT_TRUE(list.RedrawArea());
    const DrawnText* first = list.Text("CHIP");
    const DrawnText* second = list.Text("DIMENSIONS");
    const DrawnText* third = list.Text("LUMENS");
    ASSERT_TRUE(first && second && third);
    // The values read whole, line after line, in their rows.
    std::string values[2];
    for (const DrawnText& t : list.DrawnTexts()) {
        const std::string s = t.text.Utf8();
        EXPECT_TRUE(s.size() < 3 || s.compare(s.size() - 3, 3, "...") != 0) << s;
        EXPECT_GE(t.y, t.box_y) << s;
        EXPECT_LE(t.y + t.height, t.box_y + t.box_height) << s;
        EXPECT_LE(t.x + t.width, t.box_x + t.box_width) << s;
        if (t.font != FONT_STRONG) continue;
        for (int row = 0; row < 2; ++row) {
            if (t.box_y == (row == 0 ? first : second)->box_y)
                values[row] += (values[row].empty() ? "" : " ") + s;
        }
    }
    EXPECT_EQ(values[0], chip);
    EXPECT_EQ(values[1], size);
    // The rows follow each other, each as tall as its lines; a row of one line keeps the list's height.
    EXPECT_GT(first->box_height, third->box_height);
    EXPECT_EQ(second->box_y, first->box_y + first->box_height);
    EXPECT_EQ(third->box_y, second->box_y + second->box_height);
    EXPECT_EQ(list.contentHeight, third->box_y + third->box_height);
    EXPECT_NE(list.Text("cm"), nullptr);
}

TEST_F(SpecPanelTest, ManyRowsLeaveRoomForTheThumb) {
    AttachedArea<SpecListArea> list(240, 200, 1017);
    list.rows = SampleRows(30);
    ASSERT_TRUE(list.RedrawArea());
    EXPECT_GT(list.contentHeight, 200);
    // The thumb lies px(5) + 9 in from the right edge, past the grab zone.
    EXPECT_TRUE(list.PixelIs(240 - list.Px(5) - 9 + 2, 20, list.Palette().faintText));
    list.InputEvent(MakeMouseEvent(100, 100));  // a press inside: no edge, no row to click
    EXPECT_TRUE(list.dialog.ReceivedMessages().empty());
}

TEST_F(SpecPanelTest, EdgeDragsSendEveryNewWidthAndTheLastOne) {
    AttachedArea<SpecListArea> list(240, 300, 1017);
    list.rows = SampleRows(3);
    ASSERT_TRUE(list.RedrawArea());
    const Int32 zone = list.Px(4);

    // The right edge grows the list by 30: live widths, then the end with the last one.
    ScriptPointerPath({{239 + 10, 50}, {239 + 30, 50}, {239 + 30, 50}});
    EXPECT_TRUE(list.InputEvent(MakeMouseEvent(239, 50)));
    EXPECT_EQ(list.Actions(), (std::vector<std::vector<Int32>>{{kActionPanelEdgeMove, 1, 250},
                                                               {kActionPanelEdgeMove, 1, 270},
                                                               {kActionPanelEdgeEnd, 1, 270}}));

    // The left edge dragged far right stops at px(120), sent once.
    list.dialog.ClearMessages();
    ScriptPointerPath({{200, 50}, {400, 50}, {500, 50}});
    EXPECT_TRUE(list.InputEvent(MakeMouseEvent(zone, 50)));
    EXPECT_EQ(list.Actions(), (std::vector<std::vector<Int32>>{{kActionPanelEdgeMove, 0, list.Px(120)},
                                                               {kActionPanelEdgeEnd, 0, list.Px(120)}}));

    // Without movement only the end with the starting width; an unreadable poll ends the drag too.
    list.dialog.ClearMessages();
    EXPECT_TRUE(list.InputEvent(MakeMouseEvent(0, 50)));
    EXPECT_EQ(list.Actions(), (std::vector<std::vector<Int32>>{{kActionPanelEdgeEnd, 0, 240}}));
    list.dialog.ClearMessages();
    ScriptPointerPath({{-10, 50}, {0, 0, true, true}, {-50, 50}});
    EXPECT_TRUE(list.InputEvent(MakeMouseEvent(0, 50)));
    EXPECT_EQ(list.Actions(), (std::vector<std::vector<Int32>>{{kActionPanelEdgeMove, 0, 250},
                                                               {kActionPanelEdgeEnd, 0, 250}}));
    ResetInputState();
    // Escape ends it the same way, with the last width sent.
    list.dialog.ClearMessages();
    ScriptPointerPath({{249, 50}, {260, 50, true, false, true}, {300, 50}});
    EXPECT_TRUE(list.InputEvent(MakeMouseEvent(239, 50)));
    EXPECT_EQ(list.Actions(), (std::vector<std::vector<Int32>>{{kActionPanelEdgeMove, 1, 250},
                                                               {kActionPanelEdgeEnd, 1, 250}}));
    ResetInputState();

    // The grab zones: x <= px(4) on the left, x >= W - 1 - px(4) on the right.
    struct Case {
        Int32 x;
        bool drags;
    };
    for (const Case c :
         {Case{zone, true}, Case{zone + 1, false}, Case{239 - zone, true}, Case{238 - zone, false}}) {
        list.dialog.ClearMessages();
        list.InputEvent(MakeMouseEvent(c.x, 50));
        EXPECT_EQ(list.dialog.ReceivedMessages().size(), c.drags ? 1u : 0u) << c.x;
        BaseContainer result;
        const Int32 handled = list.Message(MakeCursorRequest(c.x, 50), result);
        EXPECT_EQ(handled == 1 && result.GetInt32(RESULT_CURSOR) == MOUSE_ARROW_H, c.drags) << c.x;
    }
}

}  // namespace
}  // namespace cinema
