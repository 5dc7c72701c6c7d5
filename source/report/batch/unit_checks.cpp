/*
 * Checks the report's small building blocks against known numbers and hand-made fixtures, and logs
 * each result instead of stopping. The editor's self test runs first, then text and numbers, frame
 * layouts, lens-range marks and the round trip through a document. The frame checks and the round
 * trip start from the demo report of the given scene, while the lens-range check uses a scene and
 * report of its own. The fixture builders stand outside the unnamed namespace so that other code
 * can use them too.
 */
#include "report/batch/unit_checks.h"

#include <cmath>
#include <string>
#include <vector>

#include "host/document.h"
#include "report/editor/rb_editor_self_test.h"
#include "report/rb_frame_placement.h"
#include "report/rb_numbers.h"
#include "report/rb_text.h"

namespace cinema {

namespace {

// Points per sheet unit: an A4 width of 595.276 points over the sheet's 560 units.
constexpr double kPointsPerSheetUnit = 595.276 / 560.0;

void CheckNumbersAndText(TestLog& log) {
    log.Check(RbFixed(12.5, 2) == "12.50", "RbFixed(12.5, 2) == 12.50");
    // Rounding -0.004 to two places gives zero, and the minus sign must go with the digits it
    // belonged to.
    log.Check(RbFixed(-0.004, 2) == "0.00", "RbFixed(-0.004, 2) == 0.00 (no negative zero)");
    log.Check(RbFixed(1234.5678, 1) == "1234.6", "RbFixed rounds");
    // The UTF-8 pairs and triples must each become one byte: C3 A9 becomes E9, E2 80 93 becomes 96
    // and C3 97 becomes D7.
    log.Check(RbWinAnsi("\xC3\xA9\xE2\x80\x93\xC3\x97") == "\xE9\x96\xD7",
              "WinAnsi: e acute, en dash, times");
    log.Check(RbWinAnsi("\xE2\x88\x92") == "-", "WinAnsi: minus sign folds to hyphen");
    // The expected width is the sum of Helvetica's glyph widths in thousandths of the font size:
    // 722 + 556 + 222 + 500 + 556 + 278 + 222 + 500 + 556 = 4112, which is 41.12 at 10 points.
    log.Check(std::fabs(RbTextWidth("Helvetica", 10.0, false) - 41.12) < 0.01,
              "Helvetica metrics: 'Helvetica' at 10 pt");

    const std::vector<std::string> wrapped = RbWrap("one two three four five six seven", 10.0, false, 60.0);
    // At least two lines are required, since an empty result would otherwise pass the width test
    // without testing anything.
    bool inside = wrapped.size() >= 2;
    for (const std::string& line : wrapped) inside = inside && RbTextWidth(line, 10.0, false) <= 60.0;
    log.Check(inside, "RbWrap keeps every line inside the width");
    // The two line breaks must give "a", an empty line and "b"; dropping the empty one would leave
    // two.
    log.Check(RbWrap("a\n\nb", 10.0, false, 100.0).size() == 3, "RbWrap keeps hard breaks and empty lines");
}

// True when the block lays out as exactly one frame whose width over height matches `aspect`
// within 0.001. The height is tested first, so a frame without height fails instead of dividing by
// zero.
bool SingleFrameOfShape(const RbBlock& block, const RbSceneData& scene, double aspect) {
    const std::vector<RbFrameRect> rects = RbLayoutFrames(block, scene);
    return rects.size() == 1 && rects[0].h > 0.0 && std::fabs(rects[0].w / rects[0].h - aspect) < 0.001;
}

void CheckFrameLayouts(TestLog& log, const RbReport& demo, const RbSceneData& scene) {
    // The block is found by position, the second of the first section. If the demo report has none
    // there, the pointer stays null, the rectangle list is empty and the checks that depend on it
    // fail rather than crash.
    const RbBlock* hero = nullptr;
    if (!demo.sections.empty() && demo.sections[0].blocks.size() >= 2) hero = &demo.sections[0].blocks[1];
    const std::vector<RbFrameRect> rects = hero ? RbLayoutFrames(*hero, scene) : std::vector<RbFrameRect>();
    log.Check(rects.size() == 3, "Hero layout has three frames");
    if (rects.size() == 3) {
        // 3840 / 2400 = 1.6, so the main frame must be 1.6 times as wide as it is high.
        log.Check(rects[0].h > 0.0 && std::fabs(rects[0].w / rects[0].h - 1.6) < 0.001,
                  "Hero main frame has its projector's shape (3840 x 2400)");
        // Layout widths are in points, so dividing by about 1.063 turns them into sheet units: a
        // frame about 163 points wide gives the expected 153.3334.
        log.Check(std::fabs(rects[1].w / kPointsPerSheetUnit - 153.3334) < 0.05,
                  "Hero small frame spans two columns");
    }
    // A copy of the hero block with its layout and shape changed step by step. Without a hero, a
    // default block merely stands in, and the `hero &&` below fails the check before laying it
    // out.
    RbBlock single = hero ? *hero : RbBlock{};
    single.frame_layout = 0;
    log.Check(hero && SingleFrameOfShape(single, scene, 1.6),
              "a single frame 'from projector' has exactly the projector's shape");
    // The change from 1.6 to 16:9, about 1.778, is far beyond the tolerance, so a layout that
    // ignored this setting would fail.
    single.aspect = 1;
    log.Check(hero && SingleFrameOfShape(single, scene, 16.0 / 9.0), "a single 16:9 frame is exactly 16:9");
}

void CheckLensRange(TestLog& log) {
    const RbSceneData scene = LensRangeFixtureScene();
    RbReport report = LensRangeFixtureReport();
    // The third argument expands the rig into its machines and the fourth flags shifts out of
    // range. The three calls cover both on, then each one off in turn, on the same scene.
    const RbLensRangeMarks flagged = CheckLensRangeMarks(report, scene, true, true);
    log.Check(flagged.red, "a machine the lens could not reach is printed in red");
    log.Check(flagged.legend, "and the table says underneath what the red means");
    log.Check(flagged.eight && flagged.machines, "an expanded rig prints its note and a line per machine");
    const RbLensRangeMarks unflagged = CheckLensRangeMarks(report, scene, true, false);
    log.Check(!unflagged.red && !unflagged.legend,
              "'Flag shifts out of lens range' off: no red, and no legend either");
    const RbLensRangeMarks folded = CheckLensRangeMarks(report, scene, false, true);
    log.Check(folded.machines && !folded.eight,
              "a folded rig keeps the note that says it is several machines");
}

// The values a report keeps in its document, less the header's other strings, ids and page breaks.
bool SameStoredContent(const RbReport& a, const RbReport& b) {
    // Comparing the counts first keeps the indexes into `b` valid in the loops below; the same is
    // done for blocks in each section.
    if (a.header.title != b.header.title || a.sections.size() != b.sections.size()) return false;
    for (std::size_t s = 0; s < a.sections.size(); ++s) {
        const RbSection& sa = a.sections[s];
        const RbSection& sb = b.sections[s];
        if (sa.title != sb.title || sa.flag != sb.flag || sa.blocks.size() != sb.blocks.size()) return false;
        for (std::size_t i = 0; i < sa.blocks.size(); ++i) {
            const RbBlock& x = sa.blocks[i];
            const RbBlock& y = sb.blocks[i];
            // A field counts as surviving the round trip just when it is compared here, so a newly
            // stored block field needs its own line or its loss goes unnoticed.
            const bool same = x.id == y.id && x.kind == y.kind && x.text == y.text &&
                              x.caption == y.caption && x.frame_layout == y.frame_layout &&
                              x.aspect == y.aspect && x.quality == y.quality &&
                              x.frame_sources == y.frame_sources && x.pattern_bits == y.pattern_bits &&
                              x.table_kind == y.table_kind && x.solo_bits == y.solo_bits &&
                              x.solo_on_all == y.solo_on_all && x.pattern_on_all == y.pattern_on_all &&
                              x.frames_per_row == y.frames_per_row && x.expand_stacks == y.expand_stacks &&
                              x.flag_out_of_range == y.flag_out_of_range;
            if (!same) return false;
        }
    }
    return true;
}

void CheckRoundTrip(TestLog& log, const RbSceneData& scene) {
    BaseDocument* document = BaseDocument::Alloc();
    // Without a document there is nothing to save into, and the round trip leaves no line in the
    // log.
    if (document == nullptr) return;
    const RbReport saved = RoundTripFixtureReport(scene);
    RbSaveReport(document, saved);
    RbReport loaded;
    // Loads into a fresh report, so values that match `saved` come from the document or from
    // defaults, not from the object that was saved.
    const bool read = RbLoadReport(document, loaded);
    log.Check(read, "report loads back from the document");
    // The `read &&` makes a failed load fail this check too, even if the partly filled report
    // happened to match.
    log.Check(read && SameStoredContent(saved, loaded), "every section and block survives the round trip");
    Int32 last_id = 0;
    if (!saved.sections.empty() && !saved.sections.back().blocks.empty())
        last_id = saved.sections.back().blocks.back().id;
    // The next id must lie above the last block of the last section; an id handed out twice would
    // make two blocks answer to the same one. Without such a block, `last_id` stays 0 and the next
    // id must still be positive.
    log.Check(loaded.next_id > last_id, "new ids stay clear of the loaded ones");
    BaseDocument::Free(document);
}

}  // namespace

RbSceneData LensRangeFixtureScene() {
    RbSceneData scene;
    scene.document_name = "rig";
    RbSceneProjector& p = scene.projectors.emplace_back();
    p.label = "P1";
    p.name = "Left";
    p.rig_rows = 2;
    p.rig_columns = 1;
    p.resolution_width = 3840;
    p.resolution_height = 2400;
    // The projector as a whole is marked as fitting, so the values that go out of range stand in
    // the second machine alone.
    p.shift_fits = true;
    p.image_circle_known = true;
    p.units.emplace_back();
    // The reference is taken after the last machine is added, because growing the vector may move
    // its elements and leave an earlier reference dangling.
    RbRigUnit& second = p.units.emplace_back();
    second.index = 1;
    second.row = 1;
    second.shift_v = -90.0;
    second.shift_v_beyond_range = true;
    second.lands_off = true;
    second.landing_distance = 12.0;
    second.hpb = Vector(0.0, 8.83, 0.0);
    return scene;
}

// Leaves the expand and flag options at their defaults; CheckLensRange passes the wanted
// combination with each call.
RbReport LensRangeFixtureReport() {
    RbReport report;
    RbSection& section = report.sections.emplace_back();
    section.id = 1;
    section.title = "Placement";
    RbBlock& block = section.blocks.emplace_back();
    block.id = 1;
    block.kind = kRbBlockTable;
    block.table_kind = kRbTablePlacement;
    return report;
}

RbReport RoundTripFixtureReport(const RbSceneData& scene) {
    RbReport report = RbDemoReport(scene);
    if (report.sections.size() >= 2) report.sections[1].flag = true;
    // The new block is made from the report it will join, before being appended. Its two options
    // are switched off so that a load that drops them and falls back to the defaults is noticed.
    RbBlock rigs = RbNewBlock(report, kRbBlockTable);
    rigs.table_kind = kRbTableRigs;
    rigs.expand_stacks = false;
    rigs.flag_out_of_range = false;
    if (!report.sections.empty()) report.sections[0].blocks.push_back(std::move(rigs));
    return report;
}

void RunReportUnitChecks(TestLog& log, const RbSceneData& scene) {
    RbEditorSelfTest(log, scene);
    CheckNumbersAndText(log);
    // Built for the frame checks; the round trip makes its own demo report, because it changes the
    // sections before saving.
    const RbReport demo = RbDemoReport(scene);
    CheckFrameLayouts(log, demo, scene);
    CheckLensRange(log);
    CheckRoundTrip(log, scene);
}

}  // namespace cinema
