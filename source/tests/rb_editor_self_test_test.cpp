// The editor's self test over the fixture scene and the conference hall, its control search, and the
// lens-range probe of the report's unit checks.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "report/batch/fixture_scene.h"
#include "report/editor/rb_editor_self_test.h"
#include "report_test_fixtures.h"
#include "report_venue_fixture.h"
#include "ui/gui/inline_text_edit.h"

namespace cinema {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The numbers (1-based) of the lines that failed.
std::vector<int> Failed(const TestLog& log) {
    std::vector<int> failed;
    const std::vector<std::string> lines = Lines(log.text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("FAIL  ", 0) == 0) failed.push_back(static_cast<int>(i) + 1);
    }
    return failed;
}

TEST(RbEditorSelfTest, EveryCheckPassesOnTheFixtureScene) {
    TestLog log;
    RbEditorSelfTest(log, MakeFixtureScene());
    const std::vector<std::string> lines = Lines(log.text);
    ASSERT_EQ(lines.size(), 32u) << log.text;
    EXPECT_EQ(log.failures, 0) << log.text;
    EXPECT_EQ(lines.front(), "PASS  editor: Demo content reaches the dialog");
    EXPECT_EQ(lines.back(), "PASS  editor: every change was reported to the dialog");
}

TEST(RbEditorSelfTest, WithoutProjectorsThePatternAndSoloChecksFail) {
    RbSceneData scene = MakeFixtureScene();
    scene.projectors.clear();
    std::erase_if(scene.views, [](const RbSceneView& v) { return v.key.rfind("proj:", 0) == 0; });
    TestLog log;
    RbEditorSelfTest(log, scene);
    ASSERT_EQ(Lines(log.text).size(), 32u) << log.text;
    // The checks of steps 24 and 25 are lines 22 and 23 (steps 15 and 23 write none).
    EXPECT_EQ(Failed(log), (std::vector<int>{22, 23})) << log.text;
    EXPECT_EQ(log.failures, 2);
}

TEST(RbEditorSelfTest, AControlIsFoundOnlyWhereAPressReachesIt) {
    RbEditor editor;
    const auto hit = [](Int32 op, double x, double y, double w, double h) {
        RbHitArea area;
        area.op = op;
        area.x = x;
        area.y = y;
        area.w = w;
        area.h = h;
        area.clip_right = area.clip_bottom = 1e9;
        return area;
    };
    struct Case {
        const char* name;
        std::vector<RbHitArea> hits;
        bool found;
        double x, y;
    };
    // A button at (10, 10) 102 x 22: its visible rectangle is (11, 11)-(111, 31).
    const RbHitArea button = hit(kRbOpDemo, 10, 10, 102, 22);
    RbHitArea clipped = button;
    clipped.clip_left = 61;
    RbHitArea text_field = button;
    text_field.kind = kRbHitTextField;
    text_field.field.kind = kRbFieldTitle;
    const std::vector<Case> cases = {
        {"its middle", {button}, true, 61, 21},
        {"the middle covered: the next width fraction",
         {button, hit(kRbOpExport, 50, 0, 20, 40)},
         true,
         106,
         21},
        {"the middle row covered: the next height", {button, hit(kRbOpExport, 0, 15, 200, 10)}, true, 61, 30},
        {"covered at all 25 points", {button, hit(kRbOpExport, 0, 0, 200, 40)}, false, 0, 0},
        {"cut by its clip", {clipped}, true, 86.5, 21},
        {"too small to press", {hit(kRbOpDemo, 10, 10, 2, 22)}, false, 0, 0},
        {"a text field is no operation", {text_field}, false, 0, 0},
    };
    for (const Case& c : cases) {
        editor.hits = c.hits;
        double x = -1, y = -1;
        EXPECT_EQ(RbFindActionPoint(editor, "demo", 0, x, y), c.found) << c.name;
        if (!c.found) continue;
        EXPECT_DOUBLE_EQ(x, c.x) << c.name;
        EXPECT_DOUBLE_EQ(y, c.y) << c.name;
    }
    // By index among the matches in paint order; by its argument where the name fixes one.
    RbHitArea page_top = hit(kRbOpAddSection, 10, 100, 100, 20);
    page_top.arg = 3;
    RbHitArea section_end = hit(kRbOpAddSection, 10, 200, 100, 20);
    editor.hits = {button, hit(kRbOpDemo, 10, 50, 102, 22), section_end, page_top, text_field};
    double x = 0, y = 0;
    ASSERT_TRUE(RbFindActionPoint(editor, "demo", 1, x, y));
    EXPECT_DOUBLE_EQ(y, 61);
    EXPECT_FALSE(RbFindActionPoint(editor, "demo", 2, x, y));
    ASSERT_TRUE(RbFindActionPoint(editor, "add_page_top", 0, x, y));
    EXPECT_DOUBLE_EQ(y, 110);
    ASSERT_TRUE(RbFindActionPoint(editor, "add_section_end", 0, x, y));
    EXPECT_DOUBLE_EQ(y, 210);
    EXPECT_FALSE(RbFindActionPoint(editor, "add_section_top", 0, x, y));
    EXPECT_TRUE(RbFindActionPoint(editor, "field_title", 0, x, y));
    EXPECT_FALSE(RbFindActionPoint(editor, "field_summary", 0, x, y));
    EXPECT_FALSE(RbFindActionPoint(editor, "no_such_action", 0, x, y));
}

// A search repaints the editor only when something it paints from changed since the last paint: the
// report, the scroll, a key, a press (whose repaint waits for the next search or key).
TEST(RbEditorSelfTest, ASearchRepaintsOnlyAfterAChange) {
    struct Case {
        const char* name;
        void (*change)(RbEditorTestBench& bench);
        bool repaints;
    };
    const Case cases[] = {
        {"nothing", [](RbEditorTestBench&) {}, false},
        {"the report's title", [](RbEditorTestBench& b) { b.report.header.title += " (draft)"; }, true},
        {"the scroll", [](RbEditorTestBench& b) { b.editor.scroll[0] += 40.0; }, true},
        {"a key", [](RbEditorTestBench& b) { b.Key(kKeyEnd); }, true},
        {"a press", [](RbEditorTestBench& b) { EXPECT_TRUE(b.Click("export", 0)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RbEditorTestBench bench(MakeFixtureScene());
        ASSERT_TRUE(bench.Find("demo", 0));
        ASSERT_TRUE(bench.Find("demo", 0));  // settled: a paint that left the view as it found it
        const Int32 paints = bench.canvas.HostFontSets();
        ASSERT_TRUE(bench.Find("demo", 0));
        EXPECT_EQ(bench.canvas.HostFontSets(), paints);
        c.change(bench);
        const Int32 before = bench.canvas.HostFontSets();
        EXPECT_TRUE(bench.Find("demo", 0));
        EXPECT_EQ(bench.canvas.HostFontSets() > before, c.repaints);
    }
    // A press leaves the repaint to the next search: nothing is painted until then.
    RbEditorTestBench bench(MakeFixtureScene());
    ASSERT_TRUE(bench.Find("demo", 0));
    ASSERT_TRUE(bench.Find("demo", 0));
    const Int32 paints = bench.canvas.HostFontSets();
    ASSERT_TRUE(bench.Click("export", 0));
    EXPECT_EQ(bench.canvas.HostFontSets(), paints);
    // A view that has just grown is painted again before its controls are searched.
    RbEditorTestBench fresh(MakeFixtureScene());
    ASSERT_TRUE(fresh.Find("demo", 0));  // the first paint measures the views
    const Int32 first = fresh.canvas.HostFontSets();
    ASSERT_TRUE(fresh.Find("demo", 0));
    EXPECT_GT(fresh.canvas.HostFontSets(), first);
}

// A search step paints without pixels: the controls it places must be those a full paint places, at every
// scroll position the search tries, with and without a block's inspector open, and its paint leaves the
// picture of the last full paint as it was.
TEST(RbEditorSelfTest, APaintWithoutPixelsPlacesTheControlsOfAFullPaint) {
    const auto pixel_sum = [](RbCanvas& canvas) {
        const BaseBitmap* bitmap = canvas.Bitmap();
        UInt64 sum = 0;
        for (Int32 y = 0; y < bitmap->GetBh(); y += 7) {
            for (Int32 x = 0; x < bitmap->GetBw(); x += 5) {
                Int32 r = 0, g = 0, b = 0;
                bitmap->GetPixel(x, y, r, g, b);
                sum = sum * 1099511628211ull + (UInt64(r) << 16 | UInt64(g) << 8 | b);
            }
        }
        return sum;
    };
    for (const bool picked : {false, true}) {
        SCOPED_TRACE(picked ? "a block picked" : "nothing picked");
        RbEditorTestBench full(MakeFixtureScene());
        RbEditorTestBench bare(MakeFixtureScene());
        if (picked) {
            ASSERT_TRUE(full.Click("blk_select", 1));
            ASSERT_TRUE(bare.Click("blk_select", 1));
        }
        full.Refresh();
        bare.Refresh();
        for (double scroll = 0.0; scroll <= kRbSearchScrollMax; scroll += kRbSearchScrollStep) {
            SCOPED_TRACE(scroll);
            full.editor.scroll = {scroll, 0.0};
            full.Refresh();
            bare.editor.scroll = {scroll, 0.0};
            const UInt64 before = pixel_sum(bare.canvas);
            ASSERT_TRUE(bare.canvas.Begin(kRbSelfTestWidth, kRbSelfTestHeight, false));
            bare.editor.Paint(bare.canvas, kRbSelfTestWidth, kRbSelfTestHeight, 1.0);
            bare.canvas.End();
            EXPECT_EQ(pixel_sum(bare.canvas), before);
            ASSERT_EQ(bare.editor.hits.size(), full.editor.hits.size());
            for (std::size_t i = 0; i < full.editor.hits.size(); ++i) {
                EXPECT_EQ(bare.editor.hits[i], full.editor.hits[i]) << "hit area " << i;
            }
            EXPECT_EQ(bare.editor.scroll, full.editor.scroll);
            EXPECT_EQ(bare.editor.content_height, full.editor.content_height);
        }
        // The scrolled picture differs from the first: the full paints did draw.
        full.editor.scroll = {0.0, 0.0};
        const UInt64 scrolled = pixel_sum(full.canvas);
        full.Refresh();
        EXPECT_NE(pixel_sum(full.canvas), scrolled);
    }
}

// A search that scrolled leaves the canvas painted where it ended, as a repaint there would paint it.
TEST(RbEditorSelfTest, ASearchThatScrolledLeavesTheCanvasPaintedWhereItEnded) {
    // A long text block puts the bar that adds a section at the end a few screens down.
    RbEditorTestBench bench(MakeFixtureScene());
    RbBlock block = RbNewBlock(bench.report, kRbBlockText);
    for (int i = 0; i < 400; ++i) block.text += "word word ";
    bench.report.sections.back().blocks.push_back(block);
    ASSERT_TRUE(bench.Click("demo", 0));  // a press, whose repaint the search does
    ASSERT_TRUE(bench.Find("add_section_end", 0));
    ASSERT_GT(bench.editor.scroll[0], 0.0);
    const BaseBitmap* found = bench.canvas.Bitmap()->GetClone();
    ASSERT_NE(found, nullptr);
    bench.Refresh();
    const BaseBitmap* painted = bench.canvas.Bitmap();
    Int32 differ = 0;
    for (Int32 y = 0; y < painted->GetBh(); y += 3) {
        for (Int32 x = 0; x < painted->GetBw(); x += 3) {
            Int32 a[3] = {}, b[3] = {};
            found->GetPixel(x, y, a[0], a[1], a[2]);
            painted->GetPixel(x, y, b[0], b[1], b[2]);
            differ += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
        }
    }
    EXPECT_EQ(differ, 0);
    BaseBitmap* clone = const_cast<BaseBitmap*>(found);
    BaseBitmap::Free(clone);
}

// The layout is kept while the report and the scene stay as they were, and made again when either changes.
TEST(RbEditorSelfTest, ARefreshLaysOutAgainOnlyAChangedReport) {
    RbEditorTestBench bench(MakeFixtureScene());
    const std::size_t pages = bench.pages.size();
    ASSERT_GT(pages, 0u);
    bench.pages.clear();  // marks the kept layout: a refresh that lays out again fills it
    bench.Refresh();
    EXPECT_TRUE(bench.pages.empty());
    RbBlock block = RbNewBlock(bench.report, kRbBlockText);
    for (int i = 0; i < 6000; ++i) block.text += "word word ";
    bench.report.sections.back().blocks.push_back(block);
    bench.Refresh();
    EXPECT_GT(bench.pages.size(), pages);
    bench.report.sections.back().blocks.pop_back();
    bench.Refresh();
    EXPECT_EQ(bench.pages.size(), pages);
    bench.pages.clear();
    bench.scene.projectors.clear();
    bench.Refresh();
    EXPECT_FALSE(bench.pages.empty());
}

TEST(RbEditorSelfTest, TheSearchScrollsDownTo3600Pixels) {
    // A long text block in the last section but one.
    const auto bench_with_text = [](std::size_t bytes) {
        auto bench = std::make_unique<RbEditorTestBench>(MakeFixtureScene());
        RbReport& report = bench->report;
        RbBlock block = RbNewBlock(report, kRbBlockText);
        for (std::size_t i = 0; i < bytes / 10; ++i) block.text += "word word ";
        report.sections.back().blocks.push_back(block);
        return bench;
    };
    double x = 0, y = 0;
    // The bar that adds a section at the end lies below everything.
    // A few screens down: found once the view is scrolled.
    auto near = bench_with_text(4000);
    ASSERT_TRUE(near->Find("add_section_end", 0, x, y)) << near->editor.content_height[0];
    EXPECT_GT(near->editor.scroll[0], 0.0);
    EXPECT_LE(near->editor.scroll[0], kRbSearchScrollMax);
    // Beyond 3600 pixels and a screen: not found, the view left at the last scroll tried.
    auto far = bench_with_text(60000);
    far->Refresh();
    ASSERT_GT(far->editor.content_height[0], kRbSearchScrollMax + 2 * kRbSelfTestHeight);
    EXPECT_FALSE(far->Find("add_section_end", 0, x, y));
    EXPECT_EQ(far->editor.scroll[0], kRbSearchScrollMax);
}

TEST(RbEditorSelfTest, TheLensRangeProbeSeesTheMarksOfTheOptions) {
    const RbSceneData scene = testing::LensRangeScene();
    struct Case {
        bool expand, flag;
        bool red, legend, eight, machines;
    };
    // The rig's note names its machines whatever the options.
    for (const Case& c :
         {Case{true, true, true, true, true, true}, Case{true, false, false, false, true, true},
          Case{false, true, false, false, false, true}, Case{false, false, false, false, false, true}}) {
        RbReport report = testing::LensRangeReport();
        const RbLensRangeMarks marks = CheckLensRangeMarks(report, scene, c.expand, c.flag);
        const std::string name = std::to_string(c.expand) + std::to_string(c.flag);
        EXPECT_EQ(marks.red, c.red) << name;
        EXPECT_EQ(marks.legend, c.legend) << name;
        EXPECT_EQ(marks.eight, c.eight) << name;
        EXPECT_EQ(marks.machines, c.machines) << name;
        // The options stay as they were set.
        EXPECT_EQ(report.sections[0].blocks[0].expand_stacks, c.expand);
        EXPECT_EQ(report.sections[0].blocks[0].flag_out_of_range, c.flag);
    }
    RbReport empty;
    const RbLensRangeMarks none = CheckLensRangeMarks(empty, scene, true, true);
    EXPECT_FALSE(none.red || none.legend || none.eight || none.machines);
}

class RbEditorSelfTestHall : public testing::ReportVenueTest {};

TEST_F(RbEditorSelfTestHall, EveryCheckPassesOnTheConferenceHall) {
    BaseDocument* document = Open(Venue("conference_hall.json"));
    ASSERT_NE(document, nullptr);
    TestLog log;
    RbEditorSelfTest(log, RbCaptureScene(document));
    EXPECT_EQ(Lines(log.text).size(), 32u) << log.text;
    EXPECT_EQ(log.failures, 0) << log.text;
}

}  // namespace
}  // namespace cinema
