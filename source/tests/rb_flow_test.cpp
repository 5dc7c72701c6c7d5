/*
 * Checks how a report becomes a list of flow elements, each with a height, a gap, ids and drawn
 * items. Helpers build small reports in code, RbBuildFlow lays them out, and the assertions find
 * items by text or index and compare their positions with sums of band heights and gaps. Positions
 * are in sheet units from the element's own top left corner until the page converters scale and
 * shift them into points. Each test builds its own report or items, and the last one swaps exact
 * numbers for bounds that must hold for random text.
 */
#include "report/rb_flow.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "report/batch/fixture_scene.h"
#include "report/rb_text.h"

namespace cinema {
namespace {

// Absolute slack for positions reached by adding fractions such as 18.4 + 27.6 + 6.0, which binary
// doubles cannot hold exactly. Font sizes are compared without it.
constexpr double kEps = 1e-9;

// The pointers lead into element.items, so the element must outlive them. That is why tests copy
// an element out of the temporary flow before searching it. Item order is kept, so an index into
// the result is the drawing order of the texts.
std::vector<const RbPageItem*> Texts(const RbFlowElement& element) {
    std::vector<const RbPageItem*> texts;
    for (const RbPageItem& item : element.items) {
        if (item.kind == kRbItemText) texts.push_back(&item);
    }
    return texts;
}

// Matches the whole string of one item and returns the first hit, so a wrapped paragraph is found
// only by the text of a single line. A missing text gives nullptr.
const RbPageItem* FindText(const RbFlowElement& element, const std::string& text) {
    for (const RbPageItem* item : Texts(element)) {
        if (item->text == text) return item;
    }
    return nullptr;
}

// A default report shows its header and so starts with a cover element. Switching it off makes the
// first section's heading flow[0].
RbReport Bare() {
    RbReport report;
    report.header_shown = false;
    return report;
}

// Finish with the returned reference before adding another section: a container that grows, as
// std::vector does, may move its elements and leave the reference dangling. The same goes for
// blocks.
RbSection& AddSection(RbReport& report, Int32 id, const std::string& title) {
    RbSection& section = report.sections.emplace_back();
    section.id = id;
    section.title = title;
    return section;
}

RbBlock& AddBlock(RbSection& section, Int32 id, Int32 kind, const std::string& text = "") {
    RbBlock& block = section.blocks.emplace_back();
    block.id = id;
    block.kind = kind;
    block.text = text;
    return block;
}

// Gives n lines joined by n - 1 line breaks, and still one line when n is below 1. Each line is
// far too short to wrap, so n is also the number of laid-out lines.
std::string Lines(int n) {
    std::string text = "line";
    for (int i = 1; i < n; ++i) text += "\nline";
    return text;
}

TEST(RbPageItems, BuildersMakeTheirKindWithTheDefaults) {
    RbPageItems items;
    RbAddRule(items, 10.0, kRbRuleGrey);
    ASSERT_EQ(items.size(), 1u);
    // The whole item is compared, so the fields left unset here also prove that the builder keeps
    // their defaults.
    RbPageItem rule;
    rule.kind = kRbItemRule;
    rule.y = 10.0;
    rule.w = 472.0;
    rule.h = 1.0;
    rule.line_width = 1.0;
    rule.colour = kRbRuleGrey;
    EXPECT_EQ(items[0], rule);

    // Empty text adds no item at all. The layout tests rely on this when they count texts next to
    // empty titles, values and lines.
    RbAddText(items, 3.0, 12.0, "", 9.0, true, kRbInk);
    EXPECT_EQ(items.size(), 1u);
    RbAddText(items, 3.0, 12.0, "Helvetica", 10.0, true, kRbInk);
    ASSERT_EQ(items.size(), 2u);
    const RbPageItem& text = items[1];
    EXPECT_EQ(text.kind, kRbItemText);
    EXPECT_DOUBLE_EQ(text.w, RbTextWidth("Helvetica", 10.0, true));
    EXPECT_EQ(text.h, 0.0);
    EXPECT_EQ(text.line_width, 0.5);
    EXPECT_TRUE(text.bold);
    EXPECT_FALSE(text.dashed || text.clip);
    EXPECT_EQ(text.block_id + text.frame_index, 0);

    // The reference to items[1] must not be read after this call, since adding an item can
    // reallocate the list.
    RbAddFill(items, 1.0, 2.0, 3.0, 4.0, kRbPageColour);
    const RbPageItem& fill = items[2];
    EXPECT_EQ(fill.kind, kRbItemFill);
    EXPECT_EQ(fill.font_size, 10.0);
    EXPECT_EQ(fill.text, "");
    EXPECT_EQ(fill.line_width, 0.5);
}

TEST(RbPageItems, SheetUnitsBecomePointsWithTheirPlaceOnThePage) {
    RbPageItems items;
    RbAddFill(items, 0.0, 0.0, 560.0, 792.0, kRbPageColour);
    const RbPageItem sheet = RbSheetItemToPage(items[0]);
    // The sheet is 560 by 792 units and maps to an A4 page in points: 595.276 / 560 gives the
    // scale of about 1.062993.
    EXPECT_NEAR(sheet.x, 0.0, 1e-12);
    EXPECT_NEAR(sheet.w, 595.276, 1e-9);
    EXPECT_NEAR(sheet.h, 841.8903, 1e-4);
    EXPECT_EQ(sheet.colour, kRbPageColour);

    // An element-space item at (0, 0) of an element 100 units down the page body.
    RbPageItem item;
    item.text = "x";
    item.clip = true;
    item.clip_w = 10.0;
    const RbPageItem placed = RbElementItemToPage(item, 100.0);
    // The body starts 44 units in from the sheet's left and top. So x is 44 * 1.062993 = 46.7717
    // and y is (44 + 100) * 1.062993 = 153.0710. The clip corner moves the same way, while widths,
    // line width and font size are only scaled.
    EXPECT_NEAR(placed.x, 46.7717, 1e-4);
    EXPECT_NEAR(placed.y, 153.0710, 1e-4);
    EXPECT_NEAR(placed.line_width, 0.5315, 1e-4);
    EXPECT_NEAR(placed.font_size, 10.6299, 1e-4);
    EXPECT_NEAR(placed.clip_x, 46.7717, 1e-4);
    EXPECT_NEAR(placed.clip_y, 153.0710, 1e-4);
    EXPECT_NEAR(placed.clip_w, 10.0 * RbPointsPerUnit, 1e-12);
    EXPECT_EQ(placed.text, "x");
    EXPECT_TRUE(placed.clip);
    // A footer item: x from the body's edge, y from the sheet's top.
    item.y = kRbFooterBaseline;
    const RbPageItem footer = RbFooterItemToPage(item);
    EXPECT_NEAR(footer.x, 44.0 * RbPointsPerUnit, 1e-12);
    EXPECT_NEAR(footer.y, 764.44 * RbPointsPerUnit, 1e-9);
    EXPECT_DOUBLE_EQ(RbPointsPerUnit, 1.062992857142857);
}

TEST(RbFlowCover, NothingWithoutHeaderOrSectionsAndOneCoverWithTheHeader) {
    EXPECT_TRUE(RbBuildFlow(Bare(), RbSceneData(), {}).empty());
    RbReport report;
    const RbFlow flow = RbBuildFlow(report, RbSceneData(), {});
    ASSERT_EQ(flow.size(), 1u);
    const RbFlowElement& cover = flow[0];
    EXPECT_EQ(cover.gap, 0.0);
    EXPECT_FALSE(cover.keep_with_next);
    EXPECT_FALSE(cover.break_before);
    EXPECT_EQ(cover.repeat_element, -1);
    EXPECT_EQ(cover.section_id, 0);
    EXPECT_EQ(cover.block_id, 0);

    // The bar, the kicker and the four labels; an empty title takes its band all the same: T = 52, F = 68.
    ASSERT_FALSE(cover.items.empty());
    const RbPageItem& bar = cover.items[0];
    EXPECT_EQ(bar.kind, kRbItemFill);
    EXPECT_EQ(bar.colour, kRbAccentBright);
    EXPECT_DOUBLE_EQ(bar.y, 5.2);
    EXPECT_DOUBLE_EQ(bar.w, 20.0);
    EXPECT_DOUBLE_EQ(bar.h, 2.0);
    const RbPageItem* kicker = FindText(cover, "VIDEO INSTALLATION REPORT");
    ASSERT_NE(kicker, nullptr);
    // The kicker starts 6 units after the end of the 20-unit bar.
    EXPECT_NEAR(kicker->x, 26.0, kEps);
    EXPECT_NEAR(kicker->y, 8.84, kEps);
    EXPECT_TRUE(kicker->bold);
    EXPECT_EQ(kicker->colour, kRbAccent);
    // The empty title and the four empty values add no items, which leaves the kicker and the
    // labels.
    EXPECT_EQ(Texts(cover).size(), 5u);
    const char* labels[] = {"VENUE", "CLIENT", "DATES", "VERSION"};
    for (int i = 0; i < 4; ++i) {
        const RbPageItem* label = FindText(cover, labels[i]);
        ASSERT_NE(label, nullptr) << labels[i];
        EXPECT_NEAR(label->x, 120.5 * i, kEps);
        EXPECT_NEAR(label->y, 68.0 + 8.2875, kEps);
        EXPECT_EQ(label->font_size, 7.5);
        EXPECT_EQ(label->colour, kRbMuted);
    }
    // With no values the row is only its label band high: 68 + 11.625 = 79.625.
    EXPECT_NEAR(cover.height, 68.0 + 11.625, kEps);
}

TEST(RbFlowCover, TitleSummaryAndFieldsStackDownwards) {
    RbReport report = Bare();
    report.header_shown = true;
    report.header.title = "Harbour";
    report.header.summary = "Two screens.";
    report.header.venue = "Quay";
    report.header.version = "v3";
    const RbFlowElement cover = RbBuildFlow(report, RbSceneData(), {}).at(0);
    const RbPageItem* title = FindText(cover, "Harbour");
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR(title->y, 18.4 + 21.72, kEps);
    EXPECT_EQ(title->font_size, 24.0);
    EXPECT_EQ(title->colour, kRbInk);
    // The title's band starts at 18.4, is 27.6 high and has 6 below it, so the summary starts at
    // 52. Its 17.05 band and a gap of 16 then put the field row at 85.05.
    const double t = 18.4 + 27.6 + 6.0;
    const RbPageItem* summary = FindText(cover, "Two screens.");
    ASSERT_NE(summary, nullptr);
    EXPECT_NEAR(summary->y, t + 12.155, kEps);
    EXPECT_EQ(summary->colour, kRbMuted);
    const double f = t + 17.05 + 16.0;
    EXPECT_NEAR(FindText(cover, "VENUE")->y, f + 8.2875, kEps);
    const RbPageItem* venue = FindText(cover, "Quay");
    ASSERT_NE(venue, nullptr);
    EXPECT_NEAR(venue->x, 0.0, kEps);
    EXPECT_NEAR(venue->y, f + 11.625 + 10.4975, kEps);
    const RbPageItem* version = FindText(cover, "v3");
    ASSERT_NE(version, nullptr);
    EXPECT_NEAR(version->x, 361.5, kEps);
    EXPECT_NEAR(cover.height, f + 11.625 + 14.725, kEps);

    // A value of three lines makes the row three lines high.
    report.header.client = "first\nsecond\nthird";
    // The tallest value sets the row: 85.05 + 11.625 + 3 * 14.725 = 140.85, although the other
    // values have one line or none.
    EXPECT_NEAR(RbBuildFlow(report, RbSceneData(), {}).at(0).height, f + 11.625 + 3 * 14.725, kEps);
}

TEST(RbFlowCover, ATwoLineTitleIsBalanced) {
    RbReport report;
    report.header.title = "Projection plan for the summer festival on the old harbour quay";
    // Guards the premise: at the full body width of 472 this title must take exactly two lines, or
    // the checks below would say nothing about balancing.
    ASSERT_EQ(RbWrap(report.header.title, 24, true, 472).size(), 2u);
    const RbFlowElement balanced = RbBuildFlow(report, RbSceneData(), {}).at(0);
    std::vector<const RbPageItem*> lines;
    // Size 24 picks out the title's lines from the kicker and the labels.
    for (const RbPageItem* item : Texts(balanced)) {
        if (item->font_size == 24.0) lines.push_back(item);
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(lines[1]->y - lines[0]->y, 27.6, kEps);
    const double widest = std::max(lines[0]->w, lines[1]->w);
    // Narrower than the first line at 472, and as narrow as two lines allow.
    EXPECT_LT(widest, RbTextWidth(RbWrap(report.header.title, 24, true, 472)[0], 24, true));
    // Wrapping just 0.01 narrower already needs a third line, so the chosen width is the smallest
    // that holds two.
    EXPECT_GT(RbWrap(report.header.title, 24, true, widest - 0.01).size(), 2u);
    EXPECT_LT(std::abs(lines[0]->w - lines[1]->w), 0.25 * widest);

    // A title that fits on one line stays as it is.
    report.header.title = "Harbour quay";
    const RbFlowElement cover = RbBuildFlow(report, RbSceneData(), {}).at(0);
    EXPECT_NE(FindText(cover, "Harbour quay"), nullptr);
}

TEST(RbFlowSections, HeadingsNumberInOrderAndKeepWithTheirFirstBlock) {
    RbReport report = Bare();
    for (int i = 1; i <= 100; ++i) AddSection(report, 500 + i, "S");
    AddBlock(report.sections[0], 7, kRbBlockText, "Body");
    AddBlock(report.sections[1], 8, 9);  // a kind that makes nothing
    report.sections[0].new_page = true;
    report.sections[2].new_page = true;
    const RbFlow flow = RbBuildFlow(report, RbSceneData(), {});
    // One hundred headings plus the single text block; the block of kind 9 adds no element. The
    // text sits at flow[1], so from index 2 on flow[k] is the heading of section k, counted from
    // 1.
    ASSERT_EQ(flow.size(), 101u);
    const RbFlowElement& first = flow[0];
    EXPECT_TRUE(first.keep_with_next);
    EXPECT_TRUE(first.break_before);
    EXPECT_EQ(first.gap, 24.0);
    EXPECT_EQ(first.section_id, 501);
    EXPECT_EQ(first.block_id, 0);
    EXPECT_FALSE(flow[2].keep_with_next);  // only a block of another kind
    EXPECT_FALSE(flow[3].keep_with_next);  // no block
    EXPECT_TRUE(flow[3].break_before);
    EXPECT_FALSE(flow[2].break_before);

    // The number comes from the section's place in the report, not from its id, which is 501 here.
    // It is padded to two digits and grows to three at 100.
    const RbPageItem* number = FindText(first, "01");
    ASSERT_NE(number, nullptr);
    EXPECT_NEAR(number->y, 14.7, kEps);
    EXPECT_EQ(number->colour, kRbAccent);
    EXPECT_TRUE(number->bold);
    const RbPageItem* title = FindText(first, "S");
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR(title->x, number->w + 6.0, kEps);
    EXPECT_EQ(title->colour, kRbInk);
    const RbPageItem& rule = first.items.back();
    EXPECT_EQ(rule.kind, kRbItemRule);
    // One title line of 19.5, then 6 of space, then a rule 1 high: 26.5 in all.
    EXPECT_NEAR(rule.y, 19.5 + 6.0, kEps);
    EXPECT_EQ(rule.colour, kRbRuleGrey);
    EXPECT_NEAR(first.height, 19.5 + 7.0, kEps);

    EXPECT_NE(FindText(flow[2], "02"), nullptr);
    EXPECT_NE(FindText(flow[99], "99"), nullptr);
    EXPECT_NE(FindText(flow[100], "100"), nullptr);
}

TEST(RbFlowSections, ALongTitleRunsOnUnderTheNumber) {
    RbReport report = Bare();
    AddSection(report, 1,
               "Positions of every projector and every machine of the rigs on the balcony and the stage");
    const RbFlowElement heading = RbBuildFlow(report, RbSceneData(), {}).at(0);
    const std::vector<const RbPageItem*> texts = Texts(heading);
    ASSERT_EQ(texts.size(), 3u);  // the number and two lines
    // Only the first line gives up room to the number; the second starts again at the left edge.
    EXPECT_GT(texts[1]->x, 0.0);
    EXPECT_LE(texts[1]->x + texts[1]->w, 472.0);
    EXPECT_EQ(texts[2]->x, 0.0);
    EXPECT_NEAR(texts[2]->y, 19.5 + 14.7, kEps);
    EXPECT_NEAR(heading.items.back().y, 2 * 19.5 + 6.0, kEps);
    EXPECT_NEAR(heading.height, 2 * 19.5 + 7.0, kEps);
    // An empty title still takes one band.
    report.sections[0].title.clear();
    const RbFlowElement empty = RbBuildFlow(report, RbSceneData(), {}).at(0);
    // The one text left is the number.
    EXPECT_EQ(Texts(empty).size(), 1u);
    EXPECT_NEAR(empty.height, 19.5 + 7.0, kEps);
}

TEST(RbFlowText, AParagraphIsOneElementWhileItFitsAPage) {
    RbReport report = Bare();
    RbSection& section = AddSection(report, 3, "Text");
    AddBlock(section, 9, kRbBlockText, "Below the heading.");  // the others do not start beside it
    AddBlock(section, 10, kRbBlockText, Lines(41));
    // The gap above counts towards the page limit of 684. 41 lines need 667.275 + 8 = 675.275 and
    // stay whole; 42 lines are 683.55 high, which would fit alone, but with the gap they reach
    // 691.55 and are split.
    AddBlock(section, 11, kRbBlockText, Lines(42));
    AddBlock(section, 12, kRbBlockText, "");
    AddBlock(section, 13, kRbBlockText, "a\n\nb");
    RbFlow flow = RbBuildFlow(report, RbSceneData(), {});
    ASSERT_EQ(flow.size(), 1u + 1 + 1 + 42 + 1 + 1);
    // Dropping the first paragraph leaves the heading at 0, block 10 at 1, the 42 lines of block
    // 11 at 2 to 43, block 12 at 44 and block 13 at 45.
    flow.erase(flow.begin() + 1);

    const RbFlowElement& whole = flow[1];
    EXPECT_EQ(whole.gap, 8.0);
    EXPECT_NEAR(whole.height, 16.275 * 41, 1e-9);
    EXPECT_EQ(Texts(whole).size(), 41u);
    EXPECT_NEAR(Texts(whole)[40]->y, 16.275 * 40 + 11.6025, 1e-9);
    EXPECT_EQ(whole.block_id, 10);

    for (int i = 0; i < 42; ++i) {
        const RbFlowElement& line = flow[2 + i];
        // Only the first line carries the paragraph's gap, so the pieces stack as closely as in an
        // unsplit paragraph.
        EXPECT_EQ(line.gap, i == 0 ? 8.0 : 0.0);
        EXPECT_NEAR(line.height, 16.275, 1e-12);
        ASSERT_EQ(line.items.size(), 1u);
        EXPECT_NEAR(line.items[0].y, 11.6025, 1e-12);
        EXPECT_FALSE(line.keep_with_next);
        EXPECT_EQ(line.block_id, 11);
        EXPECT_EQ(line.section_id, 3);
    }

    const RbFlowElement& empty = flow[44];
    EXPECT_EQ(empty.gap, 8.0);
    EXPECT_EQ(empty.height, 0.0);
    EXPECT_TRUE(empty.items.empty());
    EXPECT_EQ(empty.block_id, 12);

    // An empty line keeps its band.
    const RbFlowElement& gapped = flow[45];
    // Three lines but two items: the empty middle line draws nothing, yet still pushes "b" down to
    // the third band.
    ASSERT_EQ(gapped.items.size(), 2u);
    EXPECT_NEAR(gapped.items[1].y, 2 * 16.275 + 11.6025, 1e-12);
    EXPECT_NEAR(gapped.height, 3 * 16.275, 1e-12);
    EXPECT_EQ(gapped.items[0].font_size, 10.5);
    EXPECT_EQ(gapped.items[0].colour, kRbInk);
}

TEST(RbFlowIds, EveryElementCarriesItsSectionAndBlock) {
    RbReport report;
    RbSection& a = AddSection(report, 7, "A");
    // 50 lines are 813.75 high, more than a page, so this block becomes 50 elements that must all
    // carry its id.
    AddBlock(a, 11, kRbBlockText, Lines(50));
    AddBlock(a, 12, kRbBlockText, "x");
    RbSection& b = AddSection(report, 9, "B");
    AddBlock(b, 13, kRbBlockText, "y");
    const RbFlow flow = RbBuildFlow(report, RbSceneData(), {});
    ASSERT_EQ(flow.size(), 1u + 1 + 50 + 1 + 1 + 1);
    EXPECT_EQ(flow[0].section_id, 0);
    EXPECT_EQ(flow[0].block_id, 0);
    // Index 0 is the cover, 1 the heading of A, 2 to 51 the split lines, 52 block 12, 53 the
    // heading of B and 54 block 13.
    for (std::size_t e = 1; e < flow.size(); ++e) {
        const Int32 expected_section = e < 53 ? 7 : 9;
        EXPECT_EQ(flow[e].section_id, expected_section) << e;
        const bool heading = e == 1 || e == 53;
        const Int32 expected_block = heading ? 0 : e < 52 ? 11 : e == 52 ? 12 : 13;
        EXPECT_EQ(flow[e].block_id, expected_block) << e;
        EXPECT_EQ(flow[e].repeat_element, -1);
    }
}

TEST(RbFlowSweep, EveryTextStaysInsideTheBodyAndItsElement) {
    const std::vector<std::string> words = {
        "projector",         "lens",         "rig",        "1920", "x",     "balcony",
        "\xC3\xA9t\xC3\xA9", "\xE2\x80\x94", "stage-left", "\n",   "Lumen", "throw"};
    // The fixed seed makes mt19937 yield the same sequence on each run, so a failing report can be
    // reproduced.
    std::mt19937 rng(103);
    for (int i = 0; i < 150; ++i) {
        const auto text = [&](int most) {
            std::string s;
            // Draws 0 to most - 1 words, so empty texts occur too. The "\n" among the words forces
            // line breaks in random places.
            const int n = static_cast<int>(rng() % most);
            for (int k = 0; k < n; ++k) s += (k ? " " : "") + words[rng() % words.size()];
            return s;
        };
        RbReport report;
        report.header = {text(30), text(8), text(8), text(8), text(4), text(60)};
        for (int s = 0; s < 3; ++s) {
            RbSection& section = AddSection(report, s + 1, text(25));
            // The ids run 1 to 3, 11 to 13 and 21 to 23. None is 0, which marks covers and
            // headings in the height check below.
            for (int b = 0; b < 3; ++b) AddBlock(section, 10 * s + b + 1, kRbBlockText, text(200));
        }
        for (const RbFlowElement& element : RbBuildFlow(report, MakeFixtureScene(), {})) {
            if (element.block_id != 0) {
                // A block element and the gap above it must fit one page body together, even when
                // the text is longer than a page.
                EXPECT_LE(element.height + element.gap, 684.0 + 1e-9);
            }
            for (const RbPageItem& item : element.items) {
                if (item.kind != kRbItemText) continue;
                EXPECT_GE(item.x, 0.0);
                EXPECT_LE(item.x + item.w, 472.0 + 1e-9) << item.text;
                // y is the text's baseline, so it must lie below the element's top and no lower
                // than its bottom edge.
                EXPECT_GT(item.y, 0.0);
                EXPECT_LE(item.y, element.height + 1e-9) << item.text;
            }
        }
    }
}

}  // namespace
}  // namespace cinema
