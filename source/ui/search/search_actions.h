// What the search window's actions change: a click on a column header sorts (a new column starts ascending
// for text, descending for numbers; the same column flips), a removed grouping level expands every group, a
// group row collapses or expands, a dragged column edge sets its width. Each rebuilds the result rows; stale
// indexes change nothing but the rebuild. The window's command handler reads the areas' action messages and
// dispatches them here and to the selection, pins, menus and panel edges; the brand and lumens gadgets
// rewrite the search line.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/types.h"
#include "ui/search/search_state.h"

namespace cinema {

class SearchDialog;

// Action 7: sort by the field (0 the model name).
void SortByColumn(SearchState& dialog, std::int32_t fieldId);
// Action 8: removes grouping level `index`; false (nothing done) for an index out of range.
bool RemoveGroupLevel(SearchState& dialog, std::int32_t index);
// Action 10: collapses or expands the group row of `groupKeys[index]`; false for an index out of range.
bool ToggleGroup(SearchState& dialog, std::int32_t index);
// Action 13: the width of result column `index` (0 automatic); the rows are rebuilt in every case.
void SetColumnWidth(SearchState& dialog, std::int32_t index, std::int32_t width);

// One area action of the window: the sending gadget, the action code, its two values, and whether it was a
// double click or the right button.
void DispatchSearchAction(SearchDialog& dialog, Int32 gadget, Int32 action, Int32 value, Int32 value2,
                          bool doubleClick, bool rightButton);
// A lumens number field or slider changed: its partner (1004-1007, 1005-1008) takes its clamped value.
void SyncLumensPartner(SearchDialog& dialog, Int32 gadget);
// The gadget changed rewrites its own terms of the search line, the brand combo the "brand" term and a
// lumens gadget the "lumens" terms, leaving every other term as typed; the query runs.
void ApplyFilterGadgets(SearchDialog& dialog, Int32 gadget);
// "All brands" and the catalogue's brands with a label, sorted by label; entry 0 selected.
void FillBrandCombo(SearchDialog& dialog);
// Appends "key=" to the search line, with the focus and the caret after it; no query runs.
void AppendFieldToQuery(SearchDialog& dialog, std::string_view key);

}  // namespace cinema
