// The search window's areas above the results: the window header, the row of filter chips, the two page
// tabs and the grouping bar. The dialog writes their members and asks for a redraw; they paint what they
// hold and report clicks through the shared input of SearchUserArea.
#pragma once

#include <string>
#include <vector>

#include "host/types.h"
#include "ui/search/search_state.h"
#include "ui/search/search_user_area.h"

namespace cinema {

// The actions the areas above the results send.
inline constexpr Int32 kActionChip = 1;
inline constexpr Int32 kActionTab = 2;
inline constexpr Int32 kActionGroupLevel = 8;
inline constexpr Int32 kActionAddLevel = 9;

// "Projector Search" with the catalogue's version and model count (gadget 1010).
class SearchHeaderArea : public SearchUserArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

    Int32 modelCount = 0;
    std::string databaseVersion;
};

// One pill per accepted term, each with a cross that removes it (gadget 1011).
class FilterChipArea : public SearchUserArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

    std::vector<FilterChip> chips;
};

// "Results" and "Compare" with their counts (gadget 1012).
class ResultTabsArea : public SearchUserArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

    Int32 activeTab = 0;
    Int32 resultCount = 0;
    Int32 pinCount = 0;
};

// "GROUP BY" with the grouping levels as removable pills and "Add level" (gadget 1013).
class GroupingBarArea : public SearchUserArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

    std::vector<std::string> levelLabels;
};

// The start of a titled bar's drawing: the panel colour, a rule along the bottom, the outline of the given
// edges and corners, the upper-case title at the left; answers where the bar's content starts. Font 4 is left
// selected.
Int32 DrawBarTitle(SearchUserArea& area, Int32 border_flags, const std::string& title);

// The minimum size of a bar one body-font line high plus `extra`; the area's font becomes font 4.
bool BarMinSize(SearchUserArea& area, Int32 min_width, Int32 extra, Int32& width, Int32& height);

}  // namespace cinema
