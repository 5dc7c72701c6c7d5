// The compare page: the bar with "COMPARE" and the "Differences only" switch, and the sheet with one column
// per pinned model (name, brand and a cross that unpins it) and one row per compared field under a fixed
// label column; the best value of a numeric row is marked, a throw-ratio row shows range bars.
#pragma once

#include <string>
#include <vector>

#include "host/types.h"
#include "ui/search/search_user_area.h"

namespace cinema {

// The actions of the compare page.
inline constexpr Int32 kActionUnpin = 5;
inline constexpr Int32 kActionDifferencesOnly = 11;

// One pinned model: one column of the sheet.
struct ComparePin {
    Int32 modelId = 0;
    std::string name;
    std::string brand;  // empty when the brand row is missing
    bool isSelected = false;
};

// One value of a row for one pin.
struct CompareCell {
    std::string text;
    std::string unit;
    std::string caption;  // bar cells: the text under the bar
    bool best = false;
    bool missing = false;
    bool isBar = false;
    double scaleMin = 0.0;
    double scaleMax = 0.0;
    double low = 0.0;
    double high = 0.0;
};

// One compared field.
struct CompareRow {
    std::string label;
    std::string detail;              // the line under the label; empty for value rows
    std::vector<CompareCell> cells;  // one per pin, in pin order
    bool tall = false;
};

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

    std::vector<ComparePin> pins;
    std::vector<CompareRow> rows;
};

}  // namespace cinema
