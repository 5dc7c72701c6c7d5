// The editor's pointer input and operations: the hit test over the last paint's hit areas, the press that
// dispatches by hit kind, the drags of a text selection and of the scroll bars, the wheel, the hover, and
// the operations that change the report in place, change the view or ask the window for an action.
#include <algorithm>
#include <iterator>
#include <utility>

#include "report/editor/rb_editor.h"

namespace cinema {
namespace {

struct OpName {
    Int32 op;
    Int32 arg;  // -1 any
    const char* name;
};
// RbOpName reads this table from the top and takes the first entry that fits. Adding a section is
// the one operation with several names: its argument holds two bits, 1 for the top and 2 for a new
// page, so 3 is "add_page_top". AddSection reads the same bits.
constexpr OpName kOpNames[] = {
    {kRbOpDemo, -1, "demo"},
    {kRbOpReload, -1, "reload"},
    {kRbOpRenderAll, -1, "render_all"},
    {kRbOpExport, -1, "export"},
    {kRbOpSectionUp, -1, "sec_up"},
    {kRbOpSectionDown, -1, "sec_down"},
    {kRbOpSectionRemove, -1, "sec_remove"},
    {kRbOpBlockRemove, -1, "blk_remove"},
    {kRbOpAddText, -1, "add_text"},
    {kRbOpAddRender, -1, "add_render"},
    {kRbOpAddTable, -1, "add_table"},
    {kRbOpAddAllVps, -1, "add_allvps"},
    {kRbOpRenderBlock, -1, "render_block"},
    {kRbOpLayout, -1, "layout"},
    {kRbOpPattern, -1, "pattern"},
    {kRbOpAllPattern, -1, "allpattern"},
    {kRbOpQuality, -1, "quality"},
    {kRbOpRatio, -1, "ratio"},
    {kRbOpCamera, -1, "camera"},
    {kRbOpVpCols, -1, "vpcols"},
    {kRbOpSource, -1, "source"},
    {kRbOpSolo, -1, "solo"},
    {kRbOpAllSolo, -1, "allsolo"},
    {kRbOpModeEdit, -1, "mode_edit"},
    {kRbOpModePages, -1, "mode_pages"},
    {kRbOpSectionBreak, -1, "sec_break"},
    {kRbOpBlockSelect, -1, "blk_select"},
    {kRbOpBlockUp, -1, "blk_up"},
    {kRbOpBlockDown, -1, "blk_down"},
    {kRbOpHeaderAdd, -1, "header_add"},
    {kRbOpHeaderRemove, -1, "header_remove"},
    {kRbOpAddSection, 0, "add_section_end"},
    {kRbOpAddSection, 1, "add_section_top"},
    {kRbOpAddSection, 2, "add_page_end"},
    {kRbOpAddSection, 3, "add_page_top"},
    {kRbOpExpandStacks, -1, "expandstacks"},
    {kRbOpFlagRange, -1, "flagrange"},
};

// Swaps items i and i + step of the list; false when that leaves the list.
template <typename T>
bool SwapWithNeighbour(std::vector<T>& list, std::size_t i, int step) {
    // Only the sign of step counts. The first item cannot go up nor the last one down, and the
    // range is checked before any index is formed.
    if (step < 0 ? i == 0 : i + 1 >= list.size()) return false;
    std::swap(list[i], list[step < 0 ? i - 1 : i + 1]);
    return true;
}

// Toggles one frame's bit. The list grows only as far as needed and new bits start as false, so
// flipping index 2 of an empty list gives false, false, true. The index must not be negative,
// which ApplyOp checks first.
void Flip(std::vector<bool>& bits, Int32 index) {
    const std::size_t i = static_cast<std::size_t>(index);
    if (bits.size() < i + 1) bits.resize(i + 1, false);
    bits[i] = !bits[i];
}

}  // namespace

// Gives an empty string for an operation without a name, and also for a section argument outside 0
// to 3.
std::string RbOpName(Int32 op, Int32 arg) {
    for (const OpName& entry : kOpNames) {
        if (entry.op == op && (entry.arg < 0 || entry.arg == arg)) return entry.name;
    }
    return {};
}

// Goes from the last area to the first, because later areas lie on top of earlier ones. Returns -1
// when no area holds the point; the loop also copes with an empty list, as i is tested before it
// is lowered.
Int32 RbEditor::HitTest(double x, double y) const {
    for (std::size_t i = hits.size(); i-- > 0;) {
        if (hits[i].Contains(x, y)) return static_cast<Int32>(i);
    }
    return -1;
}

// Finds the topmost area and dispatches on its kind. The result is true only for text fields and
// scroll bars, the presses that OnDrag can carry on; buttons, menus and checkboxes are done when
// the call returns.
bool RbEditor::OnMouse(double x, double y, bool double_click) {
    const Int32 index = HitTest(x, y);
    const RbHitArea* winner = index >= 0 ? &hits[static_cast<std::size_t>(index)] : nullptr;
    // A press anywhere but in the field being edited ends the edit, even one that hits nothing.
    // This comes before the dispatch, so an operation does not start with the old field still
    // open.
    if (edit_field.kind != kRbFieldNone &&
        !(winner && winner->kind == kRbHitTextField && winner->field == edit_field)) {
        EndEdit();
    }
    if (!winner) return false;
    // The operation may repaint and so rebuild the hit areas: it works on a copy.
    const RbHitArea hit = *winner;
    switch (hit.kind) {
        case kRbHitButton:
            // A disabled button still takes the press, so nothing that lies under it reacts.
            if (!hit.disabled) ApplyOp(hit);
            return false;
        case kRbHitTextField:
            TextPress(hit, x, y, double_click);
            return true;
        case kRbHitDropdown:
            ShowOpMenu(hit);
            return false;
        case kRbHitCheckbox:
        case kRbHitLayoutChoice:
            ApplyOp(hit);
            return false;
        case kRbHitEditScroll:
        case kRbHitPagesScroll:
            ScrollBarPress(hit, y);
            return true;
        default:
            return false;
    }
}

namespace {

// The quantities of a view's scroll bar: thumb length, track and the scroll range.
struct ScrollGeometry {
    double length;
    double track;
    double range;
};

// The thumb takes the same share of the bar as the view does of the content, but at least
// min_thumb. Content 2000 in a view of 500 gives a thumb of 125, a track of 375 and a range of
// 1500. Content shorter than the view gives a negative range, which the callers clamp to no
// scrolling.
ScrollGeometry Geometry(double content, double view, double min_thumb) {
    const double length = std::max(view * view / std::max(content, 1.0), min_thumb);
    return {length, std::max(view - length, 1.0), content - view};
}

}  // namespace

// Starts a thumb drag. With the bar above (range 1500, track 375), a scroll of 600 puts the top of
// the thumb 150 below body_top. A press on the thumb leaves the scroll alone; a press beside it
// first brings the thumb there.
void RbEditor::ScrollBarPress(const RbHitArea& hit, double y) {
    const std::size_t v = hit.kind == kRbHitEditScroll ? 0 : 1;
    const ScrollGeometry g = Geometry(content_height[v], body_height, U(26));
    double top = body_top + scroll[v] / std::max(g.range, 1.0) * g.track;
    if (y < top || y >= top + g.length) {
        // Centres the thumb on the pointer: a press 250 down the bar gives 1500 * (250 - 62.5) /
        // 375 = 750. Near the ends the clamp holds the thumb inside the bar.
        scroll[v] = std::max(0.0, std::min(g.range, g.range * (y - body_top - g.length / 2) / g.track));
        // Worked out again from the clamped scroll, since the thumb may not have reached the
        // pointer's centre position.
        top = body_top + scroll[v] / std::max(g.range, 1.0) * g.track;
    }
    // Remembers where the thumb is held. OnDrag subtracts this, so the thumb does not jump at the
    // first move.
    drag_offset = y - top;
    // The drag modes are 0 for none, 1 for a text selection, 2 for the Edit view's bar and 3 for
    // the Pages view's.
    drag_mode = v == 0 ? 2 : 3;
}

// Continues the drag that the press began and returns whether the caret or the scroll really
// moved, so a caller can skip the repaint when it is false.
bool RbEditor::OnDrag(double x, double y) {
    if (drag_mode == 1) {
        // The edit may have ended since the press; there is no caret to move then.
        if (edit_field.kind == kRbFieldNone) return false;
        const std::size_t before = caret;
        caret = CaretFromPoint(x, y);
        return caret != before;
    }
    if (drag_mode == 2 || drag_mode == 3) {
        const std::size_t v = drag_mode == 2 ? 0 : 1;
        const ScrollGeometry g = Geometry(content_height[v], body_height, U(26));
        const double before = scroll[v];
        // The reverse of the thumb position in ScrollBarPress: held 30 below its top with the
        // pointer 180 down the bar, the thumb stands at 150 and the scroll becomes 1500 * 150 /
        // 375 = 600. The inner clamp turns a negative range into 0.
        scroll[v] =
            std::max(0.0, std::min(std::max(g.range, 0.0), g.range * (y - drag_offset - body_top) /
                                                               std::max(body_height - g.length, 1.0)));
        return scroll[v] != before;
    }
    return false;
}

void RbEditor::EndDrag() {
    drag_mode = 0;
}

// Scrolls the current view wherever the pointer is. Positive steps go towards the top: from 100,
// at a scale of 1, one step leads to 52 and three stop at 0. Returns false at either end, where
// nothing moves.
bool RbEditor::OnWheel(double /*x*/, double /*y*/, double steps) {
    const std::size_t v = view == 1 ? 1 : 0;
    const double before = scroll[v];
    scroll[v] =
        std::max(0.0, std::min(std::max(content_height[v] - body_height, 0.0), before - U(48) * steps));
    return scroll[v] != before;
}

// Finds the enabled button under the pointer and returns whether it is another one than before.
// Buttons are compared by what they do and to which item, not by index, because a repaint can
// renumber the areas. Unlike HitTest, it looks past areas of other kinds and disabled buttons.
bool RbEditor::SetHover(double x, double y) {
    mouse_x = x;
    mouse_y = y;
    const std::array<Int32, 5> before = hover_key;
    hover_index = -1;
    // The key for no button. It is set before the search, so leaving a button counts as a change.
    hover_key = {0, 0, 0, -1, 0};
    for (std::size_t i = hits.size(); i-- > 0;) {
        const RbHitArea& hit = hits[i];
        if (hit.kind != kRbHitButton || hit.disabled || !hit.Contains(x, y)) continue;
        hover_index = static_cast<Int32>(i);
        hover_key = {hit.op, hit.section_id, hit.block_id, hit.frame, hit.arg};
        break;
    }
    return hover_key != before;
}

// Carries out a button, checkbox or layout choice. Items are looked up by the ids in the hit area,
// and one that is gone makes the operation do nothing. Changes to the report are made first and
// then told to the host, with a block's id or with -1 for the structure; changes to the view or
// the selection are not reported.
void RbEditor::ApplyOp(const RbHitArea& hit) {
    if (!report || !scene) return;
    auto changed = [&](Int32 block_id) {
        if (host) host->ReportChanged(block_id);
    };
    auto action = [&](Int32 kind, Int32 block_id) {
        if (host) host->Action(kind, block_id);
    };
    auto section_at = [&]() -> std::vector<RbSection>::iterator {
        return std::find_if(report->sections.begin(), report->sections.end(),
                            [&](const RbSection& s) { return s.id == hit.section_id; });
    };
    RbSection* block_section = nullptr;
    std::size_t block_index = 0;
    RbBlock* block = FindBlock(hit.block_id, &block_section, &block_index);

    switch (hit.op) {
        case kRbOpDemo:
        case kRbOpReload:
        case kRbOpRenderAll:
        case kRbOpExport:
            // The offset from the first operation becomes the offset from the first action, so the
            // four operations and their actions must be numbered in the same order without gaps.
            // AddBlock gets its block kind below in the same way.
            action(hit.op - kRbOpDemo + kRbActionDemo, 0);
            return;
        case kRbOpSectionUp:
        case kRbOpSectionDown: {
            const auto it = section_at();
            if (it == report->sections.end()) return;
            const std::size_t i = static_cast<std::size_t>(std::distance(report->sections.begin(), it));
            // A section already at the end it should move towards stays put, and no change is
            // reported.
            if (SwapWithNeighbour(report->sections, i, hit.op == kRbOpSectionUp ? -1 : 1)) changed(-1);
            return;
        }
        case kRbOpSectionRemove: {
            const auto it = section_at();
            if (it == report->sections.end()) return;
            // The ids are copied first because erasing the section destroys its blocks. The host
            // hears of each block and then once of the structure: a section of 3 blocks gives 4
            // calls.
            std::vector<Int32> ids;
            for (const RbBlock& b : it->blocks) ids.push_back(b.id);
            report->sections.erase(it);
            for (Int32 id : ids) changed(id);
            changed(-1);
            return;
        }
        case kRbOpBlockRemove:
            if (!block) return;
            block_section->blocks.erase(block_section->blocks.begin() +
                                        static_cast<std::ptrdiff_t>(block_index));
            // Takes the id from the hit area, as block no longer points to the removed block after
            // the erase.
            changed(hit.block_id);
            return;
        case kRbOpAddText:
        case kRbOpAddRender:
        case kRbOpAddTable:
        case kRbOpAddAllVps:
            AddBlock(hit, hit.op - kRbOpAddText + kRbBlockText);
            return;
        case kRbOpRenderBlock:
            // Only asks the host to render; the report itself does not change.
            if (block) action(kRbActionRenderBlock, hit.block_id);
            return;
        case kRbOpLayout:
            if (!block || block->frame_layout == hit.arg) return;
            block->frame_layout = hit.arg;
            changed(hit.block_id);
            return;
        case kRbOpPattern:
        case kRbOpSolo:
            // A negative frame means none and would turn into a huge index in Flip.
            if (!block || hit.frame < 0) return;
            Flip(hit.op == kRbOpPattern ? block->pattern_bits : block->solo_bits, hit.frame);
            changed(hit.block_id);
            return;
        case kRbOpAllPattern:
        case kRbOpAllSolo:
        case kRbOpExpandStacks:
        case kRbOpFlagRange: {
            if (!block) return;
            // A reference to the flag itself, so that the single flip below changes the block. The
            // last branch takes whatever is left: an operation added to these cases needs a branch
            // of its own, or it would toggle flag_out_of_range.
            bool& flag = hit.op == kRbOpAllPattern     ? block->pattern_on_all
                         : hit.op == kRbOpAllSolo      ? block->solo_on_all
                         : hit.op == kRbOpExpandStacks ? block->expand_stacks
                                                       : block->flag_out_of_range;
            flag = !flag;
            changed(hit.block_id);
            return;
        }
        case kRbOpModeEdit:
            view = 0;
            return;
        case kRbOpModePages:
            // The edit is closed and the selection dropped, so neither is carried into the Pages
            // view.
            EndEdit();
            view = 1;
            selected_block = 0;
            return;
        case kRbOpSectionBreak: {
            const auto it = section_at();
            if (it == report->sections.end()) return;
            it->new_page = !it->new_page;
            changed(-1);
            return;
        }
        case kRbOpBlockSelect:
            if (!block) return;
            // Pressing the selected block again deselects it; 0 stands for no selection.
            selected_block = selected_block == hit.block_id ? 0 : hit.block_id;
            return;
        case kRbOpBlockUp:
        case kRbOpBlockDown:
            if (!block) return;
            // Blocks move only within their own section: the first block of a section does not
            // pass into the one before.
            if (SwapWithNeighbour(block_section->blocks, block_index, hit.op == kRbOpBlockUp ? -1 : 1)) {
                changed(-1);
            }
            return;
        case kRbOpHeaderAdd:
        case kRbOpHeaderRemove:
            EndEdit();
            report->header_shown = hit.op == kRbOpHeaderAdd;
            changed(-1);
            return;
        case kRbOpAddSection:
            AddSection(hit.arg);
            return;
        default:
            return;  // the drop-downs act through their menus
    }
}

// Inserts a new block before the block named by the hit area, or at the end of the section when
// that id is 0 or no longer found. The new block becomes the selected one. It relies on ApplyOp
// having checked that there is a report.
void RbEditor::AddBlock(const RbHitArea& hit, Int32 kind) {
    const auto section = std::find_if(report->sections.begin(), report->sections.end(),
                                      [&](const RbSection& s) { return s.id == hit.section_id; });
    if (section == report->sections.end()) return;
    RbBlock block = RbNewBlock(*report, kind);
    // Kept aside because the block is moved into the list before its id is needed for the
    // selection.
    const Int32 id = block.id;
    auto place = section->blocks.end();
    if (hit.block_id != 0) {
        place = std::find_if(section->blocks.begin(), section->blocks.end(),
                             [&](const RbBlock& b) { return b.id == hit.block_id; });
    }
    section->blocks.insert(place, std::move(block));
    selected_block = id;
    if (host) host->ReportChanged(-1);
}

// Adds a section holding one text block. Bit 1 of arg puts it at the front, bit 2 starts it on a
// new page: 2 appends a section on a new page, 1 puts one at the top without a page break.
void RbEditor::AddSection(Int32 arg) {
    RbSection section;
    section.id = report->next_id++;
    section.title = "New section";
    section.new_page = (arg & 2) != 0;
    section.blocks.push_back(RbNewBlock(*report, kRbBlockText));
    if ((arg & 1) != 0) {
        report->sections.insert(report->sections.begin(), std::move(section));
    } else {
        report->sections.push_back(std::move(section));
    }
    if (host) host->ReportChanged(-1);
}

}  // namespace cinema
