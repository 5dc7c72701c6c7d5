#include "ui/search/spec_panel.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    if (w > 0) DrawLine(0, h - 1, w - 1, h - 1);
    if (h > 0) DrawLine(0, 0, 0, h - 1);
    UseFont(FONT_CAPTION);
    DrawTextAdvance(this, Px(14), (h - FontHeight()) / 2, "SPECIFICATIONS", palette.heading, palette.panel);
    UseFont(FONT_LABEL);
    StrokeBorder(kBorderRight, 6, kSearchAccentDark);
}

bool SpecListArea::GetMinSize(Int32& width, Int32& height) {
    UseFont(FONT_LABEL);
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
    edgeZone = Px(4);
    scrollbarMargin = Px(5);
    const Int32 h4 = FontHeight();
    UseFont(FONT_CAPTION);
    const Int32 h7 = FontHeight();
    UseFont(FONT_LABEL);
    if (rows.empty()) {
        DrawTextAdvance(this, Px(10), 8, "Select a projector.", palette.heading, palette.base);
        DrawTextAdvance(this, Px(10), h4 + 12, "Double click one to add it.", palette.dimText, palette.base);
        contentHeight = 0;
        ClampScroll();
        return;
    }
    const Int32 r = h4 + h7 + 11;
    contentHeight = r * static_cast<Int32>(rows.size());
    ClampScroll();
    const Int32 e = contentHeight > h ? w - 1 - (Px(5) + 12) : w - 1;
    const Int32 limit = e - 2 * Px(10);
    Int32 y = -scrollY;
    for (const SpecRow& row : rows) {
        if (y + r >= 0 && y <= h) {
            UseFont(FONT_CAPTION);
            DrawTextAdvance(this, Px(10), y + 4, ElideText(this, UpperCaseLabel(row.label), limit),
                            palette.dimText, palette.base);
            const Int32 y2 = y + 4 + h7 + 2;
            if (row.notCommunicated) {
                UseFont(FONT_LABEL);
                DrawTextAdvance(this, Px(10), y2, "N.C", palette.faintText, palette.base);
            } else {
                UseFont(FONT_STRONG);
                const Int32 end = DrawTextAdvance(this, Px(10), y2, ElideText(this, row.value, limit),
                                                  palette.text, palette.base);
                UseFont(FONT_LABEL);
                if (!row.note.empty())
                    DrawTextAdvance(this, end + 4, y2, row.note, palette.dimText, palette.base);
            }
            if (e > 0) {
                SetPen(palette.rule);
                DrawLine(0, y + r - 1, e - 1, y + r - 1);
            }
        }
        y += r;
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
    if (guideX >= 0 && guideX < w && h > 0) {
        SetPen(kSearchAccent);
        DrawLine(guideX, 0, guideX, h - 1);
    }
    StrokeBorder(kBorderBottom, 0, kSearchAccentDark);
}

Int32 SpecListArea::EdgeAt(Int32 x) const {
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
        Screen2Local(&x, &y);
        if (EdgeAt(x) >= 0) return AnswerHorizontalArrowsCursor(result);
    }
    return SearchUserArea::Message(msg, result);
}

void SpecListArea::DragPanelEdge(Int32 side, Int32 x, Int32 y) {
    const Int32 start = GetWidth();
    Int32 last_sent = start;
    MouseDragStart(KEY_MLEFT, x, y, MOUSEDRAGFLAGS_DONTHIDEMOUSE);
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
    SendAreaAction2(kActionPanelEdgeEnd, side, last_sent);
}

namespace {

// The results table's narrowest width beside the panel.
constexpr Int32 kMinTableWidth = 320;

void SetGuide(SearchUserArea& area, Int32 x) {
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
    dialog.specListArea.preferredWidth = widths.spec;
    dialog.lensListArea.preferredWidth = widths.lens;
    dialog.LayoutChanged(kSearchResultsPage);
}

}  // namespace cinema
