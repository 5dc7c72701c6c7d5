#include "ui/search/search_actions.h"

#include "ui/search/result_fields.h"
#include "ui/search/result_rows.h"

namespace cinema {

void SortByColumn(SearchState& dialog, std::int32_t fieldId) {
    if (fieldId == dialog.sortColumn) {
        dialog.sortAscending = !dialog.sortAscending;
    } else {
        dialog.sortColumn = fieldId;
        dialog.sortAscending = !ResultFieldById(fieldId).numeric;
    }
    RefreshResults(dialog, false);
}

bool RemoveGroupLevel(SearchState& dialog, std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(dialog.groupLevels.size())) return false;
    dialog.groupLevels.erase(dialog.groupLevels.begin() + index);
    dialog.collapsedGroups.clear();
    RefreshResults(dialog, false);
    return true;
}

bool ToggleGroup(SearchState& dialog, std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(dialog.groupKeys.size())) return false;
    const std::string key = dialog.groupKeys[index];
    if (!dialog.collapsedGroups.erase(key)) dialog.collapsedGroups.insert(key);
    RefreshResults(dialog, true);
    return true;
}

void SetColumnWidth(SearchState& dialog, std::int32_t index, std::int32_t width) {
    if (index >= 0 && index < static_cast<std::int32_t>(dialog.columnWidths.size())) {
        dialog.columnWidths[index] = width;
    }
    RefreshResults(dialog, true);
}

}  // namespace cinema
