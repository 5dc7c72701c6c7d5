// The detail panel beside the results table: the header bar of the datasheet and the selected model's
// datasheet list, whose side edges drag to resize the panel, with the guide lines shown while they move.
#pragma once

#include <vector>

#include "host/types.h"
#include "ui/search/search_state.h"
#include "ui/search/search_user_area.h"

namespace cinema {

class SearchDialog;

// The actions the datasheet list sends while one of its edges is dragged and when the drag ends.
inline constexpr Int32 kActionPanelEdgeEnd = 14;
inline constexpr Int32 kActionPanelEdgeMove = 15;

// The datasheet's header bar over the panel (gadget 1016).
class SpecHeaderArea : public SearchUserArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
};

// The selected model's datasheet, two lines per row (gadget 1017).
class SpecListArea : public SearchUserArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
    // A left press in an edge's grab zone drags that edge; every other event takes the shared handling.
    bool InputEvent(const BaseContainer& msg) override;
    // The horizontal-arrows cursor over either grab zone.
    Int32 Message(const BaseContainer& msg, BaseContainer& result) override;

    // The edge under the local x: 0 the left, 1 the right, -1 none.
    Int32 EdgeAt(Int32 x) const;
    // Follows a drag of the side's edge from the local point: action 15 for every new width (at least
    // px(120)), action 14 with the last one when the drag ends, however it ends.
    void DragPanelEdge(Int32 side, Int32 x, Int32 y);

    std::vector<SpecRow> rows;
    Int32 preferredWidth = 0;  // 0: automatic
    Int32 edgeZone = 5;        // the grab zone at each side edge, in pixels
};

// While an edge of the datasheet list is dragged (side 0 the left edge, 1 the right), the guide lines where
// the panel's edges would go for the list width.
void ShowPanelEdgeGuides(SearchDialog& dialog, Int32 side, Int32 width);
// The drag ended: the guides go and both panels get fixed widths.
void SetPanelEdge(SearchDialog& dialog, Int32 side, Int32 width);

}  // namespace cinema
