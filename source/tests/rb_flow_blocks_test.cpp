// The flow elements of table blocks (with the lens-shift legend) and of frame blocks.
#include "report/rb_flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "report/batch/fixture_scene.h"
#include "report/rb_pagination.h"
#include "report/rb_text.h"
#include "report_items.h"
#include "report_test_fixtures.h"

namespace cinema {
namespace {

using testing::AddProjector;
using testing::FindText;
using testing::FrameBlock;
using testing::HasColour;
using testing::OfKind;
using testing::Projectors;
using testing::TextsOf;

constexpr double kEps = 1e-9;

RbTable Table(std::vector<std::string> titles, std::vector<double> weights = {}) {
    RbTable table;
    table.column_titles = std::move(titles);
    table.column_weights = std::move(weights);
    table.note = "Nothing here.";
    return table;
}

void AddRow(RbTable& table, Int32 style, std::vector<std::string> texts, std::vector<bool> marks = {}) {
    RbTableRow& row = table.rows.emplace_back();
    row.style = style;
    for (std::size_t i = 0; i < texts.size(); ++i)
        row.cells.push_back({texts[i], i < marks.size() && marks[i]});
}

RbBlock TableBlock() {
    RbBlock block;
    block.id = 5;
    block.kind = kRbBlockTable;
    return block;
}

// ---- tables ----

TEST(RbFlowTables, ColumnEdgesFollowTheWeightsOrSplitTheBodyEvenly) {
    const struct {
        std::vector<double> weights;
        std::vector<double> edges;
    } cases[] = {
        {{1, 2, 1}, {0, 118, 354, 472}},
        {{0, 0, 0}, {0, 157.333333, 314.666667, 472}},
        {{1, 2}, {0, 157.333333, 314.666667, 472}},  // two weights for three columns
        {{}, {0, 157.333333, 314.666667, 472}},
        {{1e-7, 1e-7, 1e-7}, {0, 157.333333, 314.666667, 472}},  // a sum of 3e-7 counts as none
    };
    for (const auto& c : cases) {
        const std::vector<double> edges = RbTableColumnEdges(Table({"a", "b", "c"}, c.weights));
        ASSERT_EQ(edges.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(edges[k], c.edges[k], 1e-6) << c.weights.size() << " " << k;
    }
}

TEST(RbFlowTables, TheHeaderUpperCasesAsciiAndRulesBelowItsTallestTitle) {
    const std::string long_title = "A long column title that wraps twice";
    RbTable table = Table({"Position X/Y/Z (m)", "caf\xC3\xA9 \xC3\xA9tage", long_title});
    AddRow(table, kRbRowPlain, {"x"});
    RbFlow flow;
    RbAppendTable(table, TableBlock(), flow);
    ASSERT_EQ(flow.size(), 1u);
    const RbFlowElement& element = flow[0];
    EXPECT_EQ(element.gap, 8.0);
    EXPECT_FALSE(element.keep_with_next);
    EXPECT_EQ(element.repeat_element, -1);

    const RbPageItem* position = FindText(element.items, "POSITION X/Y/Z (M)");
    ASSERT_NE(position, nullptr);
    EXPECT_NEAR(position->x, 4.0, kEps);
    EXPECT_NEAR(position->y, 3.0 + 8.2875, kEps);
    EXPECT_EQ(position->font_size, 7.5);
    EXPECT_TRUE(position->bold);
    EXPECT_EQ(position->colour, kRbMuted);
    // Bytes of UTF-8 characters stay as they are: the accented letters stay lower case.
    const RbPageItem* accented = FindText(element.items, "CAF\xC3\xA9 \xC3\xA9TAGE");
    ASSERT_NE(accented, nullptr);
    EXPECT_NEAR(accented->x, 472.0 / 3 + 4.0, 1e-9);

    const double width = 472.0 / 3 - 8.0;
    std::string upper = long_title;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    const std::vector<std::string> lines = RbWrap(upper, 7.5, true, width);
    ASSERT_EQ(lines.size(), 2u);
    const RbPageItem* second = FindText(element.items, lines[1]);
    ASSERT_NE(second, nullptr);
    EXPECT_NEAR(second->x, 2 * 472.0 / 3 + 4.0, 1e-9);
    EXPECT_NEAR(second->y, 3.0 + 11.625 + 8.2875, kEps);

    // The header rule under the two-line title; the header is 2 x 11.625 + 7 high, the row below it.
    const RbPageItem* rule = nullptr;
    for (const RbPageItem& item : element.items) {
        if (item.kind == kRbItemRule && item.colour == kRbRuleGrey) rule = &item;
    }
    ASSERT_NE(rule, nullptr);
    EXPECT_NEAR(rule->y, 23.25 + 6.0, kEps);
    EXPECT_EQ(rule->w, 472.0);
    EXPECT_EQ(rule->line_width, 1.0);
    const RbPageItem* cell = FindText(element.items, "x");
    ASSERT_NE(cell, nullptr);
    EXPECT_NEAR(cell->y, 30.25 + 3.0 + 9.945, kEps);
    EXPECT_NEAR(element.height, 30.25 + 20.95, kEps);
}

TEST(RbFlowTables, RowsAreDrawnByTheirStyle) {
    RbTable table = Table({"A", "B", "C"}, {1, 2, 1});
    AddRow(table, kRbRowPlain, {"a", "b", "c", "beyond"});
    AddRow(table, kRbRowNote, {"A note across the table"});
    AddRow(table, kRbRowSub, {"P1.a", "sub"});
    AddRow(table, kRbRowPlain, {"only"});
    AddRow(table, kRbRowPlain, {"one\ntwo"});
    AddRow(table, 7, {"seven"});
    AddRow(table, kRbRowNote, {});
    RbFlow flow;
    RbAppendTable(table, TableBlock(), flow);
    ASSERT_EQ(flow.size(), 1u);
    const RbPageItems& items = flow[0].items;
    const double header = 11.625 + 7.0;
    // Row tops: each row is its bands + 7 high.
    const double heights[] = {20.95, 19.4, 20.95, 20.95, 34.9, 20.95, 19.4};
    double tops[7];
    double top = header;
    for (int r = 0; r < 7; ++r) {
        tops[r] = top;
        top += heights[r];
    }
    EXPECT_NEAR(flow[0].height, top, 1e-9);

    const struct {
        const char* text;
        double x;
        int row;
        double baseline;
        double size;
        RbColour colour;
    } cells[] = {
        {"a", 4, 0, 9.945, 9, kRbInk},       {"b", 122, 0, 9.945, 9, kRbInk},
        {"c", 358, 0, 9.945, 9, kRbInk},     {"A note across the table", 16, 1, 8.84, 8, kRbAccent},
        {"P1.a", 16, 2, 9.945, 9, kRbMuted},  // the first cell of a sub-row is indented by 12
        {"sub", 122, 2, 9.945, 9, kRbMuted}, {"only", 4, 3, 9.945, 9, kRbInk},
        {"one", 4, 4, 9.945, 9, kRbInk},     {"two", 4, 4, 13.95 + 9.945, 9, kRbInk},
        {"seven", 4, 5, 9.945, 9, kRbInk},
    };
    for (const auto& c : cells) {
        const RbPageItem* item = FindText(items, c.text);
        ASSERT_NE(item, nullptr) << c.text;
        EXPECT_NEAR(item->x, c.x, 1e-9) << c.text;
        EXPECT_NEAR(item->y, tops[c.row] + 3.0 + c.baseline, 1e-9) << c.text;
        EXPECT_EQ(item->font_size, c.size) << c.text;
        EXPECT_FALSE(item->bold) << c.text;
        EXPECT_EQ(item->colour, c.colour) << c.text;
    }
    EXPECT_EQ(FindText(items, "beyond"), nullptr);  // a cell beyond the columns is not shown

    // Each row closes with a light grey rule 6 below its bands.
    std::vector<double> rules;
    for (const RbPageItem* rule : OfKind(items, kRbItemRule)) {
        if (rule->colour == kRbLightGrey) rules.push_back(rule->y);
    }
    ASSERT_EQ(rules.size(), 7u);
    for (int r = 0; r < 7; ++r) EXPECT_NEAR(rules[r], tops[r] + heights[r] - 1.0, 1e-9) << r;
}

TEST(RbFlowTables, ATableWithoutRowsShowsItsNote) {
    RbBlock block = TableBlock();
    block.table_kind = kRbTablePlacement;
    RbFlow flow;
    RbAppendTableBlock(block, RbSceneData(), flow);
    ASSERT_EQ(flow.size(), 1u);
    // The placement table's header: "Shift H (%)" and others take two lines in their columns.
    const double header = 2 * 11.625 + 7.0;
    ASSERT_NE(FindText(flow[0].items, "POSITION X/Y/Z (M)"), nullptr);
    const RbPageItem* percent = FindText(flow[0].items, "H (%)");
    ASSERT_NE(percent, nullptr);
    EXPECT_NEAR(percent->y, 3.0 + 11.625 + 8.2875, kEps);
    const RbPageItem* note = FindText(flow[0].items, "No projector in the scene.");
    ASSERT_NE(note, nullptr);
    EXPECT_NEAR(note->x, 4.0, kEps);
    EXPECT_NEAR(note->y, header + 3.0 + 9.945, kEps);
    EXPECT_EQ(note->colour, kRbMuted);
    EXPECT_EQ(note->font_size, 9.0);
    const RbPageItem& rule = flow[0].items.back();
    EXPECT_EQ(rule.kind, kRbItemRule);
    EXPECT_EQ(rule.colour, kRbLightGrey);
    EXPECT_NEAR(rule.y, header + 13.95 + 6.0, kEps);
    EXPECT_NEAR(flow[0].height, header + 20.95, kEps);

    // An empty note is one empty line: the row holds only its rule and is as high.
    RbTable table = Table({"A"});
    table.note.clear();
    flow.clear();
    RbAppendTable(table, block, flow);
    ASSERT_EQ(flow.size(), 1u);
    EXPECT_EQ(TextsOf(flow[0].items).size(), 1u);  // the title
    EXPECT_NEAR(flow[0].height, 11.625 + 7.0 + 20.95, kEps);

    // A table without columns makes nothing.
    flow.clear();
    RbAppendTable(RbTable(), block, flow);
    EXPECT_TRUE(flow.empty());
}

TEST(RbFlowTables, ATableTallerThanAPageSplitsIntoAHeaderAndRowsThatRepeatIt) {
    // One-line header 18.625, rows of 20.95: 31 rows make 668.075 (+ 8 <= 684), 32 rows 689.025.
    for (const int rows : {31, 32}) {
        RbTable table = Table({"Projector", "Model"});
        for (int r = 0; r < rows; ++r) AddRow(table, kRbRowPlain, {"P" + std::to_string(r + 1), "m"});
        RbFlow flow(2);  // two elements before the table
        RbAppendTable(table, TableBlock(), flow);
        if (rows == 31) {
            ASSERT_EQ(flow.size(), 3u);
            EXPECT_NEAR(flow[2].height, 18.625 + 31 * 20.95, 1e-9);
            EXPECT_FALSE(flow[2].keep_with_next);
            EXPECT_EQ(flow[2].repeat_element, -1);
            continue;
        }
        ASSERT_EQ(flow.size(), 2u + 1 + 32);
        const RbFlowElement& header = flow[2];
        EXPECT_TRUE(header.keep_with_next);
        EXPECT_EQ(header.gap, 8.0);
        EXPECT_NEAR(header.height, 18.625, kEps);
        EXPECT_NE(FindText(header.items, "PROJECTOR"), nullptr);
        for (int r = 0; r < 32; ++r) {
            const RbFlowElement& row = flow[3 + r];
            EXPECT_EQ(row.gap, 0.0);
            EXPECT_EQ(row.repeat_element, 2);
            EXPECT_FALSE(row.keep_with_next);
            EXPECT_NEAR(row.height, 20.95, kEps);
            // Each row in its own space.
            const RbPageItem* cell = FindText(row.items, "P" + std::to_string(r + 1));
            ASSERT_NE(cell, nullptr);
            EXPECT_NEAR(cell->y, 3.0 + 9.945, kEps);
        }
    }
}

TEST(RbFlowTables, RedCellsBringTheLensShiftLegend) {
    const RbSceneData scene = testing::LensRangeScene();
    const auto flow_of = [&](bool expand, bool flag) {
        RbReport report = testing::LensRangeReport();
        report.header_shown = false;
        report.sections[0].blocks[0].expand_stacks = expand;
        report.sections[0].blocks[0].flag_out_of_range = flag;
        return RbBuildFlow(report, scene, {});
    };
    // The second machine ran out of lens shift: its sub-row is drawn, marked in red, and the legend follows.
    const RbFlow flagged = flow_of(true, true);
    ASSERT_EQ(flagged.size(), 3u);
    EXPECT_TRUE(HasColour(flagged[1].items, kRbAlertRed));
    const RbFlowElement& legend = flagged[2];
    EXPECT_EQ(legend.gap, 4.0);
    EXPECT_FALSE(legend.keep_with_next);
    EXPECT_EQ(legend.repeat_element, -1);
    EXPECT_EQ(legend.block_id, 1);
    EXPECT_EQ(legend.section_id, 1);
    const std::vector<const RbPageItem*> lines = TextsOf(legend.items);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0]->text.rfind("In red: the lens ran out on that axis.", 0), 0u);
    EXPECT_NEAR(lines[0]->x, 0.0, kEps);
    EXPECT_NEAR(lines[0]->y, 8.84, kEps);
    EXPECT_NEAR(lines[1]->y, 12.4 + 8.84, kEps);
    EXPECT_EQ(lines[0]->colour, kRbAlertRed);
    EXPECT_EQ(lines[0]->font_size, 8.0);
    EXPECT_NEAR(legend.height, 12.4 * lines.size(), 1e-9);
    std::string text;
    for (const RbPageItem* line : lines) text += (text.empty() ? "" : " ") + line->text;
    EXPECT_NE(text.find("dialled to \xE2\x80\x94 it is the end"), std::string::npos);

    // Without the flag, marked cells take their normal colour and there is no legend.
    const RbFlow plain = flow_of(true, false);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_FALSE(HasColour(plain[1].items, kRbAlertRed));
    // Without the sub-rows, their marks bring no legend either, and the table is shorter.
    const RbFlow folded = flow_of(false, true);
    ASSERT_EQ(folded.size(), 2u);
    EXPECT_FALSE(HasColour(folded[1].items, kRbAlertRed));
    EXPECT_LT(folded[1].height, flagged[1].height);

    // A marked cell of a note row is drawn in accent and does not count.
    RbTable table = Table({"A", "B"});
    AddRow(table, kRbRowNote, {"note"}, {true});
    RbFlow noted;
    RbAppendTable(table, TableBlock(), noted);
    ASSERT_EQ(noted.size(), 1u);
    EXPECT_FALSE(HasColour(noted[0].items, kRbAlertRed));
    // A marked cell beyond the columns is not shown and does not count.
    AddRow(table, kRbRowPlain, {"a", "b", "c"}, {false, false, true});
    noted.clear();
    RbAppendTable(table, TableBlock(), noted);
    EXPECT_EQ(noted.size(), 1u);
    // Nor does a hidden sub-row's; shown, it does.
    AddRow(table, kRbRowSub, {"a"}, {true});
    RbBlock folded_block = TableBlock();
    folded_block.expand_stacks = false;
    noted.clear();
    RbAppendTable(table, folded_block, noted);
    EXPECT_EQ(noted.size(), 1u);
    noted.clear();
    RbAppendTable(table, TableBlock(), noted);
    EXPECT_EQ(noted.size(), 2u);
}

// ---- frames ----

// The placeholder caption of a frame, its lines joined.
std::string CaptionOf(const RbPageItems& items) {
    std::string caption;
    for (const RbPageItem* text : TextsOf(items)) caption += text->text;
    return caption;
}

TEST(RbFlowFrames, TheStateDecidesBetweenPictureAndPlaceholder) {
    const RbSceneData scene = MakeFixtureScene();
    const RbBlock block = FrameBlock(kRbBlockFrames);
    const RbFrameRect rect{10, 20, 200, 100};
    const auto items_of = [&](Int32 state) {
        RbPageItems items;
        RbAppendFrameItems(block, scene, 0, state, rect, items);
        return items;
    };
    const auto expect_clipped = [&](const RbPageItems& items) {
        for (const RbPageItem& item : items) {
            EXPECT_TRUE(item.clip);
            EXPECT_EQ(item.clip_x, 10.0);
            EXPECT_EQ(item.clip_y, 20.0);
            EXPECT_EQ(item.clip_w, 200.0);
            EXPECT_EQ(item.clip_h, 100.0);
        }
    };

    // Ready: exactly the picture and a solid outline.
    const RbPageItems ready = items_of(kRbFrameReady);
    ASSERT_EQ(ready.size(), 2u);
    EXPECT_EQ(ready[0].kind, kRbItemPicture);
    EXPECT_EQ(ready[0].block_id, 9);
    EXPECT_EQ(ready[0].frame_index, 0);
    EXPECT_EQ(ready[0].x, 10.0);
    EXPECT_EQ(ready[0].h, 100.0);
    EXPECT_EQ(ready[1].kind, kRbItemBox);
    EXPECT_FALSE(ready[1].dashed);
    EXPECT_EQ(ready[1].colour, kRbRuleGrey);
    EXPECT_EQ(ready[1].line_width, 1.0);
    EXPECT_EQ(ready[1].w, 200.0);
    expect_clipped(ready);

    // Queued: a light grey fill, a dashed outline and the caption in the bottom-left corner.
    const RbPageItems queued = items_of(kRbFrameQueued);
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0].kind, kRbItemFill);
    EXPECT_EQ(queued[0].colour, kRbLightGrey);
    EXPECT_EQ(queued[1].kind, kRbItemBox);
    EXPECT_TRUE(queued[1].dashed);
    EXPECT_EQ(queued[2].text, "Rendering\xE2\x80\xA6 \xC2\xB7 Top view");
    EXPECT_NEAR(queued[2].x, 17.0, kEps);
    EXPECT_NEAR(queued[2].y, 20 + 100 - 5 - 12.4 + 8.84, kEps);
    EXPECT_EQ(queued[2].font_size, 8.0);
    EXPECT_EQ(queued[2].colour, kRbMuted);
    expect_clipped(queued);

    // No picture (or a state of no meaning): the dashed outline and "Render · ", no fill.
    for (const Int32 state : {static_cast<Int32>(kRbFrameNoPicture), 7, -1}) {
        const RbPageItems placeholder = items_of(state);
        ASSERT_EQ(placeholder.size(), 2u) << state;
        EXPECT_EQ(placeholder[0].kind, kRbItemBox);
        EXPECT_TRUE(placeholder[0].dashed);
        EXPECT_EQ(placeholder[1].text, "Render \xC2\xB7 Top view");
        expect_clipped(placeholder);
    }

    // A caption of m lines ends 5 above the frame's bottom edge.
    RbBlock missing = FrameBlock(kRbBlockFrames, {"cam:0000000000000000"});
    RbPageItems narrow;
    RbAppendFrameItems(missing, scene, 0, kRbFrameNoPicture, {0, 0, 60, 300}, narrow);
    const std::vector<std::string> lines = RbWrap("Render \xC2\xB7 Missing camera", 8, false, 46);
    const std::vector<const RbPageItem*> texts = TextsOf(narrow);
    ASSERT_EQ(texts.size(), lines.size());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NEAR(texts.back()->y, 300 - 5 - 12.4 + 8.84, 1e-9);
    EXPECT_NEAR(texts.front()->y, 300 - 5 - 12.4 * lines.size() + 8.84, 1e-9);
}

TEST(RbFlowFrames, AFrameTenWideWrapsItsCaptionAtEight) {
    const RbSceneData scene = MakeFixtureScene();
    RbPageItems items;
    RbAppendFrameItems(FrameBlock(kRbBlockFrames, {"cam:0000000000000000"}), scene, 0, kRbFrameNoPicture,
                       {0, 0, 10, 200}, items);
    const std::string caption = "Render \xC2\xB7 Missing camera";
    std::vector<std::string> expected;
    for (const std::string& line : RbWrap(caption, 8, false, 8.0)) {
        if (!line.empty()) expected.push_back(line);
    }
    std::vector<std::string> shown;
    for (const RbPageItem* text : TextsOf(items)) shown.push_back(text->text);
    EXPECT_EQ(shown, expected);
    // At 8 some letters share a line ("is"); at w - 14 = -4 every character would take one.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "is"), shown.end());
    EXPECT_NE(RbWrap(caption, 8, false, -4.0).size(), expected.size());
}

TEST(RbFlowFrames, LabelsNameTheViewAndTheFramesMarks) {
    const RbSceneData scene = MakeFixtureScene();
    const auto caption = [&](const RbBlock& block, Int32 i) {
        RbPageItems items;
        RbAppendFrameItems(block, scene, i, kRbFrameNoPicture, {0, 0, 472, 300}, items);
        return CaptionOf(items);
    };
    RbBlock all = FrameBlock(kRbBlockAllViews, {});
    EXPECT_EQ(caption(all, 3), "Render \xC2\xB7 From P4 \xC2\xB7 1920 \xC3\x97 1200 \xC2\xB7 test pattern");
    all.pattern_on_all = false;
    all.solo_on_all = true;
    EXPECT_EQ(caption(all, 0), "Render \xC2\xB7 From P1 \xC2\xB7 3840 \xC3\x97 2400 \xC2\xB7 alone");

    // The same view in a block of kind 1 shows its short name alone, with its own frame's bits.
    RbBlock frames = FrameBlock(kRbBlockFrames, {"proj:design4", "top", "cam:audience", "cam:gone"});
    EXPECT_EQ(caption(frames, 0), "Render \xC2\xB7 From P4");
    frames.pattern_bits = {true, true};
    frames.solo_bits = {true, true};
    EXPECT_EQ(caption(frames, 0), "Render \xC2\xB7 From P4 \xC2\xB7 test pattern \xC2\xB7 alone");
    EXPECT_EQ(caption(frames, 1), "Render \xC2\xB7 Top view");  // only projector frames carry the marks
    EXPECT_EQ(caption(frames, 2), "Render \xC2\xB7 Audience view");
    EXPECT_EQ(caption(frames, 3), "Render \xC2\xB7 Missing camera");
}

TEST(RbFlowFrames, TheBlocksElementHoldsItsFramesAndTheCaptionBelowThem) {
    const RbSceneData scene = MakeFixtureScene();
    RbReport report;
    report.header_shown = false;
    RbSection& section = report.sections.emplace_back();
    section.id = 2;
    RbBlock block = FrameBlock(kRbBlockFrames, {"top"});
    block.aspect = 1;  // 16:9: one frame 472 x 265.5
    block.caption = "The stage from above.";
    section.blocks.push_back(block);
    RbBlock bare = block;
    bare.id = 10;
    bare.caption.clear();
    section.blocks.push_back(bare);
    RbBlock all = FrameBlock(kRbBlockAllViews, {});
    all.id = 11;
    all.caption = "Each projector.";
    section.blocks.push_back(all);

    const RbFlow flow = RbBuildFlow(report, scene, [](Int32 block_id, Int32) {
        return block_id == 9 ? static_cast<Int32>(kRbFrameReady) : static_cast<Int32>(kRbFrameNoPicture);
    });
    ASSERT_EQ(flow.size(), 4u);
    const RbFlowElement& captioned = flow[1];
    EXPECT_EQ(captioned.gap, 8.0);
    EXPECT_EQ(captioned.block_id, 9);
    EXPECT_EQ(captioned.section_id, 2);
    EXPECT_FALSE(captioned.keep_with_next || captioned.break_before);
    EXPECT_EQ(captioned.repeat_element, -1);
    ASSERT_EQ(OfKind(captioned.items, kRbItemPicture).size(), 1u);
    const RbPageItem* text = FindText(captioned.items, "The stage from above.");
    ASSERT_NE(text, nullptr);
    EXPECT_NEAR(text->y, 265.5 + 4 + 9.945, 1e-9);
    EXPECT_EQ(text->colour, kRbMuted);
    EXPECT_EQ(text->font_size, 9.0);
    EXPECT_FALSE(text->clip);
    EXPECT_NEAR(captioned.height, 265.5 + 4 + 13.95, 1e-9);
    EXPECT_NEAR(flow[2].height, 265.5 + 4, 1e-9);
    EXPECT_TRUE(OfKind(flow[2].items, kRbItemPicture).empty());
    // Every projector's view: four tiles, two per row, all 1.6.
    EXPECT_EQ(OfKind(flow[3].items, kRbItemBox).size(), 4u);
    EXPECT_NEAR(flow[3].height, 2 * 233 / 1.6 + 6 + 4 + 13.95, 1e-9);

    // Without projectors a block of every projector's view has no frame: in its caption's place it says
    // there is none, whatever its caption.
    for (const char* caption : {"Each projector's view", ""}) {
        report.sections[0].blocks[2].caption = caption;
        const RbFlow empty = RbBuildFlow(report, RbSceneData(), {});
        ASSERT_EQ(empty.size(), 4u);
        ASSERT_EQ(empty[3].items.size(), 1u);
        EXPECT_EQ(empty[3].items[0].text, kRbNoProjectorViews);
        EXPECT_NEAR(empty[3].height, 4 + 13.95, 1e-9);
    }
}

// A block of every projector's view taller than a page breaks between its rows of tiles: a row an element,
// the gutter as the gap between them, the caption with the last row.
TEST(RbFlowFrames, ABlockTallerThanAPageIsAnElementPerRowOfFrames) {
    const RbSceneData scene = Projectors(9, 1920, 1200);  // five rows of 145.625, the last with one tile
    RbBlock block = FrameBlock(kRbBlockAllViews, {});
    block.frames_per_row = 2;
    block.caption = "View from each projector";
    RbFlow flow;
    RbAppendFrameBlock(
        block, scene, [](Int32, Int32) { return static_cast<Int32>(kRbFrameReady); }, flow);
    ASSERT_EQ(flow.size(), 5u);
    for (std::size_t r = 0; r < flow.size(); ++r) {
        const RbFlowElement& row = flow[r];
        EXPECT_EQ(row.gap, r == 0 ? 8.0 : 6.0) << r;
        EXPECT_FALSE(row.keep_with_next || row.break_before);
        EXPECT_EQ(row.repeat_element, -1);
        const std::vector<const RbPageItem*> pictures = OfKind(row.items, kRbItemPicture);
        ASSERT_EQ(pictures.size(), r < 4 ? 2u : 1u) << r;
        for (std::size_t k = 0; k < pictures.size(); ++k) {
            EXPECT_EQ(pictures[k]->frame_index, static_cast<Int32>(2 * r + k));
            EXPECT_EQ(pictures[k]->y, 0.0);  // in the row's own space
            EXPECT_EQ(pictures[k]->clip_y, 0.0);
            EXPECT_NEAR(pictures[k]->h, 145.625, kEps);
        }
        EXPECT_EQ(FindText(row.items, "View from each projector") != nullptr, r == 4) << r;
        EXPECT_NEAR(row.height, r < 4 ? 145.625 : 145.625 + 4 + 13.95, kEps) << r;
    }
    EXPECT_NEAR(FindText(flow[4].items, "View from each projector")->y, 145.625 + 4 + 9.945, kEps);

    // One tile less and it fits a page: one element, as before.
    flow.clear();
    RbAppendFrameBlock(block, Projectors(6, 1920, 1200), {}, flow);
    ASSERT_EQ(flow.size(), 1u);
    EXPECT_NEAR(flow[0].height, 3 * 145.625 + 2 * 6 + 4 + 13.95, kEps);
    // The same rule as a table's: the block and its gap within 684 fit. Two full-width tiles 332 high make
    // 332 x 2 + 6 + 4 + 8 = 682, two 333 high fill the body exactly, two 334 high make 686.
    block.frames_per_row = 1;
    block.caption.clear();
    for (const auto& [height, elements] : {std::pair<Int32, std::size_t>{332, 1}, {333, 1}, {334, 2}}) {
        flow.clear();
        RbAppendFrameBlock(block, Projectors(2, 472, height), {}, flow);
        EXPECT_EQ(flow.size(), elements) << height;
    }
}

// Frame blocks of every kind, size and shape on the pages: every frame lands once, whole and inside the body
// of its page, and every caption is laid out.
TEST(RbFlowFrames, EveryFrameLandsOnceInsideThePageBody) {
    std::mt19937 rng(84);
    const Int32 resolutions[][2] = {{1920, 1080}, {1920, 1200}, {1080, 1920}, {1200, 1920}, {100, 1000},
                                    {4000, 100},  {0, 0},       {1, 100000},  {3840, 2160}};
    for (int run = 0; run < 40; ++run) {
        RbSceneData scene;
        const std::size_t n = rng() % 60;
        for (std::size_t i = 0; i < n; ++i) {
            const auto& res = resolutions[rng() % std::size(resolutions)];
            AddProjector(scene, res[0], res[1]);
        }
        RbReport report;
        report.header_shown = rng() % 2;
        RbSection& section = report.sections.emplace_back();
        section.id = report.next_id++;
        section.title = "Frames";
        std::vector<std::string> captions;
        for (int b = 0, blocks = 1 + rng() % 4; b < blocks; ++b) {
            RbBlock block = RbNewBlock(report, rng() % 2 ? kRbBlockAllViews : kRbBlockFrames);
            block.frames_per_row = static_cast<Int32>(rng() % 5);
            block.frame_layout = static_cast<Int32>(rng() % 4);
            block.aspect = static_cast<Int32>(rng() % 4);
            block.frame_sources = {n > 0 ? scene.projectors[rng() % n].key : "top", "top", "top"};
            block.caption = "Caption " + std::to_string(block.id) + std::string(rng() % 400, 'x');
            for (std::size_t c = 9; c < block.caption.size(); c += 1 + rng() % 12) block.caption[c] = ' ';
            captions.push_back(block.caption.substr(0, block.caption.find(' ', 8)));
            section.blocks.push_back(block);
        }
        const RbPageList pages = RbLayoutPages(report, scene, [](Int32, Int32) { return 2; });
        std::map<std::pair<Int32, Int32>, int> seen;
        std::string texts;
        for (const RbPageItems& page : pages) {
            for (const RbPageItem& item : page) {
                if (item.kind == kRbItemText) texts += item.text + "\n";
                if (item.kind != kRbItemPicture) continue;
                ++seen[{item.block_id, item.frame_index}];
                EXPECT_GE(item.x, 44 * RbPointsPerUnit - 1e-9) << run;
                EXPECT_LE(item.x + item.w, 516 * RbPointsPerUnit + 1e-9) << run;
                EXPECT_GE(item.y, 44 * RbPointsPerUnit - 1e-9) << run;
                EXPECT_LE(item.y + item.h, 728 * RbPointsPerUnit + 1e-9)
                    << run << " frame " << item.frame_index;
            }
        }
        std::size_t frames = 0;
        for (const RbBlock& block : section.blocks) {
            for (Int32 i = 0; i < block.FrameCount(scene); ++i) EXPECT_EQ((seen[{block.id, i}]), 1) << run;
            frames += static_cast<std::size_t>(block.FrameCount(scene));
        }
        EXPECT_EQ(seen.size(), frames);
        for (const std::string& caption : captions) EXPECT_NE(texts.find(caption), std::string::npos) << run;
    }
}

}  // namespace
}  // namespace cinema
