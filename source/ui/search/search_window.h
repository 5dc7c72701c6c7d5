// The search window's side of the search operations: each runs the record's own operation and hands what
// it rebuilt to the window's gadgets and areas (the chips, the results table, the tabs and grouping bar, the
// count text, the datasheet and lens list, the brand combo and lumens gadgets, the "Add to Scene" button).
#pragma once

#include <string>
#include <vector>

#include "host/types.h"
#include "ui/search/search_fields.h"

namespace cinema {

class SearchDialog;

// The step of the lumens number fields' arrows and sliders.
inline constexpr Int32 kLumensGadgetStep = 500;

// The search field's text as an 8-bit text; empty when it is empty or unconvertible.
std::string QueryText(const SearchDialog& dialog);
// Runs the search field's query: chips, matches, the selection (the first model row when none), the
// results, the filter gadgets, the datasheet and the add button.
void RunSearchQuery(SearchDialog& dialog);
// Rebuilds the result rows and hands them to the table, the grouping bar, the tabs and the count text;
// answers the id of the first model row, 0 when there is none.
Int32 RefreshResults(SearchDialog& dialog, bool keepScroll);
// Hands the record's last rebuilt results to the count text (gadget 1006) and the areas.
void SetResultsTableData(SearchDialog& dialog);
// The tabs show the active page, the number of matches and the number of pins.
void UpdateTabCounts(SearchDialog& dialog);
// Selects the model (nothing when it already is) and brings the panels and the add button in step.
void SelectModel(SearchDialog& dialog, Int32 modelId);
// "Add to Scene" is enabled exactly for a selected model the catalogue knows.
void UpdateAddButtonState(SearchDialog& dialog);
// Rebuilds the datasheet and lens list and hands them to their areas.
void RefreshSpecSheet(SearchDialog& dialog);
// The brand combo and lumens gadgets show what the terms say.
void SyncFilterGadgetsFromQuery(SearchDialog& dialog, const std::vector<QueryTerm>& terms);
// Both lumens number fields and sliders, clamped into 0 .. the ceiling (step 500).
void SetLumensGadgets(SearchDialog& dialog, Int32 min, Int32 max);
// Enables or disables the search field, the brand combo and the four lumens gadgets.
void EnableFilterGadgets(SearchDialog& dialog, bool enabled);
// Shows page 0 (results) or 1 (compare) and lays the pages out again.
void ShowSearchPage(SearchDialog& dialog, Int32 tab);

}  // namespace cinema
