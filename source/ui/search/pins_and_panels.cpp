/*
 * Edits the search record for pinning and for a full reset, and works out panel widths from plain
 * numbers without touching the record. PanelEdgeGuides serves a drag while it runs and
 * PanelEdgeWidths its end. A reset does not set matches, chips or free words, so the query has to
 * run after it.
 */
#include "ui/search/pins_and_panels.h"

#include <algorithm>

#include "ui/search/model_selection.h"

namespace cinema {

bool SetPinned(SearchState& dialog, std::int32_t modelId, bool pinned) {
    auto& pins = dialog.pinnedModels;
    const auto it = std::find(pins.begin(), pins.end(), modelId);
    if (pinned) {
        if (it != pins.end()) return false;
        pins.push_back(modelId);
    } else if (it != pins.end()) {
        pins.erase(it);
    }
    return true;
}

void ResetSearchState(SearchState& dialog) {
    dialog.lumensCeiling = dialog.database != nullptr ? LumensCeiling(*dialog.database) : 5000;
    dialog.groupLevels = {1, 6};
    dialog.resultColumns = {3, 6};
    dialog.columnWidths = {0, 0};
    dialog.specListWidth = 0;
    dialog.lensListWidth = 0;
    dialog.collapsedGroups.clear();
    dialog.pinnedModels.clear();
    dialog.differencesOnly = false;
    dialog.sortColumn = 3;
    dialog.sortAscending = false;
    dialog.selectedModelId = 0;
    dialog.selectedLensId = 0;
    dialog.lensRows.clear();
    dialog.accessoryRows.clear();
    dialog.activeTab = 0;
}

PanelGuides PanelEdgeGuides(std::int32_t side, std::int32_t width, std::int32_t specWidth,
                            std::int32_t tableWidth) {
    // Positive when the list grows. Growing from 300 to 400 puts the guide at x 100 in the lens
    // list for a right edge, or at 400 in a table 500 wide for a left edge.
    const std::int32_t diff = width - specWidth;
    PanelGuides guides;
    if (side == kPanelEdgeRight) {
        if (diff <= 0) {
            guides.spec = width;
        } else {
            guides.lens = diff;
        }
    } else if (diff > 0) {
        guides.table = tableWidth - diff;
    } else {
        guides.spec = -diff;
    }
    return guides;
}

PanelWidths PanelEdgeWidths(std::int32_t side, std::int32_t width, std::int32_t specWidth,
                            std::int32_t lensWidth, std::int32_t tableRoom) {
    PanelWidths widths{width, lensWidth};
    if (side == kPanelEdgeRight) widths.lens = lensWidth + (specWidth - width);
    // The lens minimum is applied first, since the room check charges the datasheet list alone.
    // Dragging the right edge from 300 to 350 beside a lens list of 200 leaves it 150, raised to
    // 160; with a room of 500 the datasheet list then gets 340.
    widths.lens = std::max(widths.lens, kMinLensListWidth);
    widths.spec = std::max(widths.spec, kMinSpecListWidth);
    if (tableRoom >= 0 && widths.spec + widths.lens > tableRoom) {
        // Too wide for the window: the dragged list gives back what the table needs, down to its minimum.
        widths.spec = std::max(kMinSpecListWidth, tableRoom - widths.lens);
    }
    return widths;
}

}  // namespace cinema
