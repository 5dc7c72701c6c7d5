// What the search window's table and grouping actions change in its record: a click on a column header
// sorts (a new column starts ascending for text, descending for numbers; the same column flips), a removed
// grouping level expands every group, a group row collapses or expands, a dragged column edge sets its
// width. Each rebuilds the result rows; stale indexes change nothing but the rebuild.
#pragma once

#include <cstdint>

#include "ui/search/search_state.h"

namespace cinema {

// Action 7: sort by the field (0 the model name).
void SortByColumn(SearchState& dialog, std::int32_t fieldId);
// Action 8: removes grouping level `index`; false (nothing done) for an index out of range.
bool RemoveGroupLevel(SearchState& dialog, std::int32_t index);
// Action 10: collapses or expands the group row of `groupKeys[index]`; false for an index out of range.
bool ToggleGroup(SearchState& dialog, std::int32_t index);
// Action 13: the width of result column `index` (0 automatic); the rows are rebuilt in every case.
void SetColumnWidth(SearchState& dialog, std::int32_t index, std::int32_t width);

}  // namespace cinema
