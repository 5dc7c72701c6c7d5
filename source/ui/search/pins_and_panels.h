// The comparison pins, the "Reset" of the whole search and the widths of the detail panel in the search
// window's record: pinning keeps pin order and never stores an id twice; "Reset" brings back the initial
// search; an edge drag of the datasheet list shows guide lines and ends with fixed panel widths.
#pragma once

#include <cstdint>

#include "ui/search/search_state.h"

namespace cinema {

inline constexpr std::int32_t kMinLensListWidth = 160;
inline constexpr std::int32_t kMinSpecListWidth = 120;
// The side of the datasheet list whose edge is dragged.
inline constexpr std::int32_t kPanelEdgeLeft = 0;
inline constexpr std::int32_t kPanelEdgeRight = 1;

// Pins (appends) or unpins the model; false when pinning a model already pinned, which changes nothing.
// Unpinning an id that is not pinned answers true: the views are refreshed all the same.
bool SetPinned(SearchState& dialog, std::int32_t modelId, bool pinned);

// The record of a new search, before its query runs: no pins, no selection, grouping by Brand then
// Resolution, the columns Lumens and Resolution sorted by Lumens descending, automatic panel widths, the
// results page, the lumens ceiling of the catalogue.
void ResetSearchState(SearchState& dialog);

// The guide lines while an edge is dragged: an x in each area, -1 for none.
struct PanelGuides {
    std::int32_t table = -1;
    std::int32_t spec = -1;
    std::int32_t lens = -1;

    bool operator==(const PanelGuides&) const = default;
};
// Where the dragged edge would put the datasheet list's side, for a list now `specWidth` wide that
// would become `width` wide, beside a results table `tableWidth` wide.
PanelGuides PanelEdgeGuides(std::int32_t side, std::int32_t width, std::int32_t specWidth,
                            std::int32_t tableWidth);

struct PanelWidths {
    std::int32_t spec = 0;
    std::int32_t lens = 0;

    bool operator==(const PanelWidths&) const = default;
};
// The widths the two lists keep when the drag ends: a right edge moves width between them, a left edge
// widens the datasheet list alone; each stays at its minimum or above. With `tableRoom` >= 0 (the
// table's width beyond its minimum plus the two lists' current widths) the lists never take more than that
// room, so that the table keeps its minimum width in the window's current size.
PanelWidths PanelEdgeWidths(std::int32_t side, std::int32_t width, std::int32_t specWidth,
                            std::int32_t lensWidth, std::int32_t tableRoom = -1);

}  // namespace cinema
