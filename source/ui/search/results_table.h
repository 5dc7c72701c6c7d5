// The results table of the search window: group header rows and model rows under a column header, a
// frozen block of pin dot and model name, one scrolling column per result field; column edges that drag,
// and clicks on rows, pins, groups and headers reported to the dialog.
#pragma once

#include <string>
#include <vector>

#include "host/types.h"
#include "ui/search/search_state.h"
#include "ui/search/search_user_area.h"

namespace cinema {

// The actions the table sends.
inline constexpr Int32 kActionModelRow = 3;
inline constexpr Int32 kActionPinDot = 4;
inline constexpr Int32 kActionColumnHeader = 7;
inline constexpr Int32 kActionGroupRow = 10;
inline constexpr Int32 kActionTableEmpty = 12;
inline constexpr Int32 kActionColumnEdge = 13;

struct TableLayout {
    Int32 padLeft = 0;
    Int32 pinWidth = 0;
    Int32 gap = 0;
    Int32 padRight = 0;
    Int32 leftBlock = 0;
    Int32 nameWidth = 0;
    Int32 totalWidth = 0;
    std::vector<Int32> columnX;
    std::vector<Int32> columnWidth;
};

class ResultsTableArea : public SearchUserArea {
public:
    ResultsTableArea() = default;

    bool GetMinSize(Int32& width, Int32& height) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
    bool InputEvent(const BaseContainer& msg) override;
    Int32 Message(const BaseContainer& msg, BaseContainer& result) override;

    // The widths and positions of the name block and the columns; the current font is set again.
    TableLayout ComputeTableLayout(const std::vector<ResultTableColumn>& cols, const std::string& widest_name,
                                   Int32 name_extra);
    // The label followed by " ↑" or " ↓" when the field is the one sorted by.
    std::string SortLabel(const std::string& text, Int32 field_id) const;
    void DrawPinDot(Int32 x, Int32 y, bool pinned);
    // Follows a drag of column `column`'s edge from the pointer x; answers the width it ends at.
    Int32 DragColumnWidth(Int32 column, Int32 x);
    // Takes what the dialog rebuilt; without keepScroll both offsets go back to 0. Redraws.
    void SetData(const ResultsTableData& data, Int32 name_extra);

    std::vector<ResultRow> rows;
    std::vector<ResultTableColumn> columns;
    std::string widestName;
    Int32 nameExtra = 0;
    Int32 sortColumn = 3;
    bool sortAscending = false;
    // False when the window opened without a catalogue: the empty table says so.
    bool catalogueLoaded = true;
    TableLayout layout;
    Int32 headerHeight = 0;
    Int32 minColumnWidth = 0;
    Int32 frozenRight = 0;
    Int32 resizingColumn = -99;
    Int32 resizeWidth = 0;

private:
    // Measures the fonts, the header and the content; lays the columns out.
    void Measure();
    // The index of the column whose edge is within 4 pixels of x in the header band, or -1.
    Int32 EdgeAt(Int32 x, Int32 y) const;
    Int32 RowHeight(const ResultRow& row) const;
    void DrawHeader(Int32 visible_width);
    void DrawGroupRow(const ResultRow& row, Int32 y, Int32 h, Int32 visible_width);
    void DrawModelRow(const ResultRow& row, Int32 y, Int32 h, Int32 visible_width);
    void DrawArrow(Int32 n, Int32 c, bool collapsed, const Vector& colour);

    Int32 fh4_ = 0;
    Int32 fh7_ = 0;
};

}  // namespace cinema
