/*
 * Carries the search record, dialog.state, to the window's gadgets and drawing areas. Most
 * functions here come in pairs of the same name: the overload taking a SearchState changes the
 * record, and the one taking the dialog calls it and then hands the results to the areas. A query
 * runs from the text field through the record to the chips, table, filter gadgets, datasheet and
 * add button. Several areas keep their own copy of what they show, which is compared with the
 * record to avoid needless redraws.
 */
#include "ui/search/search_window.h"

#include <algorithm>

#include "ui/search/model_selection.h"
#include "ui/search/query_evaluation.h"
#include "ui/search/query_texts.h"
#include "ui/search/result_rows.h"
#include "ui/search/search_command.h"
#include "ui/search/spec_sheet.h"

namespace cinema {

namespace {

// The record's chips go to their area.
void HandChipsToArea(SearchDialog& dialog) {
    if (dialog.chipArea.chips == dialog.state.chips) return;
    dialog.chipArea.chips = dialog.state.chips;
    dialog.chipArea.Redraw();
}

}  // namespace

std::string QueryText(const SearchDialog& dialog) {
    String text;
    // A field that cannot be read counts as an empty search line.
    if (!dialog.GetString(kSearchTextField, text)) return {};
    return text.Utf8();
}

void RunSearchQuery(SearchDialog& dialog) {
    SearchState& state = dialog.state;
    // This is the overload on the record; the terms it returns are needed again below to set the
    // filter gadgets.
    const std::vector<QueryTerm> terms = RunSearchQuery(state, QueryText(dialog));
    HandChipsToArea(dialog);
    // The table gets the rows once, with the first model row selected when nothing is; the view goes back
    // to the top for the new matches.
    const Int32 first = RefreshResults(state, false);
    if (first > 0 && state.selectedModelId == 0) {
        SelectModel(state, first);
        // Cleared after SelectModel, so that whatever the selection leaves in the flag, the table
        // starts at the top.
        state.resultsTable.keepScroll = false;
    }
    SetResultsTableData(dialog);
    SyncFilterGadgetsFromQuery(dialog, terms);
    RefreshSpecSheet(dialog);
    UpdateAddButtonState(dialog);
}

Int32 RefreshResults(SearchDialog& dialog, bool keepScroll) {
    const Int32 first = RefreshResults(dialog.state, keepScroll);
    SetResultsTableData(dialog);
    return first;
}

// Only hands over what the record already holds; the rows must have been rebuilt before. The table
// takes its data on every call, the grouping bar only when its labels differ.
void SetResultsTableData(SearchDialog& dialog) {
    const SearchState& state = dialog.state;
    dialog.SetString(kSearchCountText, String(state.resultCountText));
    dialog.resultsArea.SetData(state.resultsTable, state.resultsTable.indent);
    if (dialog.groupingArea.levelLabels != state.groupingLabels) {
        dialog.groupingArea.levelLabels = state.groupingLabels;
        dialog.groupingArea.Redraw();
    }
    UpdateTabCounts(dialog);
}

void UpdateTabCounts(SearchDialog& dialog) {
    const SearchState& state = dialog.state;
    ResultTabsArea& tabs = dialog.tabsArea;
    const Int32 results = static_cast<Int32>(state.matches.size());
    const Int32 pins = static_cast<Int32>(state.pinnedModels.size());
    // The tab strip is left alone when the active tab and both counts are the ones it already
    // shows.
    if (tabs.activeTab == state.activeTab && tabs.resultCount == results && tabs.pinCount == pins) return;
    tabs.activeTab = state.activeTab;
    tabs.resultCount = results;
    tabs.pinCount = pins;
    tabs.Redraw();
}

void SelectModel(SearchDialog& dialog, Int32 modelId) {
    // Choosing the selected model again does nothing, so the table and panels are not refreshed
    // for it.
    if (modelId == dialog.state.selectedModelId) return;
    SelectModel(dialog.state, modelId);
    SetResultsTableData(dialog);
    RefreshSpecSheet(dialog);
    UpdateAddButtonState(dialog);
}

void UpdateAddButtonState(SearchDialog& dialog) {
    const bool enabled = AddButtonEnabled(dialog.state);
    for (ButtonItem& button : dialog.mainButtons.buttons) {
        // Skips other buttons, and the add button too when it already has the right state, so
        // typing does not redraw the row each time.
        if (button.action != kActionAddToScene || button.enabled == enabled) continue;
        button.enabled = enabled;
        dialog.mainButtons.Redraw();
    }
}

void RefreshSpecSheet(SearchDialog& dialog) {
    SearchState& state = dialog.state;
    RefreshSpecSheet(state);
    SpecListArea& spec = dialog.specListArea;
    LensListArea& lenses = dialog.lensListArea;
    const LensListData& data = state.lensList;
    // While typing the selection mostly stays: unchanged panels are not drawn again.
    const bool specChanged = spec.rows != state.specRows;
    const bool lensesChanged = lenses.rows != data.rows || lenses.scaleMin != data.scaleMin ||
                               lenses.scaleMax != data.scaleMax || lenses.rangeText != data.rangeText;
    // The copies come after the comparisons above; the other way round, both sides would be equal
    // and no change would be seen.
    spec.rows = state.specRows;
    lenses.rows = data.rows;
    lenses.scaleMin = data.scaleMin;
    lenses.scaleMax = data.scaleMax;
    lenses.rangeText = data.rangeText;
    // Another model than the panels show goes back to the top of both; the same model keeps its scroll.
    // The record may have been refreshed more than once since the panels last took it (a selection, then
    // the query's refresh), so the panels' own model decides.
    const bool anotherModel = dialog.panelsModelId != state.specModelId;
    // Stored only after the comparison, so the next refresh of this model finds it unchanged and
    // keeps the scroll position.
    dialog.panelsModelId = state.specModelId;
    if (anotherModel) {
        for (SearchUserArea* area :
             {static_cast<SearchUserArea*>(&spec), static_cast<SearchUserArea*>(&lenses)}) {
            area->scrollX = 0;
            area->scrollY = 0;
        }
    }
    // Two models can have identical rows, yet the scroll reset still has to become visible, so
    // another model forces the redraw.
    if (specChanged || anotherModel) spec.Redraw();
    if (lensesChanged || anotherModel) lenses.Redraw();
}

void SyncFilterGadgetsFromQuery(SearchDialog& dialog, const std::vector<QueryTerm>& terms) {
    const FilterGadgetValues values = FilterGadgetsFromQuery(dialog.state, terms);
    dialog.SetInt32(kSearchBrandCombo, values.brandIndex);
    SetLumensGadgets(dialog, values.min, values.max);
}

// Each limit has a number field and a slider, and both get the same value, range and step so that
// they agree. The values are clamped against the ceiling first, because that is also the upper end
// of the gadgets' range.
void SetLumensGadgets(SearchDialog& dialog, Int32 min, Int32 max) {
    const Int32 ceiling = dialog.state.lumensCeiling;
    const LumensGadgetValues values = ClampLumensGadgetValues(min, max, ceiling);
    dialog.SetInt32(kSearchLumensMinField, values.min, 0, ceiling, kLumensGadgetStep);
    dialog.SetInt32(kSearchLumensMinSlider, values.min, 0, ceiling, kLumensGadgetStep);
    dialog.SetInt32(kSearchLumensMaxField, values.max, 0, ceiling, kLumensGadgetStep);
    dialog.SetInt32(kSearchLumensMaxSlider, values.max, 0, ceiling, kLumensGadgetStep);
}

void EnableFilterGadgets(SearchDialog& dialog, bool enabled) {
    for (const Int32 id : {kSearchTextField, kSearchBrandCombo, kSearchLumensMinField, kSearchLumensMaxField,
                           kSearchLumensMinSlider, kSearchLumensMaxSlider})
        dialog.Enable(id, enabled);
}

void ShowSearchPage(SearchDialog& dialog, Int32 tab) {
    dialog.state.activeTab = tab;
    // A tab other than 0 or 1 would hide both pages.
    dialog.HideElement(kSearchResultsPage, tab != 0);
    dialog.HideElement(kSearchComparePage, tab != 1);
    // The host arranges the group again only after this call, so it has to follow both HideElement
    // calls. The tab strip takes the new activeTab from UpdateTabCounts, not from here.
    dialog.LayoutChanged(kSearchPagesGroup);
}

}  // namespace cinema
