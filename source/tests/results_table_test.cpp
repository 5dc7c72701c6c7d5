#include "ui/search/results_table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "host/custom_gui.h"
#include "host/input_events.h"
#include "host/interface_colours.h"
#include "wheel_event.h"

namespace cinema {
namespace {

const std::string kDown = " \xE2\x86\x93";
const std::string kUp = " \xE2\x86\x91";

class Table : public ResultsTableArea {
public:
    Table(Int32 w, Int32 h) {
        SetSize(w, h);
        SetDialog(&dialog);
        gadgetId = 1015;
    }
    ~Table() override { SetDialog(nullptr); }
    // px(n) as the table computes it, from the digit width of host font 4.
    Int32 P(Int32 n) {
        DrawSetFont(FONT_LABEL);
        return ScaledSize(n, MeasureTextWidth(String("0")));
    }
    const DrawnText* Text(const std::string& text) const {
        const auto& texts = DrawnTexts();
        const auto it = std::find_if(texts.begin(), texts.end(),
                                     [&](const DrawnText& t) { return t.text.Utf8() == text; });
        return it == texts.end() ? nullptr : &*it;
    }
    // The action of a click at (x, y); 0 when none was sent.
    Int32 Click(Int32 x, Int32 y, Int32* value = nullptr, bool double_click = false) {
        dialog.ClearMessages();
        InputEvent(MakeMouseEvent(x, y, double_click));
        if (dialog.ReceivedMessages().empty()) return 0;
        const BaseContainer& msg = dialog.ReceivedMessages().back();
        if (value) *value = msg.GetInt32(kAreaActionValue);
        return msg.GetInt32(kAreaActionCode);
    }
    CDialog dialog;
};

std::vector<ResultTableColumn> Columns() {
    return {{3, "Lumens", "12 000", true, 0}, {6, "Resolution", "1920 \xC3\x97 1200", false, 0}};
}

ResultRow Group(Int32 level, Int32 key, const std::string& label, Int32 count) {
    ResultRow row;
    row.isGroup = true;
    row.level = level;
    row.keyIndex = key;
    row.groupLabel = label;
    row.memberCount = count;
    return row;
}

ResultRow Model(Int32 id, const std::string& name, std::vector<std::string> cells, bool selected = false) {
    ResultRow row;
    row.modelId = id;
    row.modelName = name;
    row.cells = std::move(cells);
    row.indent = 28;
    row.selected = selected;
    return row;
}

class ResultsTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetInputState();
        ResetInterfaceColours();
    }
    void TearDown() override { ResetInputState(); }
};

TEST_F(ResultsTableTest, SortLabelMarksTheSortedField) {
    Table table(400, 300);
    table.sortColumn = 3;
    table.sortAscending = false;
    EXPECT_EQ(table.SortLabel("LUMENS", 3), "LUMENS" + kDown);
    EXPECT_EQ(table.SortLabel("RESOLUTION", 6), "RESOLUTION");
    table.sortAscending = true;
    table.sortColumn = 0;
    EXPECT_EQ(table.SortLabel("MODEL", 0), "MODEL" + kUp);
}

TEST_F(ResultsTableTest, LayoutMeasuresAutomaticColumnsAndKeepsSetWidths) {
    Table table(600, 300);
    std::vector<ResultTableColumn> cols = Columns();
    cols[1].width = 77;
    const TableLayout l = table.ComputeTableLayout(cols, "", 0);
    EXPECT_EQ(l.padLeft, table.P(11));
    EXPECT_EQ(l.leftBlock, table.P(11) + table.P(22) + table.P(10));
    EXPECT_EQ(l.nameWidth, table.P(90));  // an empty name: the narrowest name block
    ASSERT_EQ(l.columnX.size(), 2u);
    EXPECT_EQ(l.columnX[0], l.leftBlock + l.nameWidth + l.gap);
    // "LUMENS" in the caption font against "12 000" in the strong font, each with its margin.
    table.DrawSetFont(FONT_CAPTION);
    const Int32 w1 = table.MeasureTextWidth(String("LUMENS")) + table.P(16);
    table.DrawSetFont(FONT_STRONG);
    const Int32 w2 = table.MeasureTextWidth(String("12 000")) + table.P(8);
    EXPECT_EQ(l.columnWidth[0], std::max(w1, w2));
    EXPECT_EQ(l.columnWidth[1], 77);
    EXPECT_EQ(l.columnX[1], l.columnX[0] + l.columnWidth[0] + l.gap);
    EXPECT_EQ(l.totalWidth, l.columnX[1] + 77 + l.padRight);

    // A very long name stops at px(300); without columns the total is the name block and its pads.
    const TableLayout wide = table.ComputeTableLayout({}, std::string(200, 'W'), 28);
    EXPECT_EQ(wide.nameWidth, table.P(300));
    EXPECT_EQ(wide.totalWidth, wide.leftBlock + wide.nameWidth + wide.padRight);
}

// Columns of figures dragged narrower than their longest figure keep the width that figure needs: their
// figures show whole in their cells, while a column of words takes the width set and cuts its texts short.
TEST_F(ResultsTableTest, AColumnOfFiguresKeepsTheWidthItsLongestFigureNeeds) {
    Table table(600, 300);
    std::vector<ResultTableColumn> cols = Columns();
    cols.push_back({1, "Brand", "Aldrion", false, 0});
    for (ResultTableColumn& c : cols) c.width = 20;
    ResultsTableData data;
    data.columns = cols;
    data.rows = {Model(1, "Orvel 12 UHD", {"12 000", "1920 \xC3\x97 1200", "Aldrion"})};
    table.SetData(data, 0);
    ASSERT_TRUE(table.RedrawArea());
    EXPECT_EQ(table.layout.columnWidth[2], 20);
    for (const char* figure : {"12 000", "1920 \xC3\x97 1200"}) {
        const DrawnText* t = table.Text(figure);
        ASSERT_NE(t, nullptr) << figure;
        EXPECT_GE(t->x, t->box_x) << figure;
        EXPECT_LE(t->x + t->width, t->box_x + t->box_width) << figure;
    }
    EXPECT_EQ(table.Text("Aldrion"), nullptr) << "a word is cut short where its column is narrow";
}

// Without a catalogue the empty table says so, instead of advising to take filters off that are disabled.
TEST_F(ResultsTableTest, WithoutACatalogueTheEmptyTableSaysNoneIsLoaded) {
    Table table(500, 300);
    ResultsTableData data;
    data.columns = Columns();
    table.SetData(data, 0);
    table.catalogueLoaded = false;
    ASSERT_TRUE(table.RedrawArea());
    EXPECT_NE(table.Text("No projector catalogue is loaded."), nullptr);
    EXPECT_EQ(table.Text("Nothing matches this search."), nullptr);
    EXPECT_EQ(table.Text("Take a filter off above, or clear the field."), nullptr);
}

TEST_F(ResultsTableTest, NoRowsShowsTheHelpLinesUnderAHeaderThatStillSorts) {
    Table table(500, 300);
    ResultsTableData data;
    data.columns = Columns();
    data.sortColumn = 6;
    data.sortAscending = true;
    table.SetData(data, 0);
    ASSERT_TRUE(table.RedrawArea());
    EXPECT_NE(table.Text("Nothing matches this search."), nullptr);
    EXPECT_NE(table.Text("Take a filter off above, or clear the field."), nullptr);
    EXPECT_NE(table.Text("MODEL"), nullptr);
    EXPECT_NE(table.Text("LUMENS"), nullptr);
    EXPECT_NE(table.Text("RESOLUTION" + kUp), nullptr);
    EXPECT_EQ(table.contentHeight, table.headerHeight + 6);

    const DrawnText* header = table.Text("RESOLUTION" + kUp);
    Int32 value = -5;
    EXPECT_EQ(table.Click(header->x + 2, header->y + 2, &value), kActionColumnHeader);
    EXPECT_EQ(value, 6);
    const DrawnText* model = table.Text("MODEL");
    EXPECT_EQ(table.Click(model->x + 2, model->y + 2, &value), kActionColumnHeader);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(table.Click(250, 250, &value), kActionTableEmpty);
    EXPECT_EQ(value, -1);
}

TEST_F(ResultsTableTest, RowsReportTheirClicksAndShowTheSelection) {
    Table table(500, 300);
    ResultsTableData data;
    data.columns = Columns();
    data.widestName = "Orvel 12 UHD";
    data.sortColumn = 3;
    data.rows = {Group(0, 0, "Aldrion", 6), Group(1, 1, "1920 \xC3\x97 1200", 3),
                 Model(5, "Orvel 10", {"10 000", "1920 \xC3\x97 1200"}, true),
                 Model(7, "Orvel 8", {"8 000", ""})};
    data.rows[3].pinned = true;
    table.SetData(data, 28);
    ASSERT_TRUE(table.RedrawArea());

    EXPECT_NE(table.Text("LUMENS" + kDown), nullptr);
    EXPECT_NE(table.Text("1920 \xC3\x97 1200"),
              nullptr);  // the nested group's label, upper-cased (no letters)
    const DrawnText* selected = table.Text("Orvel 10");
    const DrawnText* plain = table.Text("Orvel 8");
    ASSERT_NE(selected, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(selected->font, FONT_STRONG);
    EXPECT_EQ(plain->font, FONT_LABEL);
    EXPECT_EQ(selected->x, table.layout.leftBlock + table.P(28));
    // The selected row's numeric cell in `text`, the other row's in `heading`; an empty cell shows "-".
    const auto& texts = table.DrawnTexts();
    const auto cell = [&](const std::string& t) {
        return std::find_if(texts.begin(), texts.end(),
                            [&](const DrawnText& d) { return d.text.Utf8() == t; });
    };
    EXPECT_EQ(cell("10 000")->colour, table.Palette().text);
    EXPECT_EQ(cell("8 000")->colour, table.Palette().heading);
    EXPECT_EQ(cell("-")->colour, table.Palette().faintText);
    // The selected row is filled with the selection colour.
    Int32 r, g, b;
    table.GetBitmap().GetPixel(table.GetWidth() - 30, selected->y + 2, r, g, b);
    const Vector sel = table.Palette().selection * 255.0;
    EXPECT_NEAR(r, sel.x, 1.0);
    EXPECT_NEAR(b, sel.z, 1.0);

    Int32 value = 0;
    EXPECT_EQ(table.Click(300, selected->y + 2, &value), kActionModelRow);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(table.Click(table.layout.padLeft + 2, plain->y + 4, &value), kActionPinDot);
    EXPECT_EQ(value, 7);
    const Int32 group_y = table.headerHeight + 3;
    EXPECT_EQ(table.Click(300, group_y, &value), kActionGroupRow);
    EXPECT_EQ(value, 0);
    const DrawnText* nested = table.Text("1920 \xC3\x97 1200");
    EXPECT_EQ(table.Click(300, nested->y + 1, &value), kActionGroupRow);
    EXPECT_EQ(value, 1);
}

TEST_F(ResultsTableTest, ColumnEdgesDragDoubleClickAndSetTheCursor) {
    Table table(500, 300);
    ResultsTableData data;
    data.columns = Columns();
    data.rows = {Model(5, "Orvel 10", {"10 000", "1920 \xC3\x97 1200"})};
    table.SetData(data, 0);
    ASSERT_TRUE(table.RedrawArea());
    const TableLayout& l = table.layout;
    const Int32 edge = l.columnX[0] + l.columnWidth[0] + l.gap / 2;
    const Int32 y = table.headerHeight / 2;

    // A double click sets the column back to automatic.
    table.dialog.ClearMessages();
    EXPECT_TRUE(table.InputEvent(MakeMouseEvent(edge + 3, y, true)));
    ASSERT_EQ(table.dialog.ReceivedMessages().size(), 1u);
    const BaseContainer& reset = table.dialog.ReceivedMessages()[0];
    EXPECT_EQ(reset.GetInt32(kAreaActionCode), kActionColumnEdge);
    EXPECT_EQ(reset.GetInt32(kAreaActionValue), 0);
    EXPECT_EQ(reset.GetInt32(kAreaActionValue2), 0);

    // Dragged far to the left, the column stays at px(40); the drag leaves no column being resized.
    const Int32 start = l.columnWidth[0];
    ScriptPointerPath({{edge - 10, y}, {edge - 400, y}});
    table.dialog.ClearMessages();
    EXPECT_TRUE(table.InputEvent(MakeMouseEvent(edge, y)));
    ASSERT_EQ(table.dialog.ReceivedMessages().size(), 1u);
    EXPECT_EQ(table.dialog.ReceivedMessages()[0].GetInt32(kAreaActionValue2), table.P(40));
    EXPECT_EQ(table.resizingColumn, -99);
    // Widened by 25 pixels, from the stored width the next drawing shows again.
    ASSERT_TRUE(table.RedrawArea());
    EXPECT_EQ(table.layout.columnWidth[0], start);
    ScriptPointerPath({{edge + 10, y}, {edge + 25, y}});
    table.InputEvent(MakeMouseEvent(edge, y));
    EXPECT_EQ(table.dialog.ReceivedMessages().back().GetInt32(kAreaActionValue2), start + 25);

    // The cursor over an edge is the horizontal arrows; elsewhere the default handling answers.
    ASSERT_TRUE(table.RedrawArea());
    BaseContainer result;
    EXPECT_EQ(table.Message(MakeCursorRequest(edge + 2, y), result), 1);
    EXPECT_EQ(result.GetInt32(RESULT_CURSOR), MOUSE_ARROW_H);
    BaseContainer none;
    EXPECT_EQ(table.Message(MakeCursorRequest(edge + 2, table.headerHeight + 5), none), 0);

    // Scrolled so that the first column's edge lies under the frozen block: neither grabbed nor a cursor.
    ResultsTableData wide = data;
    wide.columns[1].width = 2000;
    table.SetData(wide, 0);
    table.scrollX = l.columnWidth[0] + l.gap;
    ASSERT_TRUE(table.RedrawArea());
    const Int32 hidden =
        table.layout.columnX[0] + table.layout.columnWidth[0] + table.layout.gap / 2 - table.scrollX;
    ASSERT_LT(hidden, table.frozenRight);
    EXPECT_EQ(table.Message(MakeCursorRequest(hidden, y), none), 0);
    table.dialog.ClearMessages();
    table.InputEvent(MakeMouseEvent(hidden, y, true));
    ASSERT_EQ(table.dialog.ReceivedMessages().size(), 1u);
    EXPECT_NE(table.dialog.ReceivedMessages()[0].GetInt32(kAreaActionCode), kActionColumnEdge);
}

TEST_F(ResultsTableTest, ScrolledRowsAreCoveredByTheHeader) {
    Table table(400, 120);
    ResultsTableData data;
    data.columns = Columns();
    for (Int32 i = 1; i <= 20; ++i)
        data.rows.push_back(Model(i, "Model " + std::to_string(i), {"1 000", ""}));
    table.SetData(data, 0);
    ASSERT_TRUE(table.RedrawArea());
    EXPECT_GT(table.contentHeight, table.GetHeight());
    table.InputEvent(testing::MakeWheelEvent(10, 60, -120));
    EXPECT_EQ(table.scrollY, 2 * table.lineHeight);
    ASSERT_TRUE(table.RedrawArea());
    // A click in the header band hits the header, never a row scrolled under it.
    Int32 value = 0;
    EXPECT_EQ(table.Click(table.layout.leftBlock + 2, 2, &value), kActionColumnHeader);
    // A new data set without keepScroll goes back to the top.
    table.SetData(data, 0);
    EXPECT_EQ(table.scrollY, 0);
}

}  // namespace
}  // namespace cinema
