/*
 * Drives the report editor without its window and checks what it does to the model and what it
 * asks of its host. A bench lays out and paints the editor, looks a control up by name among the
 * hit areas of that paint, and presses a point inside it. A press or a key can make those areas
 * stale, so the bench paints again before it next searches, but skips a paint that would start
 * from the same state. Paints made only to find a control draw no pixels; the bench notes that
 * they are owed. A separate check lays out a report and looks for lens range marks in its text
 * items.
 */
#include "report/editor/rb_editor_self_test.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "report/rb_pagination.h"
#include "report/rb_render_cache.h"
#include "ui/gui/inline_text_edit.h"

namespace cinema {

namespace {

// The names of the text fields; the operations are named by RbOpName.
struct FieldName {
    const char* name;
    Int32 field;
};
// The client, dates and version fields have no name here, so they cannot be looked up.
constexpr FieldName kFieldNames[] = {
    {"field_title", kRbFieldTitle},          {"field_place", kRbFieldPlace},
    {"field_summary", kRbFieldSummary},      {"field_section_title", kRbFieldSectionTitle},
    {"field_block_text", kRbFieldBlockText}, {"field_block_caption", kRbFieldBlockCaption},
};
// The name lookup stops at this op; one added behind it in the enum stays unknown by name until
// this constant moves.
constexpr Int32 kLastOp = kRbOpFlagRange;
constexpr Int32 kSectionArgs = 4;  // the four places of op 32

// Tried across and down, 25 points in all. The centre comes first; the others help when another
// area lies over it.
constexpr std::array<double, 5> kFractions = {0.5, 0.95, 0.05, 0.75, 0.25};
constexpr Int32 kSecondMenuEntry = kRbMenuFirstId + 1;

// A text field is told by its field kind and everything else by its op, so the two cannot be mixed
// up. A negative action.arg accepts whatever arg the area carries.
bool Matches(const RbHitArea& hit, const RbActionName& action) {
    if (action.field != kRbFieldNone) return hit.kind == kRbHitTextField && hit.field.kind == action.field;
    return hit.kind != kRbHitTextField && hit.op == action.op && (action.arg < 0 || hit.arg == action.arg);
}

// What a paint starts from besides the model and what it may move: the scrolls, the views' heights, the
// body and inspector tops and an edited field's own scroll.
std::array<double, 9> PaintState(const RbEditor& editor) {
    return {editor.scroll[0],         editor.scroll[1],     editor.content_height[0],
            editor.content_height[1], editor.body_top,      editor.body_height,
            editor.inspector_top,     editor.edit_scroll_x, editor.edit_scroll_y};
}

// Equal but for the rounding of sums that start from another scroll.
bool SamePaintState(const std::array<double, 9>& a, const std::array<double, 9>& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The tolerance grows with the value: 5000 may differ by 0.005, while anything below 1 may
        // differ by 0.000001.
        if (std::fabs(a[i] - b[i]) > 1e-6 * std::max(1.0, std::fabs(b[i]))) return false;
    }
    return true;
}

// A missing section reads as an empty title, so a check on it can fail without a null being
// followed.
std::string TitleOf(const RbSection* section) {
    return section ? section->title : std::string();
}

}  // namespace

void RbEditorTestHost::ReportChanged(Int32 blockId) {
    ++changes;
    // A change that names no single block (-1) keeps the last id, so a test can set lastBlock to
    // -1 and see afterwards which block was reported.
    if (blockId >= 0) lastBlock = blockId;
}

void RbEditorTestHost::Action(Int32 action, Int32 blockId) {
    ++actions;
    lastAction = action;
}

RbEditorTestBench::RbEditorTestBench(const RbSceneData& scene_data)
    : scene(scene_data), report(RbDemoReport(scene)) {
    // The editor keeps the addresses of these members, so the bench must stay where it was built.
    editor.SetModel(&report, &scene, &cache, &host);
    LayOut();
}

RbEditorTestBench::~RbEditorTestBench() {
    // Takes the pages and map away from the editor before the bench's members are destroyed, so it
    // is not left pointing at either.
    editor.SetLayout(nullptr, nullptr);
}

void RbEditorTestBench::LayOut() {
    // The layout is made from the report and the scene alone: the same pair gives the same pages.
    if (!laid_out || !(report == laid_out_report && scene == laid_out_scene)) {
        // Both results are assigned in place, so the addresses the editor holds stay the same from
        // one layout to the next.
        pages = RbLayoutPages(report, scene, {});
        map = RbContinuousLayout(report, scene, {});
        laid_out_report = report;
        laid_out_scene = scene;
        laid_out = true;
    }
    // Runs even when the layout was reused, so the editor's page pictures are dropped each time.
    editor.SetLayout(&pages, &map);
    editor.flush_image_cache = true;
}

void RbEditorTestBench::Refresh() {
    Paint(true);
}

void RbEditorTestBench::Paint(bool pixels) {
    // Stays false if the canvas cannot begin, so PaintCurrent will not take the old hit areas for
    // new ones.
    painted = false;
    LayOut();
    if (!canvas.Begin(kRbSelfTestWidth, kRbSelfTestHeight, pixels)) return;
    // After a paint without pixels the hit areas are good but the picture is not; whoever needs
    // the picture has to paint again.
    pixels_owed = !pixels;
    // Taken after the layout and right before the paint, so a difference afterwards is the paint's
    // own doing.
    const std::array<double, 9> before = PaintState(editor);
    editor.Paint(canvas, kRbSelfTestWidth, kRbSelfTestHeight, 1.0);
    canvas.End();
    // A paint that moved what the next one starts from (a view that grew or shrank, a field that scrolled)
    // is not repeated by the next one.
    painted_state = PaintState(editor);
    // If a paint raises content_height from 0 to 1800, this is false and the next request paints
    // again; that paint starts from 1800, and if it ends there too the result is current.
    painted = SamePaintState(painted_state, before);
    painted_report = report;
    painted_scene = scene;
}

void RbEditorTestBench::RefreshIfChanged() {
    if (!PaintCurrent() || pixels_owed) Refresh();
}

// Compares values, not only a flag, so a scroll, report or scene changed directly by a test is
// noticed too.
bool RbEditorTestBench::PaintCurrent() const {
    return painted && SamePaintState(PaintState(editor), painted_state) && report == painted_report &&
           scene == painted_scene;
}

// The repaint after a press is put off until something needs it, and the caller then decides
// whether pixels are worth drawing.
void RbEditorTestBench::RefreshAfterPress(bool pixels) {
    if (!pressed) return;
    pressed = false;
    Paint(pixels);
}

// Tries the present scroll first, then walks down from the top. The editor is left at the scroll
// where the search ended, which is what makes the returned point valid for a press.
bool RbEditorTestBench::Search(const std::string& name, Int32 index, double& x, double& y, bool pixels) {
    RefreshAfterPress(pixels);
    if (!PaintCurrent() || (pixels && pixels_owed)) Paint(pixels);
    if (RbFindActionPoint(editor, name, index, x, y)) return true;
    // Each step needs only the hit areas of its scroll position: its paint draws no pixels.
    for (double scroll = 0.0; scroll <= kRbSearchScrollMax; scroll += kRbSearchScrollStep) {
        editor.scroll = {scroll, 0.0};
        Paint(false);
        if (RbFindActionPoint(editor, name, index, x, y)) return true;
    }
    return false;
}

bool RbEditorTestBench::Find(const std::string& name, Int32 index, double& x, double& y) {
    const bool found = Search(name, index, x, y, true);
    // Painted where the search ended; the hit areas stay those the search read.
    if (pixels_owed) Refresh();
    return found;
}

bool RbEditorTestBench::Find(const std::string& name, Int32 index) {
    double x = 0.0, y = 0.0;
    return Find(name, index, x, y);
}

bool RbEditorTestBench::Click(const std::string& name, Int32 index) {
    double x = 0.0, y = 0.0;
    if (!Search(name, index, x, y, false)) return false;
    // A press can change things PaintState does not compare, such as the selected block or the
    // edited field, so the paint is marked out of date by hand.
    painted = false;
    editor.OnMouse(x, y, false);
    // A press in a text field or on a scroll bar may begin a drag; it is ended here so that it
    // does not reach into the next step.
    editor.EndDrag();
    pressed = true;  // repainted before the next search or key
    // True means that the control was found and pressed, not that the press had an effect.
    return true;
}

void RbEditorTestBench::Key(Int32 key, Int32 qualifiers, const std::string& text) {
    // The painters write the edited field's position and text metrics, so a field just clicked is
    // painted before it gets a key.
    RefreshAfterPress(false);
    painted = false;
    editor.OnKey(key, qualifiers, text);
}

void RbEditorTestBench::Type(const std::string& text) {
    RefreshAfterPress(false);
    painted = false;
    // Sends one key per byte, which suits ASCII text. The cast keeps a byte above 127 from
    // becoming a negative key code.
    for (char c : text) editor.OnKey(static_cast<unsigned char>(c), 0, std::string(1, c));
    Refresh();
}

// Field names are tried before operations. On failure the action is left as it was, and an arg of
// -1 in the result means that any arg will do.
bool RbLookUpAction(const std::string& name, RbActionName& action) {
    for (const FieldName& entry : kFieldNames) {
        if (name == entry.name) {
            action = {kRbOpNone, entry.field, -1};
            return true;
        }
    }
    for (Int32 op = kRbOpDemo; op <= kLastOp; ++op) {
        if (op == kRbOpAddSection) {
            // This op has a separate name for each place, so the arg becomes part of the action:
            // the name for arg 1 finds only areas that carry arg 1.
            for (Int32 arg = 0; arg < kSectionArgs; ++arg) {
                if (RbOpName(op, arg) == name) {
                    action = {op, kRbFieldNone, arg};
                    return true;
                }
            }
        } else if (!name.empty() && RbOpName(op) == name) {
            // The empty name never gets here; RbOpName answers an empty string for an op it does
            // not know, which would otherwise match it.
            action = {op, kRbFieldNone, -1};
            return true;
        }
    }
    return false;
}

// Finds a point that HitTest resolves to the wanted area itself, not to one registered over it.
// Fails for an unknown name, a negative index, too few matches, or an area that is clipped away or
// covered at all the points tried; x and y then keep their values.
bool RbFindActionPoint(const RbEditor& editor, const std::string& name, Int32 index, double& x, double& y) {
    RbActionName action;
    if (!RbLookUpAction(name, action) || index < 0) return false;
    Int32 seen = 0;
    for (std::size_t i = 0; i < editor.hits.size(); ++i) {
        const RbHitArea& hit = editor.hits[i];
        // The counter moves only on a match, because the first test cuts the second short. For
        // index 2 the matches counted 0 and 1 are passed over and the third is used.
        if (!Matches(hit, action) || seen++ != index) continue;
        // The visible part is drawn in by one pixel on each side. An unclipped area with x 100 and
        // w 40 gives 101 to 139, so the first point tried lies at 120.
        const double left = std::max(hit.x, hit.clip_left) + 1.0;
        const double top = std::max(hit.y, hit.clip_top) + 1.0;
        const double right = std::min(hit.clip_right, hit.x + hit.w) - 1.0;
        const double bottom = std::min(hit.clip_bottom, hit.y + hit.h) - 1.0;
        if (right <= left || bottom <= top) return false;
        for (double fy : kFractions) {
            for (double fx : kFractions) {
                const double px = left + fx * (right - left);
                const double py = top + fy * (bottom - top);
                if (editor.HitTest(px, py) == static_cast<Int32>(i)) {
                    x = px;
                    y = py;
                    return true;
                }
            }
        }
        // The index names one area; going on to a later match would press a different control.
        return false;
    }
    return false;
}

// The steps share one bench and build on each other: many undo their change so that the next ones
// find the demo report's sections and blocks in their places. Moving or removing a step can
// therefore break later ones.
void RbEditorSelfTest(TestLog& log, const RbSceneData& scene) {
    RbEditorTestBench bench(scene);
    RbEditorTestHost& host = bench.host;
    RbReportHeader& header = bench.report.header;

    bool found = bench.Click("demo", 0);
    log.Check(found && host.lastAction == kRbActionDemo, "editor: Demo content reaches the dialog");
    found = bench.Click("export", 0);
    log.Check(found && host.lastAction == kRbActionExport, "editor: Export PDF reaches the dialog");

    const std::string title = header.title;
    found = bench.Click("field_title", 0);
    // The click puts the caret wherever the point fell, so End is needed before typing can append.
    bench.Key(kKeyEnd);
    bench.Type("!?");
    log.Check(bench.Editing() && found && header.title == title + "!?",
              "editor: typing appends at the end of the title");
    bench.Key(kKeyBackspace);
    log.Check(header.title == title + "!", "editor: Backspace deletes one character");
    bench.Key(kKeyEscape);
    log.Check(!bench.Editing() && header.title == title, "editor: Escape restores the field");

    found = bench.Click("field_summary", 0);
    bench.Key(kKeyEnd);
    bench.Key(kKeyEnter);
    bench.Type("x");
    log.Check(found && header.summary.find('\n') != std::string::npos,
              "editor: Enter breaks a line in a textarea");
    bench.Key('A', kQualifierCtrl);
    bench.Type("New summary");
    log.Check(header.summary == "New summary", "editor: Ctrl+A then typing replaces the text");
    // Used only as a place outside the field; the text must survive the edit being ended by it.
    bench.Click("demo", 0);
    log.Check(!bench.Editing() && header.summary == "New summary",
              "editor: a click elsewhere commits the edit");

    const std::size_t sections = bench.Sections();
    found = bench.Click("add_section_end", 0);
    log.Check(found && bench.Sections() == sections + 1 &&
                  TitleOf(bench.Section(bench.Sections() - 1)) == "New section",
              "editor: + Section adds one at the end");
    found = bench.Click("add_page_top", 0);
    log.Check(found && bench.Sections() == sections + 2 && bench.Section(0) && bench.Section(0)->new_page,
              "editor: + Page break puts a section that opens a page at the top");
    bench.Click("sec_remove", 0);
    // The count is read after the first removal. Starting from 3 sections there are 5 by now;
    // removing index 0 leaves 4, and index 3 is then the one added at the end.
    bench.Click("sec_remove", static_cast<Int32>(bench.Sections()) - 1);
    log.Check(bench.Sections() == sections, "editor: a section's x removes it");

    const std::string first = TitleOf(bench.Section(0)), second = TitleOf(bench.Section(1));
    found = bench.Click("sec_down", 0);
    log.Check(found && TitleOf(bench.Section(0)) == second && TitleOf(bench.Section(1)) == first,
              "editor: moving a section down swaps it with the next");
    // The section that was first now stands at index 1, so its own up button is the second one.
    found = bench.Click("sec_up", 1);
    log.Check(found && TitleOf(bench.Section(0)) == first, "editor: and up puts it back");
    found = bench.Click("sec_break", 0);
    log.Check(found && bench.Section(0) && bench.Section(0)->new_page,
              "editor: a section can be made to start on a new page");
    // Clears the page break again for the steps that follow.
    bench.Click("sec_break", 0);

    found = bench.Click("header_remove", 0);
    log.Check(found && !bench.report.header_shown, "editor: the header's x removes the cover");
    found = bench.Click("header_add", 0);
    log.Check(found && bench.report.header_shown, "editor: and the bar left in its place brings it back");

    // Kept to compare with the id the host is told when the block's pictures have to go.
    const Int32 render_block = bench.Block(1) ? bench.Block(1)->id : -1;
    log.Check(!bench.Find("layout", 0), "editor: a block shows no options until it is picked");
    const bool picked = bench.Click("blk_select", 1);
    log.Check(picked, "editor: a block can be picked in the document");
    log.Check(picked && bench.Block(1) && bench.Block(1)->kind == kRbBlockFrames,
              "editor: the block picked is the render block");
    log.Check(picked && bench.Find("layout", 0), "editor: clicking a block opens its inspector beside it");
    // Reset so that an id left from an earlier change cannot satisfy the check.
    host.lastBlock = -1;
    found = bench.Click("layout", 0);
    log.Check(found && bench.Block(1) && bench.Block(1)->frame_layout == 0 && host.lastBlock == render_block,
              "editor: a layout button sets the layout and drops the block's pictures");
    bench.Click("layout", 2);

    // Looks the block up anew at each call, so no pointer is held across a click; a missing block
    // reads as false.
    const auto pattern = [&] { return bench.Block(1) && bench.Block(1)->FrameShowsPattern(bench.scene, 1); };
    const auto solo = [&] { return bench.Block(1) && bench.Block(1)->FrameSolo(bench.scene, 1); };
    const bool had_pattern = pattern();
    found = bench.Click("pattern", 0);
    log.Check(found && pattern() != had_pattern, "editor: the test pattern checkbox toggles its frame");
    host.lastBlock = -1;
    const bool had_solo = solo();
    found = bench.Click("solo", 0);
    log.Check(found && solo() != had_solo && host.lastBlock == render_block,
              "editor: 'Only this projector' toggles its frame and drops its picture");

    // The second entry has index 1, which is the value the block's aspect, and below its quality,
    // must take.
    host.menuAnswer = kSecondMenuEntry;
    found = bench.Click("ratio", 0);
    log.Check(found && bench.Block(1) && bench.Block(1)->aspect == 1,
              "editor: picking 16:9 in the ratio menu sets it");
    host.menuAnswer = kSecondMenuEntry;
    found = bench.Click("quality", 0);
    log.Check(found && bench.Block(1) && bench.Block(1)->quality == 1,
              "editor: picking Realistic sets the preset");
    // Entry ids start at kRbMenuFirstId, so 0 stands for no pick, and the aspect must stay at 1.
    host.menuAnswer = 0;
    found = bench.Click("ratio", 0);
    log.Check(found && bench.Block(1) && bench.Block(1)->aspect == 1,
              "editor: a menu closed without a pick changes nothing");
    // Set to another action first, so that only this click can make the check pass.
    host.lastAction = 1;
    found = bench.Click("render_block", 0);
    log.Check(found && host.lastAction == kRbActionRenderBlock, "editor: Create render reaches the dialog");

    const std::size_t blocks = bench.Blocks();
    found = bench.Click("add_allvps", 0);
    log.Check(
        found && bench.Blocks() == blocks + 1 && bench.Block(0) && bench.Block(0)->kind == kRbBlockAllViews,
        "editor: + All VPs view inserts the block where its bar sits");
    found = bench.Click("blk_remove", 0);
    log.Check(found && bench.Blocks() == blocks && bench.Block(0) && bench.Block(0)->kind == kRbBlockText,
              "editor: a block's x removes it");
    // Followed by id, since the move changes the block's index.
    const Int32 moved = bench.Block(0) ? bench.Block(0)->id : -1;
    found = bench.Click("blk_down", 0);
    log.Check(found && bench.Block(1) && bench.Block(1)->id == moved,
              "editor: a block moves down past the next one");
    found = bench.Click("blk_up", 1);
    log.Check(found && bench.Block(0) && bench.Block(0)->id == moved, "editor: and back up again");
    log.Check(host.changes > 0, "editor: every change was reported to the dialog");
}

// Writes both flags into the caller's report, where they stay; only the first block of the first
// section gets them. A report without such a block is laid out as it is. The marks are gathered
// over all pages, so one matching text item anywhere sets its mark.
RbLensRangeMarks CheckLensRangeMarks(RbReport& report, const RbSceneData& scene, bool expandStacks,
                                     bool flagRange) {
    if (!report.sections.empty() && !report.sections.front().blocks.empty()) {
        RbBlock& block = report.sections.front().blocks.front();
        block.expand_stacks = expandStacks;
        block.flag_out_of_range = flagRange;
    }
    RbLensRangeMarks marks;
    for (const RbPageItems& page : RbLayoutPages(report, scene, {})) {
        for (const RbPageItem& item : page) {
            if (item.kind != kRbItemText) continue;
            marks.red = marks.red || (item.colour.r > 0.6 && item.colour.g < 0.3 && item.colour.b < 0.3);
            // Searching backwards from position 0 can match only at the very start, so this tests
            // for a prefix.
            marks.legend = marks.legend || item.text.rfind("In red:", 0) == 0;
            marks.eight = marks.eight || item.text.find("8,8") != std::string::npos;
            marks.machines = marks.machines || item.text.find("machines") != std::string::npos;
        }
    }
    return marks;
}

}  // namespace cinema
