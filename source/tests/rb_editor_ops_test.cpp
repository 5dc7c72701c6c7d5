// The report editor's operations, each pressed through the control its paint registered: what the report
// was before and after, and what the window was told; then the press, drag, wheel and hover rules.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "report_editor_fixture.h"

namespace cinema {
namespace {

using testing::ControlKey;
using testing::kCameraKey;
using testing::kProjectorKey;

using ReportEdit = std::function<void(RbReport&)>;
using EditorCheck = std::function<void(const RbEditor&)>;

// Each row of the table below names just the members that matter to it; the defaults carry meaning
// for the rest. A row without expect demands an unchanged report, a row without told demands an
// empty log, and a row without check leaves the editor's own state untested.
struct OpCase {
    const char* name = "";
    ControlKey control = {};
    // Inspector controls are painted for the selected block, so a row that presses one must select
    // its block here; otherwise the press finds no control.
    Int32 selected = 0;            // the block selected before the paint, so that its inspector shows
    ReportEdit before = nullptr;   // the report before the paint
    // Models a control that has gone stale: its hit area was registered for a block that has since
    // left the report. The expected report is copied after this change, so expect need not repeat
    // it.
    ReportEdit between = nullptr;  // changes after the paint, before the press
    // Zero stands for a menu closed without a pick. The item at index i, counted from zero,
    // answers kRbMenuFirstId + i, so + 1 picks the second item.
    Int32 menu_answer = 0;         // the host's answer to a popup menu
    ReportEdit expect = nullptr;   // the report after, from the report before the press; null: unchanged
    // Compared whole and in order with the host's log, so an extra or a missing notice fails the
    // row. In the rows below "changed" with a block id reports that block, while "changed -1" goes
    // with changes of order, structure or header, and with a table's new source.
    std::vector<std::string> told = {};
    EditorCheck check = nullptr;
};

// Returns a reference into the report, so that a row can edit in place. Inserting or erasing
// sections may invalidate it. An unknown id throws, which makes a wrong row fail at once instead
// of editing some other section.
RbSection& Section(RbReport& report, Int32 id) {
    for (RbSection& s : report.sections) {
        if (s.id == id) return s;
    }
    throw std::runtime_error("no section " + std::to_string(id));
}

// Searches by block id alone, across the sections, as the inspector's controls carry a section id
// of 0. The reference holds until the list of blocks or of sections that contains it changes.
RbBlock& Block(RbReport& report, Int32 id) {
    for (RbSection& s : report.sections) {
        for (RbBlock& b : s.blocks) {
            if (b.id == id) return b;
        }
    }
    throw std::runtime_error("no block " + std::to_string(id));
}

// Gives the order as well as the membership, so that one comparison shows both which blocks remain
// and where they stand.
std::vector<Int32> BlockIds(const RbSection& section) {
    std::vector<Int32> ids;
    for (const RbBlock& b : section.blocks) ids.push_back(b.id);
    return ids;
}

// Key of a plain button: kind, op, section, block, frame, arg. The frame is fixed at 0; arg tells
// apart buttons that share an op, as the four section-adding bars do.
ControlKey Button(Int32 op, Int32 section_id = 0, Int32 block_id = 0, Int32 arg = 0) {
    return {kRbHitButton, op, section_id, block_id, 0, arg};
}
// Key of an inspector control. Its section stays 0, and frame picks one control out of a row
// repeated per frame, such as the camera drop-downs of a block with three frames.
ControlKey Inspector(Int32 kind, Int32 op, Int32 block_id, Int32 frame = 0, Int32 arg = 0) {
    return {kind, op, 0, block_id, frame, arg};
}

// The rows don't depend on one another, since the test rebuilds the report for each. They rely on
// the fixture's ids: blocks 11 and 12 in section 1, 13 and 14 in section 2, section 3 last, and 20
// as the next free id.
const OpCase kOpCases[] = {
    {.name = "demo", .control = Button(kRbOpDemo), .told = {"action 0 0"}},
    {.name = "reload", .control = Button(kRbOpReload), .told = {"action 1 0"}},
    {.name = "render_all", .control = Button(kRbOpRenderAll), .told = {"action 2 0"}},
    {.name = "export", .control = Button(kRbOpExport), .told = {"action 3 0"}},
    {.name = "sec_up on the first section", .control = Button(kRbOpSectionUp, 1)},
    {.name = "sec_down on the last section", .control = Button(kRbOpSectionDown, 3)},
    {.name = "sec_up",
     .control = Button(kRbOpSectionUp, 2),
     .expect = [](RbReport& r) { std::swap(r.sections[0], r.sections[1]); },
     .told = {"changed -1"}},
    {.name = "sec_down",
     .control = Button(kRbOpSectionDown, 2),
     .expect = [](RbReport& r) { std::swap(r.sections[1], r.sections[2]); },
     .told = {"changed -1"}},
    {.name = "sec_remove of a section with blocks 11 and 12",
     .control = Button(kRbOpSectionRemove, 1),
     .selected = 11,
     .expect = [](RbReport& r) { r.sections.erase(r.sections.begin()); },
     .told = {"changed 11", "changed 12", "changed -1"},
     .check = [](const RbEditor& e) { EXPECT_EQ(e.selected_block, 11) << "removing leaves the selection"; }},
    {.name = "sec_break",
     .control = Button(kRbOpSectionBreak, 3),
     .expect = [](RbReport& r) { Section(r, 3).new_page = true; },
     .told = {"changed -1"}},
    {.name = "sec_break on a forced page-break bar ends the break",
     .control = Button(kRbOpSectionBreak, 2),
     .before = [](RbReport& r) { Section(r, 2).new_page = true; },
     .expect = [](RbReport& r) { Section(r, 2).new_page = false; },
     .told = {"changed -1"}},
    {.name = "blk_remove",
     .control = Button(kRbOpBlockRemove, 1, 12),
     .expect = [](RbReport& r) { Section(r, 1).blocks.pop_back(); },
     .told = {"changed 12"}},
    {.name = "blk_up on the first block", .control = Button(kRbOpBlockUp, 1, 11)},
    {.name = "blk_down on the last block", .control = Button(kRbOpBlockDown, 1, 12)},
    {.name = "blk_down",
     .control = Button(kRbOpBlockDown, 2, 13),
     .expect = [](RbReport& r) { std::swap(Section(r, 2).blocks[0], Section(r, 2).blocks[1]); },
     .told = {"changed -1"}},
    {.name = "blk_select",
     .control = Button(kRbOpBlockSelect, 2, 14),
     .check = [](const RbEditor& e) { EXPECT_EQ(e.selected_block, 14); }},
    {.name = "blk_select of the selected block clears the selection",
     .control = Button(kRbOpBlockSelect, 2, 14),
     .selected = 14,
     .check = [](const RbEditor& e) { EXPECT_EQ(e.selected_block, 0); }},
    {.name = "add_text before a block",
     .control = Button(kRbOpAddText, 1, 12),
     .expect =
         [](RbReport& r) {
             // The block is made first because making it takes the next id from the report: it
             // becomes 20, the id the check expects to be selected. Block 12 is at index 1, so
             // inserting at begin() + 1 puts the new block between 11 and 12.
             RbBlock b = RbNewBlock(r, kRbBlockText);
             Section(r, 1).blocks.insert(Section(r, 1).blocks.begin() + 1, b);
         },
     .told = {"changed -1"},
     .check = [](const RbEditor& e) { EXPECT_EQ(e.selected_block, 20); }},
    {.name = "add_render at the end",
     .control = Button(kRbOpAddRender, 3, 0),
     .expect = [](RbReport& r) { Section(r, 3).blocks.push_back(RbNewBlock(r, kRbBlockFrames)); },
     .told = {"changed -1"},
     .check = [](const RbEditor& e) { EXPECT_EQ(e.selected_block, 20); }},
    {.name = "add_table",
     .control = Button(kRbOpAddTable, 2, 13),
     .expect =
         [](RbReport& r) {
             // Block 13 is the first of section 2, so inserting before it means inserting at the
             // beginning.
             RbBlock b = RbNewBlock(r, kRbBlockTable);
             Section(r, 2).blocks.insert(Section(r, 2).blocks.begin(), b);
         },
     .told = {"changed -1"}},
    {.name = "add_allvps of an insert bar whose block was removed appends",
     .control = Button(kRbOpAddAllVps, 1, 12),
     .between = [](RbReport& r) { Section(r, 1).blocks.pop_back(); },
     .expect = [](RbReport& r) { Section(r, 1).blocks.push_back(RbNewBlock(r, kRbBlockAllViews)); },
     .told = {"changed -1"},
     .check = [](const RbEditor& e) { EXPECT_EQ(e.selected_block, 20); }},
    {.name = "add_section_top",
     .control = Button(kRbOpAddSection, 0, 0, 1),
     .expect =
         [](RbReport& r) {
             // The section takes id 20 before its first block is made. Moving next_id to 21 by
             // hand imitates that order, so that RbNewBlock gives the text block 21. Swapping the
             // two would exchange the ids and break the comparison.
             RbSection s{20, "New section", {}, false, false};
             r.next_id = 21;
             s.blocks.push_back(RbNewBlock(r, kRbBlockText));
             r.sections.insert(r.sections.begin(), s);
         },
     .told = {"changed -1"}},
    {.name = "add_page_top at next id 20",
     .control = Button(kRbOpAddSection, 0, 0, 3),
     .selected = 13,
     .expect =
         [](RbReport& r) {
             // Arg 3 joins two choices seen in the four section rows: 1 puts the section at the
             // top, 2 starts it on a new page. The ids are spelled out here, without RbNewBlock:
             // section 20, its text block 21, and 22 left as the next. The block otherwise has its
             // default values.
             RbSection s{20, "New section", {}, false, true};
             RbBlock text;
             text.id = 21;
             s.blocks.push_back(text);
             r.sections.insert(r.sections.begin(), s);
             r.next_id = 22;
         },
     .told = {"changed -1"},
     .check = [](const RbEditor& e) { EXPECT_EQ(e.selected_block, 13) << "the selection stays"; }},
    {.name = "add_section_end",
     .control = Button(kRbOpAddSection, 0, 0, 0),
     .expect =
         [](RbReport& r) {
             // Arg 0 has neither choice set, so the section goes to the end without a page break.
             // The ids are still handed out section first, block second.
             RbSection s{20, "New section", {}, false, false};
             r.next_id = 21;
             s.blocks.push_back(RbNewBlock(r, kRbBlockText));
             r.sections.push_back(s);
         },
     .told = {"changed -1"}},
    {.name = "add_page_end",
     .control = Button(kRbOpAddSection, 0, 0, 2),
     .expect =
         [](RbReport& r) {
             // Arg 2 asks for the new page without the top: the same section as for arg 0, but
             // with its last flag set, appended at the end.
             RbSection s{20, "New section", {}, false, true};
             r.next_id = 21;
             s.blocks.push_back(RbNewBlock(r, kRbBlockText));
             r.sections.push_back(s);
         },
     .told = {"changed -1"}},
    {.name = "header_remove",
     .control = Button(kRbOpHeaderRemove),
     .expect = [](RbReport& r) { r.header_shown = false; },
     .told = {"changed -1"}},
    {.name = "header_add",
     .control = Button(kRbOpHeaderAdd),
     .before = [](RbReport& r) { r.header_shown = false; },
     .expect = [](RbReport& r) { r.header_shown = true; },
     .told = {"changed -1"}},
    {.name = "mode_pages",
     .control = Button(kRbOpModePages),
     .selected = 12,
     .check =
         [](const RbEditor& e) {
             // Switching the view drops the selection, yet it is no change to the report: the row
             // has no told, so the window must hear nothing.
             EXPECT_EQ(e.view, 1);
             EXPECT_EQ(e.selected_block, 0);
         }},
    {.name = "render_block",
     .control = Button(kRbOpRenderBlock, 1, 12),
     .selected = 12,
     .told = {"action 4 12"}},
    {.name = "layout to the block's own layout",
     .control = Inspector(kRbHitLayoutChoice, kRbOpLayout, 12, 0, 0),
     .selected = 12},
    {.name = "layout",
     .control = Inspector(kRbHitLayoutChoice, kRbOpLayout, 12, 0, 2),
     .selected = 12,
     .expect = [](RbReport& r) { Block(r, 12).frame_layout = 2; },
     .told = {"changed 12"}},
    {.name = "pattern on a projector frame",
     .control = Inspector(kRbHitCheckbox, kRbOpPattern, 12, 0),
     .selected = 12,
     .before = [](RbReport& r) { Block(r, 12).frame_sources = {kProjectorKey}; },
     .expect = [](RbReport& r) { Block(r, 12).pattern_bits = {true}; },
     .told = {"changed 12"}},
    {.name = "solo on a projector frame",
     .control = Inspector(kRbHitCheckbox, kRbOpSolo, 12, 1),
     .selected = 12,
     .before =
         [](RbReport& r) {
             // The pressed checkbox belongs to frame 1, so the block needs a layout with a second
             // frame, and that frame must show a projector. Both have to be set before the paint
             // that registers the control.
             Block(r, 12).frame_layout = 1;
             Block(r, 12).frame_sources = {"top", kProjectorKey};
         },
     .expect =
         [](RbReport& r) {
             // The list of bits reaches up to the ticked frame, and the frame before it reads
             // false: ticking frame 1 gives two entries, not one.
             Block(r, 12).solo_bits = {false, true};
         },
     .told = {"changed 12"}},
    {.name = "allpattern",
     .control = Inspector(kRbHitCheckbox, kRbOpAllPattern, 13),
     .selected = 13,
     .expect = [](RbReport& r) { Block(r, 13).pattern_on_all = false; },
     .told = {"changed 13"}},
    {.name = "allsolo",
     .control = Inspector(kRbHitCheckbox, kRbOpAllSolo, 13),
     .selected = 13,
     .expect = [](RbReport& r) { Block(r, 13).solo_on_all = true; },
     .told = {"changed 13"}},
    {.name = "flagrange",
     .control = Inspector(kRbHitCheckbox, kRbOpFlagRange, 14),
     .selected = 14,
     .expect = [](RbReport& r) { Block(r, 14).flag_out_of_range = false; },
     .told = {"changed 14"}},
    {.name = "quality: Realistic",
     .control = Inspector(kRbHitDropdown, kRbOpQuality, 12),
     .selected = 12,
     .menu_answer = kRbMenuFirstId + 1,
     .expect = [](RbReport& r) { Block(r, 12).quality = 1; },
     .told = {"menu Viewport&c&|Realistic", "changed 12"}},
    {.name = "quality: a pick of the marked item",
     .control = Inspector(kRbHitDropdown, kRbOpQuality, 12),
     .selected = 12,
     .menu_answer = kRbMenuFirstId,
     .told = {"menu Viewport&c&|Realistic"}},
    {.name = "quality: the menu closed",
     .control = Inspector(kRbHitDropdown, kRbOpQuality, 13),
     .selected = 13,
     .menu_answer = 0,
     .told = {"menu Viewport&c&|Realistic"}},
    {.name = "quality: an id past the items",
     .control = Inspector(kRbHitDropdown, kRbOpQuality, 12),
     .selected = 12,
     .menu_answer = kRbMenuFirstId + 2,
     .told = {"menu Viewport&c&|Realistic"}},
    {.name = "ratio",
     .control = Inspector(kRbHitDropdown, kRbOpRatio, 12),
     .selected = 12,
     .menu_answer = kRbMenuFirstId + 3,
     .expect = [](RbReport& r) { Block(r, 12).aspect = 3; },
     .told = {"menu From projector&c&|16:9|4:3|Panoramic", "changed 12"}},
    {.name = "camera on frame 2 of an empty list with a three-frame layout",
     .control = Inspector(kRbHitDropdown, kRbOpCamera, 12, 2),
     .selected = 12,
     .before =
         [](RbReport& r) {
             // With no sources listed the paint still offers a drop-down for each frame of the
             // layout. A frame without an entry counts as the top view, which is why the expected
             // menu marks its first item.
             Block(r, 12).frame_layout = 3;
             Block(r, 12).frame_sources.clear();
         },
     .menu_answer = kRbMenuFirstId + 2,
     .expect =
         [](RbReport& r) {
             // Writing frame 2 first fills the list up to it: frames 0 and 1 get "top", then index
             // 2 gets the pick. The answer kRbMenuFirstId + 2 is the third item, the Stage camera.
             Block(r, 12).frame_sources = {"top", "top", kCameraKey};
         },
     .told = {"menu Camera: top view&c&|Camera: viewport|Camera: Stage|Projector: P1 Left", "changed 12"}},
    {.name = "camera of a frame whose view is gone marks nothing",
     .control = Inspector(kRbHitDropdown, kRbOpCamera, 12, 0),
     .selected = 12,
     .before = [](RbReport& r) { Block(r, 12).frame_sources = {"cam:00000000000000ff"}; },
     .menu_answer = kRbMenuFirstId,
     .expect = [](RbReport& r) { Block(r, 12).frame_sources = {"top"}; },
     .told = {"menu Camera: top view|Camera: viewport|Camera: Stage|Projector: P1 Left", "changed 12"}},
    {.name = "vpcols",
     .control = Inspector(kRbHitDropdown, kRbOpVpCols, 13),
     .selected = 13,
     .menu_answer = kRbMenuFirstId + 2,
     .expect = [](RbReport& r) { Block(r, 13).frames_per_row = 3; },
     .told = {"menu 1 per row|2 per row&c&|3 per row", "changed 13"}},
    {.name = "source",
     .control = Inspector(kRbHitDropdown, kRbOpSource, 14),
     .selected = 14,
     .menu_answer = kRbMenuFirstId + 4,
     .expect = [](RbReport& r) { Block(r, 14).table_kind = kRbTableRigs; },
     .told =
         {"menu Database: projector inventory|Scene: placement (positions, shift, lux)&c&|Scene: projection "
          "surfaces|Calculated: power budget|Scene: rigs (a line per machine)",
          "changed -1"}},
};

// Adds nothing to the shared fixture; the name groups these tests and keeps them apart from the
// scrolling ones, which need a shorter window.
class RbEditorOps : public testing::EditorInputTest {};

// Paints, presses the control by its key and compares the report and the log with the row. The
// order inside the loop matters: before must precede the paint, between must follow it, and the
// expected copy comes last, just before the press.
TEST_F(RbEditorOps, EveryOperationThroughItsControl) {
    for (const OpCase& c : kOpCases) {
        SCOPED_TRACE(c.name);
        // The report is replaced by assignment, so it stays at the same address and a pointer to
        // it remains good from row to row.
        report_ = testing::EditorReport();
        host_.log.clear();
        // Rows leave traces: mode_pages ends in the Pages view with no selection. View, scroll and
        // selection are therefore reset before the paint, or the Edit view's controls would be
        // missing for the rows that follow.
        editor_.view = 0;
        editor_.scroll = {0, 0};
        editor_.selected_block = c.selected;
        if (c.before) c.before(report_);
        Paint();
        if (c.between) c.between(report_);
        // Copied after between and before the press, so the expected report differs from the real
        // one by the operation alone. For a row without expect this copy proves that nothing
        // changed.
        RbReport want = report_;
        if (c.expect) c.expect(want);
        host_.menu_answer = c.menu_answer;
        // A control that is not found stops the whole test, since the comparisons after it would
        // mean nothing; the trace gives the row's name.
        ASSERT_TRUE(Press(c.control)) << "no control op " << c.control.op;
        EXPECT_EQ(report_, want);
        EXPECT_EQ(host_.log, c.told);
        if (c.check) c.check(editor_);
    }
}

// Feeds hand-made hit areas straight to ApplyOp, to reach frames, ids and ops that no painted
// control carries. Unlike the table above, these rows share one report and run in order: "and
// again" undoes what the row before it did.
TEST_F(RbEditorOps, OperationsThatNoControlOffers) {
    struct Case {
        const char* name;
        RbHitArea hit;
        ReportEdit expect;
        std::vector<std::string> told;
    };
    // Members that are not set here keep their defaults; ApplyOp gets the area directly, so it
    // needs no position or size.
    auto hit = [](Int32 op, Int32 section_id, Int32 block_id, Int32 frame) {
        RbHitArea h;
        h.op = op;
        h.section_id = section_id;
        h.block_id = block_id;
        h.frame = frame;
        return h;
    };
    // Two bits for block 12 make frame 5 lie past the end. The first toggle fills frames 2 to 4
    // with false and turns frame 5 on, giving six bits; the second turns it off again and leaves
    // the length at six.
    report_.sections[0].blocks[1].pattern_bits = {true, false};
    const Case cases[] = {
        {"pattern on frame 5 of 2 bits",
         hit(kRbOpPattern, 0, 12, 5),
         [](RbReport& r) { Block(r, 12).pattern_bits = {true, false, false, false, false, true}; },
         {"changed 12"}},
        {"and again",
         hit(kRbOpPattern, 0, 12, 5),
         [](RbReport& r) { Block(r, 12).pattern_bits = {true, false, false, false, false, false}; },
         {"changed 12"}},
        {"solo on frame -1", hit(kRbOpSolo, 0, 12, -1), nullptr, {}},
        {"a block that is gone", hit(kRbOpBlockRemove, 1, 99, 0), nullptr, {}},
        {"a section that is gone", hit(kRbOpSectionRemove, 9, 0, 0), nullptr, {}},
        {"a drop-down's op outside its menu", hit(kRbOpQuality, 0, 12, 0), nullptr, {}},
        {"an unknown op", hit(77, 1, 11, 0), nullptr, {}},
        {"expandstacks",
         hit(kRbOpExpandStacks, 0, 14, 0),
         [](RbReport& r) { Block(r, 14).expand_stacks = false; },
         {"changed 14"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_.log.clear();
        // Taken from the report as the previous row left it, so a row's expect describes one step
        // and not the sum of them.
        RbReport want = report_;
        if (c.expect) c.expect(want);
        editor_.ApplyOp(c.hit);
        EXPECT_EQ(report_, want);
        EXPECT_EQ(host_.log, c.told);
    }

    // A camera pick for a frame the block does not have, and no scene, change nothing.
    host_.log.clear();
    // Answering with the second item makes the check strict: a menu that did open would leave a
    // "menu" line in the log and could change the block. The empty log shows that none was opened.
    host_.menu_answer = kRbMenuFirstId + 1;
    const RbReport before = report_;
    RbHitArea camera = hit(kRbOpCamera, 0, 12, 1);
    editor_.ShowOpMenu(camera);
    // The host stays connected while the scene is taken away, so the log can still prove that
    // neither the header operation nor the quality menu got through.
    editor_.SetModel(&report_, nullptr, nullptr, &host_);
    editor_.ApplyOp(hit(kRbOpHeaderRemove, 0, 0, 0));
    editor_.ShowOpMenu(hit(kRbOpQuality, 0, 12, 0));
    EXPECT_EQ(report_, before);
    EXPECT_TRUE(host_.log.empty());

    // Without a host the report still changes.
    editor_.SetModel(&report_, &scene_, nullptr, nullptr);
    // The same operation was ignored a moment ago for want of a scene. With the scene back and no
    // host, it must reach the report without anyone to tell.
    editor_.ApplyOp(hit(kRbOpHeaderRemove, 0, 0, 0));
    EXPECT_FALSE(report_.header_shown);
}

// Leaving the Edit view in the middle of typing ends the edit and keeps the text. The "!" lands
// before "Hello there" because the edit starts with the caret at the beginning.
TEST_F(RbEditorOps, ModePagesDuringAnEditKeepsTheTypedText) {
    Edit(kRbFieldBlockText, 1, 11);
    editor_.OnKey('!', 0, "!");
    editor_.selected_block = 11;
    Paint();
    // Whatever typing told the window is dropped here, so that the empty log at the end speaks of
    // the press alone.
    host_.log.clear();
    ASSERT_TRUE(Press(Button(kRbOpModePages)));
    EXPECT_EQ(report_.sections[0].blocks[0].text, "!Hello there");
    EXPECT_EQ(editor_.edit_field.kind, kRbFieldNone);
    EXPECT_EQ(editor_.view, 1);
    EXPECT_EQ(editor_.selected_block, 0);
    EXPECT_TRUE(host_.log.empty());
}

TEST(RbEditorOpNames, NamesAndIds) {
    // Each key is an op number and its arg. The numbers are written out, so renumbering the ops
    // shows up here. Arg matters for 32, whose four values have four names; 0 and 35 lie just
    // outside the named range and give an empty string.
    const std::pair<std::pair<Int32, Int32>, const char*> names[] = {
        {{1, 0}, "demo"},
        {{5, 0}, "sec_up"},
        {{13, 0}, "render_block"},
        {{19, 0}, "camera"},
        {{27, 0}, "blk_select"},
        {{32, 0}, "add_section_end"},
        {{32, 1}, "add_section_top"},
        {{32, 2}, "add_page_end"},
        {{32, 3}, "add_page_top"},
        {{33, 0}, "expandstacks"},
        {{34, 0}, "flagrange"},
        {{0, 0}, ""},
        {{35, 0}, ""},
    };
    for (const auto& [key, name] : names) EXPECT_EQ(RbOpName(key.first, key.second), name) << key.first;
}

// ---- press, drag, wheel, hover ----

TEST_F(RbEditorOps, TheLaterOfTwoOverlappingAreasTakesThePress) {
    Paint();
    // The block's × lies inside its select zone, registered after it.
    ASSERT_TRUE(Press(Button(kRbOpBlockRemove, 1, 11)));
    // Had the select zone won, block 11 would be selected and still present. Its removal together
    // with a selection of 0 shows that one area acted, and that it was the later one.
    EXPECT_EQ(BlockIds(report_.sections[0]), std::vector<Int32>{12});
    EXPECT_EQ(editor_.selected_block, 0);

    editor_.hits.clear();
    // The areas are made by hand from here on; a clip this wide leaves their rectangles uncut.
    editor_.hit_clip = {0.0, 0.0, 1e9, 1e9};
    RbHitArea& under = editor_.AddHit(kRbHitButton, 0, 0, 100, 100);
    // The op is set before the next AddHit: adding to the vector may move its elements, after
    // which this reference would no longer be valid.
    under.op = kRbOpHeaderRemove;
    RbHitArea& over = editor_.AddHit(kRbHitButton, 40, 40, 20, 20);
    over.op = kRbOpExport;
    over.disabled = true;
    host_.log.clear();
    EXPECT_FALSE(editor_.OnMouse(50, 50, false));
    EXPECT_TRUE(host_.log.empty()) << "a disabled button on top takes the press and ignores it";
    EXPECT_EQ(editor_.HitTest(10, 10), 0);
    // Areas include their left and top edges but not the right and bottom ones. The upper area
    // spans 40 to 60, so 59.9 hits it with index 1, while 60 falls through to the area below,
    // index 0.
    EXPECT_EQ(editor_.HitTest(59.9, 59.9), 1);
    EXPECT_EQ(editor_.HitTest(60, 50), 0);
    // The clip cuts the area.
    editor_.hits[1].clip_bottom = 45;
    EXPECT_EQ(editor_.HitTest(50, 50), 0);
    // The lower area ends at 100, so nothing lies under 150, and -1 is the answer for no area.
    EXPECT_EQ(editor_.HitTest(150, 50), -1);
}

TEST_F(RbEditorOps, APressOnNothingEndsAnEditKeepingItsText) {
    Edit(kRbFieldSectionTitle, 2);
    editor_.OnKey('X', 0, "X");
    EXPECT_FALSE(editor_.OnMouse(2, 2000, false)) << "the well beside the sheet";
    EXPECT_EQ(editor_.edit_field.kind, kRbFieldNone);
    EXPECT_EQ(report_.sections[1].title, "XViews");

    // A press into the edited field keeps the edit; a press into another field moves it there.
    Edit(kRbFieldSectionTitle, 2);
    const RbHitArea* field = Find({kRbHitTextField, 0, 2, 0, 0, 0, kRbFieldSectionTitle});
    ASSERT_NE(field, nullptr);
    // A press near the right end, past the text, puts the caret after the last letter. It also
    // starts a drag in mode 1, which has to be ended before the next press is tried.
    EXPECT_TRUE(editor_.OnMouse(field->x + field->w - 2, field->y + 5, false));
    EXPECT_EQ(editor_.drag_mode, 1);
    editor_.EndDrag();
    EXPECT_EQ(editor_.caret, report_.sections[1].title.size());
    const RbHitArea* other = Find({kRbHitTextField, 0, 0, 0, 0, 0, kRbFieldTitle});
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(editor_.OnMouse(other->x + 1, other->y + 5, false));
    EXPECT_EQ(editor_.edit_field.kind, kRbFieldTitle);
    // Moving to another field begins a new edit, and edit_original takes the text that field held
    // at that moment.
    EXPECT_EQ(editor_.edit_original, "Hall");
}

class RbEditorScroll : public testing::EditorInputTest {
protected:
    // A short window, so that the Edit view scrolls.
    void PaintShort() {
        // The layout is made anew from the current report, so sections must be added before this
        // call. At scale 1 the top bar takes 44 of the 644 rows and leaves a body of 600.
        map_ = RbContinuousLayout(report_, scene_, {});
        editor_.SetLayout(nullptr, &map_);
        ASSERT_TRUE(short_.Begin(1332, 644));
        editor_.Paint(short_, 1332, 644, 1.0);
        short_.End();
    }
    RbCanvas short_;
};

TEST_F(RbEditorScroll, AScrollBarPressCentresTheThumbAndADragKeepsThePointerOnIt) {
    for (int i = 0; i < 4; ++i) report_.sections.push_back(report_.sections[0]);
    PaintShort();
    const double content = editor_.content_height[0];
    const double view = editor_.body_height;
    ASSERT_DOUBLE_EQ(view, 600);
    // Content of more than twice the view keeps the thumb under 300 long. A press at 400 then lies
    // below the thumb, and the later drag to 450 still ends short of the track's end, so no
    // clamping disturbs the sums.
    ASSERT_GT(content, 2 * view);
    const RbHitArea* bar = Find({kRbHitEditScroll});
    ASSERT_NE(bar, nullptr);
    // The thumb is to the view as the view is to the content, but at least 26 long. With a content
    // of 2400, for example, it is 150 long, the track 450 and the range 1800; a press at 400 then
    // scrolls to 1800 * (400 - 75) / 450 = 1300.
    const double length = std::max(view * view / content, 26.0);
    const double track = view - length;
    const double range = content - view;

    // Below the thumb: the thumb's middle comes to the pointer.
    const double y = 44 + 400;
    EXPECT_TRUE(editor_.OnMouse(bar->x + 5, y, false));
    EXPECT_EQ(editor_.drag_mode, 2);
    EXPECT_NEAR(editor_.scroll[0], range * (400 - length / 2) / track, 1e-9);
    EXPECT_NEAR(editor_.drag_offset, length / 2, 1e-9);

    // Dragging 50 down moves the thumb by 50: the pointer keeps its place on it.
    EXPECT_TRUE(editor_.OnDrag(bar->x + 5, y + 50));
    // Turns the scroll back into the thumb's position, the reverse of the sum for the press:
    // scroll over range gives the share of the track, and 44 is the height of the top bar.
    const double thumb_top = 44 + editor_.scroll[0] / range * track;
    EXPECT_NEAR(y + 50 - thumb_top, length / 2, 1e-9);
    EXPECT_FALSE(editor_.OnDrag(bar->x + 5, y + 50)) << "no move, no change";

    // Never past the ends.
    editor_.OnDrag(bar->x, 5000);
    EXPECT_DOUBLE_EQ(editor_.scroll[0], range);
    editor_.OnDrag(bar->x, -5000);
    EXPECT_DOUBLE_EQ(editor_.scroll[0], 0);
    editor_.EndDrag();
    EXPECT_FALSE(editor_.OnDrag(bar->x, 300));

    // A press on the thumb does not move it.
    editor_.scroll[0] = 0;
    // Three below the top of a thumb that starts at the top of the track: the scroll stays, and
    // drag_offset records the 3, so that a following drag would hold the thumb at that point.
    EXPECT_TRUE(editor_.OnMouse(bar->x + 5, 44 + 3, false));
    EXPECT_DOUBLE_EQ(editor_.scroll[0], 0);
    EXPECT_DOUBLE_EQ(editor_.drag_offset, 3);
}

// Positive steps scroll towards the start, 48 units each times the scale: 300 less 3 * 48 is 156,
// and at scale 1.5 one step is 72. The result is held between 0 and the range, and OnWheel returns
// whether the scroll changed, so a step up at 0 gives false.
TEST_F(RbEditorScroll, WheelStepsOf48UnitsWithinTheContent) {
    for (int i = 0; i < 4; ++i) report_.sections.push_back(report_.sections[0]);
    PaintShort();
    const double range = editor_.content_height[0] - editor_.body_height;
    struct Case {
        double scale, from, steps, to;
        bool moved;
    };
    const Case cases[] = {
        {1.0, 300, 3, 300 - 144, true}, {1.0, 100, 3, 0, true},    {1.5, 300, 1, 300 - 72, true},
        {1.0, 0, 2, 0, false},          {1.0, 100, -2, 196, true}, {1.0, range - 10, -3, range, true},
    };
    for (const Case& c : cases) {
        editor_.scale = c.scale;
        editor_.view = 0;
        editor_.scroll[0] = c.from;
        EXPECT_EQ(editor_.OnWheel(0, 0, c.steps), c.moved) << c.from << " " << c.steps;
        EXPECT_DOUBLE_EQ(editor_.scroll[0], c.to) << c.from << " " << c.steps;
    }
    // The Pages view scrolls its own scroll.
    editor_.scale = 1.0;
    editor_.view = 1;
    // Set by hand because this test does not paint the Pages view. Without a content longer than
    // the body there would be no room to scroll, and 100 - 48 = 52 could not be reached.
    editor_.content_height[1] = 5000;
    editor_.scroll = {100, 100};
    EXPECT_TRUE(editor_.OnWheel(0, 0, 1));
    EXPECT_DOUBLE_EQ(editor_.scroll[0], 100);
    EXPECT_DOUBLE_EQ(editor_.scroll[1], 52);
}

TEST_F(RbEditorOps, HoverFollowsTheLastEnabledButtonUnderThePointer) {
    Paint();
    const RbHitArea* remove = Find(Button(kRbOpBlockRemove, 1, 12));
    ASSERT_NE(remove, nullptr);
    const double x = remove->x + 5, y = remove->y + 5;
    EXPECT_TRUE(editor_.SetHover(x, y));
    EXPECT_EQ(editor_.hover_key, (std::array<Int32, 5>{kRbOpBlockRemove, 1, 12, 0, 0}));
    EXPECT_EQ(editor_.mouse_x, x);
    // SetHover returns whether the hovered control changed, not whether the pointer moved.
    EXPECT_FALSE(editor_.SetHover(x + 1, y)) << "the same button";
    // Over the block's select zone only.
    EXPECT_TRUE(editor_.SetHover(remove->x - 100, y));
    EXPECT_EQ(editor_.hover_key[0], kRbOpBlockSelect);
    EXPECT_TRUE(editor_.SetHover(-1, -1));
    EXPECT_EQ(editor_.hover_index, -1);
    // With nothing hovered the fourth entry is -1, whereas the remove button's key has 0 there;
    // the empty key thus differs from a real one in more than its op.
    EXPECT_EQ(editor_.hover_key, (std::array<Int32, 5>{0, 0, 0, -1, 0}));
}

}  // namespace
}  // namespace cinema
