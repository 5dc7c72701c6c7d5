/*
 * Paints the search results as a table and reports clicks and column drags on it as actions.
 * SetData copies in the rows, columns and sort state and asks for a redraw; DrawMsg then measures
 * fonts, content and columns afresh before it paints, so the layout always belongs to the data
 * being drawn. Painting runs from back to front: scrolled cells, the frozen pin and name block
 * over them, and the header over the rows, with the clickable areas registered along the way.
 * Column edges are found separately, from the last layout, and a drag redraws the table at each
 * step until the button is let go.
 */
#include "ui/search/results_table.h"

#include <algorithm>
#include <cmath>

#include "host/editor_window.h"
#include "host/input_events.h"
#include "resources/drawing_kit.h"
#include "ui/gui/gadget_input.h"

namespace cinema {

namespace {

constexpr const char* kArrowUp = " \xE2\x86\x91";    // " ↑"
constexpr const char* kArrowDown = " \xE2\x86\x93";  // " ↓"

// Leaves `font` set on the area, so a caller that goes on drawing has to set its own font again,
// as ComputeTableLayout does at its end.
Int32 FontTextWidth(SearchUserArea& area, Int32 font, const std::string& text) {
    area.DrawSetFont(font);
    return TextWidth(&area, text);
}

// A column whose values are figures: numeric, or whose widest value holds a digit (a resolution, say).
bool HoldsFigures(const ResultTableColumn& column) {
    return column.numeric || column.widestText.find_first_of("0123456789") != std::string::npos;
}

}  // namespace

bool ResultsTableArea::GetMinSize(Int32& width, Int32& height) {
    width = 320;
    height = 220;
    return true;
}

// Works in unscrolled coordinates; the drawing code subtracts scrollX itself. With Px leaving
// sizes as they are, leftBlock is 11 + 22 + 10 = 43; a name block of 200 puts the first column at
// 43 + 200 + 10 = 253, and if that column is 60 wide the next starts at 323.
TableLayout ResultsTableArea::ComputeTableLayout(const std::vector<ResultTableColumn>& cols,
                                                 const std::string& widest_name, Int32 name_extra) {
    TableLayout l;
    l.padLeft = Px(11);
    l.pinWidth = Px(22);
    l.gap = Px(10);
    l.padRight = Px(14);
    l.leftBlock = l.padLeft + l.pinWidth + l.gap;
    for (const ResultTableColumn& c : cols) {
        Int32 w = c.width;
        const Int32 w2 = FontTextWidth(*this, c.numeric ? FONT_STRONG : FONT_LABEL, c.widestText) + Px(8);
        // A stored width below 1 means automatic: the wider of the capitalised header and the
        // widest value, each with its own padding. The 16 added to the header is more than the 8
        // added to the value.
        if (w < 1) {
            const Int32 w1 = FontTextWidth(*this, FONT_CAPTION, UpperCaseLabel(c.label)) + Px(16);
            w = std::max(w1, w2);
        } else if (HoldsFigures(c)) {
            // A column of figures keeps the width its longest figure needs: a figure is never cut short.
            w = std::max(w, w2);
        }
        l.columnWidth.push_back(w);
    }
    // The name block stays between 90 and 300 scaled pixels. At scale 1 a widest name of 250 with
    // 14 extra gives 250 + 14 + 18 = 282 and is kept, while one of 290 would give 322 and is held
    // at 300; DrawModelRow then shortens the name to fit.
    const Int32 name = FontTextWidth(*this, FONT_STRONG, widest_name) + name_extra + Px(18);
    l.nameWidth = std::max(Px(90), std::min(Px(300), name));
    Int32 x = l.leftBlock + l.nameWidth + l.gap;
    for (const Int32 w : l.columnWidth) {
        l.columnX.push_back(x);
        x += w + l.gap;
    }
    // With no result columns the vectors are empty and back() must not be called, so the name
    // block alone sets the total.
    l.totalWidth = l.columnX.empty() ? l.leftBlock + l.nameWidth + l.padRight
                                     : l.columnX.back() + l.columnWidth.back() + l.padRight;
    DrawSetFont(currentFont);
    return l;
}

std::string ResultsTableArea::SortLabel(const std::string& text, Int32 field_id) const {
    if (field_id != sortColumn) return text;
    return text + (sortAscending ? kArrowUp : kArrowDown);
}

void ResultsTableArea::SetData(const ResultsTableData& data, Int32 name_extra) {
    rows = data.rows;
    columns = data.columns;
    widestName = data.widestName;
    nameExtra = name_extra;
    sortColumn = data.sortColumn;
    sortAscending = data.sortAscending;
    // A kept offset may lie beyond the end of a shorter result list; the ClampScroll calls in
    // Measure deal with that on the next draw.
    if (!data.keepScroll) {
        scrollX = 0;
        scrollY = 0;
    }
    Redraw();
}

// Depends on the font heights that Measure stores, so it gives real heights only once those are
// read. With fh4_ 14 and fh7_ 11, a model row is 31 high, a top-level group 27 and a deeper group
// 22.
Int32 ResultsTableArea::RowHeight(const ResultRow& row) const {
    if (!row.isGroup) return fh4_ + 17;
    return row.level == 0 ? fh4_ + 13 : fh7_ + 11;
}

// The order matters: font heights come first because the header and RowHeight are built from them,
// then the content height, then the columns. UseFont(FONT_LABEL) also leaves the label font
// current, which the model rows count on.
void ResultsTableArea::Measure() {
    DrawSetFont(FONT_CAPTION);
    fh7_ = FontHeight();
    UseFont(FONT_LABEL);
    fh4_ = FontHeight();
    headerHeight = fh7_ + 13;
    minColumnWidth = Px(40);
    scrollbarMargin = Px(5);
    scrollTop = headerHeight;
    // Summed in 64 bits and capped at 1 << 30 (1073741824), so a very long list cannot overflow
    // the 32-bit contentHeight.
    Int64 content = headerHeight + 6;
    for (const ResultRow& row : rows) content += RowHeight(row);
    contentHeight = static_cast<Int32>(std::min<Int64>(content, 1 << 30));
    ClampScroll();
    // The width being dragged goes into a copy, so `columns` keeps the stored widths until the
    // dialog sends new data. The idle value -99 fails the range test and leaves the copy
    // unchanged.
    std::vector<ResultTableColumn> cols = columns;
    if (resizingColumn >= 0 && resizingColumn < static_cast<Int32>(cols.size())) {
        cols[resizingColumn].width = resizeWidth;
    }
    layout = ComputeTableLayout(cols, widestName, nameExtra);
    contentWidth = layout.totalWidth;
    // Clamped again because contentWidth has only now been updated; the first call still worked
    // with the earlier width.
    ClampScroll();
    frozenRight = layout.leftBlock + layout.nameWidth + layout.gap;
}

void ResultsTableArea::DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer&) {
    BeginDraw(true);
    const Int32 width = GetWidth();
    const Int32 height = GetHeight();
    FillArea(palette.base);
    Measure();
    // When the content is taller than the area, the vertical scrollbar's strip is left free: a
    // width of 600 with a margin of 5 leaves 583 for rows and hit areas.
    const Int32 visible = height < contentHeight ? width - (scrollbarMargin + 12) : width;
    AddHit(0, 0, visible, height, kActionTableEmpty, -1);
    if (rows.empty()) {
        DrawHeader(visible);
        // Without a catalogue no filter can be taken off: the table says what is missing.
        const AreaBox body{0, headerHeight, visible, std::max(height - headerHeight, 0)};
        DrawTextInBox(this, body, layout.padLeft, headerHeight + 12,
                      catalogueLoaded ? "Nothing matches this search." : "No projector catalogue is loaded.",
                      palette.heading, &palette.base);
        DrawTextInBox(this, body, layout.padLeft, headerHeight + fh4_ + 16,
                      catalogueLoaded ? "Take a filter off above, or clear the field."
                                      : "Nothing can be searched until one can be read.",
                      palette.dimText, &palette.base);
    } else {
        // Walks down from the scrolled top, adding up heights because they differ by row kind.
        // Rows wholly above the header's lower edge are skipped but still counted, and the loop
        // stops at the first row below the area, so only rows in view are drawn and get hit areas.
        Int32 y = headerHeight - scrollY;
        for (const ResultRow& row : rows) {
            if (y > height) break;
            const Int32 h = RowHeight(row);
            if (y + h >= headerHeight) {
                if (row.isGroup) {
                    DrawGroupRow(row, y, h, visible);
                } else {
                    DrawModelRow(row, y, h, visible);
                }
            }
            y += h;
        }
        // Drawn after the rows so that it covers the part of a row that has scrolled up beneath
        // it.
        DrawHeader(visible);
        DrawScrollbars();
        if (guideX >= 0 && guideX < width && height > 0) {
            SetPen(kSearchAccent);
            DrawLine(guideX, 0, guideX, height - 1);
        }
    }
    StrokeBorder(kBorderLeft | kBorderBottom | kBorderRoundBottomLeft, 6, kSearchAccentDark);
}

void ResultsTableArea::DrawHeader(Int32 visible) {
    const TableLayout& l = layout;
    SetPen(palette.deep);
    FillRectangle(0, 0, visible - 1, headerHeight - 1);
    UseFont(FONT_CAPTION);
    const Int32 text_y = (headerHeight - fh7_) / 2;
    auto separator = [&](Int32 x) {
        if (x > frozenRight && headerHeight > 4) {
            SetPen(palette.rule);
            DrawLine(x, 2, x, headerHeight - 3);
        }
    };
    for (std::size_t i = 0; i < columns.size() && i < l.columnX.size(); ++i) {
        const Int32 x = l.columnX[i] - scrollX;
        const Int32 w = l.columnWidth[i];
        // Skips columns wholly right of the view or wholly hidden behind the frozen block. One
        // that is partly hidden is drawn in full and painted over afterwards.
        if (x > visible || x + w < frozenRight) continue;
        const std::string label =
            ElideText(this, SortLabel(UpperCaseLabel(columns[i].label), columns[i].fieldId), w);
        const AreaBox box{x, 0, w, headerHeight};
        const Int32 lx = columns[i].numeric ? x + w - TextWidth(this, label) : x;
        DrawTextInBox(this, box, lx, text_y, label, palette.heading, &palette.deep);
        AddHit(x, 0, x + w, headerHeight, kActionColumnHeader, columns[i].fieldId);
        separator(x + w + l.gap / 2);
    }
    // Covers whatever the scrolled column labels left in the frozen area before MODEL is written
    // there. Field id 0 stands for the model name, both for the sort arrow and for the click.
    SetPen(palette.deep);
    FillRectangle(0, 0, frozenRight - 1, headerHeight - 1);
    DrawTextInBox(this, {l.leftBlock, 0, l.nameWidth, headerHeight}, l.leftBlock, text_y,
                  ElideText(this, SortLabel("MODEL", 0), l.nameWidth), palette.heading, &palette.deep);
    AddHit(l.leftBlock, 0, l.leftBlock + l.nameWidth, headerHeight, kActionColumnHeader, 0);
    // The frozen block's own separator sits left of frozenRight, so it is drawn without that test.
    if (headerHeight > 4) {
        SetPen(palette.rule);
        DrawLine(frozenRight - l.gap / 2, 2, frozenRight - l.gap / 2, headerHeight - 3);
    }
    SetPen(palette.rule);
    DrawLine(0, headerHeight - 1, visible - 1, headerHeight - 1);
    UseFont(FONT_LABEL);
}

// Builds the triangle from shrinking lines, with n as its left edge and c as its middle.
// Collapsed, it points right with columns that shorten by two pixels at each step; open, it points
// down with rows from n to n + 8, then n + 1 to n + 7, and so on to a single pixel at n + 4.
void ResultsTableArea::DrawArrow(Int32 n, Int32 c, bool collapsed, const Vector& colour) {
    SetPen(colour);
    if (collapsed) {
        for (Int32 k = 0; k < 3; ++k) DrawLine(n + k, c - 4 + k, n + k, c + 3 - k);
        DrawLine(n + 3, c - 1, n + 3, c);
    } else {
        for (Int32 k = 0; k < 4; ++k) DrawLine(n + k, c - 2 + k, n + 8 - k, c - 2 + k);
        FillRectangle(n + 4, c + 2, n + 4, c + 2);
    }
}

// Group rows ignore scrollX, so label and count stay in view when the columns scroll sideways. The
// top level gets a filled band, deeper levels only an indent: at scale 1 the arrow sits at 20 for
// level 1 and at 33 for level 2. The hit area carries keyIndex, which ToggleGroup uses as an index
// into groupKeys.
void ResultsTableArea::DrawGroupRow(const ResultRow& row, Int32 y, Int32 h, Int32 visible) {
    const Int32 c = y + h / 2;
    const std::string count = std::to_string(row.memberCount);
    if (row.level == 0) {
        SetPen(palette.panel);
        FillRectangle(0, y, visible - 1, y + h - 1);
        SetPen(palette.rule);
        DrawLine(0, y + h - 1, visible - 1, y + h - 1);
        UseFont(FONT_LABEL);
        DrawArrow(Px(11), c, row.collapsed, palette.dimText);
        const AreaBox box{0, y, visible, h};
        const Int32 right = DrawTextInBox(this, box, Px(24), y + (h - fh4_) / 2, row.groupLabel,
                                          palette.heading, &palette.panel);
        DrawTextInBox(this, box, right + 8, y + (h - fh4_) / 2, count, palette.dimText, &palette.panel);
    } else {
        UseFont(FONT_CAPTION);
        const Int32 a = Px(20) + Px(13) * (row.level - 1);
        DrawArrow(a, c, row.collapsed, palette.faintText);
        const AreaBox box{0, y, visible, h};
        const Int32 right = DrawTextInBox(this, box, a + Px(13), y + (h - fh7_) / 2,
                                          UpperCaseLabel(row.groupLabel), palette.dimText, &palette.base);
        DrawTextInBox(this, box, right + 8, y + (h - fh7_) / 2, count, palette.faintText, &palette.base);
        // Model rows draw their cells without choosing a font first, so the label font has to be
        // put back here.
        UseFont(FONT_LABEL);
    }
    AddHit(0, y, visible, y + h, kActionGroupRow, row.keyIndex);
}

void ResultsTableArea::DrawModelRow(const ResultRow& row, Int32 y, Int32 h, Int32 visible) {
    const TableLayout& l = layout;
    const Vector colour = row.selected ? palette.selection : palette.base;
    if (row.selected) {
        SetPen(colour);
        FillRectangle(0, y, visible - 1, y + h - 1);
    }
    AddHit(0, y, visible, y + h, kActionModelRow, row.modelId);
    const Int32 text_y = y + (h - fh4_) / 2;
    // Bounded by the cells, the columns and the layout together, so a row with fewer cells than
    // there are columns is not read past its end.
    for (std::size_t i = 0; i < row.cells.size() && i < columns.size() && i < l.columnX.size(); ++i) {
        const Int32 x = l.columnX[i] - scrollX;
        const Int32 w = l.columnWidth[i];
        if (x > visible || x + w < frozenRight) continue;
        const std::string& cell = row.cells[i];
        const AreaBox box{x, y, w, h};
        if (cell.empty()) {
            DrawTextInBox(this, box, x, text_y, "-", palette.faintText, &colour);
        } else if (columns[i].numeric) {
            // The column is as wide as its longest figure.
            DrawTextInBox(this, box, x + w - TextWidth(this, cell), text_y, cell,
                          row.selected ? palette.text : palette.heading, &colour);
        } else {
            // Texts may be cut short where the column was set narrow; figures keep their whole width.
            const std::string shown = HoldsFigures(columns[i]) ? cell : ElideText(this, cell, w);
            DrawTextInBox(this, box, x, text_y, shown, palette.heading, &colour);
        }
    }
    // Repaints the frozen block in the row's own colour, over cells that have scrolled beneath it;
    // the pin and the name must therefore come after the cells.
    SetPen(colour);
    FillRectangle(0, y, frozenRight - 1, y + h - 1);
    DrawPinDot(l.padLeft + l.pinWidth / 4, y + h / 2, row.pinned);
    AddHit(l.padLeft - 4, y, l.padLeft - 4 + l.pinWidth, y + h, kActionPinDot, row.modelId);
    UseFont(row.selected ? FONT_STRONG : FONT_LABEL);
    const Int32 indent = Px(row.indent);
    DrawTextInBox(this, {l.leftBlock + indent, y, l.nameWidth - indent, h}, l.leftBlock + indent, text_y,
                  ElideText(this, row.modelName, l.nameWidth - indent),
                  row.selected ? palette.text : palette.heading, &colour);
    UseFont(FONT_LABEL);
}

// Fills the disc pixel by pixel. With Px(11) equal to 11, r is 5.5 and r * r is 30.25: offset (5,
// 2) gives 29 and is inside, (5, 3) gives 34 and is not, so (5, 2) belongs to the outline.
void ResultsTableArea::DrawPinDot(Int32 x, Int32 y, bool pinned) {
    const double r = std::max(9, Px(11)) / 2.0;
    const Int32 reach = static_cast<Int32>(std::ceil(r));
    // The pixels whose centres lie within r of (x, y); the outline is those with a neighbour outside.
    const auto inside = [&](Int32 i, Int32 j) { return double(i) * i + double(j) * j <= r * r; };
    for (Int32 j = -reach; j <= reach; ++j) {
        for (Int32 i = -reach; i <= reach; ++i) {
            if (!inside(i, j)) continue;
            const bool edge =
                !inside(i - 1, j) || !inside(i + 1, j) || !inside(i, j - 1) || !inside(i, j + 1);
            SetPen(edge ? (pinned ? kSearchAccentLight : palette.rule)
                        : (pinned ? kSearchAccent : palette.panel));
            FillRectangle(x + i, y + j, x + i, y + j);
        }
    }
}

// The edge lies in the middle of the gap after a column. A column at 253, 60 wide with a gap of
// 10, has its edge at 318 and answers from 314 to 322. Edges that have scrolled to or behind
// frozenRight are ignored, as they are covered there.
Int32 ResultsTableArea::EdgeAt(Int32 x, Int32 y) const {
    if (y < 0 || y >= headerHeight) return -1;
    for (std::size_t i = 0; i < layout.columnX.size(); ++i) {
        const Int32 edge = layout.columnX[i] + layout.columnWidth[i] + layout.gap / 2 - scrollX;
        if (edge > frozenRight && x >= edge - 4 && x <= edge + 4) return static_cast<Int32>(i);
    }
    return -1;
}

// Starts from the laid-out width because the stored one may be 0 for automatic. Runs its own loop
// until the drag ends; each Redraw shows the new width through Measure, which reads resizingColumn
// and resizeWidth.
Int32 ResultsTableArea::DragColumnWidth(Int32 column, Int32 x) {
    const Int32 start = column >= 0 && column < static_cast<Int32>(layout.columnWidth.size())
                            ? layout.columnWidth[column]
                            : minColumnWidth;
    resizingColumn = column;
    resizeWidth = start;
    MouseDragStart(KEY_MLEFT, x, 0, MOUSEDRAGFLAGS_DONTHIDEMOUSE);
    double moved = 0.0;
    Float dx = 0.0, dy = 0.0;
    while (MouseDrag(&dx, &dy, nullptr) == MOUSEDRAGRESULT::CONTINUE) {
        moved += dx;
        // Movement is summed as a fraction and cut to whole pixels only here, so slow drags are
        // not lost: three steps of 0.4 make 1.2 and move the edge by 1. The width never falls
        // below minColumnWidth.
        resizeWidth = std::max<Int64>(minColumnWidth, start + static_cast<Int64>(std::trunc(moved)));
        Redraw();
    }
    MouseDragEnd();
    // Back to the idle value, so that later layouts use the stored widths again.
    resizingColumn = -99;
    return resizeWidth;
}

bool ResultsTableArea::InputEvent(const BaseContainer& msg) {
    if (msg.GetInt32(BFM_INPUT_DEVICE) == BFM_INPUT_MOUSE &&
        msg.GetInt32(BFM_INPUT_CHANNEL) == BFM_INPUT_MOUSELEFT) {
        Int32 x = msg.GetInt32(BFM_INPUT_X);
        Int32 y = msg.GetInt32(BFM_INPUT_Y);
        Global2Local(&x, &y);
        // Edges are tested before the base class sees the press, so grabbing one does not also
        // count as a click on the header. A double click sends width 0, which returns the column
        // to its automatic width.
        const Int32 column = EdgeAt(x, y);
        if (column >= 0) {
            const Int32 width = msg.GetBool(BFM_INPUT_DOUBLECLICK) ? 0 : DragColumnWidth(column, x);
            SendAreaAction2(kActionColumnEdge, column, width);
            return true;
        }
    }
    return SearchUserArea::InputEvent(msg);
}

Int32 ResultsTableArea::Message(const BaseContainer& msg, BaseContainer& result) {
    if (IsCursorRequest(msg)) {
        Int32 x = msg.GetInt32(BFM_CURSORINFO_X);
        Int32 y = msg.GetInt32(BFM_CURSORINFO_Y);
        Screen2Local(&x, &y);
        // Uses the same test as InputEvent, so the resize cursor appears exactly where a press
        // would start a drag.
        if (EdgeAt(x, y) >= 0) return AnswerHorizontalArrowsCursor(result);
    }
    return SearchUserArea::Message(msg, result);
}

}  // namespace cinema
