// The flow elements of table blocks (with the lens-shift legend) and of frame blocks.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "report/rb_flow.h"
#include "report/rb_frame_placement.h"
#include "report/rb_text.h"

namespace cinema {

namespace {

constexpr double kRowTop = 3.0;  // the first band of a table row starts this far below the row's top
constexpr double kCellPadding = 4.0;
constexpr double kSubRowIndent = 12.0;
constexpr double kNoteRowIndent = 16.0;
// Leaves the note 4 short of the right edge: 472 - 16 - 4.
constexpr double kNoteRowWidth = 452.0;
// The body width less the cell padding on both sides: 472 - 2 x 4.
constexpr double kEmptyTableWidth = 464.0;
constexpr double kCaptionInset = 7.0;
constexpr double kCaptionBottom = 5.0;
constexpr double kNarrowestCaption = 8.0;
constexpr double kLegendGap = 4.0;

constexpr const char* kLensShiftLegend =
    "In red: the lens ran out on that axis. The figure IS what the machine is dialled to \xE2\x80\x94 it is "
    "the "
    "end of the shift's travel \xE2\x80\x94 and the machine stays parallel to the others, so its image lands "
    "off "
    "the one they share. A lens, throw ratio or shift in red on a projector's own line is one the plugin "
    "held "
    "or replaced: the note under the line says what was asked and what is used.";
constexpr const char* kDot = " \xC2\xB7 ";

std::vector<std::string> Wrap(const std::string& text, const RbTextStyle& style, double width) {
    return RbWrap(text, style.size, style.bold, width);
}

double Bands(const RbTextStyle& style, std::size_t lines) {
    return style.Band() * static_cast<double>(lines);
}

// ASCII letters upper-cased byte by byte; every other byte, those of UTF-8 sequences included, stays.
std::string AsciiUpper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// Moves the clip rectangle along with the item, since both are in the same space; a picture would
// otherwise be cut at its old place. A negative dy moves up, as the split frame rows need.
void MoveDown(RbPageItems& items, double dy) {
    for (RbPageItem& item : items) {
        item.y += dy;
        item.clip_y += dy;
    }
}

// A piece of a table in its own space (y 0 at its top).
struct TablePiece {
    RbPageItems items;
    double height = 0.0;
};

// `edges` must hold one entry more than there are titles, as RbTableColumnEdges returns it. Titles
// are upper-cased before they are wrapped, so that the widths measured are those of the letters
// drawn.
TablePiece HeaderPiece(const RbTable& table, const std::vector<double>& edges) {
    TablePiece header;
    std::size_t most = 1;
    for (std::size_t k = 0; k < table.column_titles.size(); ++k) {
        const std::vector<std::string> lines = Wrap(AsciiUpper(table.column_titles[k]), kRbTableHeader,
                                                    edges[k + 1] - edges[k] - 2 * kCellPadding);
        RbAddLines(header.items, lines, edges[k] + kCellPadding, kRowTop, kRbTableHeader, kRbMuted);
        most = std::max(most, lines.size());
    }
    // The tallest title sets the height. Text starts 3 down, and the rule at bands + 6 leaves 3
    // below it: with one line the band is 11.625, the rule lies at 17.625 and the height is
    // 18.625.
    const double bands = Bands(kRbTableHeader, most);
    RbAddRule(header.items, bands + 6.0, kRbRuleGrey);
    header.height = bands + 7.0;
    return header;
}

// Closes a row of `bands` height with its light grey rule.
TablePiece RowPiece(RbPageItems items, double bands) {
    // The same spacing as the header's, so a row with one line of cell text has a band of 13.95
    // and a height of 20.95. The caller says how high the text is; the items are not measured.
    RbAddRule(items, bands + 6.0, kRbLightGrey);
    return {std::move(items), bands + 7.0};
}

// Stands in for the rows of an empty table and has a row's shape, so that RbAppendTable can stack
// or split it like any other.
TablePiece NoteOnlyPiece(const RbTable& table) {
    RbPageItems items;
    const std::vector<std::string> lines = Wrap(table.note, kRbTableCell, kEmptyTableWidth);
    RbAddLines(items, lines, kCellPadding, kRowTop, kRbTableCell, kRbMuted);
    return RowPiece(std::move(items), Bands(kRbTableCell, lines.size()));
}

// One row; `any_red` is set when one of its cells is drawn in alert red.
TablePiece RowPiece(const RbTableRow& row, const RbBlock& block, const std::vector<double>& edges,
                    bool& any_red) {
    RbPageItems items;
    // A note ignores the columns: its first cell alone is read and runs across the table. It
    // returns before the red check, so it never calls for the legend.
    if (row.style == kRbRowNote) {
        const std::string text = row.cells.empty() ? std::string() : row.cells[0].text;
        const std::vector<std::string> lines = Wrap(text, kRbSmallText, kNoteRowWidth);
        RbAddLines(items, lines, kNoteRowIndent, kRowTop, kRbSmallText, kRbAccent);
        return RowPiece(std::move(items), Bands(kRbSmallText, lines.size()));
    }
    // A row shorter than the header leaves its last columns blank, and cells beyond the last
    // column are not drawn.
    const std::size_t columns = std::min(edges.size() - 1, row.cells.size());
    std::size_t most = 1;
    for (std::size_t k = 0; k < columns; ++k) {
        const RbTableCell& cell = row.cells[k];
        // Only the first column of a sub row is indented. The indent also comes off the wrap
        // width, so in a column 118 wide the text gets 118 - 8 - 12 = 98.
        const double indent = row.style == kRbRowSub && k == 0 ? kSubRowIndent : 0.0;
        const bool red = block.flag_out_of_range && cell.out_of_range;
        // Adds to what earlier rows found and never clears it, as one flag serves the whole table.
        any_red = any_red || red;
        // Red goes before the muted colour of a sub row.
        const RbColour& colour = red ? kRbAlertRed : row.style == kRbRowSub ? kRbMuted : kRbInk;
        const std::vector<std::string> lines =
            Wrap(cell.text, kRbTableCell, edges[k + 1] - edges[k] - 2 * kCellPadding - indent);
        RbAddLines(items, lines, edges[k] + kCellPadding + indent, kRowTop, kRbTableCell, colour);
        most = std::max(most, lines.size());
    }
    return RowPiece(std::move(items), Bands(kRbTableCell, most));
}

// An item of the kind covering the frame.
RbPageItem& AddFrameItem(RbPageItems& items, Int32 kind, const RbFrameRect& r) {
    RbPageItem& item = items.emplace_back();
    item.kind = kind;
    item.x = r.x;
    item.y = r.y;
    item.w = r.w;
    item.h = r.h;
    return item;
}

void AddBox(RbPageItems& items, const RbFrameRect& r, bool dashed) {
    RbPageItem& box = AddFrameItem(items, kRbItemBox, r);
    box.colour = kRbRuleGrey;
    box.line_width = 1.0;
    box.dashed = dashed;
}

void AddPicture(RbPageItems& items, const RbFrameRect& r, Int32 block_id, Int32 frame_index) {
    RbPageItem& picture = AddFrameItem(items, kRbItemPicture, r);
    picture.block_id = block_id;
    picture.frame_index = frame_index;
}

// What a frame shows under its placeholder: the view's short name (with the projector's resolution in a
// block of every projector's view), "Missing camera" for a source nothing was captured of, and the
// frame's test-pattern and solo marks.
std::string FrameLabel(const RbBlock& block, const RbSceneData& scene, Int32 i) {
    std::string label;
    // The source may name a view the scene does not have; the label then says so and the marks
    // below are still added.
    if (const RbSceneView* view = scene.FindView(block.FrameSource(scene, i))) {
        label = view->short_name;
        // A width of 0 or less leaves the resolution out of the label.
        if (block.kind == kRbBlockAllViews && view->resolution_width > 0) {
            label += kDot + std::to_string(view->resolution_width) + " \xC3\x97 " +
                     std::to_string(view->resolution_height);
        }
    } else {
        label = "Missing camera";
    }
    if (block.FrameShowsPattern(scene, i)) label += std::string(kDot) + "test pattern";
    if (block.FrameSolo(scene, i)) label += std::string(kDot) + "alone";
    return label;
}

}  // namespace

void RbAppendFrameItems(const RbBlock& block, const RbSceneData& scene, Int32 i, Int32 state,
                        const RbFrameRect& r, RbPageItems& items) {
    // `items` may already hold other frames, whose clips must stay as they are; only items from
    // here on are clipped to this frame.
    const std::size_t first = items.size();
    std::string caption;
    switch (state) {
        case kRbFrameReady:
            AddPicture(items, r, block.id, i);
            AddBox(items, r, false);
            break;
        case kRbFrameQueued:
            RbAddFill(items, r.x, r.y, r.w, r.h, kRbLightGrey);
            AddBox(items, r, true);
            caption = "Rendering\xE2\x80\xA6" + std::string(kDot) + FrameLabel(block, scene, i);
            break;
        // Any state other than ready or queued, unknown values included, is shown as a frame
        // without a picture.
        default:
            AddBox(items, r, true);
            caption = "Render" + std::string(kDot) + FrameLabel(block, scene, i);
            break;
    }
    if (!caption.empty()) {
        // The inset comes off both sides, but the wrap width never drops below 8: a frame 20 wide
        // would leave 6 and gets 8. What then sticks out is cut by the clip set below.
        const std::vector<std::string> lines =
            Wrap(caption, kRbSmallText, std::max(r.w - 2 * kCaptionInset, kNarrowestCaption));
        // The caption is anchored at the foot: its last band ends 5 above the frame's bottom and
        // more lines push it upwards. Two lines of 12.4 start 29.8 above the bottom.
        RbAddLines(items, lines, r.x + kCaptionInset,
                   r.y + r.h - kCaptionBottom - Bands(kRbSmallText, lines.size()), kRbSmallText, kRbMuted);
    }
    for (std::size_t k = first; k < items.size(); ++k) {
        RbPageItem& item = items[k];
        item.clip = true;
        item.clip_x = r.x;
        item.clip_y = r.y;
        item.clip_w = r.w;
        item.clip_h = r.h;
    }
}

std::vector<double> RbTableColumnEdges(const RbTable& table) {
    const std::size_t n = table.column_titles.size();
    double sum = 0.0;
    for (const double w : table.column_weights) sum += w;
    // Weights are shares of their own sum, so they need not add up to 1: 1, 2, 1 over 472 gives
    // the edges 0, 118, 354, 472. The lower bound on the sum also keeps the division away from
    // zero.
    const bool weighted = table.column_weights.size() == n && sum > 1e-6;
    std::vector<double> edges(n + 1, 0.0);
    // Without columns the loop does not run and the single edge 0 is returned, so the even share
    // never divides by zero.
    for (std::size_t k = 0; k < n; ++k) {
        edges[k + 1] = edges[k] + (weighted ? kRbBodyWidth * table.column_weights[k] / sum
                                            : kRbBodyWidth / static_cast<double>(n));
    }
    return edges;
}

void RbAppendTableBlock(const RbBlock& block, const RbSceneData& scene, RbFlow& flow, double heading) {
    RbAppendTable(RbBuildTable(block.table_kind, scene), block, flow, heading);
}

void RbAppendTable(const RbTable& table, const RbBlock& block, RbFlow& flow, double heading) {
    if (table.column_titles.empty()) return;
    const std::vector<double> edges = RbTableColumnEdges(table);
    TablePiece header = HeaderPiece(table, edges);

    // Collected over the rows that are drawn; a sub row left out below cannot bring up the legend.
    bool any_red = false;
    std::vector<TablePiece> rows;
    // Looks at the table's own rows, not at those left after folding: a table with nothing but
    // folded sub rows shows its header alone, not the note.
    if (table.rows.empty()) {
        rows.push_back(NoteOnlyPiece(table));
    } else {
        for (const RbTableRow& row : table.rows) {
            if (row.style == kRbRowSub && !block.expand_stacks) continue;
            rows.push_back(RowPiece(row, block, edges, any_red));
        }
    }

    // Every piece is measured before the choice between one element and many, since the choice
    // rests on the sum. A header and three rows of one line each make 18.625 + 3 x 20.95 = 81.475.
    double height = header.height;
    for (const TablePiece& row : rows) height += row.height;
    if (height <= RbFirstElementRoom(heading)) {
        RbFlowElement element;
        element.gap = kRbBlockGap;
        element.height = height;
        element.items = std::move(header.items);
        // Each row was laid out from y 0, so it is moved down by the height of all pieces above
        // it.
        double top = header.height;
        for (TablePiece& row : rows) {
            MoveDown(row.items, top);
            element.items.insert(element.items.end(), std::make_move_iterator(row.items.begin()),
                                 std::make_move_iterator(row.items.end()));
            top += row.height;
        }
        flow.push_back(std::move(element));
    } else {
        // Taken before the header is pushed, so it is the header's own index in the whole flow.
        // The rows store it as a number, so elements before the header must not be added or
        // removed later.
        const auto header_index = static_cast<Int32>(flow.size());
        // The reference may dangle once the loop below adds a row, so the header is filled in
        // completely first.
        RbFlowElement& head = flow.emplace_back();
        head.gap = kRbBlockGap;
        head.height = header.height;
        head.items = std::move(header.items);
        head.keep_with_next = true;
        for (TablePiece& row : rows) {
            // The gap stays 0, so rows on the same page join as they do in a table kept whole.
            RbFlowElement& element = flow.emplace_back();
            element.height = row.height;
            element.items = std::move(row.items);
            element.repeat_element = header_index;
        }
    }
    // The legend is an element of its own in both cases and was not counted in the height tested
    // above.
    RbAddLensShiftLegend(flow, any_red);
}

void RbAddLensShiftLegend(RbFlow& flow, bool any_red) {
    if (!any_red) return;
    RbFlowElement& legend = flow.emplace_back();
    legend.gap = kLegendGap;
    const std::vector<std::string> lines = Wrap(kLensShiftLegend, kRbSmallText, kRbBodyWidth);
    RbAddLines(legend.items, lines, 0.0, 0.0, kRbSmallText, kRbAlertRed);
    legend.height = Bands(kRbSmallText, lines.size());
}

void RbAppendFrameBlock(const RbBlock& block, const RbSceneData& scene, const RbFrameStateFn& frame_state,
                        RbFlow& flow, double heading) {
    const RbFramePlacement placement = RbFramesInSheetUnits(block, scene, heading);
    RbPageItems frames;
    // With one entry more than there are frames, frame i owns the items from firsts[i] up to
    // firsts[i + 1], even the last one.
    std::vector<std::size_t> firsts;  // the first item of each frame, and the end of the last
    for (std::size_t i = 0; i < placement.rects.size(); ++i) {
        const auto index = static_cast<Int32>(i);
        const Int32 state = frame_state ? frame_state(block.id, index) : kRbFrameNoPicture;
        firsts.push_back(frames.size());
        RbAppendFrameItems(block, scene, index, state, placement.rects[i], frames);
    }
    firsts.push_back(frames.size());
    // A block of every projector's view in a scene without one has no frame: it says so in its caption's
    // place.
    const std::string text =
        block.kind == kRbBlockAllViews && placement.rects.empty() ? kRbNoProjectorViews : block.caption;
    std::vector<std::string> caption;
    // An empty caption gives no lines and a caption height of 0, though the gap below the frames
    // is still counted in the element's height.
    if (!text.empty()) caption = Wrap(text, kRbTableCell, kRbBodyWidth);
    const double caption_height = Bands(kRbTableCell, caption.size());

    // Where the first element's content begins on a page it opens: the body's top, its gap dropped, or
    // below the heading it starts beside and its gap.
    const double above = heading > 0.0 ? heading + kRbBlockGap : 0.0;
    const double whole = placement.height + kRbFrameCaptionGap + caption_height;
    // The second test matters only when there is no heading. Up to one row of frames cannot be
    // divided, so it may use the 8 of its gap, which is dropped at a page's top: content 5 short
    // of the body height fails the first test and passes this one. Beside a heading both tests ask
    // the same.
    if (whole <= RbFirstElementRoom(heading) ||
        (placement.rows.size() < 2 && above + whole <= kRbBodyHeight)) {
        RbFlowElement& element = flow.emplace_back();
        element.gap = kRbBlockGap;
        element.items = std::move(frames);
        element.height = placement.height + kRbFrameCaptionGap;
        RbAddLines(element.items, caption, 0.0, element.height, kRbTableCell, kRbMuted);
        element.height += caption_height;
        return;
    }
    // Taller than a page: an element per row of frames (one without items when there is no frame), the
    // rows' gutter as the gap between them.
    for (std::size_t r = 0; r < std::max<std::size_t>(placement.rows.size(), 1); ++r) {
        RbFlowElement& element = flow.emplace_back();
        element.gap = r == 0 ? kRbBlockGap : kRbFrameGutter;
        if (placement.rows.empty()) continue;
        const RbFrameRow& row = placement.rows[r];
        // A row covers the frames from row.first up to but not including row.end, which `firsts`
        // turns into a range of items. The items are moved out, so no frame may belong to two
        // rows.
        element.items.assign(
            std::make_move_iterator(frames.begin() + static_cast<std::ptrdiff_t>(firsts[row.first])),
            std::make_move_iterator(frames.begin() + static_cast<std::ptrdiff_t>(firsts[row.end])));
        // The frames were placed in the block's space; taking off the row's top makes the row
        // start at 0 in its own element.
        MoveDown(element.items, -row.top);
        element.height = row.height;
    }
    // The caption below the last row while the two fit a page, else a line an element as a text's, the
    // first kept with the last row.
    RbFlowElement& last = flow.back();
    // Added whether or not the caption fits here, so that a caption split into lines also stands
    // clear of the frames.
    last.height += kRbFrameCaptionGap;
    // A single row is also the block's first element and shares its page with the heading. With
    // more rows the last can open a page by itself, where its gap is dropped.
    const double last_above = placement.rows.size() < 2 ? above : 0.0;
    if (last_above + last.height + caption_height <= kRbBodyHeight) {
        RbAddLines(last.items, caption, 0.0, last.height, kRbTableCell, kRbMuted);
        last.height += caption_height;
        return;
    }
    // Set before the loop, whose first emplace_back may invalidate `last`. Without a caption the
    // row must not hold on to whatever follows the block.
    last.keep_with_next = !caption.empty();
    for (const std::string& line : caption) {
        RbFlowElement& element = flow.emplace_back();
        element.height = kRbTableCell.Band();
        RbAddText(element.items, 0.0, kRbTableCell.Baseline(), line, kRbTableCell.size, kRbTableCell.bold,
                  kRbMuted);
    }
}

}  // namespace cinema
