// What the manager's rows area does with the mouse and the keys: clicks, the inline rename editor, row drags
// onto groups, toggle sweeps across a column, the screen-width, banking and move drags, and the hover and
// caret timer. Every change goes to the window as an action; the window rebuilds the rows before the area
// goes on.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "host/input_events.h"
#include "host/jobs.h"
#include "resources/drawing_kit.h"
#include "ui/gui/gadget_input.h"
#include "ui/manager/manager_areas.h"

namespace cinema {

namespace {

// The left button polled outside the event: false when the poll fails or the button is up.
bool LeftButtonHeld(const GeUserArea& area, Int32& x, Int32& y) {
    // x and y are written only when the button is held, so after a false return the caller still
    // has the last position.
    BaseContainer state;
    if (!area.GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state) ||
        state.GetInt32(BFM_INPUT_VALUE) == 0)
        return false;
    x = state.GetInt32(BFM_INPUT_X);
    y = state.GetInt32(BFM_INPUT_Y);
    area.Global2Local(&x, &y);
    return true;
}

double Now() {
    return static_cast<double>(GeGetTimer());
}

}  // namespace

bool ManagerRowsArea::Init() {
    // The timer drives both the caret blink and the hover. With a tick every 80 ms, the 500 ms
    // blink falls due on the seventh tick, at about 560 ms.
    SetTimer(80);
    return true;
}

// Walks the row heights from the scrolled top, as group and projector rows differ in height. With
// a 20 px column header, scrollY 30 and a 24 px group row first, that row covers -10 to 13 and the
// next starts at 14. A y inside the column header can therefore hit a row scrolled beneath it, so
// callers test or clamp y first. Below the last row the result is -1.
Int32 ManagerRowsArea::RowAt(Int32 y) const {
    Int32 top = layout.columnHeaderHeight - scrollY;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Int32 h = rows[i].kind == kManagerGroupRow ? layout.groupRowHeight : layout.projectorRowHeight;
        if (top <= y && y < top + h) return static_cast<Int32>(i);
        top += h;
    }
    return -1;
}

// The edge zones are half a projector row deep and each call moves a third of a row: for 30 px
// rows, 15 px and 10 px. The result is true only if the clamped position really changed, so at the
// end of the list the drag loops see no scroll.
bool ManagerRowsArea::AutoScroll(Int32 y) {
    const Int32 ph = layout.projectorRowHeight, before = scrollY;
    if (y < layout.columnHeaderHeight + ph / 2) {
        scrollY -= ph / 3;
    } else if (y >= GetHeight() - ph / 2) {
        scrollY += ph / 3;
    }
    ClampScroll();
    return scrollY != before;
}

void ManagerRowsArea::OnEmptyClick(Int32, Int32, bool right_button) {
    // Row -1 stands for no row.
    if (!right_button) SendAction(kZoneName, -1, 0, false, false, 0);
}

bool ManagerRowsArea::InputEvent(const BaseContainer& msg) {
    // Kept in a member because PlaceCaret reads it later to see whether Shift was down.
    clickQualifier = msg.GetInt32(BFM_INPUT_QUALIFIER);
    const Int32 device = msg.GetInt32(BFM_INPUT_DEVICE);
    if (device == BFM_INPUT_KEYBOARD) {
        if (!rename.active) return false;
        const Int32 key = msg.GetInt32(BFM_INPUT_CHANNEL);
        if (key == kKeyEscape) {
            CancelRename();
            return true;
        }
        if (key == kKeyEnter) {
            // The editor is not closed here, so rename still holds the typed text while the action
            // is handled.
            SendAction(kListActionCommitRename, renameRow, 0, false, false, 0);
            return true;
        }
        const bool used = rename.HandleKey(key, clickQualifier, msg.GetString(BFM_INPUT_ASC).Utf8());
        if (used) {
            // Restarting the blink keeps the caret visible while the user types.
            caretShown = true;
            caretTime = Now();
            Redraw();
        }
        return used;
    }
    if (device == BFM_INPUT_MOUSE && msg.GetInt32(BFM_INPUT_CHANNEL) == BFM_INPUT_MOUSELEFT) {
        Int32 x = msg.GetInt32(BFM_INPUT_X), y = msg.GetInt32(BFM_INPUT_Y);
        Global2Local(&x, &y);
        // An open editor takes every left click. One outside it commits the name and is used up,
        // so it does not also act on the row beneath. The rectangle is the one stored by the last
        // DrawRenameEditor.
        if (rename.active) {
            const EditorRect& r = editorRect;
            if (r.x <= x && x <= r.x + r.width - 1 && r.y <= y && y <= r.y + r.height - 1) {
                PlaceCaret(x);
            } else {
                SendAction(kListActionCommitRename, renameRow, 0, false, false, 0);
            }
            return true;
        }
        const auto [kind, index] = ZoneRow(x, y);
        const bool double_click = msg.GetBool(BFM_INPUT_DOUBLECLICK);
        const bool valid = index >= 0 && index < static_cast<Int32>(rows.size());
        if (kind == kZoneScreenWidth || kind == kZoneBanking) {
            // A double click must be caught before DragValue, which would otherwise start a new
            // drag.
            if (kind == kZoneBanking && double_click) {
                SendAction(kListActionResetBanking, index, 0, false, false, 0);
            } else {
                DragValue(x, y, kind, index);
            }
            return true;
        }
        // Double clicks and group headers are left to the base class at the end. DragRows needs a
        // valid projector index, since it reads the row without a check.
        if (kind == kZoneName && !double_click && valid &&
            rows[static_cast<std::size_t>(index)].kind == kManagerProjectorRow) {
            DragRows(x, y, index);
            return true;
        }
        if (kind == kZoneMove) {
            DragMove(x, y, index);
            return true;
        }
        // This is a range test, so it depends on the toggle zones being numbered in one run from
        // kZoneActive to kZoneSolo.
        if (kind >= kZoneActive && kind <= kZoneSolo && valid) {
            SweepToggle(kind, index);
            return true;
        }
    }
    return ConfigListArea::InputEvent(msg);
}

void ManagerRowsArea::Timer(const BaseContainer&) {
    const double now = Now();
    if (rename.active && now - caretTime >= 500.0) {
        caretTime = now;
        caretShown = !caretShown;
        Redraw();
    }
    // This pair means no hover; it stays when the poll fails or the pointer is outside the area.
    // Redrawing only on a difference keeps an idle pointer from repainting at each tick.
    std::pair<Int32, Int32> hover{0, -1};
    BaseContainer state;
    if (GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state)) {
        Int32 x = state.GetInt32(BFM_INPUT_X), y = state.GetInt32(BFM_INPUT_Y);
        Global2Local(&x, &y);
        if (x >= 0 && y >= 0 && x < GetWidth() && y < GetHeight()) hover = ZoneRow(x, y);
    }
    if (hover.first != hoverKind || hover.second != hoverRow) {
        hoverKind = hover.first;
        hoverRow = hover.second;
        Redraw();
    }
}

// Row indices do not survive a rebuild, so an open rename and a running drag are found again by
// identity. If a projector being renamed at index 4 moves to 2 because a group above it was
// folded, renameRow becomes 2.
void ManagerRowsArea::SetRows(std::vector<ManagerRow> new_rows) {
    rows = std::move(new_rows);
    if (rename.active) {
        Int32 found = -1;
        for (std::size_t i = 0; i < rows.size() && found < 0; ++i) {
            const ManagerRow& r = rows[i];
            const bool match = renameObject != 0
                                   ? r.kind == kManagerProjectorRow && r.objectId == renameObject
                                   : r.kind == kManagerGroupRow && r.name == renameGroup;
            if (match) found = static_cast<Int32>(i);
        }
        if (found >= 0) {
            renameRow = found;
        } else {
            // The edited row is gone, for instance inside a folded group, so the editor closes and
            // its text is dropped.
            CancelRename();
        }
    }
    if (dragRow >= 0) {
        dragRow = -1;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].kind == kManagerProjectorRow && rows[i].objectId == dragObject) {
                dragRow = static_cast<Int32>(i);
                break;
            }
        }
        // Tells the loop in DragRows to stop. The drop target is cleared too, because its index
        // belonged to the old rows; FindDropTarget sets it anew.
        dragLost = dragRow < 0;
        dropValid = false;
        dropRow = -1;
        dropGroup.clear();
    }
    Redraw();
}

void ManagerRowsArea::StartRename(Int32 index) {
    if (index < 0 || index >= static_cast<Int32>(rows.size())) return;
    const ManagerRow& row = rows[static_cast<std::size_t>(index)];
    renameRow = index;
    // A projector is remembered by its id and a group by its name; an id of 0 makes SetRows search
    // the group headers instead.
    renameObject = row.kind == kManagerProjectorRow ? row.objectId : 0;
    renameGroup = row.kind == kManagerGroupRow ? row.name : std::string();
    rename.active = true;
    rename.text = row.name;
    // Anchor at 0 and caret at the end select the whole name. Both are byte offsets into the UTF-8
    // text, not character counts.
    rename.anchor = 0;
    rename.caret = static_cast<Int32>(row.name.size());
    caretShown = true;
    caretTime = Now();
    Redraw();
}

// No action is sent, so the typed text is discarded.
void ManagerRowsArea::CancelRename() {
    rename = InlineTextEdit{};
    renameRow = -1;
    renameObject = 0;
    renameGroup.clear();
    Redraw();
}

// Besides drawing, this stores editorRect and caretStops, which the mouse code uses for hit tests,
// so clicks are judged by the last drawn state.
void ManagerRowsArea::DrawRenameEditor(Int32 x, Int32 y, Int32 w, Int32 h) {
    editorRect = {x, y, w, h};
    if (w > 0 && h > 0) {
        SetPen(palette.panel);
        FillRectangle(x, y, x + w - 1, y + h - 1);
    }
    StrokeRectCutCorners(this, x, y, w, h, kListAccentLight);
    UseFont(FONT_STANDARD);
    const Int32 pad = P(3), ty = y + (h - lineHeight) / 2;
    const std::string& text = rename.text;
    caretStops.clear();
    for (std::size_t b = 0; b <= text.size(); ++b) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and get no stop, so the caret
        // cannot land inside one: "é" takes two bytes and has stops at 0 and 2. The loop runs to
        // text.size() to include the stop after the last character.
        if (b < text.size() && (static_cast<unsigned char>(text[b]) & 0xC0) == 0x80) continue;
        caretStops.push_back({static_cast<Int32>(b), TextWidth(this, text.substr(0, b))});
    }
    const auto caret_x = [&] {
        Int32 cx = caretStops.empty() ? 0 : caretStops.front().x;
        for (const CaretStop& s : caretStops) {
            if (s.position <= rename.caret) cx = s.x;
        }
        return cx;
    };
    const Int32 cx = caret_x(), inner = std::max(1, w - 2 * pad);
    // Scrolls just far enough to show the caret. With an inner width of 94, a caret at 120 and
    // text 150 wide, the scroll becomes 26. The final clamp gives 0 when the text fits, so no gap
    // is left after a deletion.
    if (cx - editorScroll > inner) editorScroll = cx - inner;
    editorScroll = std::min(editorScroll, cx);
    editorScroll = std::clamp(editorScroll, 0, std::max(0, TextWidth(this, text) - inner));
    const Int32 x0 = x + pad - editorScroll;
    // Turns the stops from text offsets into area coordinates. This must follow the scroll
    // calculation, which needs the offsets; the later caret_x call and PlaceCaret need the area
    // values.
    for (CaretStop& s : caretStops) s.x += x0;
    SetClippingRegion(x + 1, y + 1, w - 2, h - 2);
    const Int32 len = static_cast<Int32>(text.size());
    // The limits keep substr within the text, as it throws when the start is past the end.
    const Int32 a = std::clamp(std::min(rename.caret, rename.anchor), 0, len);
    const Int32 b = std::clamp(std::max(rename.caret, rename.anchor), 0, len);
    if (a == b) {
        DrawTextAdvance(this, x0, ty, text, palette.text, palette.panel);
    } else {
        Int32 at = x0;
        // Each piece starts where the previous one ended, which keeps text before, inside and
        // after the selection in one line.
        if (a > 0) at = DrawTextAdvance(this, at, ty, text.substr(0, a), palette.text, palette.panel);
        at = DrawTextAdvance(this, at, ty, text.substr(a, b - a), Vector(1.0, 1.0, 1.0), kListAccent);
        if (b < len) DrawTextAdvance(this, at, ty, text.substr(b), palette.text, palette.panel);
    }
    if (caretShown && h > 4) {
        // A seventh of the digit width, rounded and at least 1 px: 7 gives 1 and 14 gives 2.
        const Int32 bar = std::max(1, (std::max(digit_, 1) + 3) / 7);
        const Int32 bx = caretStops.empty() ? x : caret_x();
        SetPen(palette.text);
        FillRectangle(bx, y + 2, bx + bar - 1, y + h - 3);
    }
    ClearClippingRegion();
}

void ManagerRowsArea::PlaceCaret(Int32 x) {
    const auto nearest = [this](Int32 px) {
        std::vector<Int32> xs;
        for (const CaretStop& s : caretStops) xs.push_back(s.x);
        const Int32 i = NearestCaretIndex(xs, px, -1);
        // With no stop found the caret stays where it is. The clamp covers stops measured before
        // the text last changed.
        const Int32 position = i < 0 ? rename.caret : caretStops[static_cast<std::size_t>(i)].position;
        return std::clamp(position, 0, static_cast<Int32>(rename.text.size()));
    };
    rename.caret = nearest(x);
    // A plain click moves the anchor along and so clears the selection; with Shift the anchor
    // stays and the selection extends to the click.
    if ((clickQualifier & kQualifierShift) == 0) rename.anchor = rename.caret;
    caretShown = true;
    Redraw();
    // Dragging moves the caret alone, so the text between it and the anchor becomes selected.
    FollowLeftButton(this, [&](Int32 px, Int32) {
        const Int32 position = nearest(px);
        if (position == rename.caret) return false;
        rename.caret = position;
        Redraw();
        return true;
    });
}

// Dragging a selected row takes all selected projectors along; dragging an unselected one takes
// just that row. With rows 2 and 5 selected, a drag of 5 gives {2, 5} and a drag of 3 gives {3}.
// Headers are left out, and the order is that of the list.
std::vector<Int32> ManagerRowsArea::DraggedRows() const {
    std::vector<Int32> out;
    if (dragRow < 0 || dragRow >= static_cast<Int32>(rows.size())) return out;
    const bool with_selection = rows[static_cast<std::size_t>(dragRow)].selected;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ManagerRow& r = rows[i];
        if (r.kind != kManagerProjectorRow) continue;
        if (static_cast<Int32>(i) == dragRow || (with_selection && r.selected))
            out.push_back(static_cast<Int32>(i));
    }
    return out;
}

void ManagerRowsArea::DragRows(Int32 x0, Int32 y0, Int32 row) {
    dragRow = row;
    dragObject = rows[static_cast<std::size_t>(row)].objectId;
    dragLost = dragging = dropValid = false;
    dropRow = -1;
    dropGroup.clear();
    // The extreme start values make the first pass past the threshold count as a movement.
    Int32 last_x = std::numeric_limits<Int32>::min(), last_y = last_x, last_scroll = scrollY;
    Int32 x = x0, y = y0;
    while (!dragLost && LeftButtonHeld(*this, x, y)) {
        if (!dragging) {
            // Up to 4 px in total is still a click: 2 across and 2 down is not a drag, 2 across
            // and 3 down is.
            if (std::abs(x - x0) + std::abs(y - y0) <= 4) {
                GeSleep(1);
                continue;
            }
            dragging = true;
        }
        if (0 <= x && x < GetWidth()) AutoScroll(y);
        // Even with the pointer at rest, a scroll puts another row under it, so the scroll
        // position is compared as well.
        if (x == last_x && y == last_y && scrollY == last_scroll) {
            GeSleep(1);
            continue;
        }
        const bool scrolled = scrollY != last_scroll;
        last_x = x;
        last_y = y;
        last_scroll = scrollY;
        dragPointerX = x;
        dragPointerY = y;
        FindDropTarget(x, y);
        Redraw();
        // The pause sets the pace of the automatic scroll.
        if (scrolled) GeSleep(15);
    }
    // The result is copied and the drag state reset before any action goes out, because the
    // rebuild it causes calls for a SetRows that must not find a drag still running.
    const bool lost = dragLost, started = dragging, valid = dropValid;
    const Int32 dragged = dragRow, target = dropRow;
    dragRow = -1;
    dragObject = 0;
    dragLost = dragging = dropValid = false;
    dropRow = -1;
    dropGroup.clear();
    if (!lost && !started) {
        // The threshold was never passed, so this was a plain click on the name.
        SendAction(kZoneName, row, 0, false, false, 0);
    } else if (!lost && valid) {
        SendAction(kListActionDrop, dragged, target, false, false, 0);
    } else {
        Redraw();
    }
}

void ManagerRowsArea::FindDropTarget(Int32 x, Int32 y) {
    dropValid = false;
    dropRow = -1;
    dropGroup.clear();
    if (dragRow < 0 || dragRow >= static_cast<Int32>(rows.size())) return;
    if (!(0 <= x && x < GetWidth() && layout.columnHeaderHeight <= y && y < GetHeight())) return;
    const Int32 target = RowAt(y);
    // An empty name means no group, so empty space below the rows or an ungrouped projector takes
    // the dragged rows out of their groups. In the first case the drop is valid with dropRow at
    // -1.
    std::string group;
    if (target >= 0) {
        const ManagerRow& t = rows[static_cast<std::size_t>(target)];
        group = t.kind == kManagerGroupRow ? t.name : t.groupName;
    }
    for (const Int32 i : DraggedRows()) {
        // One row that would change group is enough. Two rows dragged onto "Front" make a valid
        // drop even if one is already in it.
        if (rows[static_cast<std::size_t>(i)].groupName != group) {
            dropValid = true;
            dropRow = target;
            dropGroup = group;
            return;
        }
    }
}

void ManagerRowsArea::DrawDragLabel() {
    const std::vector<Int32> dragged = DraggedRows();
    if (dragged.empty()) return;
    const std::string label = dragged.size() < 2 ? rows[static_cast<std::size_t>(dragRow)].name
                                                 : std::to_string(dragged.size()) + " projectors";
    UseFont(FONT_STANDARD);
    const Int32 tw = std::min(TextWidth(this, label), P(220)), pad = P(6);
    const Int32 bw = tw + 2 * pad, bh = lineHeight + P(6);
    // The outer max wins, so a label wider than the area starts at its left edge and is cut off on
    // the right.
    const Int32 bx = std::max(0, std::min(dragPointerX + P(12), GetWidth() - bw));
    const Int32 by = std::max(layout.columnHeaderHeight, std::min(dragPointerY + P(6), GetHeight() - bh));
    if (bw > 0 && bh > 0) {
        SetPen(palette.hoverFill);
        FillRectangle(bx, by, bx + bw - 1, by + bh - 1);
    }
    StrokeRectCutCorners(this, bx, by, bw, bh, dropValid ? kListAccentLight : palette.faintText);
    DrawTextAdvance(this, bx + pad, by + (6 * std::max(digit_, 1) + 3) / 14, ElideText(this, label, tw),
                    dropValid ? palette.textBase : palette.dimText, palette.hoverFill);
}

// Gives 1 for on, 0 for off and -1 where the row has no such toggle, as with lock and solo on a
// group header. A mixed group counts as off.
Int32 ManagerRowsArea::ColumnState(Int32 index, Int32 kind) const {
    if (index < 0 || index >= static_cast<Int32>(rows.size())) return -1;
    const ManagerRow& r = rows[static_cast<std::size_t>(index)];
    if (r.kind == kManagerGroupRow) {
        if (kind == kZoneActive) return r.activeState == kGroupStateAll ? 1 : 0;
        if (kind == kZoneLamp) return r.lampState == kGroupStateAll ? 1 : 0;
        return -1;
    }
    switch (kind) {
        case kZoneActive:
            return r.active ? 1 : 0;
        case kZoneLamp:
            return r.lamp ? 1 : 0;
        case kZoneLock:
            return r.lock ? 1 : 0;
        case kZoneSolo:
            return r.solo ? 1 : 0;
        default:
            return -1;
    }
}

void ManagerRowsArea::SweepToggle(Int32 kind, Int32 row) {
    // The start action may change the rows, so the state is read before and after it. The new
    // state is what the sweep spreads; if it did not change, the loop just waits for the release.
    const Int32 before = ColumnState(row, kind);
    SendAction(kListActionSweepStart, row, kind, false, false, 0);
    if (row < 0 || row >= static_cast<Int32>(rows.size())) return;
    const Int32 a = ColumnState(row, kind);
    Int32 current = row, x = 0, y = 0;
    bool sent = false;
    while (LeftButtonHeld(*this, x, y)) {
        const bool scrolled = AutoScroll(y);
        // Clamping y makes a pointer above or below the area count as being on its edge, so the
        // sweep goes on while the list scrolls.
        const Int32 w = RowAt(
            std::clamp(y, layout.columnHeaderHeight, std::max(layout.columnHeaderHeight, GetHeight() - 1)));
        if (w == current || a == before || a < 0 || w < 0) {
            if (scrolled) {
                Redraw();
                GeSleep(15);
            } else {
                GeSleep(1);
            }
            continue;
        }
        const Int32 step = w > current ? 1 : -1;
        // Visits the rows passed over between two polls: from 3 to 7 it handles 4, 5, 6 and 7.
        // Rows are set to the state a, not flipped, so going back over them changes nothing. The
        // size is read at each step because an action can replace the rows.
        for (Int32 i = current + step; i >= 0 && i < static_cast<Int32>(rows.size()); i += step) {
            const Int32 state = ColumnState(i, kind);
            if (state >= 0 && state != a) {
                SendAction(kListActionSweepStep, i, kind, false, false, a);
                sent = true;
            }
            if (i == w) break;
        }
        Redraw();
        if (scrolled) GeSleep(15);
        current = w;
    }
    // A click without a sweep sends just the start action.
    if (sent) SendAction(kListActionSweepEnd, row, 0, false, false, 0);
}

void ManagerRowsArea::DragValue(Int32 x, Int32 y, Int32 kind, Int32 row) {
    if (row < 0 || row >= static_cast<Int32>(rows.size())) return;
    const ManagerRow& r = rows[static_cast<std::size_t>(row)];
    // Copied before the first action, as the rebuild that follows can leave r dangling.
    const Float w0 = kind == kZoneScreenWidth ? r.screenWidth : r.banking;
    SendAction(kListActionValueDragStart, row, kind, false, false, 0);
    MouseDragStart(KEY_MLEFT, x, y, MOUSEDRAGFLAGS_DONTHIDEMOUSE);
    // The host's steps are positive to the right.
    Float m = 0.0, dx = 0.0, dy = 0.0;
    BaseContainer channels;
    while (MouseDrag(&dx, &dy, &channels) == MOUSEDRAGRESULT::CONTINUE) {
        // Each value is worked out from the start value and the total movement, so rounding errors
        // do not add up over the drag.
        m += dx;
        if (kind == kZoneScreenWidth) {
            // Each unit changes the width by 0.8 percent of the start: 36 with m at 50 gives 50.4,
            // sent as 50. The factor stops at 0.05 and the width at 1.
            const Float width = std::max(1.0, w0 * std::max(0.05, 1.0 + 0.008 * m));
            SendAction(kZoneScreenWidth, row, static_cast<Int32>(0.5 + width), false, false, 0);
        } else {
            // The angle goes from radians to hundredths of a degree, half a degree per unit: from
            // 0, m at 10 sends 500.
            const Float hundredths = 100.0 * (w0 * 180.0 / 3.141592653589793 + 0.5 * m);
            SendAction(kZoneBanking, row, static_cast<Int32>(hundredths), false, false, 0);
        }
    }
    MouseDragEnd();
    SendAction(kListActionValueDragEnd, row, 0, false, false, 0);
}

void ManagerRowsArea::DragMove(Int32 x, Int32 y, Int32 row) {
    if (row < 0 || row >= static_cast<Int32>(rows.size())) return;
    SendAction(kListActionMoveStart, row, 0, false, false, 0);
    MouseDragStart(KEY_MLEFT, x, y, MOUSEDRAGFLAGS_DONTHIDEMOUSE);
    Float mx = 0.0, my = 0.0, dx = 0.0, dy = 0.0;
    bool moved = false;
    BaseContainer channels;
    while (MouseDrag(&dx, &dy, &channels) == MOUSEDRAGRESULT::CONTINUE) {
        mx += dx;
        my += dy;
        // Once passed, the threshold no longer applies, so the user can come back to the starting
        // point and still send steps there.
        if (!moved && std::abs(mx) + std::abs(my) > 2.0) moved = true;
        if (moved) {
            // Sends the total offset since the press, not the last step, with x as the value and y
            // as the last argument.
            SendAction(kListActionMoveStep, row, static_cast<Int32>(std::lround(mx)), false, false,
                       static_cast<Int32>(std::lround(my)));
        }
    }
    MouseDragEnd();
    // The 1 or 0 tells a real move from a press that stayed within the threshold.
    SendAction(kListActionMoveEnd, row, moved ? 1 : 0, false, false, 0);
}

}  // namespace cinema
