// The compare page: the bar with "COMPARE" and the "Differences only" switch, and the sheet with one column
// per pinned model (name, brand and a cross that unpins it) and one row per compared field under a fixed
// label column; the best value of a numeric row is marked, a throw-ratio row shows range bars.
#pragma once

#include <string>
#include <vector>

#include "host/types.h"
#include "ui/search/comparison_data.h"
#include "ui/search/search_user_area.h"

namespace cinema {

// The actions of the compare page.
inline constexpr Int32 kActionUnpin = 5;
inline constexpr Int32 kActionDifferencesOnly = 11;

// "BEST" after a row's best value.
inline const Vector kBestGreen(0.498, 0.749, 0.416);

// "COMPARE" and the "Differences only" pill (gadget 1019).
class CompareBarArea : public SearchUserArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

    bool differencesOnly = false;
};

// The pinned models side by side (gadget 1020).
class CompareSheetArea : public SearchUserArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

    // Takes copies of the pins and rows, clamps the offsets with the last drawing's content, redraws.
    void SetData(const std::vector<ComparePin>& newPins, const std::vector<CompareRow>& newRows);
    // One cell on the base colour: a range bar with its caption, "N.C", or the value with its unit and
    // "BEST" at the right.
    void DrawCompareCell(const CompareCell& cell, Int32 x, Int32 y, Int32 columnWidth, Int32 rowHeight,
                         Int32 h4, Int32 h7);
    // The lines of a cell's value in a column of the width (an empty last line: its unit goes below).
    std::vector<std::string> ValueLines(const CompareCell& cell, Int32 columnWidth);
    Int32 ValueRoom(const CompareCell& cell, Int32 columnWidth);

    std::vector<ComparePin> pins;
    std::vector<CompareRow> rows;
};

}  // namespace cinema
