/*
 * Paints the list of projectors and groups and records where each clickable part landed. DrawMsg
 * measures the rows, clamps the scroll, lays out the columns, paints the rows in view and finishes
 * with the column header, so that rows scrolled up disappear beneath it. LayoutColumns fills the
 * shared layout that the header and both row painters read. While painting, the row painters add
 * hit zones, and ZoneRow later searches these, so hit testing answers for the last painting and
 * not for the current rows.
 */
#include <algorithm>
#include <string>

#include "resources/drawing_kit.h"
#include "ui/manager/manager_areas.h"

namespace cinema {

namespace {

// DrawMsg takes both the content total and the position of each row from this height, which keeps
// the scroll range in step with what is painted.
Int32 RowHeightOf(const ManagerRow& row, const RowLayout& layout) {
    return row.kind == kManagerGroupRow ? layout.groupRowHeight : layout.projectorRowHeight;
}

}  // namespace

bool ManagerRowsArea::GetMinSize(Int32& width, Int32& height) {
    width = 420;
    height = 160;
    return true;
}

// Searches from the newest zone back, so the one added last wins where two overlap. The right and
// bottom edges are exclusive: a zone from 0 to 10 holds 9 but not 10, so neighbours that share an
// edge cannot both match. The second value is the row index, or -1 when nothing was hit.
std::pair<Int32, Int32> ManagerRowsArea::ZoneRow(Int32 x, Int32 y) const {
    for (auto z = zones.rbegin(); z != zones.rend(); ++z) {
        if (z->x1 <= x && x < z->x2 && z->y1 <= y && y < z->y2) return {z->kind, z->value};
    }
    return {0, -1};
}

// The control columns from the right edge, each as wide as its scaled width or its caption with a gap on
// both sides, whichever is wider; the three handle columns stand apart behind a separator.
void ManagerRowsArea::LayoutColumns() {
    // Content taller than the area gives up a strip of 12 on the right for the scrollbar.
    // contentHeight must therefore be up to date before this runs.
    const Int32 r = GetWidth() - (contentHeight > GetHeight() ? 12 : 0);
    const Int32 font = currentFont;
    // The captions have to be measured in the font the header draws them with; the caller's font
    // is put back after the last measurement.
    UseFont(FONT_CAPTION);
    const auto width = [this](const char* caption, Int32 n) {
        // With P(24) = 24, P(6) = 6 and a caption 20 wide this gives max(24, 26) = 26.
        return std::max(P(n), TextWidth(this, caption) + P(6));
    };
    RowLayout& l = layout;
    l.camWidth = width("CAM", 24);
    l.lockWidth = width("LK", 20);
    l.soloWidth = width("SO", 24);
    l.activeWidth = width("A", 22);
    l.lampWidth = width("L", 22);
    l.colourWidth = width("COL", 26);
    l.moveWidth = width("TG", 22);
    l.sizeWidth = width("SZ", 22);
    l.bankWidth = width("BK", 22);
    UseFont(font);
    l.margin = P(10);
    // Each position is derived from the column to its right, so the order of these lines matters.
    // If P leaves numbers unchanged, no caption needs extra room and r is 420, the bank column
    // starts at 388, size at 366, move at 344, colour at 312, lamp at 290, active at 268, solo at
    // 244, lock at 224 and camera at 200.
    l.bankX = r - P(10) - l.bankWidth;
    l.sizeX = l.bankX - l.sizeWidth;
    l.moveX = l.sizeX - l.moveWidth;
    l.colourX = l.moveX - P(6) - l.colourWidth;
    l.lampX = l.colourX - l.lampWidth;
    l.activeX = l.lampX - l.activeWidth;
    l.soloX = l.activeX - l.soloWidth;
    l.lockX = l.soloX - l.lockWidth;
    l.camX = l.lockX - l.camWidth;
    l.nameX = l.margin + P(12);
    // The name column takes what is left: with the camera column at 200 and nameX at 22 that is
    // 200 - 28 = 172. The floor keeps the width positive in a very narrow area, at the price of
    // running under the control columns.
    l.nameWidth = std::max(l.camX - (P(6) + l.nameX), P(30));
}

void ManagerRowsArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    OffScreenOn();
    LoadPalette();
    // Zones are rebuilt from nothing on each painting; leftovers would send clicks to rows that
    // have moved or gone. An empty list leaves none.
    zones.clear();
    FillArea(palette.base);
    const Int32 h_area = GetHeight();
    digit_ = DigitWidth();
    UseFont(FONT_STANDARD);
    layout.projectorRowHeight = std::max(FontHeight() + P(2), P(18));
    UseFont(FONT_BOLD);
    layout.groupRowHeight = std::max(FontHeight() + P(2), P(18));
    layout.columnHeaderHeight = P(16);
    headerHeight = layout.columnHeaderHeight;
    // The total starts with the header height and a little space below the last row. With P
    // leaving numbers unchanged, five rows of 18 make 20 + 90 = 110.
    Int32 content = P(16) + P(4);
    for (const ManagerRow& row : rows) content += RowHeightOf(row, layout);
    contentHeight = content;
    // This needs the new contentHeight and must come before scrollY is used for the first row.
    // LayoutColumns follows because it also reads contentHeight.
    ClampScroll();
    LayoutColumns();
    const Int32 hc = layout.columnHeaderHeight;
    if (rows.empty()) {
        UseFont(FONT_STANDARD);
        const std::string text = "No projector in this scene.";
        // Centred in the space under the header: an area 160 high with a header of 16 and text 14
        // high puts the text at 16 + 130 / 2 = 81.
        DrawTextAdvance(this, (GetWidth() - TextWidth(this, text)) / 2, hc + (h_area - FontHeight() - hc) / 2,
                        text, palette.faintText, palette.base);
        DrawColumnHeader();
        return;
    }
    Int32 y = hc - scrollY;
    bool ungrouped_set = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ManagerRow& row = rows[i];
        const Int32 h = RowHeightOf(row, layout);
        // Tested before the visibility check, so the start of the ungrouped rows is known even
        // when that row is scrolled out of view.
        if (!ungrouped_set && row.kind == kManagerProjectorRow && !row.inGroup) {
            ungroupedTop = y;
            ungrouped_set = true;
        }
        // Rows wholly above or below the visible part are skipped and get no zones, but y still
        // advances past them. With a header of 16, a row of 18 at y = -2 ends at 16 and is
        // skipped, while one at -1 is painted.
        if (y < h_area && hc < y + h) {
            if (row.kind == kManagerGroupRow) {
                DrawGroupRow(row, static_cast<Int32>(i), y, h);
            } else {
                DrawProjectorRow(row, static_cast<Int32>(i), y, h);
            }
        }
        y += h;
    }
    // Without an ungrouped projector the boundary is the end of the list, so the drop bar appears
    // under the last group.
    if (!ungrouped_set) ungroupedTop = y;
    // A drop that takes the dragged projectors out of their groups: a bar above the first ungrouped row.
    if (dragging && dropValid && dropGroup.empty() && digit_ > 1 && RowRight() > 0) {
        // The bar stays at the header's lower edge when the boundary itself has scrolled above it.
        const Int32 y0 = std::max(ungroupedTop - 1, hc);
        SetPen(kListAccentLight);
        FillRectangle(0, y0, RowRight() - 1, y0 + P(2) - 1);
    }
    if (dragging) DrawDragLabel();
    DrawColumnHeader();
    DrawScrollbar();
}

void ManagerRowsArea::DrawColumnHeader() {
    const Int32 hc = layout.columnHeaderHeight, w = GetWidth();
    const ListPalette& p = palette;
    if (hc >= 1 && w >= 1) {
        SetPen(p.deep);
        // The corners are inclusive, hence the - 1 on both; the guard keeps a zero size from
        // producing a second corner that lies before the first.
        FillRectangle(0, 0, w - 1, hc - 1);
    }
    if (w >= 1) {
        SetPen(p.rule);
        FillRectangle(0, hc - 1, w - 1, hc - 1);
    }
    UseFont(FONT_CAPTION);
    const Int32 yh = (hc - FontHeight() - 1) / 2;
    const RowLayout& l = layout;
    DrawTextInBox(this, {l.nameX, 0, l.nameWidth, hc}, l.nameX, yh, "PROJECTOR", p.faintText, &p.deep);
    const struct {
        const char* label;
        Int32 left, width;
    } columns[] = {
        {"CAM", l.camX, l.camWidth},     {"LK", l.lockX, l.lockWidth}, {"SO", l.soloX, l.soloWidth},
        {"A", l.activeX, l.activeWidth}, {"L", l.lampX, l.lampWidth},  {"COL", l.colourX, l.colourWidth},
        {"TG", l.moveX, l.moveWidth},    {"SZ", l.sizeX, l.sizeWidth}, {"BK", l.bankX, l.bankWidth}};
    for (const auto& c : columns) {
        DrawTextInBox(this, {c.left, 0, c.width, hc}, c.left + (c.width - TextWidth(this, c.label)) / 2, yh,
                      c.label, p.faintText, &p.deep);
    }
    const Int32 d1 = std::max(digit_, 1);
    if (d1 < hc) {
        SetPen(p.rule);
        // The separator stands in the middle of the P(6) gap that LayoutColumns leaves before the
        // move column: with P leaving numbers unchanged and moveX at 344, the gap runs from 338
        // and the line is at 341.
        const Int32 x = l.moveX - P(3);
        FillRectangle(x, P(3), x, P(3) + hc - d1 - 1);
    }
}

void ManagerRowsArea::DrawGroupRow(const ManagerRow& row, Int32 i, Int32 y, Int32 h) {
    const ListPalette& p = palette;
    const Int32 r = RowRight();
    // An empty dropGroup means the drop leaves all groups, which DrawMsg marks with its bar, so it
    // must not match a group here.
    const bool drop_target = dragging && dropValid && !dropGroup.empty() && dropGroup == row.name;
    const Vector bg = drop_target ? p.hoverFill * 0.65 + Vector(0.0644, 0.1743, 0.29645) : p.hoverFill;
    if (h >= 1 && r >= 1) {
        SetPen(bg);
        FillRectangle(0, y, r - 1, y + h - 1);
    }
    if (r >= 1) {
        SetPen(p.rule);
        FillRectangle(0, y + h - 1, r - 1, y + h - 1);
    }
    if (drop_target) StrokeRectCutCorners(this, 0, y, r, h, kListAccentLight);
    // The expander: right when collapsed, down when open.
    const Int32 t = P(9), x0 = layout.margin - P(2), y0 = y + (h - t) / 2;
    SetPen(p.heading);
    // Builds the triangle from lines that shrink by one at both ends. For t = 9 there are five, 9,
    // 7, 5, 3 and 1 long: as columns they point right, as rows they point down.
    for (Int32 k = 0; k < (t + 1) / 2; ++k) {
        if (row.collapsed) {
            FillRectangle(x0 + k, y0 + k, x0 + k, y0 + t - 1 - k);
        } else {
            FillRectangle(x0 + k, y0 + k, x0 + t - 1 - k, y0 + k);
        }
    }
    AddZone(0, y, layout.nameX, y + h, kZoneExpander, i);

    // No name zone is added while the row is being renamed, so ZoneRow does not report the editor
    // as the name.
    if (Renaming(i)) {
        DrawRenameEditor(layout.nameX, y + (std::max(digit_, 1) + 3) / 7, layout.nameWidth, h - P(3));
    } else {
        const AreaBox box{layout.nameX, y, layout.nameWidth, h};
        UseFont(FONT_BOLD);
        // The elision holds back P(30) of the column for the member count, which is placed after
        // the end of the name that this call returns.
        const Int32 right =
            DrawTextInBox(this, box, layout.nameX, y + (h - FontHeight()) / 2,
                          ElideText(this, row.name, layout.nameWidth - P(30)), p.textBase, &bg);
        UseFont(FONT_CAPTION);
        DrawTextInBox(this, box, right + P(6), y + (h - FontHeight()) / 2, std::to_string(row.memberCount),
                      drop_target ? p.textBase : p.faintText, &bg);
        AddZone(layout.nameX, y, layout.nameX + layout.nameWidth, y + h, kZoneName, i);
    }

    const Int32 d1 = std::max(digit_, 1);
    const Int32 cy = y + h / 2, s = P(11);
    // Paints the combined state of a group's members: the full glyph when it holds for all, a dash
    // when it holds for some, and nothing for other values.
    const auto state = [&](Int32 value, Int32 left, Int32 width, bool lamp) {
        const Int32 cx = left + width / 2;
        if (value == kGroupStateAll) {
            if (lamp) {
                DrawLampGlyph(this, cx, cy, s, p.textBase);
            } else {
                DrawCheckMark(this, cx, cy, s, kListOnGreen);
            }
        } else if (value == kGroupStateSome) {
            // With s = 11 the width is max(6, 88 / 13) = 6, and with d1 = 10 the thickness is 113
            // / 56 = 2. The dash then covers cx - 3 to cx + 2.
            const Int32 dash = std::max(6, 8 * s / 13), thick = std::max(1, (11 * d1 + 3) / 56);
            SetPen(p.faintText);
            FillRectangle(cx - dash / 2, cy, cx - dash / 2 + dash - 1, cy + thick - 1);
        }
    };
    state(row.activeState, layout.activeX, layout.activeWidth, false);
    state(row.lampState, layout.lampX, layout.lampWidth, true);
    // Both zones are added even if no glyph was painted, so an empty cell can still be hit.
    AddZone(layout.activeX, y, layout.activeX + layout.activeWidth, y + h, kZoneActive, i);
    AddZone(layout.lampX, y, layout.lampX + layout.lampWidth, y + h, kZoneLamp, i);
}

// Paints one projector from back to front and adds a zone per column whether or not its glyph
// shows. Several columns that are off show a faint glyph only while hovered, which tells the user
// what can be switched there.
void ManagerRowsArea::DrawProjectorRow(const ManagerRow& row, Int32 i, Int32 y, Int32 h) {
    const ListPalette& p = palette;
    const RowLayout& l = layout;
    const Int32 r = RowRight();
    const Vector bg = row.selected ? p.selection : p.base;
    const Int32 cy = y + h / 2, s = P(11), d1 = std::max(digit_, 1);
    if (row.selected && h > 0 && r > 0) {
        SetPen(p.selection);
        FillRectangle(0, y, r - 1, y + h - 1);
    }
    if (r > 0) {
        SetPen(p.base * 0.93 + p.textBase * 0.07);
        FillRectangle(0, y + h - 1, r - 1, y + h - 1);
    }
    if (row.solo && h > 1 && digit_ > 1) {
        SetPen(kListSoloFill);
        // Stops one line short of the row's bottom so that the divider painted just before stays
        // visible.
        FillRectangle(0, y, P(2) - 1, y + h - 2);
    }
    Int32 indent = 0;
    if (row.inGroup) {
        indent = P(12);
        const Int32 x = l.margin + P(2);
        // The branch line runs the full height to meet the next member's line, and stops halfway
        // at the last member to form a corner: 9 of 18.
        const Int32 v = row.lastInGroup ? h / 2 : h;
        SetPen(p.rule);
        if (v > 0) FillRectangle(x, y, x, y + v - 1);
        FillRectangle(x, y + h / 2, x + P(6) - 1, y + h / 2);
    }
    if (Renaming(i)) {
        DrawRenameEditor(l.nameX + indent, y + (d1 + 3) / 7, l.nameWidth - indent, h - P(3));
    } else {
        UseFont(FONT_STANDARD);
        const Int32 yt = y + (h - FontHeight()) / 2;
        const AreaBox box{l.nameX + indent, y, l.nameWidth - indent, h};
        const Int32 name_end =
            DrawTextInBox(this, box, l.nameX + indent, yt, ElideText(this, row.name, l.nameWidth - indent),
                          row.active ? p.text : p.faintText, &bg);
        // This is the space left after the name. With the column ending at 194, a name ending at
        // 150 leaves 44 and the detail is shortened to fit; one ending at 175 leaves 19, under a
        // P(24) of 24, and the detail is dropped.
        const Int32 left = l.nameX + l.nameWidth - name_end;
        if (!row.detail.empty() && left > P(24)) {
            const Vector ink = row.active ? p.faintText : p.base * 0.74 + p.textBase * 0.26;
            DrawTextInBox(this, box, name_end, yt, ElideText(this, row.detail, left), ink, &bg);
        }
        AddZone(0, y, l.camX, y + h, kZoneName, i);
    }

    if (row.lookedThrough || Hovered(i, kZoneCamera)) {
        DrawCameraGlyph(this, l.camX + l.camWidth / 2, cy, s,
                        row.lookedThrough ? kListAccentLight : p.faintText, bg);
    }
    AddZone(l.camX, y, l.camX + l.camWidth, y + h, kZoneCamera, i);
    if (row.lock) {
        DrawLockGlyph(this, l.lockX + l.lockWidth / 2, cy, s, p.dimText, p.hoverFill);
    } else if (Hovered(i, kZoneLock)) {
        DrawLockGlyph(this, l.lockX + l.lockWidth / 2, cy, s, p.faintText, bg);
    }
    AddZone(l.lockX, y, l.lockX + l.lockWidth, y + h, kZoneLock, i);
    if (row.solo || Hovered(i, kZoneSolo)) {
        const Float radius = P(8) / 2.0;
        // When only hovered, the disc is filled with the row's own background, so just the ring
        // shows.
        SetPen(row.solo ? kListSoloFill : bg);
        FillEllipseAt(l.soloX + l.soloWidth / 2, cy, radius, radius);
        SetPen(row.solo ? kListSoloRing : p.faintText);
        StrokeEllipseAt(l.soloX + l.soloWidth / 2, cy, radius, radius);
    }
    AddZone(l.soloX, y, l.soloX + l.soloWidth, y + h, kZoneSolo, i);
    if (row.active || Hovered(i, kZoneActive)) {
        DrawCheckMark(this, l.activeX + l.activeWidth / 2, cy, s, row.active ? kListOnGreen : p.faintText);
    }
    AddZone(l.activeX, y, l.activeX + l.activeWidth, y + h, kZoneActive, i);
    // A lamp that is on in an inactive projector is not shown as lit; it appears only as the faint
    // hover glyph. Muting by solo keeps the glyph but dims it.
    if (row.active && row.lamp) {
        DrawLampGlyph(this, l.lampX + l.lampWidth / 2, cy, s, row.mutedBySolo ? p.faintText : p.textBase);
    } else if (Hovered(i, kZoneLamp)) {
        DrawLampGlyph(this, l.lampX + l.lampWidth / 2, cy, s, p.faintText);
    }
    AddZone(l.lampX, y, l.lampX + l.lampWidth, y + h, kZoneLamp, i);
    const Int32 sx = l.colourX + (l.colourWidth - P(16)) / 2, sy = cy - (9 * d1 + 3) / 14;
    SetPen(row.casingColour);
    if (P(16) > 0 && P(9) > 0) FillRectangle(sx, sy, sx + P(16) - 1, sy + P(9) - 1);
    StrokeRectCutCorners(this, sx, sy, P(16), P(9), Hovered(i, kZoneColour) ? p.faintText : p.rule);
    AddZone(l.colourX, y, l.colourX + l.colourWidth, y + h, kZoneColour, i);
    DrawHandleIcon(this, iconCache, p, kHandleIconLensShift, l.moveX + l.moveWidth / 2, cy, s, bg, true);
    AddZone(l.moveX, y, l.moveX + l.moveWidth, y + h, kZoneMove, i);
    DrawHandleIcon(this, iconCache, p, kHandleIconScreenWidth, l.sizeX + l.sizeWidth / 2, cy, s, bg, true);
    AddZone(l.sizeX, y, l.sizeX + l.sizeWidth, y + h, kZoneScreenWidth, i);
    DrawHandleIcon(this, iconCache, p, kHandleIconBanking, l.bankX + l.bankWidth / 2, cy, s, bg,
                   !row.bankingDisabled);
    // A projector with banking disabled still gets its icon, drawn with a false last argument, but
    // no zone, so ZoneRow finds nothing in that column.
    if (!row.bankingDisabled) AddZone(l.bankX, y, l.bankX + l.bankWidth, y + h, kZoneBanking, i);
}

}  // namespace cinema
