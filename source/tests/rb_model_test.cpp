/*
 * Checks the report model from its smallest parts to its stored form: number and key texts, names
 * and frame layouts, blocks and their frames, the demo report, the tables, and saving and loading.
 * The model tests build a scene, from MakeFixtureScene or by hand, pass it to a builder and
 * compare the result with literal texts, so a change of wording or rounding in the model has to be
 * made here too. The storage tests share a document that is allocated anew for each test: they
 * save a report into it, sometimes edit the stored containers by their numeric ids, and load it
 * back. Block frames are resolved through the scene on each call, which is why the frame tests
 * pass the scene along with the block.
 */
#include "report/rb_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>

#include "host/document.h"
#include "host/scene_file.h"
#include "preferences_scope.h"
#include "report/batch/fixture_scene.h"
#include "report/rb_flow.h"
#include "report/rb_numbers.h"
#include "report_checks.h"
#include "report_test_fixtures.h"
#include "scratch_folder.h"

namespace cinema {
namespace {

using testing::ChangedDemoReport;
using testing::ExpectCells;
using testing::LensRangeScene;

// ---- numbers ----

TEST(RbNumbers, FixedDecimalsRoundHalfAwayFromZeroWithoutNegativeZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Ties that are exact in binary show the rounding rule: 0.125 at two decimals gives 0.13, and
    // -2.5 at none gives -3 where rounding half to even would give -2. A result that rounds to
    // zero loses its sign (-0.004 gives 0.00), while -0.006 reaches -0.01 and keeps it. NaN and
    // the infinities print as zero, and decimals are held between 0 and 6, so -2 acts as 0.
    const struct {
        double x;
        Int32 decimals;
        const char* text;
    } cases[] = {
        {12.5, 2, "12.50"},
        {-0.004, 2, "0.00"},
        {595.276, 2, "595.28"},
        {1.0 / 3.0, 3, "0.333"},
        {1234.5678, 1, "1234.6"},
        {nan, 2, "0.00"},
        {inf, 1, "0.0"},
        {-inf, 0, "0"},
        {0.5, 0, "1"},
        {-0.5, 0, "-1"},
        {-2.5, 0, "-3"},
        {0.125, 2, "0.13"},
        {-0.0, 2, "0.00"},
        {-0.006, 2, "-0.01"},
        {7.0, 0, "7"},
        {0.25, 1, "0.3"},
        {3.14159265, 9, "3.141593"},
        {3.14159265, -2, "3"},
        {3.6, 0, "4"},
        {0.000001, 6, "0.000001"},
        {1e20, 3, "100000000000000000000.000"},
        {-9007199254740992.0, 1, "-9007199254740992.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(RbFixed(c.x, c.decimals), c.text) << c.x << " " << c.decimals;
    // Nine decimals write six.
    for (const double x : {2.0 / 3.0, -1234.56789012, 1e-7}) EXPECT_EQ(RbFixed(x, 9), RbFixed(x, 6)) << x;
    // Products at or beyond 2^53 are written from the double's digits (no cast that could overflow).
    const std::string huge = RbFixed(1e300, 6);
    // 1e300 has 301 digits before the point; the point and six decimals add the other 7.
    EXPECT_EQ(huge.size(), 301u + 7u);
    // Only the leading digits are compared, because the double nearest to 1e300 is not a 1
    // followed by zeros alone.
    EXPECT_EQ(huge.substr(0, 4), "1000");
    EXPECT_EQ(huge.substr(huge.size() - 7), ".000000");
    const std::string largest = RbFixed(-std::numeric_limits<double>::max(), 2);
    // The largest double is about 1.797e308, so the sign and four digits make these five
    // characters.
    EXPECT_EQ(largest.substr(0, 5), "-1797");
    EXPECT_EQ(largest.substr(largest.size() - 3), ".00");

    // The comma form is what the table cells show, such as "2,017" for a throw ratio, while the
    // notes about asked and held figures keep the point ("held at 2.017").
    EXPECT_EQ(RbDecimalComma(8.83, 1), "8,8");
    EXPECT_EQ(RbDecimalComma(-90.0, 1), "-90,0");
}

TEST(RbNumbers, ObjectKeysAreSixteenLowerCaseDigits) {
    // Small numbers are padded with zeros on the left, so keys have one width whatever the number.
    EXPECT_EQ(RbObjectKey(255), "00000000000000ff");
    EXPECT_EQ(RbObjectKey(0), "0000000000000000");
    EXPECT_EQ(RbObjectKey(0x0123456789abcdefull), "0123456789abcdef");
    // The top value checks that the key is taken as unsigned: no sign and no lost digit.
    EXPECT_EQ(RbObjectKey(~0ull), "ffffffffffffffff");
}

// ---- names and layouts ----

TEST(RbModelNames, NameEveryChoiceAndFallBackForOthers) {
    // The first three functions know fewer than five choices, so their text for 4 is already the
    // fallback, the same as for -1 and 99. The table kinds use 0 to 4, so there only the last two
    // texts are fallbacks.
    const struct {
        std::string (*name)(Int32);
        std::vector<std::string> texts;  // for 0, 1, 2, 3, 4, then -1 and 99
    } names[] = {
        {RbBlockKindName, {"Text", "Render frames", "Table", "All VPs view", "Text", "Text", "Text"}},
        {RbAspectName,
         {"From projector", "16:9", "4:3", "Panoramic", "From projector", "From projector",
          "From projector"}},
        {RbQualityName,
         {"Viewport", "Realistic", "Viewport", "Viewport", "Viewport", "Viewport", "Viewport"}},
        {RbTableKindName,
         {"Database: projector inventory", "Scene: placement (positions, shift, lux)",
          "Scene: projection surfaces", "Calculated: power budget", "Scene: rigs (a line per machine)",
          "Database: projector inventory", "Database: projector inventory"}},
    };
    // The order has to match the texts above. The loop runs over these values and indexes the
    // texts with the same i, so a value added here needs a text in each row, or the read goes past
    // the end of the vector.
    const Int32 values[] = {0, 1, 2, 3, 4, -1, 99};
    for (const auto& n : names) {
        for (std::size_t i = 0; i < std::size(values); ++i)
            EXPECT_EQ(n.name(values[i]), n.texts[i]) << values[i];
    }
}

TEST(RbFrameLayouts, HoldTheFourLayoutsWithPreviewsInsideTheirBox) {
    const std::vector<RbFrameLayout>& layouts = RbFrameLayouts();
    ASSERT_EQ(layouts.size(), 4u);
    // The list is one lasting object handed out by reference. The address comparison with
    // RbFindFrameLayout further down depends on that.
    EXPECT_EQ(&layouts, &RbFrameLayouts());
    const struct {
        const char* name;
        // An area reads first row, first column, end row, end column, counted from 1 with the ends
        // excluded, on a grid of 2 rows and 6 columns. {2, 5, 3, 7} is therefore the lower row in
        // columns 5 and 6.
        std::vector<RbGridArea> areas;
    } expected[] = {
        {"1 frame", {{1, 1, 3, 7}}},
        {"2 side by side", {{1, 1, 3, 4}, {1, 4, 3, 7}}},
        {"1 large + 2 small", {{1, 1, 3, 5}, {1, 5, 2, 7}, {2, 5, 3, 7}}},
        {"2 small + 1 large", {{1, 1, 2, 3}, {2, 1, 3, 3}, {1, 3, 3, 7}}},
    };
    for (Int32 i = 0; i < 4; ++i) {
        const RbFrameLayout& layout = layouts[i];
        // A layout's id is also its position in the list, and blocks store that number as
        // frame_layout, so reordering the list would change the look of stored reports.
        EXPECT_EQ(layout.id, i);
        EXPECT_EQ(layout.name, expected[i].name);
        EXPECT_EQ(layout.areas, expected[i].areas);
        ASSERT_EQ(layout.previews.size(), layout.areas.size());
        double area = 0.0;
        for (const RbPreviewRect& r : layout.previews) {
            // The preview box is 40 by 24 and a preview keeps 1 unit clear on each side, which
            // leaves 1 to 39 across and 1 to 23 down. The tolerance absorbs the rounding of sixths
            // of 40.
            EXPECT_GE(r.x, 1.0 - 1e-12);
            EXPECT_GE(r.y, 1.0 - 1e-12);
            EXPECT_LE(r.x + r.w, 39.0 + 1e-12);
            EXPECT_LE(r.y + r.h, 23.0 + 1e-12);
            // Adding 2 to both sides gives back the area before its inset of 1 on each side.
            area += (r.w + 2.0) * (r.h + 2.0);
        }
        // With their insets the areas tile the whole box.
        EXPECT_NEAR(area, 40.0 * 24.0, 1e-9) << layout.name;
        EXPECT_EQ(&RbFindFrameLayout(i), &layout);
    }
    // The large frame spans 4 of the 6 columns and both rows: 4 * 40 / 6 less the two insets is
    // about 24.67 wide, and 24 - 2 = 22 high.
    const RbPreviewRect large = layouts[2].previews[0];
    EXPECT_DOUBLE_EQ(large.x, 1.0);
    EXPECT_DOUBLE_EQ(large.w, 4 * 40.0 / 6.0 - 2.0);
    EXPECT_DOUBLE_EQ(large.h, 22.0);
    // The second row begins at half of 24, so the lower small frame starts at 12 plus its inset of
    // 1.
    EXPECT_DOUBLE_EQ(layouts[2].previews[2].y, 13.0);
    // 4 is the first id past the end. An unknown id falls back to the single frame instead of
    // failing, so a block with a layout it does not know can still be drawn.
    for (const Int32 unknown : {9, -1, 4}) EXPECT_EQ(RbFindFrameLayout(unknown).name, "1 frame") << unknown;
}

// ---- new blocks and reports ----

TEST(RbNewBlock, TakesTheNextIdAndTheDefaultsOfItsKind) {
    // An empty scene is enough here: the defaults checked below do not need a projector.
    RbReport report = RbNewReport(RbSceneData());
    EXPECT_EQ(report.header.title, "Untitled installation report");
    EXPECT_EQ(report.header.version, "v0.1");
    // Joined into one string, the four fields are shown to be empty with a single check.
    EXPECT_EQ(report.header.venue + report.header.client + report.header.dates + report.header.summary, "");
    EXPECT_TRUE(report.sections.empty());
    // Ids start at 1. Zero and negative ids count as invalid when a report is loaded.
    EXPECT_EQ(report.next_id, 1);
    EXPECT_TRUE(report.header_shown);

    // RbNewBlock takes the id from the report and moves next_id on, so the ids 1 to 4 below follow
    // from the order of the calls on this one report.
    const RbBlock text = RbNewBlock(report, kRbBlockText);
    EXPECT_EQ(text.id, 1);
    EXPECT_EQ(report.next_id, 2);
    // A text block is a default block with an id, so comparing it with one covers the fields that
    // are not named below.
    RbBlock defaults;
    defaults.id = 1;
    EXPECT_EQ(text, defaults);
    EXPECT_EQ(text.frames_per_row, 2);
    EXPECT_TRUE(text.pattern_on_all);
    EXPECT_FALSE(text.solo_on_all);
    EXPECT_TRUE(text.expand_stacks);
    EXPECT_TRUE(text.flag_out_of_range);

    const RbBlock frames = RbNewBlock(report, kRbBlockFrames);
    EXPECT_EQ(frames.id, 2);
    // One stored source is enough for a layout with more frames, since FrameSource answers "top"
    // for a frame beyond the list.
    EXPECT_EQ(frames.frame_sources, std::vector<std::string>{"top"});
    EXPECT_EQ(frames.caption, "");
    const RbBlock views = RbNewBlock(report, kRbBlockAllViews);
    EXPECT_EQ(views.caption, "View from each projector");
    // A block of all views stores no sources: its frames come from the scene's projectors at the
    // time they are asked for, so projectors added later show up without an edit of the block.
    EXPECT_TRUE(views.frame_sources.empty());
    const RbBlock table = RbNewBlock(report, kRbBlockTable);
    EXPECT_EQ(table.id, 4);
    EXPECT_EQ(table.caption, "");
    EXPECT_EQ(report.next_id, 5);
}

// ---- frames of a block ----

class RbBlockFrames : public ::testing::Test {
protected:
    // The test framework builds a new fixture object for each test, so a change to the scene in
    // one test cannot reach another.
    RbSceneData scene_ = MakeFixtureScene();
};

TEST_F(RbBlockFrames, CountAndSourcesFollowTheKind) {
    RbBlock block;
    block.kind = kRbBlockFrames;
    // Layout 2 has three areas. The number of frames comes from the layout, not from the length of
    // the source list.
    block.frame_layout = 2;
    block.frame_sources = {"view", "", "proj:design2"};
    EXPECT_EQ(block.FrameCount(scene_), 3);
    EXPECT_EQ(block.FrameSource(scene_, 0), "view");
    EXPECT_EQ(block.FrameSource(scene_, 1), "top");  // empty
    EXPECT_EQ(block.FrameSource(scene_, 2), "proj:design2");
    EXPECT_EQ(block.FrameSource(scene_, 3), "top");  // beyond the sources
    EXPECT_EQ(block.FrameSource(scene_, -1), "top");
    // Layout 7 is unknown and falls back to the single frame, hence one frame although three
    // sources are still stored.
    block.frame_layout = 7;
    EXPECT_EQ(block.FrameCount(scene_), 1);

    // The same block now ignores its stored sources: frame i is the i-th projector of the scene,
    // and an index past the last projector answers "top".
    block.kind = kRbBlockAllViews;
    EXPECT_EQ(block.FrameCount(scene_), 4);
    EXPECT_EQ(block.FrameSource(scene_, 0), "proj:design1");
    EXPECT_EQ(block.FrameSource(scene_, 3), "proj:design4");
    EXPECT_EQ(block.FrameSource(scene_, 4), "top");
    // Without projectors this kind has no frames at all, a case that callers have to expect.
    EXPECT_EQ(block.FrameCount(RbSceneData()), 0);

    // 9 is not a block kind. It yields no frames, as the kinds without pictures do.
    for (const Int32 kind : {Int32(kRbBlockText), Int32(kRbBlockTable), Int32(9)}) {
        block.kind = kind;
        EXPECT_EQ(block.FrameCount(scene_), 0) << kind;
    }
}

TEST_F(RbBlockFrames, PatternAndSoloApplyToProjectorFramesOnly) {
    RbBlock block;
    block.kind = kRbBlockFrames;
    block.frame_layout = 2;
    block.frame_sources = {"proj:design1", "cam:audience", "proj:design3"};
    block.pattern_bits = {true, true};
    // The second bit is set on purpose: frame 1 shows a camera, so its solo bit must have no
    // effect.
    block.solo_bits = {false, true, true};
    EXPECT_TRUE(block.FrameShowsPattern(scene_, 0));
    EXPECT_FALSE(block.FrameShowsPattern(scene_, 1));  // a camera
    EXPECT_FALSE(block.FrameShowsPattern(scene_, 2));  // beyond the bits
    EXPECT_FALSE(block.FrameSolo(scene_, 0));
    EXPECT_FALSE(block.FrameSolo(scene_, 1));
    EXPECT_TRUE(block.FrameSolo(scene_, 2));
    EXPECT_FALSE(block.FrameSolo(scene_, 5));  // "top"

    // For this kind the two switches for the whole block replace the bits per frame. The bits set
    // above stay in place, and the pattern is still off in each frame.
    block.kind = kRbBlockAllViews;
    block.pattern_on_all = false;
    block.solo_on_all = true;
    for (Int32 i = 0; i < 4; ++i) {
        EXPECT_FALSE(block.FrameShowsPattern(scene_, i));
        EXPECT_TRUE(block.FrameSolo(scene_, i));
    }
    // Index 4 is past the four projectors, so its source is "top" and even the switch for the
    // whole block does not apply.
    EXPECT_FALSE(block.FrameSolo(scene_, 4));
}

TEST_F(RbBlockFrames, AspectIsFixedOrTakenFromTheFirstFrameWithAResolution) {
    RbBlock block;
    block.kind = kRbBlockFrames;
    block.frame_layout = 2;
    // "top" has no resolution and is passed over, so P4 decides. P1 has the same ratio (3840 x
    // 2400 is also 1.6), which means that only the text in why shows which frame was taken.
    block.frame_sources = {"top", "proj:design4", "proj:design1"};
    // The old text shows that FrameAspect overwrites what it is given.
    std::string why = "stale";
    EXPECT_DOUBLE_EQ(block.FrameAspect(scene_, &why), 1920.0 / 1200.0);
    // The doubled "From" is right: the sentence ends in "from", and the view's short name is "From
    // P4". The two escaped bytes are the multiplication sign in UTF-8.
    EXPECT_EQ(why, "Aspect from From P4 (1920 \xC3\x97 1200)");
    const struct {
        Int32 aspect;
        double ratio;
    } fixed[] = {{1, 16.0 / 9.0}, {2, 4.0 / 3.0}, {3, 7.0 / 3.0}};
    for (const auto& f : fixed) {
        block.aspect = f.aspect;
        EXPECT_DOUBLE_EQ(block.FrameAspect(scene_, &why), f.ratio);
        // With a fixed aspect there is nothing to explain, and the text is emptied rather than
        // left from the call before.
        EXPECT_EQ(why, "");
    }
    block.aspect = 0;
    // Two views without a resolution and a key with no view behind it: a missing view is passed
    // over like one without a resolution, and 1.6 stands in.
    block.frame_sources = {"top", "view", "cam:missing"};
    EXPECT_DOUBLE_EQ(block.FrameAspect(scene_, &why), 1.6);
    EXPECT_EQ(why, "Pick a projector camera to inherit its aspect (16:10 for now)");
    // The text is optional, and the ratio is the same without it.
    EXPECT_DOUBLE_EQ(block.FrameAspect(scene_), 1.6);
    // Sources beyond the layout's frames do not count.
    block.frame_layout = 0;
    block.frame_sources = {"top", "proj:design1"};
    EXPECT_DOUBLE_EQ(block.FrameAspect(scene_), 1.6);
}

TEST(RbSceneData, FindViewAnswersTheFirstViewOfTheKey) {
    RbSceneData scene;
    // Two views share the key "a", and one has an empty key, which is looked up like any other
    // key.
    scene.views = {{"a", "first", "", 0, 0}, {"", "empty", "", 0, 0}, {"a", "second", "", 0, 0}};
    ASSERT_NE(scene.FindView("a"), nullptr);
    EXPECT_EQ(scene.FindView("a")->label, "first");
    EXPECT_EQ(scene.FindView("")->label, "empty");
    // Keys have to match exactly: case is not folded and blanks are not trimmed.
    EXPECT_EQ(scene.FindView("A"), nullptr);
    EXPECT_EQ(scene.FindView("a "), nullptr);
}

// ---- the fixture and the demo ----

TEST(RbFixtureScene, HoldsSevenViewsAndFourProjectorsTwoOfThemRigs) {
    const RbSceneData scene = MakeFixtureScene();
    ASSERT_EQ(scene.views.size(), 7u);
    ASSERT_EQ(scene.projectors.size(), 4u);
    std::set<std::string> keys;
    for (const RbSceneView& view : scene.views) keys.insert(view.key);
    // Seven views give seven different keys. FindView answers the first match, so with a repeated
    // key a view would be out of reach.
    EXPECT_EQ(keys.size(), 7u);
    EXPECT_EQ(scene.views[0].key, "top");
    EXPECT_EQ(scene.views[1].key, "view");
    EXPECT_EQ(scene.views[2].key, "cam:audience");
    for (std::size_t n = 0; n < 4; ++n) {
        const RbSceneProjector& p = scene.projectors[n];
        // The three general views come first, then one view per projector in the projectors'
        // order, which is what the offset of 3 stands for.
        const RbSceneView& view = scene.views[3 + n];
        EXPECT_EQ(view.key, p.key);
        EXPECT_EQ(view.label, "Camera: from P" + std::to_string(n + 1));
        EXPECT_EQ(view.short_name, "From P" + std::to_string(n + 1));
        EXPECT_EQ(view.resolution_width, p.resolution_width);
        EXPECT_EQ(p.hpb, Vector(0.0, p.tilt, 0.0));
        EXPECT_TRUE(p.tilt_known);
        EXPECT_EQ(p.brand + p.lens, "");
    }
    const RbSceneProjector& p1 = scene.projectors[0];
    const RbSceneProjector& p2 = scene.projectors[1];
    // Rows and columns are packed into one number: 21 is 2 rows by 1 column, 12 is 1 row by 2
    // columns.
    EXPECT_EQ(p1.rig_rows * 10 + p1.rig_columns, 21);
    EXPECT_EQ(p2.rig_rows * 10 + p2.rig_columns, 12);
    ASSERT_EQ(p1.units.size(), 2u);
    ASSERT_EQ(p2.units.size(), 2u);
    // A single machine has no unit entries; only rigs list their machines. The tables tell the two
    // apart in their lines.
    EXPECT_TRUE(scene.projectors[2].units.empty());
    EXPECT_TRUE(scene.projectors[3].units.empty());
    EXPECT_DOUBLE_EQ(p1.units[0].shift_v, 23.66);
    EXPECT_DOUBLE_EQ(p2.units[1].shift_h, -5.07);
    // This machine is the one the table tests look for: it gives the marked horizontal shift of
    // P2.a and the text "lands 25,5 cm off".
    EXPECT_TRUE(p2.units[0].lands_off && p2.units[0].shift_h_beyond_range);
    EXPECT_DOUBLE_EQ(p2.units[0].landing_distance, 25.5);
    EXPECT_EQ(p2.units[1].hpb, Vector(0.0, 4.1, 0.0));
    EXPECT_FALSE(p2.shift_fits);
    EXPECT_TRUE(p1.shift_fits && p1.image_circle_known);
    EXPECT_EQ(scene.projectors[3].tilt, -90.0);
    EXPECT_EQ(scene.projectors[2].model, "Model 20k");
}

TEST(RbDemoReport, OpensWithATextAndTheLargeFramesBlock) {
    const RbSceneData scene = MakeFixtureScene();
    const RbReport report = RbDemoReport(scene);
    EXPECT_EQ(report.header.version, "v1.2");
    EXPECT_FALSE(report.header.title.empty());
    EXPECT_FALSE(report.header.summary.empty());
    EXPECT_TRUE(report.header_shown);
    ASSERT_EQ(report.sections.size(), 4u);
    const RbSection& first = report.sections[0];
    ASSERT_GE(first.blocks.size(), 2u);
    EXPECT_EQ(first.blocks[0].kind, kRbBlockText);
    const RbBlock& hero = first.blocks[1];
    EXPECT_EQ(hero.kind, kRbBlockFrames);
    EXPECT_EQ(hero.frame_layout, 2);
    EXPECT_EQ(hero.aspect, 0);
    EXPECT_EQ(hero.frame_sources, (std::vector<std::string>{"top", "proj:design1", "proj:design3"}));
    std::string why;
    EXPECT_DOUBLE_EQ(hero.FrameAspect(scene, &why), 1.6);
    // rfind from position 0 can match only at the start, so this checks the beginning of the text
    // and leaves the view's name open.
    EXPECT_EQ(why.rfind("Aspect from ", 0), 0u) << why;

    // Ids come from the next id, one each, and it stays above them.
    std::set<Int32> ids;
    std::set<Int32> kinds;
    for (const RbSection& section : report.sections) {
        ids.insert(section.id);
        for (const RbBlock& block : section.blocks) {
            ids.insert(block.id);
            // Table kinds are moved up by 10 so that table kind 0 does not fall together with
            // block kind 0. The demo's five tables appear as 10 to 14.
            kinds.insert(block.kind == kRbBlockTable ? 10 + block.table_kind : block.kind);
        }
    }
    // With a smallest id of 1, a largest of next_id - 1 and next_id - 1 different ids, the numbers
    // have no gap.
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin() + 1, report.next_id);
    EXPECT_EQ(static_cast<Int32>(ids.size()), report.next_id - 1);
    // Text, frames and every table.
    EXPECT_EQ(kinds, (std::set<Int32>{0, 1, 10, 11, 12, 13, 14}));

    // The further projector: the third, else the second, else the first; "top" without one.
    RbSceneData few = scene;
    // Only the projectors are cut and the views stay, so the results show that the demo picks its
    // sources from the projector list.
    few.projectors.resize(2);
    EXPECT_EQ(RbDemoReport(few).sections[0].blocks[1].frame_sources[2], "proj:design2");
    few.projectors.resize(1);
    EXPECT_EQ(RbDemoReport(few).sections[0].blocks[1].frame_sources[2], "proj:design1");
    few.projectors.clear();
    EXPECT_EQ(RbDemoReport(few).sections[0].blocks[1].frame_sources,
              (std::vector<std::string>{"top", "top", "top"}));
}

// The cover and the hero block say what the scene holds: the projectors counted in words a client reads, and
// the projector frames, which show their test cards, named.
TEST(RbDemoReport, ItsTextsAgreeWithTheScene) {
    const RbSceneData fixture = MakeFixtureScene();
    // A single projector fills both small frames, so its patterns are the same as with two
    // projectors, but the caption names it once. From three projectors on the second small frame
    // shows P3, as the case of five does.
    const struct {
        std::size_t projectors;
        const char* summary;
        const char* caption;
        std::vector<bool> patterns;  // of the hero's three frames
    } cases[] = {
        {0,
         "No projector planned in the scene yet: once there is one, the report shows where it stands, where "
         "its image lands, how bright it is and what its rig needs.",
         "The venue from above.",
         {false, false, false}},
        {1,
         "1 projector planned in the scene: where it stands, where its image lands, how bright it is and "
         "what "
         "its rig needs.",
         "The venue from above and from its projector (P1), showing its test card.",
         {false, true, true}},
        {2,
         "2 projectors planned in the scene: where each one stands, where its image lands, how bright it is "
         "and what the rigs need.",
         "The venue from above and from two of its projectors (P1 and P2), showing their test cards.",
         {false, true, true}},
        {5,
         "5 projectors planned in the scene: where each one stands, where its image lands, how bright it is "
         "and what the rigs need.",
         "The venue from above and from two of its projectors (P1 and P3), showing their test cards.",
         {false, true, true}},
    };
    for (const auto& c : cases) {
        RbSceneData scene = fixture;
        // The cut never grows the list, so no blank projector gets in. The loop below then fills
        // up with copies of the last one under their own label and key: for five projectors that
        // is one copy, P5 with the key "proj:design5".
        scene.projectors.resize(std::min(c.projectors, fixture.projectors.size()));
        while (scene.projectors.size() < c.projectors) {
            RbSceneProjector p = fixture.projectors.back();
            p.label = "P" + std::to_string(scene.projectors.size() + 1);
            p.key = "proj:design" + std::to_string(scene.projectors.size() + 1);
            scene.projectors.push_back(p);
        }
        const RbReport report = RbDemoReport(scene);
        EXPECT_EQ(report.header.summary, c.summary) << c.projectors;
        const RbBlock& hero = report.sections.at(0).blocks.at(1);
        EXPECT_EQ(hero.caption, c.caption) << c.projectors;
        // Each projector frame shows its card, the projector alone.
        for (Int32 i = 0; i < 3; ++i) {
            EXPECT_EQ(hero.FrameShowsPattern(scene, i), c.patterns[static_cast<std::size_t>(i)])
                << c.projectors;
            EXPECT_EQ(hero.FrameSolo(scene, i), c.patterns[static_cast<std::size_t>(i)]) << c.projectors;
        }
        // The view from the last projector too.
        const RbBlock& views = report.sections.at(2).blocks.at(1);
        // Frame 1 of this block turns both its pattern and its solo off when there is no projector
        // to show.
        EXPECT_EQ(views.FrameShowsPattern(scene, 1), c.projectors > 0) << c.projectors;
        EXPECT_EQ(views.FrameSolo(scene, 1), c.projectors > 0) << c.projectors;
        EXPECT_EQ(views.caption.find("showing its test card") != std::string::npos, c.projectors > 0);
        // The window test's view from each projector (any such block): without a projector, it says there
        // is none where its caption stands.
        const RbReport window = RbWindowTestReport(scene);
        const RbBlock& each = window.sections.at(0).blocks.back();
        EXPECT_EQ(each.kind, kRbBlockAllViews);
        EXPECT_TRUE(each.solo_on_all);
        EXPECT_EQ(each.caption, "View from each projector");
        RbFlow flow;
        // The block is laid out into flow elements, each holding page items. The loop below
        // gathers only the text items, with a bar after each so that neighbours stay apart.
        RbAppendFrameBlock(each, scene, nullptr, flow);
        std::string texts;
        for (const RbFlowElement& element : flow) {
            for (const RbPageItem& item : element.items)
                texts += item.kind == kRbItemText ? item.text + "|" : "";
        }
        if (c.projectors == 0) {
            // An exact comparison, so the caption must be gone: the sentence is the only text.
            // With projectors the frames may add texts of their own, so there the caption is only
            // searched for.
            EXPECT_EQ(texts, "No projector in the scene: there is no view from one yet.|");
        } else {
            EXPECT_NE(texts.find("View from each projector|"), std::string::npos) << texts;
        }
    }
}

// ---- tables ----

// The text of every cell of the rows of a style, joined.
std::string CellsOf(const RbTable& table, Int32 style) {
    std::string text;
    for (const RbTableRow& row : table.rows) {
        if (row.style != style) continue;
        // The bar after each cell keeps the end of one cell and the start of the next from forming
        // a match by chance.
        for (const RbTableCell& cell : row.cells) text += cell.text + "|";
    }
    return text;
}

TEST(RbBuildTable, ARigPrintsItsNoteAndALinePerMachineWithTheShortShiftMarked) {
    // A rig of two gives four rows: the projector's own line, the note on the rig, then one line
    // per machine.
    const RbTable table = RbBuildTable(kRbTablePlacement, LensRangeScene());
    ASSERT_EQ(table.rows.size(), 4u);
    EXPECT_EQ(table.rows[0].style, kRbRowPlain);
    EXPECT_EQ(table.rows[1].style, kRbRowNote);
    EXPECT_EQ(table.rows[1].cells.at(0).text, "P1: a rig of 2 machines (2 x 1)");
    EXPECT_EQ(table.rows[2].style, kRbRowSub);
    EXPECT_EQ(table.rows[3].style, kRbRowSub);
    // In a rig the shift belongs to the machines, so the figure must be missing from the
    // projector's line and present on the lines below it.
    EXPECT_EQ(CellsOf(table, kRbRowPlain).find("8,8"), std::string::npos);
    EXPECT_NE(CellsOf(table, kRbRowSub).find("8,8"), std::string::npos);
    // Only the second machine's vertical shift is marked.
    std::vector<std::string> marked;
    for (const RbTableRow& row : table.rows) {
        for (const RbTableCell& cell : row.cells) {
            if (cell.out_of_range) marked.push_back(cell.text);
        }
    }
    // Comparing the whole list also proves that no other cell carries a mark, neither on the
    // projector's line nor on the first machine's.
    EXPECT_EQ(marked, std::vector<std::string>{"-90,0"});
    EXPECT_NE(CellsOf(table, kRbRowSub).find("lands 12,0 cm off"), std::string::npos);
    EXPECT_EQ(table.rows[3].cells.at(0).text, "P1.b");
}

// A rigger's line of a projector: its lens and throw ratio in their columns; a figure the plugin held or
// replaced carries the mark, and a note under the line says what was asked and what is used.
AskedAndUsed Asked(const LensAskedAndUsed& lens, const HeldAsk& ratio = {}, const HeldAsk& v = {},
                   Int32 matrix_h = 0, Int32 matrix_v = 0) {
    // The struct is filled by position, so a field added or moved in AskedAndUsed has to be
    // followed here. The fourth place stays empty: these cases hold a lens, a ratio or a vertical
    // shift.
    return {false, lens, ratio, {}, v, matrix_h, matrix_v};
}

TEST(RbBuildTable, APlacementLineMarksWhatThePluginHeldAndSaysWhatWasAsked) {
    const LensAskedAndUsed other_model{135, true, "Short zoom 0.8-1.0", 147, "Standard zoom 1.2-2.0", 3};
    // In order: held, the figure asked, the figure used, and the two ends of the range. The note
    // prints them with three decimals, as 3.500, 2.017 and 1.210-2.017.
    const HeldAsk ratio{true, 3.5, 2.0166666666666666, 1.2104, 2.0166666666666666};
    // The shift is a share of the image width, while the note gives percent of half the height.
    // With a 3840 x 2160 matrix, 0.6 * 3840 / 2160 * 200 is 213.3 and 0.2742 gives 97.5. The
    // matrix size must therefore be passed along with a held shift.
    const HeldAsk up{true, 0.6, 0.2742, 0.0, 0.0};
    const struct {
        const char* what;
        AskedAndUsed asked;
        std::vector<std::size_t> marked;  // columns of the projector's line
        std::vector<std::string> notes;
    } cases[] = {
        {"every ask used", {}, {}, {}},
        {"a lens of another model",
         Asked(other_model),
         {1},
         {"P1: lens 135 (\"Short zoom 0.8-1.0\") is not a lens of this model: its default lens \"Standard "
          "zoom 1.2-2.0\" is used"}},
        {"a ratio held",
         Asked({}, ratio),
         {2},
         {"P1: throw ratio 3.500 asked, held at 2.017 (the lens's range 1.210-2.017)"}},
        // In the unit of the shift columns: percent of half the image height.
        {"a shift held",
         Asked({}, {}, up, 3840, 2160),
         {6},
         {"P1: lens shift V 213.3 % asked, held at 97.5 % inside the image circle"}},
        {"all three",
         Asked(other_model, ratio, up, 3840, 2160),
         {1, 2, 6},
         {"P1: lens 135 (\"Short zoom 0.8-1.0\") is not a lens of this model: its default lens \"Standard "
          "zoom 1.2-2.0\" is used",
          "P1: throw ratio 3.500 asked, held at 2.017 (the lens's range 1.210-2.017)",
          "P1: lens shift V 213.3 % asked, held at 97.5 % inside the image circle"}},
    };
    for (const auto& c : cases) {
        RbSceneData scene;
        // The reference stays valid because no second projector is added; growing the vector could
        // move the first one.
        RbSceneProjector& p = scene.projectors.emplace_back();
        p.label = "P1";
        p.name = "Front";
        p.brand = "Quillon";
        p.model = "Novarel 13";
        p.lens = "Standard zoom 1.2-2.0";
        p.throw_ratio = 2.0166666666666666;
        p.asked = c.asked;
        const RbTable table = RbBuildTable(kRbTablePlacement, scene);
        // The marked columns in the cases are positions in this list: 1 is the lens, 2 the throw
        // ratio and 6 the vertical shift. A new column in front of them would shift those numbers.
        EXPECT_EQ(table.column_titles,
                  (std::vector<std::string>{"Projector", "Model and lens", "Throw ratio",
                                            "Position X/Y/Z (m)", "Aim H/P/B (\xC2\xB0)", "Shift H (%)",
                                            "Shift V (%)", "Throw (m)", "Lux"}));
        // One line for the projector, then one note for each ask that was not used. The check
        // stops the test here because the rows are indexed below.
        ASSERT_EQ(table.rows.size(), 1 + c.notes.size()) << c.what;
        const RbTableRow& line = table.rows[0];
        ASSERT_EQ(line.cells.size(), table.column_titles.size()) << c.what;
        EXPECT_EQ(line.cells[1].text, "Quillon Novarel 13, Standard zoom 1.2-2.0");
        EXPECT_EQ(line.cells[2].text, "2,017");
        std::vector<std::size_t> marked;
        for (std::size_t k = 0; k < line.cells.size(); ++k) {
            if (line.cells[k].out_of_range) marked.push_back(k);
        }
        EXPECT_EQ(marked, c.marked) << c.what;
        for (std::size_t i = 0; i < c.notes.size(); ++i) {
            EXPECT_EQ(table.rows[1 + i].style, kRbRowNote) << c.what;
            EXPECT_EQ(table.rows[1 + i].cells.at(0).text, c.notes[i]) << c.what;
        }
    }
}

// The text above the placement table says what its figures are and whether the lux figures take off the
// lens's light loss, as the preference has it when the demo is made.
TEST(RbDemoReport, ThePlacementLegendSaysWhatTheFiguresAre) {
    const RbSceneData scene = MakeFixtureScene();
    // The demo is made anew on each call, because its text follows the preference in force at that
    // moment. A text kept from the first scope would not show the change.
    const auto legend = [&scene] { return RbDemoReport(scene).sections.at(1).blocks.at(0).text; };
    {
        // The braces end this scope before the next one begins, so the two settings do not
        // overlap.
        const testing::PreferencesScope defaults;
        const std::string text = legend();
        EXPECT_NE(text.find("lens shifts are in percent of half the image width (H) and of half the image "
                            "height (V), as the projector's attributes show them"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("The lux figures leave out the lens's light loss (preference \"Apply lens light "
                            "loss\" off)."),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("In red: a figure the plugin held or replaced (the note under its line says what "
                            "was asked)"),
                  std::string::npos)
            << text;
    }
    // Setting entry 1170 to 1.0 switches the sentence from leaving the light loss out to taking it
    // off.
    const testing::PreferencesScope loss({{1170, 1.0}});
    EXPECT_NE(legend().find("The lux figures take off the lens's light loss (preference \"Apply lens light "
                            "loss\" on)."),
              std::string::npos)
        << legend();
}

TEST(RbBuildTable, AnEmptySceneGivesTheTitlesAndTheNote) {
    // The range goes one step past the five table kinds on both sides, so the fallback for unknown
    // kinds is covered with an empty scene too.
    for (Int32 kind = -1; kind <= 5; ++kind) {
        const RbTable table = RbBuildTable(kind, RbSceneData());
        EXPECT_FALSE(table.column_titles.empty()) << kind;
        // Titles and weights go in pairs, one weight for each column.
        EXPECT_EQ(table.column_weights.size(), table.column_titles.size()) << kind;
        EXPECT_TRUE(table.rows.empty()) << kind;
        // The rigs table has its own sentence because it can be empty while the scene does have
        // projectors.
        EXPECT_EQ(table.note, kind == kRbTableRigs
                                  ? "No rig in the scene: every projector is a single machine."
                                  : "No projector in the scene.")
            << kind;
    }
    EXPECT_EQ(RbBuildTable(kRbTablePlacement, RbSceneData()).column_titles.at(3), "Position X/Y/Z (m)");
    // An unknown kind builds the inventory, in line with the name that RbTableKindName gives it.
    EXPECT_EQ(RbBuildTable(9, RbSceneData()), RbBuildTable(kRbTableInventory, RbSceneData()));
}

TEST(RbBuildTable, EveryKindOverTheFixture) {
    const RbSceneData scene = MakeFixtureScene();
    for (Int32 kind = 0; kind <= 4; ++kind) {
        const RbTable table = RbBuildTable(kind, scene);
        for (const RbTableRow& row : table.rows)
            EXPECT_LE(row.cells.size(), table.column_titles.size()) << kind;
    }
    // The inventory: a line per model, counting machines.
    const RbTable inventory = RbBuildTable(kRbTableInventory, scene);
    // Six machines in three models give three lines.
    ASSERT_EQ(inventory.rows.size(), 3u);
    // An entry reads row, column, expected text. The 4 machines of the first model are P1 and P2,
    // both rigs of two.
    ExpectCells(inventory, {{0, 1, "Model 30k"},
                            {0, 3, "3840 x 2400"},
                            {0, 4, "30000"},
                            {0, 5, "4"},
                            {2, 1, "Model 12k"},
                            {2, 5, "1"}});

    // The placement: four projectors, two rigs of a note and two machines each.
    const RbTable placement = RbBuildTable(kRbTablePlacement, scene);
    // Four projector lines, and for each of the two rigs a note and two machine lines: 4 + 2 * 3 =
    // 10.
    EXPECT_EQ(placement.rows.size(), 4u + 2 * 3);
    ExpectCells(placement, {{0, 3, "-6,00 / 3,00 / 42,00"}, {0, 4, "0,0 / 4,1 / 0,0"}, {0, 8, "192"}});
    // P2 does not span its frame, but as a rig its machines carry the marks: the first one's horizontal
    // shift.
    std::vector<std::string> marked;
    for (const RbTableRow& row : placement.rows) {
        for (const RbTableCell& cell : row.cells) {
            // The row's first cell is put in front, so the comparison names the machine as well as
            // the figure.
            if (cell.out_of_range) marked.push_back(row.cells[0].text + " " + cell.text);
        }
    }
    EXPECT_EQ(marked, std::vector<std::string>{"P2.a -15,0"});

    // Surfaces: 13 m x 8.1 m.
    const RbTable surfaces = RbBuildTable(kRbTableSurfaces, scene);
    ASSERT_EQ(surfaces.rows.size(), 4u);
    // The area is worked out from the size: 13 * 8.1 = 105.3.
    ExpectCells(surfaces, {{0, 2, "13,00 x 8,10"}, {0, 3, "105,30"}});

    // Power: 1150 W x 2 twice, 850 W and 480 W, and the total.
    const RbTable power = RbBuildTable(kRbTablePower, scene);
    ASSERT_EQ(power.rows.size(), 5u);
    // Row 4 is the total: 2 + 2 + 1 + 1 = 6 machines and 2300 + 2300 + 850 + 480 = 5930 W.
    ExpectCells(power, {{0, 4, "2300"}, {4, 0, "Total"}, {4, 2, "6"}, {4, 4, "5930"}});

    // Rigs: P1 and P2 only.
    const RbTable rigs = RbBuildTable(kRbTableRigs, scene);
    // Both rigs take four rows: the projector, the note and two machines. P2 therefore starts at
    // row 4, with its note at 5 and its first machine at 6.
    ASSERT_EQ(rigs.rows.size(), 8u);
    ExpectCells(rigs, {{0, 0, "P1 Projector 1"},
                       {1, 0, "P1: a rig of 2 machines (2 x 1)"},
                       {3, 2, "0,0 / 21,0"},
                       {5, 0, "P2: a rig of 2 machines (1 x 2)"},
                       {6, 6, "lands 25,5 cm off"}});
    // The mark goes to the one shift that is beyond its range; the cell beside it stays plain
    // although it is on the same machine.
    EXPECT_TRUE(rigs.rows[6].cells[4].out_of_range);
    EXPECT_FALSE(rigs.rows[6].cells[5].out_of_range);
}

TEST(RbBuildTable, ASingleMachineWhoseLensFallsShortIsMarked) {
    RbSceneData scene;
    RbSceneProjector& p = scene.projectors.emplace_back();
    p.label = "P1";
    // A negative power stands for unknown, as the power table below shows.
    p.power_watts = -1.0;
    p.image_circle_known = true;
    // There are no machine lines to carry the mark, so the projector's own line does. shift_fits
    // does not say which direction falls short, hence both shift cells are marked.
    p.shift_fits = false;
    const RbTable placement = RbBuildTable(kRbTablePlacement, scene);
    ASSERT_EQ(placement.rows.size(), 1u);
    EXPECT_TRUE(placement.rows[0].cells[5].out_of_range);
    EXPECT_TRUE(placement.rows[0].cells[6].out_of_range);
    EXPECT_TRUE(RbBuildTable(kRbTableRigs, scene).rows.empty());
    // Unknown power is said, and left out of the total.
    const RbTable power = RbBuildTable(kRbTablePower, scene);
    ASSERT_EQ(power.rows.size(), 2u);
    // The total row follows the one projector. It names how many were left out, so a sum of 0 is
    // not read as a real figure.
    ExpectCells(power, {{0, 3, "unknown"}, {1, 1, "without 1 projector(s) of unknown power"}, {1, 4, "0"}});
}

// ---- the report in its document ----

class RbStorage : public ::testing::Test {
protected:
    void SetUp() override { document_ = BaseDocument::Alloc(); }
    void TearDown() override { BaseDocument::Free(document_); }
    // Gives the container held in the document, not a copy, so an edit through it is seen by the
    // next RbLoadReport. It dereferences the lookup without a check: call it only after a report
    // was saved.
    BaseContainer& Stored() {
        return *document_->GetDataInstance()->GetContainerInstance(kInstallationReportId);
    }
    BaseDocument* document_ = nullptr;
};

TEST_F(RbStorage, TheChangedDemoComesBackWhole) {
    const RbReport saved = ChangedDemoReport(MakeFixtureScene());
    // The flag is cleared first, so that finding it set afterwards is due to the save alone.
    document_->ClearChanged();
    RbSaveReport(document_, saved);
    EXPECT_TRUE(document_->GetChanged());
    RbReport loaded;
    ASSERT_TRUE(RbLoadReport(document_, loaded));
    EXPECT_EQ(loaded, saved);
    EXPECT_GT(loaded.next_id, saved.sections.back().blocks.back().id);
    // Two of the changed fields are checked by value as well: expand_stacks is true by default, so
    // false here shows that the stored value was read and not the default.
    EXPECT_TRUE(loaded.sections[1].flag);
    EXPECT_FALSE(loaded.sections[0].blocks.back().expand_stacks);

    // A second save replaces the first.
    RbReport shorter = saved;
    // With fewer sections and bit lists of other lengths, anything left over from the first save
    // would show up in the comparison.
    shorter.sections.resize(1);
    shorter.header_shown = false;
    shorter.sections[0].blocks[1].pattern_bits = {false, true, true};
    shorter.sections[0].blocks[1].solo_bits = {true};
    RbSaveReport(document_, shorter);
    ASSERT_TRUE(RbLoadReport(document_, loaded));
    EXPECT_EQ(loaded, shorter);
}

TEST_F(RbStorage, NoDocumentOrNoReportLoadsNothing) {
    RbReport report = RbNewReport(RbSceneData());
    // A load that fails must leave the caller's report as it was; the copy is there to prove it.
    const RbReport before = report;
    EXPECT_FALSE(RbLoadReport(nullptr, report));
    EXPECT_FALSE(RbLoadReport(document_, report));
    RbSaveReport(nullptr, report);  // nothing happens
    // A report whose version entry is missing, 0 or of the wrong kind counts as none.
    RbSaveReport(document_, RbDemoReport(MakeFixtureScene()));
    // The text "1" is refused although it reads as a number: the type of the entry counts. An
    // empty GeData stands for a removed entry.
    for (const GeData& version : {GeData(), GeData(Int32(0)), GeData(Int32(-3)), GeData(String("1"))}) {
        if (version.IsNone())
            Stored().RemoveData(1);
        else
            Stored().SetData(1, version);
        EXPECT_FALSE(RbLoadReport(document_, report));
        EXPECT_EQ(report, before);
    }
    // Here the report's own place in the document holds a text instead of a container.
    document_->GetDataInstance()->SetString(kInstallationReportId, String("not a report"));
    EXPECT_FALSE(RbLoadReport(document_, report));
    EXPECT_EQ(report, before);
}

TEST_F(RbStorage, AHandEditedReportLoadsWhatReads) {
    RbReport saved = RbDemoReport(MakeFixtureScene());
    RbSaveReport(document_, saved);
    BaseContainer& stored = Stored();
    // The stored numbers used below: in the report 2 is the next id and 20 the sections; in a
    // section 1 is the id, 2 the title and 5 the blocks; in a block 1 is the id, 2 the kind and 8
    // the sources.
    BaseContainer* sections = stored.GetContainerInstance(20);
    ASSERT_NE(sections, nullptr);
    // Section 1 gets section 0's id; in section 0 a block gets another's id, a title is a number and a
    // source list has a gap; section 3 is not a container; the next id is far too low.
    BaseContainer* s0 = sections->GetContainerInstance(0);
    BaseContainer* s1 = sections->GetContainerInstance(1);
    s1->SetInt32(1, s0->GetInt32(1));
    s0->SetInt32(2, 42);
    BaseContainer* blocks = s0->GetContainerInstance(5);
    BaseContainer* hero = blocks->GetContainerInstance(1);
    hero->SetInt32(1, blocks->GetContainerInstance(0)->GetInt32(1));
    BaseContainer* sources = hero->GetContainerInstance(8);
    // The sources were stored at 0, 1 and 2. Taking out 1 leaves a gap, and reading ends there, so
    // the entry at 2 is not picked up. Only the one at 0 remains, and as a number it reads as an
    // empty text.
    sources->RemoveData(1);
    sources->SetInt32(0, 5);            // a number where a text belongs
    hero->SetString(2, String("one"));  // the kind as a text
    sections->SetString(3, String("lost"));
    stored.SetInt32(2, 1);

    RbReport loaded;
    ASSERT_TRUE(RbLoadReport(document_, loaded));
    // Three of four: the section that became a text is dropped, and the others load in spite of
    // their faults.
    ASSERT_EQ(loaded.sections.size(), 3u);
    EXPECT_EQ(loaded.sections[0].title, "");
    EXPECT_EQ(loaded.sections[1].title, saved.sections[1].title);
    EXPECT_EQ(loaded.sections[0].blocks[1].kind, kRbBlockText);  // a wrong kind reads as absent
    EXPECT_EQ(loaded.sections[0].blocks[1].frame_sources, std::vector<std::string>{""});
    EXPECT_EQ(loaded.sections[0].blocks[1].frame_layout, 2);
    EXPECT_EQ(report_checks::IdFault(loaded), "");
    // The first holder keeps its id; the later one gets a new id above every stored one.
    EXPECT_EQ(loaded.sections[0].id, saved.sections[0].id);
    EXPECT_EQ(loaded.sections[0].blocks[0].id, saved.sections[0].blocks[0].id);
    // The loops pass over section 1 and block 1 of section 0, the two later holders of a repeated
    // id, because their loaded ids are the new ones.
    Int32 kept = 0;  // the largest id that stayed
    for (std::size_t s = 0; s < 3; ++s) {
        if (s != 1) kept = std::max(kept, loaded.sections[s].id);
        for (std::size_t b = 0; b < loaded.sections[s].blocks.size(); ++b) {
            if (s != 0 || b != 1) kept = std::max(kept, loaded.sections[s].blocks[b].id);
        }
    }
    // The new ids are given to sections before blocks: section 1 gets the first free number, and
    // the block in section 0 the one after it, although it comes earlier in the report.
    EXPECT_EQ(loaded.sections[1].id, kept + 1);
    EXPECT_EQ(loaded.sections[0].blocks[1].id, kept + 2);
    EXPECT_EQ(loaded.next_id, kept + 3);

    // Ids so large that nothing fits after them are numbered anew; ids of 0 or less are replaced.
    s0->SetInt32(1, 0x7fffffff);
    s1->SetInt32(1, -4);
    ASSERT_TRUE(RbLoadReport(document_, loaded));
    EXPECT_EQ(report_checks::IdFault(loaded), "");
    // Renumbering begins at 1 with the first section.
    EXPECT_EQ(loaded.sections[0].id, 1);
    RbBlock next = RbNewBlock(loaded, kRbBlockText);
    EXPECT_GT(next.id, 0);

    // The largest id at the limit and taken twice: a new id would pass the limit, so all are numbered anew,
    // and what loads once loads unchanged again.
    s0->SetInt32(1, 1 << 30);
    s1->SetInt32(1, 1 << 30);
    ASSERT_TRUE(RbLoadReport(document_, loaded));
    // Sections are numbered first, so the second one gets 2 whatever blocks the first one holds.
    EXPECT_EQ(loaded.sections[1].id, 2);
    RbSaveReport(document_, loaded);
    RbReport again;
    ASSERT_TRUE(RbLoadReport(document_, again));
    EXPECT_EQ(again, loaded);
}

TEST_F(RbStorage, AReportTravelsThroughTheSceneFile) {
    common_ketra::testing::ScratchFolder folder;
    RbReport saved = ChangedDemoReport(MakeFixtureScene());
    // CJK, an emoji and a BEL in the title.
    saved.header.title = "\xE6\x8A\x95\xE5\xBD\xB1 \xF0\x9F\x8E\xA5 \x07 end";
    RbSaveReport(document_, saved);
    const Filename file = Filename::FromPath(folder / "venue.json");
    String error;
    ASSERT_TRUE(SaveDocument(document_, file, &error)) << error.Utf8();
    // The reopened document is a second one with its own owner; document_ is still freed by
    // TearDown.
    std::unique_ptr<BaseDocument> reopened(LoadDocument(file, &error));
    ASSERT_NE(reopened, nullptr) << error.Utf8();
    RbReport loaded;
    ASSERT_TRUE(RbLoadReport(reopened.get(), loaded));
    EXPECT_EQ(loaded, saved);
    // Already covered by the comparison above, but a failure here prints the two titles.
    EXPECT_EQ(loaded.header.title, saved.header.title);
    EXPECT_GT(loaded.next_id, saved.sections.back().blocks.back().id);
}

TEST(RbStorageRandomInput, AnyContainerTreeLoadsSoundlyOrNotAtAll) {
    // A fixed seed gives the same trees on each run, so the index printed with a failure is enough
    // to find the input again.
    std::mt19937 rng(1070268);
    int loaded = 0;
    // One tree in four starts without the version entry, so 375 of the 1500 have only their random
    // bytes to go by. The prefix is built with its length because it begins with a zero byte,
    // which would end a plain C string.
    for (int i = 0; i < 1500; ++i) {
        // A version entry first, so that most trees are read as reports.
        std::string bytes = i % 4 == 0 ? "" : std::string("\x00\x03\x01", 3);
        const std::size_t size = rng() % 160;
        for (std::size_t k = 0; k < size; ++k) bytes += static_cast<char>(rng());
        // StorageFault answers an empty text when it finds nothing wrong, so a failure prints the
        // fault itself.
        EXPECT_EQ(report_checks::StorageFault(bytes), "") << i;
        BaseDocument document;
        document.GetDataInstance()->SetContainer(kInstallationReportId,
                                                 report_checks::DecodeContainer(bytes));
        RbReport report;
        // The same bytes are loaded once more through a real document, only to count how many were
        // taken as reports.
        loaded += RbLoadReport(&document, report) ? 1 : 0;
    }
    // Without this floor the test could pass with hardly a tree read as a report, and would then
    // check little.
    EXPECT_GT(loaded, 500);
    // Found by fuzzing: ids near the limit once loaded back renumbered.
    const std::string near_the_limit(
        "\x00\x03\x01\x00\x00\x00\x0f\x00\x44\x07\x04\x16\x00\x44\x00\x03\x05\x02\x51\x00\x03\x01\x00\x9e\x07"
        "\x04\x16"
        "\x04\x02\x00\x02\x05\x03\x61\x03\x04\x74\x65\x78\x74\x21\x05\x05\x05\xf9\x04\x03\x61\x61\x8f\x63\x07"
        "\x03"
        "\x05\x50\x04\x03\x61\x62\x63\x04\x07\x63\x03\x02\x62\x03\x61\x04\x04\x02\x00\x03\x05\x61\x61\x8f\x63"
        "\x07"
        "\x03\x05\x50\x04\x03\x61\x62\xfd\x00\x03\x05\x63\x04\x04\x51\x51\x51\x51\x02\x00\x03\x33\x05",
        102);
    // As with the prefix above, the length is given because the bytes contain zeros; it has to be
    // changed together with them.
    EXPECT_EQ(report_checks::StorageFault(near_the_limit), "");
}

}  // namespace
}  // namespace cinema
