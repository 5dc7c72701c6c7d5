// The three areas of the projector manager's window, top to bottom: the header (title, "CUT ALL" and the
// count of lit projectors), the rows (a column header, group headers and projector rows with their control
// columns) and the action bar (pill buttons and a notice). The window writes what they show.
#pragma once

#include <string>
#include <vector>

#include "ui/gui/inline_text_edit.h"
#include "ui/manager/list_area.h"
#include "ui/manager/manager_glyphs.h"
#include "ui/manager/manager_rows.h"

namespace cinema {

// Zone kinds of the manager's areas (the action kinds they send).
enum ManagerZoneKind : Int32 {
    kZoneCutAll = 1,
    kZoneExpander = 2,
    kZoneName = 3,
    kZoneActive = 4,
    kZoneLamp = 5,
    kZoneLock = 6,
    kZoneSolo = 7,
    kZoneColour = 8,
    kZoneMove = 9,
    kZoneScreenWidth = 11,
    kZoneBanking = 12,
    kZoneCamera = 18,
};

// The further actions of the rows area and the action bar.
enum ManagerActionKind : Int32 {
    kListActionValueDragStart = 10,
    kListActionValueDragEnd = 13,
    kListActionResetBanking = 14,
    kListActionMoveStart = 15,
    kListActionMoveStep = 16,
    kListActionMoveEnd = 17,
    kListActionGroup = 20,
    kListActionUngroup = 21,
    kListActionCommitRename = 22,
    kListActionDrop = 23,
    kListActionSweepStart = 24,
    kListActionSweepStep = 25,
    kListActionSweepEnd = 26,
};

// A list area with its own white handle icons.
class ManagerListArea : public ConfigListArea {
public:
    HandleIconCache iconCache;
};

class ManagerHeaderArea : public ManagerListArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

    Int32 litCount = 0;
    Int32 projectorCount = 0;
    bool allCut = false;
};

struct RowLayout {
    Int32 projectorRowHeight = 0;
    Int32 groupRowHeight = 0;
    Int32 columnHeaderHeight = 0;
    Int32 margin = 0;
    Int32 nameX = 0;
    Int32 nameWidth = 0;
    Int32 camX = 0;
    Int32 lockX = 0;
    Int32 soloX = 0;
    Int32 activeX = 0;
    Int32 lampX = 0;
    Int32 colourX = 0;
    Int32 moveX = 0;
    Int32 sizeX = 0;
    Int32 bankX = 0;
    // The columns' widths, in the same order: each at least its caption's width and gaps.
    Int32 camWidth = 0;
    Int32 lockWidth = 0;
    Int32 soloWidth = 0;
    Int32 activeWidth = 0;
    Int32 lampWidth = 0;
    Int32 colourWidth = 0;
    Int32 moveWidth = 0;
    Int32 sizeWidth = 0;
    Int32 bankWidth = 0;
};

// A caret position of the rename editor: a byte offset of the text and its x in the area.
struct CaretStop {
    Int32 position = 0;
    Int32 x = 0;
};

struct EditorRect {
    Int32 x = 0;
    Int32 y = 0;
    Int32 width = 0;
    Int32 height = 0;
};

class ManagerRowsArea : public ManagerListArea {
public:
    bool Init() override;
    bool GetMinSize(Int32& width, Int32& height) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
    bool InputEvent(const BaseContainer& msg) override;
    void OnEmptyClick(Int32 x, Int32 y, bool right_button) override;
    // The caret blink and the hover poll, every 80 ms.
    void Timer(const BaseContainer& msg) override;

    // The window's rows: the rename and a row drag under way follow their projector or group.
    void SetRows(std::vector<ManagerRow> new_rows);
    // Edits the name of row `index` with the whole name selected.
    void StartRename(Int32 index);
    void CancelRename();

    void DrawRenameEditor(Int32 x, Int32 y, Int32 w, Int32 h);
    void PlaceCaret(Int32 x);
    void DragRows(Int32 x0, Int32 y0, Int32 row);
    void FindDropTarget(Int32 x, Int32 y);
    void DrawDragLabel();
    void SweepToggle(Int32 kind, Int32 row);
    void DragValue(Int32 x, Int32 y, Int32 kind, Int32 row);
    void DragMove(Int32 x, Int32 y, Int32 row);

    // The row under y (area pixels), -1 for none.
    Int32 RowAt(Int32 y) const;
    // The rows a drag of `dragRow` carries: it, and with it every selected row when it is selected.
    std::vector<Int32> DraggedRows() const;
    bool Renaming(Int32 index) const { return rename.active && renameRow == index; }

    void LayoutColumns();
    void DrawColumnHeader();
    void DrawGroupRow(const ManagerRow& row, Int32 index, Int32 y, Int32 h);
    void DrawProjectorRow(const ManagerRow& row, Int32 index, Int32 y, Int32 h);
    // The kind and value of the last zone holding the point; (0, -1) for none.
    std::pair<Int32, Int32> ZoneRow(Int32 x, Int32 y) const;

    std::vector<ManagerRow> rows;
    Int32 clickQualifier = 0;
    InlineTextEdit rename;
    Int32 renameRow = -1;
    UInt64 renameObject = 0;  // the projector's identity (GetGUID); 0 for none
    std::string renameGroup;
    EditorRect editorRect;
    Int32 editorScroll = 0;
    bool caretShown = true;
    double caretTime = 0.0;
    std::vector<CaretStop> caretStops;
    Int32 dragRow = -1;
    UInt64 dragObject = 0;
    bool dragLost = false;
    bool dragging = false;
    Int32 dragPointerX = 0;
    Int32 dragPointerY = 0;
    bool dropValid = false;
    Int32 dropRow = -1;
    std::string dropGroup;
    Int32 ungroupedTop = 0;
    RowLayout layout;
    Int32 hoverRow = -1;
    Int32 hoverKind = 0;

private:
    // Moves the list when y is near its top or bottom edge; answers whether scrollY changed.
    bool AutoScroll(Int32 y);
    // The state of a row for a toggle column (0 or 1), -1 when the row has none.
    Int32 ColumnState(Int32 index, Int32 kind) const;
    // The width of the rows: the area less the scrollbar strip when the list scrolls.
    Int32 RowRight() const { return GetWidth() - (Scrolls() ? 12 : 0); }
    bool Hovered(Int32 index, Int32 kind) const { return hoverRow == index && hoverKind == kind; }
    // d of the draw under way, measured once per draw.
    Int32 digit_ = 7;
    Int32 P(Int32 n) const { return ListPx(n, digit_); }
};

struct BarButton {
    std::string text;
    Int32 kind = 0;
    bool enabled = false;
    bool primary = false;
};

class ManagerActionBar : public ManagerListArea {
public:
    bool Init() override;
    bool GetMinSize(Int32& width, Int32& height) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
    // The hover poll: the button under the pointer, redrawn when it changes.
    void Timer(const BaseContainer& msg) override;

    std::vector<BarButton> buttons;
    std::string notice;
    Int32 hoverButton = -1;
};

}  // namespace cinema
