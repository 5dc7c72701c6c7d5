#include "ui/search/search_actions.h"

#include <algorithm>
#include <string>

#include "ui/search/add_projector.h"
#include "ui/search/comparison.h"
#include "ui/search/model_selection.h"
#include "ui/search/query_evaluation.h"
#include "ui/search/result_fields.h"
#include "ui/search/result_rows.h"
#include "ui/search/search_command.h"
#include "ui/search/search_menus.h"
#include "ui/search/search_window.h"
#include "ui/search/spec_sheet.h"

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

namespace {

// Adds the model with the lens; the window closes only when the job was queued.
void AddAndClose(SearchDialog& dialog, Int32 modelId, Int32 lensId) {
    if (AddSelectedProjector(dialog.state, modelId, lensId)) dialog.Close();
}

void SelectLens(SearchDialog& dialog, Int32 lensId) {
    SearchState& state = dialog.state;
    state.selectedLensId = lensId;
    BuildAccessoryRows(state, state.selectedModelId, lensId);
    RefreshSpecSheet(dialog);
    UpdateAddButtonState(dialog);
}

void RemoveChipTerm(SearchDialog& dialog, Int32 index) {
    const std::vector<QueryTerm> terms = TokenizeQuery(QueryText(dialog));
    if (index < 0 || index >= static_cast<Int32>(terms.size())) return;
    dialog.SetString(kSearchTextField, String(QueryTextWithoutTerm(terms, index)));
    RunSearchQuery(dialog);
}

}  // namespace

void DispatchSearchAction(SearchDialog& dialog, Int32 gadget, Int32 action, Int32 value, Int32 value2,
                          bool doubleClick, bool rightButton) {
    SearchState& state = dialog.state;
    if (rightButton) {
        if (gadget == kSearchResultsArea) ShowColumnMenu(dialog, action == kActionColumnHeader ? value : -1);
        return;
    }
    switch (action) {
        case kActionChip:
            RemoveChipTerm(dialog, value);
            break;
        case kActionTab:
            ShowSearchPage(dialog, value);
            UpdateTabCounts(dialog);
            break;
        case kActionModelRow:
            if (value < 1) break;
            SelectModel(dialog, value);
            if (doubleClick) AddAndClose(dialog, value, state.selectedLensId);
            break;
        case kActionPinDot:
            SetModelPinned(dialog, value,
                           std::find(state.pinnedModels.begin(), state.pinnedModels.end(), value) ==
                               state.pinnedModels.end());
            break;
        case kActionUnpin:
            SetModelPinned(dialog, value, false);
            break;
        case kActionLensRow:
            if (value < 1) break;
            SelectLens(dialog, value);
            if (doubleClick) AddAndClose(dialog, state.selectedModelId, value);
            break;
        case kActionColumnHeader:
            SortByColumn(state, value);
            SetResultsTableData(dialog);
            break;
        case kActionGroupLevel:
            if (RemoveGroupLevel(state, value)) SetResultsTableData(dialog);
            break;
        case kActionAddLevel:
            ShowGroupLevelMenu(dialog);
            break;
        case kActionGroupRow:
            if (ToggleGroup(state, value)) SetResultsTableData(dialog);
            break;
        case kActionDifferencesOnly:
            state.differencesOnly = !state.differencesOnly;
            dialog.compareBarArea.differencesOnly = state.differencesOnly;
            dialog.compareBarArea.Redraw();
            RebuildComparison(dialog);
            break;
        case kActionColumnEdge:
            SetColumnWidth(state, value, value2);
            SetResultsTableData(dialog);
            break;
        case kActionPanelEdgeEnd:
            SetPanelEdge(dialog, value, value2);
            break;
        case kActionPanelEdgeMove:
            ShowPanelEdgeGuides(dialog, value, value2);
            break;
        case kActionClose:
            dialog.Close();
            break;
        case kActionAddToScene:
            AddAndClose(dialog, state.selectedModelId, state.selectedLensId);
            break;
        case kActionFields:
            ShowFieldMenu(dialog);
            break;
        case kActionReset:
            ResetSearch(dialog);
            break;
        default:
            break;
    }
}

void SyncLumensPartner(SearchDialog&, Int32) {}

void ApplyFilterGadgets(SearchDialog&) {}

void FillBrandCombo(SearchDialog&) {}

void AppendFieldToQuery(SearchDialog& dialog, std::string_view key) {
    const std::string text = AppendFieldText(QueryText(dialog), key);
    dialog.SetString(kSearchTextField, String(text));
    dialog.Activate(kSearchTextField);
}

}  // namespace cinema
