// The report's layout: table and frame blocks in the flow, frame placement, pagination with its footers, and
// the editor's continuous column with its page map.
#include "report/rb_pagination.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "report/batch/fixture_scene.h"
#include "report/rb_flow.h"
#include "report/rb_frame_placement.h"
#include "report/rb_text.h"
#include "report_test_fixtures.h"

namespace cinema {
namespace {

constexpr double kEps = 1e-9;
constexpr const char* kEllipsis = "\xE2\x80\xA6";

std::vector<const RbPageItem*> TextsOf(const RbPageItems& items) {
    std::vector<const RbPageItem*> texts;
    for (const RbPageItem& item : items) {
        if (item.kind == kRbItemText) texts.push_back(&item);
    }
    return texts;
}

const RbPageItem* FindText(const RbPageItems& items, const std::string& text) {
    for (const RbPageItem* item : TextsOf(items)) {
        if (item->text == text) return item;
    }
    return nullptr;
}

std::vector<const RbPageItem*> OfKind(const RbPageItems& items, Int32 kind) {
    std::vector<const RbPageItem*> found;
    for (const RbPageItem& item : items) {
        if (item.kind == kind) found.push_back(&item);
    }
    return found;
}

bool HasColour(const RbPageItems& items, const RbColour& colour) {
    return std::any_of(items.begin(), items.end(), [&](const RbPageItem& i) { return i.colour == colour; });
}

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
    const RbPageItem* percent = FindText(flow[0].items, "(%)");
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

RbBlock FrameBlock(Int32 kind, std::vector<std::string> sources = {"top"}) {
    RbBlock block;
    block.id = 9;
    block.kind = kind;
    block.frame_sources = std::move(sources);
    return block;
}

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

    // Without projectors a block of every projector's view has no frame: only its caption.
    const RbFlow empty = RbBuildFlow(report, RbSceneData(), {});
    ASSERT_EQ(empty.size(), 4u);
    EXPECT_EQ(empty[3].items.size(), 1u);
    EXPECT_NEAR(empty[3].height, 4 + 13.95, 1e-9);
    report.sections[0].blocks[2].caption.clear();
    EXPECT_NEAR(RbBuildFlow(report, RbSceneData(), {})[3].height, 4.0, kEps);
}

// ---- frame placement ----

// A scene whose only projector view has the resolution: a frame of it has that aspect.
RbSceneData ViewScene(Int32 width, Int32 height) {
    RbSceneData scene;
    scene.views.push_back({"top", "Camera: top view", "Top view", 0, 0});
    scene.views.push_back({"proj:a", "Camera: from P1", "From P1", width, height});
    return scene;
}

void ExpectRects(const std::vector<RbFrameRect>& rects, const std::vector<RbFrameRect>& expected, double eps,
                 const std::string& what) {
    ASSERT_EQ(rects.size(), expected.size()) << what;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        EXPECT_NEAR(rects[i].x, expected[i].x, eps) << what << " " << i;
        EXPECT_NEAR(rects[i].y, expected[i].y, eps) << what << " " << i;
        EXPECT_NEAR(rects[i].w, expected[i].w, eps) << what << " " << i;
        EXPECT_NEAR(rects[i].h, expected[i].h, eps) << what << " " << i;
    }
}

TEST(RbFramePlacement, LayoutsPlaceTheirAreasWithTheKeyAreaAtTheBlocksAspect) {
    const struct {
        Int32 layout;
        Int32 aspect;  // 1: 16:9; 0 over the top view: 1.6
        std::vector<RbFrameRect> rects;
        double height;
    } cases[] = {
        {0, 1, {{0, 0, 472, 265.5}}, 265.5},
        {0, 0, {{0, 0, 472, 295}}, 295},
        {1, 1, {{0, 0, 233, 131.062}, {239, 0, 233, 131.062}}, 131.0625},
        {2,
         1,
         {{0, 0, 312.667, 175.875}, {318.667, 0, 153.333, 84.938}, {318.667, 90.938, 153.333, 84.938}},
         175.875},
        {2,
         0,
         {{0, 0, 312.667, 195.417}, {318.667, 0, 153.333, 94.708}, {318.667, 100.708, 153.333, 94.708}},
         195.4167},
        {3,
         1,
         {{0, 0, 153.333, 84.938}, {0, 90.938, 153.333, 84.938}, {159.333, 0, 312.667, 175.875}},
         175.875},
        {9, 1, {{0, 0, 472, 265.5}}, 265.5},  // an unknown layout is the first
    };
    for (const auto& c : cases) {
        RbBlock block = FrameBlock(kRbBlockFrames);
        block.frame_layout = c.layout;
        block.aspect = c.aspect;
        const RbFramePlacement placement = RbFramesInSheetUnits(block, MakeFixtureScene());
        ExpectRects(placement.rects, c.rects, 5e-4, "layout " + std::to_string(c.layout));
        EXPECT_NEAR(placement.height, c.height, 5e-5) << c.layout;
    }
}

TEST(RbFramePlacement, TheAspectComesFromTheProjectorAndIsBounded) {
    // From a 3840 x 2400 projector: the large frame is exactly 1.6, a small one two columns and a gutter.
    RbBlock block = FrameBlock(kRbBlockFrames, {"proj:a"});
    block.frame_layout = 2;
    const RbFramePlacement large = RbFramesInSheetUnits(block, ViewScene(3840, 2400));
    ASSERT_EQ(large.rects.size(), 3u);
    EXPECT_NEAR(large.rects[0].w / large.rects[0].h, 1.6, 1e-12);
    EXPECT_NEAR(large.rects[1].w, 2 * (472.0 - 30) / 6 + 6, 1e-12);

    // One frame spans the body at the block's aspect up to 472 / 26; beyond, the rows stay 10 high.
    block.frame_layout = 0;
    const struct {
        Int32 width, height;
        double frame_height;
    } cases[] = {
        {1800, 100, 472.0 / 18.0}, {2000, 100, 26.0},
        {100000, 1, 26.0},         {100, 1000, 1888.0},  // below 0.25 counts as 0.25: taller than a page
        {1, 100000, 1888.0},
    };
    for (const auto& c : cases) {
        const RbFramePlacement one = RbFramesInSheetUnits(block, ViewScene(c.width, c.height));
        ASSERT_EQ(one.rects.size(), 1u);
        EXPECT_NEAR(one.rects[0].w, 472.0, 1e-9);
        EXPECT_NEAR(one.rects[0].h, c.frame_height, 1e-9) << c.width << " x " << c.height;
        EXPECT_NEAR(one.height, c.frame_height, 1e-9);
    }
}

TEST(RbFramePlacement, EveryProjectorsViewTilesOneFramePerProjector) {
    RbSceneData scene;
    for (const auto& [w, h] : std::vector<std::pair<Int32, Int32>>{{1920, 1080}, {1920, 1200}, {0, 0}}) {
        RbSceneProjector& p = scene.projectors.emplace_back();
        p.resolution_width = w;
        p.resolution_height = h;
    }
    RbBlock block = FrameBlock(kRbBlockAllViews, {});
    block.frames_per_row = 2;
    RbFramePlacement tiles = RbFramesInSheetUnits(block, scene);
    ExpectRects(tiles.rects, {{0, 0, 233, 131.0625}, {239, 0, 233, 145.625}, {0, 151.625, 233, 145.625}},
                1e-9, "two per row");
    EXPECT_NEAR(tiles.height, 297.25, 1e-9);

    for (const Int32 per_row : {0, 1, -4}) {
        block.frames_per_row = per_row;
        tiles = RbFramesInSheetUnits(block, scene);
        ExpectRects(tiles.rects, {{0, 0, 472, 265.5}, {0, 271.5, 472, 295}, {0, 572.5, 472, 295}}, 1e-9,
                    "stacked " + std::to_string(per_row));
        EXPECT_NEAR(tiles.height, 867.5, 1e-9);
    }
    block.frames_per_row = 5;
    tiles = RbFramesInSheetUnits(block, scene);
    ASSERT_EQ(tiles.rects.size(), 3u);
    EXPECT_NEAR(tiles.rects[2].x, 2 * (460.0 / 3 + 6), 1e-9);
    EXPECT_NEAR(tiles.rects[2].w, 460.0 / 3, 1e-9);
    EXPECT_EQ(tiles.rects[2].y, 0.0);

    tiles = RbFramesInSheetUnits(block, RbSceneData());
    EXPECT_TRUE(tiles.rects.empty());
    EXPECT_EQ(tiles.height, 0.0);
}

TEST(RbFramePlacement, LayoutFramesAreTheRectanglesInPoints) {
    RbBlock block = FrameBlock(kRbBlockFrames);
    block.aspect = 1;
    ExpectRects(RbLayoutFrames(block, RbSceneData()), {{0, 0, 501.7326, 282.2246}}, 5e-5, "one frame");
    block.frame_layout = 2;
    const std::vector<RbFrameRect> points = RbLayoutFrames(block, RbSceneData());
    const std::vector<RbFrameRect> units = RbFramesInSheetUnits(block, RbSceneData()).rects;
    ASSERT_EQ(points.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(points[i].x, units[i].x * RbPointsPerUnit);
        EXPECT_DOUBLE_EQ(points[i].y, units[i].y * RbPointsPerUnit);
        EXPECT_DOUBLE_EQ(points[i].h, units[i].h * RbPointsPerUnit);
    }
}

// ---- pagination ----

RbFlowElement Element(double gap, double height, bool keep = false, Int32 repeat = -1,
                      bool break_before = false) {
    RbFlowElement element;
    element.gap = gap;
    element.height = height;
    element.keep_with_next = keep;
    element.repeat_element = repeat;
    element.break_before = break_before;
    RbAddText(element.items, 0.0, 5.0, "e", 9.0, false, kRbInk);
    return element;
}

using Plan = std::vector<std::vector<RbPlacement>>;

TEST(RbPaginate, AFlowThatFitsIsOnePage) {
    const RbPagePlan empty = RbPaginate({});
    ASSERT_EQ(empty.pages.size(), 1u);
    EXPECT_TRUE(empty.pages[0].empty());
    EXPECT_TRUE(empty.page_starts.empty());

    // A fit of exactly 684 is a fit.
    const RbPagePlan plan = RbPaginate({Element(8, 300), Element(24, 330, true), Element(8, 14)});
    EXPECT_EQ(plan.pages, (Plan{{{0, 0}, {1, 324}, {2, 662}}}));
    EXPECT_EQ(plan.page_starts, (std::vector<Int32>{0, 0, 0}));
}

TEST(RbPaginate, PagesBreakWhereTheRoomEnds) {
    const struct {
        const char* what;
        RbFlow flow;
        Plan pages;
        std::vector<Int32> starts;
    } cases[] = {
        {"an element that does not fit opens a page, its gap dropped",
         {Element(0, 600), Element(24, 20), Element(8, 60)},
         {{{0, 0}, {1, 624}}, {{2, 0}}},
         {0, 0, 2}},
        {"one that keeps with the next opens the page with it",
         {Element(0, 600), Element(24, 20, true), Element(8, 60)},
         {{{0, 0}}, {{1, 0}, {2, 28}}},
         {0, 2, 0}},
        {"a dropped gap still counts against the page",
         {Element(0, 600), Element(100, 50), Element(0, 535)},
         {{{0, 0}}, {{1, 0}}, {{2, 0}}},
         {0, 2, 3}},
        {"the same, with exactly the room left",
         {Element(0, 600), Element(100, 50), Element(0, 534)},
         {{{0, 0}}, {{1, 0}, {2, 50}}},
         {0, 2, 0}},
        {"break before on the first element does nothing",
         {Element(8, 10, false, -1, true), Element(8, 10, false, -1, true), Element(8, 10)},
         {{{0, 0}}, {{1, 0}, {2, 18}}},
         {0, 2, 0}},
        {"an element taller than a page overflows its page; the next opens page 2",
         {Element(8, 700), Element(8, 10)},
         {{{0, 0}}, {{1, 0}}},
         {0, 2}},
        {"so does a kept pair taller than a page",
         {Element(0, 680, true), Element(0, 10)},
         {{{0, 0}}, {{1, 0}}},
         {0, 2}},
        {"a break before a table row repeats the header, the row with its gap below it",
         {Element(0, 600), Element(8, 20, true), Element(2, 30, false, 1), Element(2, 30, false, 1)},
         {{{0, 0}, {1, 608}, {2, 630}}, {{1, 0}, {3, 22}}},
         {0, 0, 0, 2}},
        {"a repeat element that is not an earlier element is ignored",
         {Element(0, 670), Element(0, 30, false, 1), Element(0, 680), Element(0, 30, false, 7),
          Element(0, 680), Element(0, 30, false, -3)},
         {{{0, 0}}, {{1, 0}}, {{2, 0}}, {{3, 0}}, {{4, 0}}, {{5, 0}}},
         {0, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        const RbPagePlan plan = RbPaginate(c.flow);
        EXPECT_EQ(plan.pages, c.pages) << c.what;
        EXPECT_EQ(plan.page_starts, c.starts) << c.what;
    }
}

TEST(RbLayoutPages, EveryPageHasItsBackgroundBodyAndFooter) {
    RbFlow flow;
    for (int p = 0; p < 12; ++p) flow.push_back(Element(8, 10, false, -1, true));
    const RbPageList pages = RbLayoutFlowPages(flow, "Harbour");
    ASSERT_EQ(pages.size(), 12u);
    const double k = RbPointsPerUnit;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const RbPageItems& items = pages[p];
        ASSERT_EQ(items.size(), 5u);
        EXPECT_EQ(items[0].kind, kRbItemFill);
        EXPECT_EQ(items[0].colour, kRbPageColour);
        EXPECT_NEAR(items[0].w, 595.276, 1e-9);
        EXPECT_NEAR(items[0].h, 841.8903, 1e-4);
        // The body item, its element at the top of the body (its gap dropped).
        EXPECT_NEAR(items[1].x, 44 * k, 1e-9);
        EXPECT_NEAR(items[1].y, (44 + 5) * k, 1e-9);
        EXPECT_NEAR(items[1].font_size, 9 * k, 1e-12);
        EXPECT_EQ(items[2].kind, kRbItemRule);
        EXPECT_NEAR(items[2].x, 44 * k, 1e-9);
        EXPECT_NEAR(items[2].y, 748.6 * k, 1e-9);
        EXPECT_NEAR(items[2].w, 472 * k, 1e-9);
        EXPECT_EQ(items[2].colour, kRbRuleGrey);
        EXPECT_EQ(items[3].text, "Harbour");
        EXPECT_NEAR(items[3].x, 44 * k, 1e-9);
        EXPECT_NEAR(items[3].y, 764.44 * k, 1e-9);
        EXPECT_EQ(items[3].colour, kRbMuted);
        const std::string label = std::to_string(p + 1) + " / 12";
        EXPECT_EQ(items[4].text, label);
        EXPECT_FALSE(items[4].bold);
        EXPECT_NEAR(items[4].font_size, 8 * k, 1e-12);
        // The label ends at the body's right edge, x 516.
        EXPECT_NEAR(items[4].x, (44 + 472 - RbTextWidth(label, 8, false)) * k, 1e-9);
        EXPECT_NEAR(items[4].x + items[4].w, 516 * k, 1e-9);
    }

    // An empty title has no footer title; the label stays.
    const RbPageList untitled = RbLayoutFlowPages({Element(0, 10)}, "");
    ASSERT_EQ(untitled.size(), 1u);
    ASSERT_EQ(untitled[0].size(), 4u);
    EXPECT_EQ(untitled[0][3].text, "1 / 1");
    // An empty flow is one page with its background and footer.
    EXPECT_EQ(RbLayoutFlowPages({}, "t").at(0).size(), 4u);
}

TEST(RbLayoutPages, ALongTitleEndsInAnEllipsisAndNeverCutsACharacter) {
    const double room = 472 - RbTextWidth("1 / 1", 8, false) - 16;
    const auto footer_title = [](const std::string& title) {
        return RbLayoutFlowPages({Element(0, 10)}, title).at(0).at(3).text;
    };
    std::string accents;
    for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";
    std::string words;
    for (int i = 0; i < 40; ++i) words += "Projection plan ";
    for (const std::string& title : {accents, words, "x" + accents}) {
        const std::string shown = footer_title(title);
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown.substr(shown.size() - 3), kEllipsis);
        const std::string kept = shown.substr(0, shown.size() - 3);
        EXPECT_EQ(title.rfind(kept, 0), 0u);
        EXPECT_LE(RbTextWidth(shown, 8, false), room);
        // One more character would not fit.
        std::size_t next = kept.size() + 1;
        while (next < title.size() && (static_cast<unsigned char>(title[next]) & 0xC0) == 0x80) ++next;
        EXPECT_GT(RbTextWidth(title.substr(0, next) + kEllipsis, 8, false), room);
    }
    // The two-byte é goes whole: what is kept is whole characters.
    EXPECT_EQ((footer_title(accents).size() - 3) % 2, 0u);
    // A title that fits stays whole, also when it only just does.
    std::string fitting;
    while (RbTextWidth(fitting + "i", 8, false) <= room) fitting += "i";
    EXPECT_EQ(footer_title(fitting), fitting);
    const std::string over = footer_title(fitting + "i");
    EXPECT_EQ(over.substr(over.size() - 3), kEllipsis);
    // Nothing left but the ellipsis when even the first character does not fit with it.
    std::string wide;
    for (int i = 0; i < 80; ++i) wide += "\xE2\x80\x94";  // em dashes, 8 pt each
    const std::string dashes = footer_title(wide);
    EXPECT_LE(RbTextWidth(dashes, 8, false), room);
    EXPECT_EQ(dashes.size() % 3, 0u);
}

TEST(RbLayoutPages, ATableContinuesOnTheNextPageUnderItsHeader) {
    RbSceneData scene;
    for (int i = 1; i <= 60; ++i) {
        RbSceneProjector& p = scene.projectors.emplace_back();
        p.label = "P" + std::to_string(i);
        p.key = "proj:" + std::to_string(i);
        p.model = "Custom projector";
    }
    RbReport report;
    report.header.title = "Rig";
    RbSection& section = report.sections.emplace_back();
    section.id = 1;
    section.title = "Placement";
    RbBlock& table = section.blocks.emplace_back();
    table.id = 2;
    table.kind = kRbBlockTable;
    table.table_kind = kRbTablePlacement;

    const RbFlow flow = RbBuildFlow(report, scene, {});
    const RbPageList pages = RbLayoutPages(report, scene, {});
    ASSERT_GE(pages.size(), 2u);
    const double k = RbPointsPerUnit;
    // Page 2 begins with the repeated header: its first title at the top of the body.
    const RbPageItem& first = pages[1].at(1);
    EXPECT_EQ(first.text, "PROJECTOR");
    EXPECT_NEAR(first.y, (44 + 3 + 8.2875) * k, 1e-9);
    // Every row of the table is on exactly one page; the header on every page.
    for (int i = 1; i <= 60; ++i) {
        int count = 0;
        for (const RbPageItems& page : pages) count += FindText(page, "P" + std::to_string(i)) != nullptr;
        EXPECT_EQ(count, 1) << i;
    }
    int headers = 0;
    for (const RbPageItems& page : pages) headers += FindText(page, "PROJECTOR") != nullptr;
    EXPECT_EQ(headers, static_cast<int>(pages.size()));

    // The editor's map: one row begins page 2; the table's block (its header) begins none.
    const RbPageMap map = RbContinuousLayout(report, scene, {});
    ASSERT_EQ(map.entries.size(), flow.size());
    const auto starts = std::count_if(map.entries.begin(), map.entries.end(),
                                      [](const RbPageMapEntry& e) { return e.page_start == 2; });
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(map.PageOfBlock(2), 0);
    EXPECT_EQ(map.PageOfSection(1), 0);
}

TEST(RbContinuousLayout, ElementsRunEndToEndWithEveryGap) {
    RbFlow flow = {Element(0, 300), Element(24, 30), Element(8, 100)};
    flow[0].section_id = 4;
    flow[1].section_id = 4;
    flow[1].block_id = 6;
    flow[2].section_id = 5;
    const RbPageMap map = RbContinuousFlowLayout(flow);
    const double k = RbPointsPerUnit;
    ASSERT_EQ(map.entries.size(), 3u);
    EXPECT_NEAR(map.total_height, 584.646, 5e-4);
    EXPECT_NEAR(map.total_height, (462 + 88) * k, 1e-9);
    EXPECT_NEAR(map.entries[1].top, 391.181, 5e-4);
    EXPECT_NEAR(map.entries[0].top, 44 * k, 1e-9);
    EXPECT_NEAR(map.entries[2].top, (44 + 362) * k, 1e-9);
    EXPECT_NEAR(map.entries[1].gap, 24 * k, 1e-12);
    EXPECT_NEAR(map.entries[2].height, 100 * k, 1e-12);
    EXPECT_EQ(map.entries[1].section_id, 4);
    EXPECT_EQ(map.entries[1].block_id, 6);
    // Items at their place in the column.
    EXPECT_NEAR(map.entries[1].items.at(0).x, 44 * k, 1e-9);
    EXPECT_NEAR(map.entries[1].items.at(0).y, (44 + 324 + 5) * k, 1e-9);
    for (const RbPageMapEntry& entry : map.entries) EXPECT_EQ(entry.page_start, 0);
    EXPECT_EQ(map.PageOfSection(5), 0);
    EXPECT_EQ(map.PageOfBlock(6), 0);

    // A block and a section heading that begin pages; the lookups find them, and only them.
    flow[1].break_before = true;
    flow[2].break_before = true;
    const RbPageMap paged = RbContinuousFlowLayout(flow);
    EXPECT_EQ(paged.entries[1].page_start, 2);
    EXPECT_EQ(paged.entries[2].page_start, 3);
    EXPECT_EQ(paged.PageOfBlock(6), 2);
    EXPECT_EQ(paged.PageOfSection(5), 3);
    EXPECT_EQ(paged.PageOfSection(4), 0);  // its heading is on page 1
    EXPECT_EQ(paged.PageOfSection(99), 0);
    EXPECT_EQ(paged.PageOfBlock(99), 0);
    // No space is left between pages in the column.
    EXPECT_NEAR(paged.total_height, map.total_height, 1e-12);
}

// Random reports over the fixture scene: pagination keeps every element once and in order (a repeated
// header aside), within the body unless it opens a page, and the column and the pages agree on where pages
// begin.
TEST(RbLayoutSweep, PagesKeepEveryElementOnceInOrder) {
    std::mt19937 rng(104);
    const RbSceneData scene = MakeFixtureScene();
    for (int run = 0; run < 60; ++run) {
        RbReport report;
        report.header.title = "Sweep " + std::to_string(run);
        report.header_shown = rng() % 2;
        for (int s = 0, sections = 1 + rng() % 4; s < sections; ++s) {
            RbSection& section = report.sections.emplace_back();
            section.id = report.next_id++;
            section.title = "Section";
            section.new_page = rng() % 3 == 0;
            for (int b = 0, blocks = rng() % 5; b < blocks; ++b) {
                RbBlock block = RbNewBlock(report, static_cast<Int32>(rng() % 4));
                block.text = std::string(rng() % 3000, 'w');
                for (std::size_t c = 0; c < block.text.size(); c += 7) block.text[c] = ' ';
                block.table_kind = static_cast<Int32>(rng() % 5);
                block.frame_layout = static_cast<Int32>(rng() % 4);
                block.aspect = static_cast<Int32>(rng() % 4);
                block.frames_per_row = static_cast<Int32>(rng() % 4);
                block.frame_sources = {"top", "proj:design2", "cam:audience"};
                block.expand_stacks = rng() % 2;
                section.blocks.push_back(block);
            }
        }
        const auto state = [](Int32 block_id, Int32 frame) { return (block_id + frame) % 3; };
        const RbFlow flow = RbBuildFlow(report, scene, state);
        const RbPagePlan plan = RbPaginate(flow);
        Int32 next = 0;  // the next element in flow order
        for (std::size_t p = 0; p < plan.pages.size(); ++p) {
            const std::vector<RbPlacement>& page = plan.pages[p];
            ASSERT_FALSE(page.empty() && !flow.empty());
            for (std::size_t j = 0; j < page.size(); ++j) {
                const RbPlacement& placed = page[j];
                if (placed.element < next) {
                    // Only a header repeats, first on a page, above the row that names it.
                    EXPECT_TRUE(p > 0 && j == 0 && page.size() > 1) << run;
                    EXPECT_EQ(flow.at(page.at(1).element).repeat_element, placed.element) << run;
                    EXPECT_EQ(placed.offset, 0.0);
                    continue;
                }
                EXPECT_EQ(placed.element, next) << run;
                next = placed.element + 1;
                if (j > 0) EXPECT_GE(placed.offset, page[j - 1].offset);
                if (plan.page_starts[placed.element] == 0 && !(p == 0 && j == 0))
                    EXPECT_LE(placed.offset + flow[placed.element].height, 684.0 + 1e-9) << run;
            }
        }
        EXPECT_EQ(next, static_cast<Int32>(flow.size())) << run;

        const RbPageList pages = RbLayoutPages(report, scene, state);
        EXPECT_EQ(pages.size(), plan.pages.size());
        const RbPageMap map = RbContinuousLayout(report, scene, state);
        ASSERT_EQ(map.entries.size(), flow.size());
        for (std::size_t i = 0; i < flow.size(); ++i)
            EXPECT_EQ(map.entries[i].page_start, plan.page_starts[i]);
        for (const RbPageItems& page : pages) {
            for (const RbPageItem& item : page) {
                if (item.kind != kRbItemText) continue;
                EXPECT_GE(item.x, 0.0);
                EXPECT_LE(item.x + item.w, 516 * RbPointsPerUnit + 1e-9) << item.text;
            }
        }
    }
}

}  // namespace
}  // namespace cinema
