/*
 * Changes the dialog's state first and then brings the results, compare sheet, tab counts and
 * buttons up to date from it; both pinning and resetting reach the sheet through
 * RebuildComparison.
 */
#include "ui/search/comparison.h"

#include "ui/search/comparison_data.h"
#include "ui/search/pins_and_panels.h"
#include "ui/search/search_command.h"
#include "ui/search/search_window.h"

namespace cinema {

void SetModelPinned(SearchDialog& dialog, Int32 modelId, bool pinned) {
    // A false from SetPinned ends the call before anything is rebuilt.
    if (!SetPinned(dialog.state, modelId, pinned)) return;
    RefreshResults(dialog, true);
    RebuildComparison(dialog);
    UpdateTabCounts(dialog);
    UpdateAddButtonState(dialog);
}

void RebuildComparison(SearchDialog& dialog) {
    const ComparisonData data = BuildComparisonData(dialog.state);
    dialog.compareSheetArea.SetData(data.pins, data.rows);
}

void ResetSearch(SearchDialog& dialog) {
    SearchState& state = dialog.state;
    dialog.SetString(kSearchTextField, String());
    dialog.SetInt32(kSearchBrandCombo, 0);  // "All brands"
    ResetSearchState(state);
    SetLumensGadgets(dialog, 0, state.lumensCeiling);
    dialog.specListArea.preferredWidth = 0;
    dialog.lensListArea.preferredWidth = 0;
    dialog.LayoutChanged(kSearchResultsPage);
    // The bar area holds its own copy of the switch, so it is cleared and redrawn separately from
    // the state.
    dialog.compareBarArea.differencesOnly = false;
    dialog.compareBarArea.Redraw();
    RunSearchQuery(dialog);
    RebuildComparison(dialog);
    ShowSearchPage(dialog, 0);
    UpdateTabCounts(dialog);
}

}  // namespace cinema
