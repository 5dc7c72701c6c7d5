// The report's layout: frame placement, pagination with its footers, and the editor's continuous column
// with its page map.
#include "report/rb_pagination.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "report/batch/fixture_scene.h"
#include "report/rb_flow.h"
#include "report/rb_frame_placement.h"
#include "report/rb_render_cache.h"
#include "report/rb_text.h"
#include "report_items.h"

namespace cinema {
namespace {

using testing::FindText;
using testing::FrameBlock;

constexpr double kEps = 1e-9;
constexpr const char* kEllipsis = "\xE2\x80\xA6";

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

    // One frame spans the body at the block's aspect up to 472 / 26; beyond, the rows stay 10 high. One
    // taller than the body less the caption gap (680) is scaled to that height, keeping its shape, and
    // centred.
    block.frame_layout = 0;
    const struct {
        Int32 width, height;
        double frame_width, frame_height;
    } cases[] = {
        {1800, 100, 472.0, 472.0 / 18.0}, {2000, 100, 472.0, 26.0},
        {100000, 1, 472.0, 26.0},         {100, 1000, 170.0, 680.0},  // below 0.25 counts as 0.25
        {1, 100000, 170.0, 680.0},        {1080, 1920, 680.0 * 1080 / 1920, 680.0},
        {3, 4, 472.0, 472.0 * 4 / 3},  // 629.3: fits
    };
    for (const auto& c : cases) {
        const RbFramePlacement one = RbFramesInSheetUnits(block, ViewScene(c.width, c.height));
        ASSERT_EQ(one.rects.size(), 1u);
        EXPECT_NEAR(one.rects[0].w, c.frame_width, 1e-9) << c.width << " x " << c.height;
        EXPECT_NEAR(one.rects[0].h, c.frame_height, 1e-9) << c.width << " x " << c.height;
        EXPECT_NEAR(one.rects[0].x, (472.0 - c.frame_width) / 2, 1e-9);
        EXPECT_EQ(one.rects[0].y, 0.0);
        EXPECT_NEAR(one.height, c.frame_height, 1e-9);
        EXPECT_EQ(one.rows, (std::vector<RbFrameRow>{{0, 1, 0.0, one.height}}));
    }
}

// The view and the captured projector of a portrait projector (1080 x 1920).
RbSceneData PortraitScene() {
    RbSceneData scene = ViewScene(1080, 1920);
    RbSceneProjector& p = scene.projectors.emplace_back();
    p.key = "proj:a";
    p.resolution_width = 1080;
    p.resolution_height = 1920;
    return scene;
}

// A portrait projector (1080 x 1920) fills a frame taller than the page body: the frame is scaled into the
// body beside the block's caption, keeping the projector's shape, and the render is made at that shape.
TEST(RbFramePlacement, APortraitFrameIsScaledIntoThePageBody) {
    const RbSceneData scene = PortraitScene();
    const double caption = 4 + 13.95;  // the gap and one line of caption
    for (const Int32 kind : {kRbBlockFrames, kRbBlockAllViews}) {
        RbBlock block = FrameBlock(kind, {"proj:a"});
        block.frames_per_row = 1;
        block.caption = "From the portrait projector.";
        EXPECT_NEAR(RbTallestFrame(block), 684 - caption, 1e-9);
        const RbFramePlacement placement = RbFramesInSheetUnits(block, scene);
        ASSERT_EQ(placement.rects.size(), 1u);
        const RbFrameRect& r = placement.rects[0];
        EXPECT_NEAR(r.h, 684 - caption, 1e-9) << kind;
        EXPECT_NEAR(r.w / r.h, 1080.0 / 1920.0, 1e-12) << kind;
        EXPECT_NEAR(r.x + r.w / 2, 236.0, 1e-9) << kind;
        // The render's pixels have the frame's shape.
        const RbFrameRect points = RbLayoutFrames(block, scene).at(0);
        const auto [w, h] = RbFramePixelSize(points.w, points.h);
        EXPECT_NEAR(static_cast<double>(w) / h, 1080.0 / 1920.0, 2e-3) << kind;

        // On the page the frame and its caption stay inside the body.
        RbReport report;
        report.header_shown = false;
        report.sections.emplace_back().blocks.push_back(block);
        const RbPageList pages = RbLayoutPages(report, scene, [](Int32, Int32) { return 2; });
        const RbPageItems& last = pages.back();
        const RbPageItem* picture = nullptr;
        for (const RbPageItem& item : last) picture = item.kind == kRbItemPicture ? &item : picture;
        ASSERT_NE(picture, nullptr);
        EXPECT_GE(picture->y, 44 * RbPointsPerUnit - 1e-9);
        EXPECT_LE(picture->y + picture->h, 728 * RbPointsPerUnit + 1e-9);
        const RbPageItem* text = FindText(last, "From the portrait projector.");
        ASSERT_NE(text, nullptr);
        EXPECT_LE(text->y, 728 * RbPointsPerUnit);
    }
}

// The room a caption leaves the frames shrinks with its lines (13.95 each, after the gap of 4) down to half
// the body, below the heading and its gap when the block opens its section; a portrait frame takes that room.
TEST(RbFramePlacement, ALongCaptionLeavesTheFramesAtLeastHalfTheBody) {
    const RbSceneData scene = PortraitScene();
    const struct {
        int lines;
        double heading;
        double tallest;
    } cases[] = {
        {0, 0, 680},
        {24, 0, 684 - 4 - 24 * 13.95},  // 345.2: above the floor
        {25, 0, 342},                   // 331.25 would be left: half the body
        {60, 0, 342},
        {25, 30, (684 - 30 - 8) / 2.0},  // 293.25 would be left below the heading
        {10, 30, 684 - 30 - 8 - 4 - 10 * 13.95},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.lines) + " lines below " + std::to_string(c.heading);
        std::string caption;
        for (int i = 0; i < c.lines; ++i) caption += (i > 0 ? "\nLine " : "Line ") + std::to_string(i);
        for (const Int32 kind : {kRbBlockFrames, kRbBlockAllViews}) {
            RbBlock block = FrameBlock(kind, {"proj:a"});
            block.frames_per_row = 1;
            block.caption = caption;
            EXPECT_NEAR(RbTallestFrame(block, c.heading), c.tallest, 1e-9) << what;
            const RbFramePlacement placement = RbFramesInSheetUnits(block, scene, c.heading);
            ASSERT_EQ(placement.rects.size(), 1u) << what;
            EXPECT_NEAR(placement.rects[0].h, c.tallest, 1e-9) << what << " kind " << kind;
            EXPECT_NEAR(placement.rects[0].w, c.tallest * 1080 / 1920, 1e-9) << what << " kind " << kind;
        }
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
        {"the kept room counts the next element's gap too",
         {Element(0, 600), Element(0, 20, true), Element(8, 60)},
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
        {"a heading keeps with a header that keeps with its first row: the three open the page",
         {Element(0, 600), Element(24, 20, true), Element(8, 20, true), Element(2, 30, false, 2)},
         {{{0, 0}}, {{1, 0}, {2, 28}, {3, 50}}},
         {0, 2, 0, 0}},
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
    // 107 x "it" and 7 x "i" are 55 054 glyph units: at 8 pt exactly the room.
    std::string exact;
    for (int i = 0; i < 107; ++i) exact += "it";
    exact += "iiiiiii";
    ASSERT_EQ(RbTextWidth(exact, 8, false), room);
    EXPECT_EQ(footer_title(exact), exact);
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
// header aside), within the body unless it opens a page, never ends a page with an element that keeps with
// the next, and the column and the pages agree on where pages begin.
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
                // Nothing that keeps with the next element ends a page: no heading is left alone.
                if (j + 1 == page.size() && next < static_cast<Int32>(flow.size())) {
                    EXPECT_FALSE(flow[placed.element].keep_with_next) << run << " page " << p + 1;
                }
                if (j > 0) {
                    EXPECT_GE(placed.offset, page[j - 1].offset);
                }
                if (plan.page_starts[placed.element] == 0 && !(p == 0 && j == 0)) {
                    EXPECT_LE(placed.offset + flow[placed.element].height, 684.0 + 1e-9) << run;
                }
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
