// The three areas of the projector manager's window, top to bottom: the header (title, "CUT ALL" and the
// count of lit projectors), the rows (a column header, group headers and projector rows with their control
// columns) and the action bar (pill buttons and a notice). The window writes what they show.
#pragma once

#include <string>
#include <vector>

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
};

class ManagerRowsArea : public ManagerListArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

    void LayoutColumns();
    void DrawColumnHeader();
    void DrawGroupRow(const ManagerRow& row, Int32 index, Int32 y, Int32 h);
    void DrawProjectorRow(const ManagerRow& row, Int32 index, Int32 y, Int32 h);
    // The kind and value of the last zone holding the point; (0, -1) for none.
    std::pair<Int32, Int32> ZoneRow(Int32 x, Int32 y) const;

    std::vector<ManagerRow> rows;
    Int32 hoverRow = -1;
    Int32 hoverKind = 0;
    Int32 ungroupedTop = 0;
    RowLayout layout;

private:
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
