/*
 * Paints the datasheet's header bar and scrolling row list, and turns a press near either side
 * edge of the list into a resize drag. Painting the list also measures it: the draw pass sets the
 * grab zone, wraps the values, settles the content height and clamps the scroll offset before a
 * row is placed. The drag loop changes no width itself; it sends actions carrying a side and a
 * proposed list width. The two functions at the end take the same pair: one only moves guide
 * lines, the other stores fixed widths and lays the page out again.
 */
#include "ui/search/spec_panel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "host/input_events.h"
#include "host/mouse_drag.h"
#include "resources/drawing_kit.h"
#include "ui/gui/gadget_input.h"
#include "ui/search/pins_and_panels.h"
#include "ui/search/search_command.h"

namespace cinema {

bool SpecHeaderArea::GetMinSize(Int32& width, Int32& height) {
    UseFont(FONT_LABEL);
    width = Px(320);
    height = lineHeight + 13;
    return true;
}

void SpecHeaderArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    BeginDraw(false);
    const Int32 w = GetWidth();
    const Int32 h = GetHeight();
    FillArea(palette.panel);
    SetPen(palette.rule);
    // The size checks keep an area without width or height from drawing lines at coordinate -1.
    if (w > 0) DrawLine(0, h - 1, w - 1, h - 1);
    if (h > 0) DrawLine(0, 0, 0, h - 1);
    UseFont(FONT_CAPTION);
    DrawTextAdvance(this, Px(14), (h - FontHeight()) / 2, "SPECIFICATIONS", palette.heading, palette.panel);
    UseFont(FONT_LABEL);
    StrokeBorder(kBorderRight, 6, kSearchAccentDark);
}

bool SpecListArea::GetMinSize(Int32& width, Int32& height) {
    UseFont(FONT_LABEL);
    // A width fixed by SetPanelEdge wins over the scaled default. The height is only a minimum,
    // since longer content scrolls.
    width = preferredWidth > 0 ? preferredWidth : Px(212);
    height = 200;
    return true;
}

void SpecListArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
    BeginDraw(true);
    const Int32 w = GetWidth();
    const Int32 h = GetHeight();
    FillArea(palette.base);
    if (h > 0) {
        SetPen(palette.rule);
        DrawLine(0, 0, 0, h - 1);
        DrawLine(w - 1, 0, w - 1, h - 1);
    }
    UseFont(FONT_LABEL);
    // EdgeAt reads this zone for presses and the cursor, so the scaled value takes effect from the
    // first paint on; until then the field's initial 5 applies.
    edgeZone = Px(4);
    scrollbarMargin = Px(5);
    const Int32 h4 = FontHeight();
    UseFont(FONT_CAPTION);
    const Int32 h7 = FontHeight();
    UseFont(FONT_LABEL);
    if (rows.empty()) {
        DrawTextAdvance(this, Px(10), 8, "Select a projector.", palette.heading, palette.base);
        DrawTextAdvance(this, Px(10), h4 + 12, "Double click one to add it.", palette.dimText, palette.base);
        // The offset left by a longer datasheet is clamped against zero content here. The return
        // also skips the scrollbars, grips and guide line.
        contentHeight = 0;
        ClampScroll();
        return;
    }
    // A row is as tall as its value needs: a value wider than the row goes over more lines (a figure is
    // never cut short), and its note follows on the last line, or below it where it does not fit.
    UseFont(FONT_STRONG);
    const Int32 h5 = FontHeight();
    UseFont(FONT_LABEL);
    // At least a label and one line of the value, with their gaps at the interface scale.
    const Int32 r = std::max(h4 + h7 + 11, Px(4) + h7 + Px(2) + h5 + Px(2));
    // One row's measured layout, kept so that painting uses the same line breaks and height as the
    // measuring pass.
    struct Laid {
        std::vector<std::string> lines;
        bool noteBelow = false;
        Int32 height = 0;
    };
    std::vector<Laid> laid(rows.size());
    // Fills `laid` for a text width and returns the total height. It may run twice, so each entry
    // is reset first. With r 35, h5 14 and h4 13, a value of three lines with its note below takes
    // 35 + 28 + 13 = 76.
    const auto lay_out = [&](Int32 limit) {
        Int32 total = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const SpecRow& row = rows[i];
            Laid& l = laid[i];
            l = Laid();
            l.height = r;
            if (!row.notCommunicated) {
                UseFont(FONT_STRONG);
                l.lines = WrapText(this, row.value, limit);
                // The last line is measured in the strong font, before the switch to the label
                // font for the note. back() needs a line to exist: AddSpecRow marks an empty value
                // as not communicated, so it does not get here.
                const Int32 last = TextWidth(this, l.lines.back());
                UseFont(FONT_LABEL);
                l.noteBelow = !row.note.empty() && last + 4 + TextWidth(this, row.note) > limit;
                l.height = r + static_cast<Int32>(l.lines.size() - 1) * h5 + (l.noteBelow ? h4 : 0);
            }
            total += l.height;
        }
        return total;
    };
    contentHeight = lay_out(w - 1 - 2 * Px(10));
    Int32 e = w - 1;
    // The first pass assumes no scrollbar. If the rows are too tall, a strip is kept free at the
    // right and the values are wrapped again: at scale 1 and w 212, e drops from 211 to 194 and
    // the text width from 191 to 174. The new height is not tested again, so the strip stays
    // reserved.
    if (contentHeight > h) {
        e = w - 1 - (Px(5) + 12);
        contentHeight = lay_out(e - 2 * Px(10));
    }
    UseFont(FONT_LABEL);
    // Must follow the final contentHeight and come before scrollY is used for the first row's
    // position.
    ClampScroll();
    const Int32 limit = e - 2 * Px(10);
    Int32 y = -scrollY;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SpecRow& row = rows[i];
        const Laid& l = laid[i];
        // Rows wholly outside the view are not painted, but y still advances by their height
        // below, so later rows keep their places.
        if (y + l.height >= 0 && y <= h) {
            const AreaBox box{0, y, std::max(e, 0), l.height};
            UseFont(FONT_CAPTION);
            DrawTextInBox(this, box, Px(10), y + Px(4), ElideText(this, UpperCaseLabel(row.label), limit),
                          palette.dimText, &palette.base);
            Int32 y2 = y + Px(4) + h7 + Px(2);
            if (row.notCommunicated) {
                UseFont(FONT_LABEL);
                DrawTextInBox(this, box, Px(10), y2, "N.C", palette.faintText, &palette.base);
            } else {
                UseFont(FONT_STRONG);
                Int32 end = Px(10);
                for (std::size_t k = 0; k < l.lines.size(); ++k) {
                    // Stepping down before each further line, not after it, leaves y2 at the top
                    // of the last line, from which the note is placed.
                    if (k > 0) y2 += h5;
                    end = DrawTextInBox(this, box, Px(10), y2, l.lines[k], palette.text, &palette.base);
                }
                UseFont(FONT_LABEL);
                if (!row.note.empty()) {
                    // The gap of 4 is the one used in the fit test of lay_out; changing one
                    // without the other lets a note run past the text width.
                    const Int32 nx = l.noteBelow ? Px(10) : end + 4;
                    const Int32 ny = l.noteBelow ? y2 + h5 : y2;
                    DrawTextInBox(this, box, nx, ny, row.note, palette.dimText, &palette.base);
                }
            }
            if (e > 0) {
                SetPen(palette.rule);
                DrawLine(0, y + l.height - 1, e - 1, y + l.height - 1);
            }
        }
        y += l.height;
    }
    UseFont(FONT_LABEL);
    DrawScrollbars();
    // The grips of both edges.
    SetPen(palette.dimText);
    const Int32 grip_top = h / 2 - Px(16);
    const Int32 grip = Px(32);
    if (grip > 0) {
        DrawLine(0, grip_top, 0, grip_top + grip - 1);
        DrawLine(w - 1, grip_top, w - 1, grip_top + grip - 1);
    }
    // A guideX of -1 means no guide. It is drawn after the rows so that they do not cover it.
    if (guideX >= 0 && guideX < w && h > 0) {
        SetPen(kSearchAccent);
        DrawLine(guideX, 0, guideX, h - 1);
    }
    StrokeBorder(kBorderBottom, 0, kSearchAccentDark);
}

Int32 SpecListArea::EdgeAt(Int32 x) const {
    // The left edge is tested first and wins where a narrow list makes the zones overlap. At width
    // 212 and zone 4, x up to 4 is left and x from 207 is right.
    if (x <= edgeZone) return 0;
    if (x >= GetWidth() - 1 - edgeZone) return 1;
    return -1;
}

bool SpecListArea::InputEvent(const BaseContainer& msg) {
    if (msg.GetInt32(BFM_INPUT_DEVICE) == BFM_INPUT_MOUSE &&
        msg.GetInt32(BFM_INPUT_CHANNEL) == BFM_INPUT_MOUSELEFT) {
        Int32 x = msg.GetInt32(BFM_INPUT_X);
        Int32 y = msg.GetInt32(BFM_INPUT_Y);
        Global2Local(&x, &y);
        const Int32 side = EdgeAt(x);
        if (side >= 0) {
            // Returns only when the drag is over, so the whole gesture is handled inside this one
            // event.
            DragPanelEdge(side, x, y);
            return true;
        }
    }
    return SearchUserArea::InputEvent(msg);
}

Int32 SpecListArea::Message(const BaseContainer& msg, BaseContainer& result) {
    if (IsCursorRequest(msg)) {
        Int32 x = msg.GetInt32(BFM_CURSORINFO_X);
        Int32 y = msg.GetInt32(BFM_CURSORINFO_Y);
        // Cursor requests are converted from screen coordinates, unlike the press above, which
        // uses Global2Local.
        Screen2Local(&x, &y);
        if (EdgeAt(x) >= 0) return AnswerHorizontalArrowsCursor(result);
    }
    return SearchUserArea::Message(msg, result);
}

void SpecListArea::DragPanelEdge(Int32 side, Int32 x, Int32 y) {
    const Int32 start = GetWidth();
    Int32 last_sent = start;
    MouseDragStart(KEY_MLEFT, x, y, MOUSEDRAGFLAGS_DONTHIDEMOUSE);
    // Movement is summed as a fraction and applied to the starting width, so small steps are not
    // lost to rounding. From 300, two moves of 2.6 give 5.2, cut to 5: 305 for the right edge, 295
    // for the left.
    double moved = 0.0;
    Float dx = 0.0, dy = 0.0;
    while (MouseDrag(&dx, &dy, nullptr) == MOUSEDRAGRESULT::CONTINUE) {
        moved += dx;
        const Int64 step = static_cast<Int64>(std::trunc(moved));
        const Int64 width = side == 1 ? start + step : start - step;
        const Int32 next =
            static_cast<Int32>(std::clamp<Int64>(width, Px(120), std::numeric_limits<Int32>::max()));
        if (next == last_sent) continue;
        SendAreaAction2(kActionPanelEdgeMove, side, next);
        last_sent = next;
    }
    MouseDragEnd();
    // A press without movement sends no move action, but still this one, with the starting width.
    SendAreaAction2(kActionPanelEdgeEnd, side, last_sent);
}

namespace {

// The results table's narrowest width beside the panel.
constexpr Int32 kMinTableWidth = 320;

void SetGuide(SearchUserArea& area, Int32 x) {
    // Redraws only on a change, so repeated calls with the same position cost no paint.
    if (area.guideX == x) return;
    area.guideX = x;
    area.Redraw();
}

}  // namespace

void ShowPanelEdgeGuides(SearchDialog& dialog, Int32 side, Int32 width) {
    const PanelGuides guides =
        PanelEdgeGuides(side, width, dialog.specListArea.GetWidth(), dialog.resultsArea.GetWidth());
    SetGuide(dialog.resultsArea, guides.table);
    SetGuide(dialog.specListArea, guides.spec);
    SetGuide(dialog.lensListArea, guides.lens);
}

void SetPanelEdge(SearchDialog& dialog, Int32 side, Int32 width) {
    SetGuide(dialog.resultsArea, -1);
    SetGuide(dialog.specListArea, -1);
    SetGuide(dialog.lensListArea, -1);
    const Int32 spec = dialog.specListArea.GetWidth();
    const Int32 lens = dialog.lensListArea.GetWidth();
    const Int32 table = dialog.resultsArea.GetWidth();
    // The room the two lists may take so that the table keeps its minimum width in the current window.
    const Int32 room = table > 0 ? table - kMinTableWidth + spec + lens : -1;
    const PanelWidths widths = PanelEdgeWidths(side, width, spec, lens, room);
    SearchState& state = dialog.state;
    state.specListWidth = widths.spec;
    state.lensListWidth = widths.lens;
    // GetMinSize answers with preferredWidth, so it has to be set before the layout call below
    // asks for sizes.
    dialog.specListArea.preferredWidth = widths.spec;
    dialog.lensListArea.preferredWidth = widths.lens;
    dialog.LayoutChanged(kSearchResultsPage);
}

}  // namespace cinema
