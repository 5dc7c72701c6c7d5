/*
 * Paints a comparison table with a column for each pin, a fixed header band and a fixed label
 * column, and above it a bar with a toggle. SetData copies the pins and rows and asks for a
 * redraw; the draw works out column widths and row heights before it paints. Painting goes from
 * back to front: cells first, then labels, header and corner, which cover whatever has scrolled
 * beneath them. Measuring and drawing both take their line breaks from ValueLines, so a row's
 * height fits the text put in it.
 */
#include "ui/search/compare_sheet.h"

#include <algorithm>

#include "resources/drawing_kit.h"
#include "ui/search/lens_list.h"
#include "ui/search/search_areas.h"

namespace cinema {

bool CompareBarArea::GetMinSize(Int32& width, Int32& height) {
    return BarMinSize(*this, 320, 14, width, height);
}

void CompareBarArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    BeginDraw(true);
    const Int32 h = GetHeight();
    const Int32 x = DrawBarTitle(
        *this, kBorderLeft | kBorderRight | kBorderRoundTopLeft | kBorderRoundTopRight, "COMPARE");
    const Int32 h4 = FontHeight();
    const std::string pill = "Differences only";
    if (differencesOnly) {
        DrawPill(x, h / 2, pill, palette.selection, kSearchAccentDark, kSearchAccentPale, 9, 0);
    } else {
        DrawPill(x, h / 2, pill, palette.panel, palette.rule, palette.dimText, 9, 0);
    }
    // The click area is worked out separately from the pill and must keep to its size. With h = 30
    // and h4 = 14 it runs from 4 to 26.
    const Int32 top = h / 2 - (h4 + 8) / 2;
    AddHit(x, top, x + TextWidth(this, pill) + 18, top + h4 + 8, kActionDifferencesOnly, 0);
}

bool CompareSheetArea::GetMinSize(Int32& width, Int32& height) {
    width = 420;
    height = 200;
    return true;
}

void CompareSheetArea::SetData(const std::vector<ComparePin>& newPins,
                               const std::vector<CompareRow>& newRows) {
    // The area's own vectors may be passed back in; they are not copied, but the scroll position
    // is still clamped and the sheet redrawn.
    if (&newPins != &pins) pins = newPins;
    if (&newRows != &rows) rows = newRows;
    ClampScroll();
    Redraw();
}

// The room of a cell's value: the column less its insets, and less "BEST" where the cell is the best.
Int32 CompareSheetArea::ValueRoom(const CompareCell& cell, Int32 columnWidth) {
    Int32 room = columnWidth - Px(28);
    if (cell.best) {
        // Widths depend on the current font, so the caller's font is put back after measuring. A
        // column of 168 with "BEST" 30 wide leaves 168 - 28 - 40 = 100, with Px unscaled.
        const Int32 font = currentFont;
        UseFont(FONT_CAPTION);
        room -= TextWidth(this, "BEST") + 10;
        UseFont(font);
    }
    return std::max(room, 1);
}

// A value wider than its cell goes over more lines, with its unit after the last; a figure is never cut
// short.
std::vector<std::string> CompareSheetArea::ValueLines(const CompareCell& cell, Int32 columnWidth) {
    if (cell.isBar || cell.missing) return {};
    const Int32 room = ValueRoom(cell, columnWidth);
    const Int32 font = currentFont;
    UseFont(FONT_STRONG);
    std::vector<std::string> lines = WrapText(this, cell.text, room);
    const Int32 last = TextWidth(this, lines.back());
    UseFont(FONT_LABEL);
    // An empty last line means that the unit stands alone below the value. In a room of 100, a
    // last line of 80 and a unit of 20 need 104, so the unit moves down.
    if (!cell.unit.empty() && last + 4 + TextWidth(this, cell.unit) > room) lines.push_back(std::string());
    UseFont(font);
    return lines;
}

void CompareSheetArea::DrawCompareCell(const CompareCell& cell, Int32 x, Int32 y, Int32 columnWidth,
                                       Int32 rowHeight, Int32 h4, Int32 h7) {
    const Int32 c = columnWidth;
    const Vector& bg = palette.base;
    const AreaBox box{x, y, c, rowHeight};
    if (cell.isBar) {
        DrawRangeBar(this, x + Px(14), y + 10, c - Px(28), 6, cell.scaleMin, cell.scaleMax, cell.low,
                     cell.high, kBarTrack, kBarTrack, kBarFill);
        UseFont(FONT_CAPTION);
        DrawTextInBox(this, box, x + Px(14), y + 22, cell.caption, palette.dimText, &bg);
        UseFont(FONT_LABEL);
        return;
    }
    if (cell.missing) {
        DrawTextInBox(this, box, x + Px(14), y + (rowHeight - h4) / 2, "N.C", palette.faintText, &bg);
        return;
    }
    const std::vector<std::string> lines = ValueLines(cell, c);
    UseFont(FONT_STRONG);
    const Int32 h5 = FontHeight();
    UseFont(FONT_LABEL);
    // Centres the whole block of lines. With h4 = 14 and h5 = 16, a plain row of 31 gives an
    // offset of 8, and a two-line row of 47 gives (47 - 16 - 14) / 2 = 8 too.
    const Int32 single = (rowHeight - (static_cast<Int32>(lines.size()) - 1) * h5 - h4) / 2;
    Int32 ty = y + single;
    if (cell.best) {
        UseFont(FONT_CAPTION);
        DrawTextInBox(this, box, x + c - Px(14) - TextWidth(this, "BEST"), ty + (h4 - h7) / 2, "BEST",
                      kBestGreen, &bg);
        UseFont(FONT_LABEL);
    }
    Int32 end = x + Px(14);
    for (const std::string& line : lines) {
        UseFont(FONT_STRONG);
        if (!line.empty()) end = DrawTextInBox(this, box, x + Px(14), ty, line, palette.text, &bg);
        // The last line is recognised by its address, so the loop must go by reference. Not
        // advancing after it leaves ty on the line where the unit belongs.
        if (&line != &lines.back()) ty += h5;
    }
    UseFont(FONT_LABEL);
    if (!cell.unit.empty()) {
        const bool below = lines.back().empty();
        DrawTextInBox(this, box, below ? x + Px(14) : end + 4, ty, cell.unit, palette.dimText, &bg);
    }
}

void CompareSheetArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    BeginDraw(true);
    const Int32 w = GetWidth();
    const Int32 h = GetHeight();
    FillArea(palette.base);
    UseFont(FONT_LABEL);
    const Int32 h4 = FontHeight();
    const Int32 n = static_cast<Int32>(pins.size());
    if (n == 0) {
        // Clearing the extents leaves nothing to scroll, and returning here keeps the column width
        // below from dividing by zero.
        contentHeight = 0;
        contentWidth = 0;
        ClampScroll();
        DrawTextAdvance(this, Px(14), 12, "Nothing pinned.", palette.heading, palette.base);
        DrawTextAdvance(this, Px(14), h4 + 16, "Click the dot at the left of a row in the Results tab.",
                        palette.dimText, palette.base);
        return;
    }

    // Geometry: a fixed label column, columns at least px(168) wide that share the rest.
    const Int32 lw = Px(132);
    // The content height is still that of the previous draw, as this one's is known only after the
    // rows are laid out.
    const Int32 v = contentHeight > h ? scrollbarMargin + 12 : 0;
    // With Px unscaled and w = 1000, three pins get 868 / 3 = 289 each. Six would get 144, so they
    // are raised to 168 and the content becomes 1140 wide, which needs horizontal scrolling.
    const Int32 c = std::max(Px(168), (w - lw - v) / n);
    contentWidth = c * n + lw;
    ClampScroll();
    const Int32 hr = contentWidth > w ? 12 : 0;
    UseFont(FONT_CAPTION);
    const Int32 h7 = FontHeight();
    UseFont(FONT_LABEL);
    UseFont(FONT_STRONG);
    const Int32 h5 = FontHeight();
    UseFont(FONT_LABEL);
    const Int32 hh = std::max(h4 + 17, h5 + 10);
    scrollTop = hh;
    // A row grows with the value of its cells that goes over the most lines.
    std::vector<Int32> heights;
    heights.reserve(rows.size());
    for (const CompareRow& row : rows) {
        Int32 lines = 1;
        // A row may have fewer cells than there are pins; the columns left over stay blank.
        const Int32 cells = std::min<Int32>(n, static_cast<Int32>(row.cells.size()));
        for (Int32 i = 0; i < cells; ++i)
            lines = std::max<Int32>(lines, static_cast<Int32>(ValueLines(row.cells[i], c).size()));
        const Int32 single = std::max(row.tall ? h4 + 34 : h4 + 17, h5 + 6);
        heights.push_back(single + (lines - 1) * h5);
    }
    auto row_height = [&](const CompareRow& row) {
        // The index comes from the row's address, so only references into rows may be passed,
        // never a copy.
        return heights[static_cast<std::size_t>(&row - rows.data())];
    };
    auto column_x = [&](Int32 i) { return lw - scrollX + i * c; };
    // Columns partly under the label column still count as drawn; the label column is painted over
    // them later.
    auto column_drawn = [&](Int32 i) { return column_x(i) <= w && column_x(i) + c >= lw; };

    // Cells, with a line left of each and one under each row.
    Int32 y = hh - scrollY;
    for (const CompareRow& row : rows) {
        const Int32 r = row_height(row);
        const Int32 cells = std::min<Int32>(n, static_cast<Int32>(row.cells.size()));
        for (Int32 i = 0; i < cells; ++i) {
            if (!column_drawn(i)) continue;
            const Int32 xi = column_x(i);
            DrawCompareCell(row.cells[i], xi, y, c, r, h4, h7);
            if (r > 0) {
                SetPen(palette.rule);
                DrawLine(xi, y, xi, y + r - 1);
            }
        }
        y += r;
        if (w > 0) {
            SetPen(palette.rule);
            DrawLine(lw, y - 1, w - 1, y - 1);
        }
    }
    // Adding scrollY back makes the height independent of the scroll position. With hh = 31, rows
    // of 200 in total and scrollY = 50, y ends at 181, and 50 + 181 + 6 equals 31 + 200 + 6.
    contentHeight = scrollY + y + Px(6);
    ClampScroll();

    // The label column over the cells that scrolled under it.
    const Int32 lb = std::min(y, h - hr);
    if (lb - hh > 0) {
        SetPen(palette.stripe);
        FillRectangle(0, hh, lw - 1, lb - 1);
    }
    if (lb > 0) {
        SetPen(palette.rule);
        DrawLine(lw - 1, 0, lw - 1, lb - 1);
    }
    y = hh - scrollY;
    for (const CompareRow& row : rows) {
        const Int32 r = row_height(row);
        const AreaBox box{0, y, lw, r};
        UseFont(FONT_CAPTION);
        DrawTextInBox(this, box, Px(14), row.tall ? y + 8 : y + (r - h7) / 2,
                      ElideText(this, UpperCaseLabel(row.label), lw - Px(24)), palette.dimText,
                      &palette.stripe);
        UseFont(FONT_LABEL);
        if (!row.detail.empty()) {
            DrawTextInBox(this, box, Px(14), y + h7 + 11, ElideText(this, row.detail, lw - Px(24)),
                          palette.faintText, &palette.stripe);
        }
        SetPen(palette.rule);
        DrawLine(0, y + r - 1, lw - 1, y + r - 1);
        y += r;
    }

    // The header band: name, brand and the unpin cross of each drawn column.
    if (w > 0) {
        SetPen(palette.deep);
        FillRectangle(0, 0, w - 1, hh - 1);
    }
    for (Int32 i = 0; i < n; ++i) {
        if (!column_drawn(i)) continue;
        const ComparePin& pin = pins[i];
        const Int32 xi = column_x(i);
        const Vector& bg = pin.isSelected ? palette.selection : palette.deep;
        SetPen(bg);
        FillRectangle(xi, 0, xi + c - 1, hh - 2);
        SetPen(palette.rule);
        DrawLine(xi, 0, xi, hh - 1);
        // The name, then the brand where room is left before the unpin cross.
        const AreaBox box{xi, 0, std::max(c - Px(28), 0), hh};
        UseFont(FONT_STRONG);
        // Starting at 14, a full-length name ends at c - 46, which leaves 10 for the brand after
        // the gap of 8 and before the cross area at c - 28.
        const Int32 name_room = c - Px(60);
        const Int32 name_end = DrawTextInBox(this, box, xi + Px(14), (hh - h5) / 2,
                                             ElideText(this, pin.name, name_room), palette.text, &bg);
        UseFont(FONT_CAPTION);
        const Int32 brand_room = xi + c - Px(28) - (name_end + 8);
        const std::string brand = UpperCaseLabel(pin.brand);
        // A brand is left out when there is no more room than the ellipsis itself would take.
        if (brand_room > TextWidth(this, "...")) {
            DrawTextInBox(this, box, name_end + 8, (hh - h7) / 2, ElideText(this, brand, brand_room),
                          palette.dimText, &bg);
        }
        UseFont(FONT_LABEL);
        const Int32 cx = xi + c - Px(16);
        const Int32 cy = hh / 2;
        SetPen(palette.dimText);
        DrawLine(cx - 4, cy - 4, cx + 4, cy + 4);
        DrawLine(cx - 4, cy + 4, cx + 4, cy - 4);
        // The click area is 24 wide and as high as the header, far larger than the cross at its
        // centre. It carries the model id, so the action does not depend on the column's position.
        AddHit(xi + c - Px(28), 0, xi + c - Px(28) + Px(24), hh, kActionUnpin, pin.modelId);
    }

    // The corner over the label column.
    SetPen(palette.deep);
    // Painted after the column headers, because a column scrolled to the left has drawn its header
    // into this corner.
    FillRectangle(0, 0, lw - 1, hh - 1);
    UseFont(FONT_CAPTION);
    DrawTextInBox(this, {0, 0, lw, hh}, Px(14), (hh - h7) / 2, "MODEL", palette.heading, &palette.deep);
    UseFont(FONT_LABEL);
    SetPen(palette.rule);
    if (w > 0) DrawLine(0, hh - 1, w - 1, hh - 1);
    DrawLine(lw - 1, 0, lw - 1, hh - 1);

    // The scroll bars and the border come last so that no cell or band covers them.
    DrawScrollbars();
    StrokeBorder(
        kBorderLeft | kBorderRight | kBorderBottom | kBorderRoundBottomLeft | kBorderRoundBottomRight, 6,
        kSearchAccentDark);
}

}  // namespace cinema
