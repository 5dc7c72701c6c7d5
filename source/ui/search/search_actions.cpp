/*
 * Carries out what the user does in the search window: sorting, grouping, selecting, pinning,
 * adding a projector and editing the filters. DispatchSearchAction takes an area's action code and
 * values and calls the matching function. Functions that take only the SearchState change it and
 * rebuild the rows, and their caller must then hand those rows to the table with
 * SetResultsTableData. Filter gadgets and chips work through the search line instead: they rewrite
 * its text and run the query, so the text remains the one record of the filter.
 */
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

// The rows come out in a new order, so the scroll position is not kept. Clicking a numeric column
// for the first time shows the highest values at the top, and a second click the lowest.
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
    // A group's key is the chain of labels above it, so removing a level changes the keys of the
    // groups below. A group stored as A then B would be plain B once the first level is gone, and
    // the old entries would no longer fit.
    dialog.collapsedGroups.clear();
    RefreshResults(dialog, false);
    return true;
}

bool ToggleGroup(SearchState& dialog, std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(dialog.groupKeys.size())) return false;
    const std::string key = dialog.groupKeys[index];
    // erase answers how many keys it removed: 0 means the group was open, so its key is inserted.
    // The key is stored rather than the index because the rebuild fills groupKeys anew. The scroll
    // position is kept so the clicked row stays in place.
    if (!dialog.collapsedGroups.erase(key)) dialog.collapsedGroups.insert(key);
    RefreshResults(dialog, true);
    return true;
}

void SetColumnWidth(SearchState& dialog, std::int32_t index, std::int32_t width) {
    if (index >= 0 && index < static_cast<std::int32_t>(dialog.columnWidths.size())) {
        dialog.columnWidths[index] = width;
    }
    // The rebuild is what carries the width further: BuildResultColumns copies columnWidths into
    // the columns that the table lays out.
    RefreshResults(dialog, true);
}

namespace {

// Adds the model with the lens; the window closes only when the job was queued.
void AddAndClose(SearchDialog& dialog, Int32 modelId, Int32 lensId) {
    if (AddSelectedProjector(dialog.state, modelId, lensId)) dialog.Close();
}

// The lens is stored first because the spec sheet and the add button are refreshed from the dialog
// alone, without being passed the id.
void SelectLens(SearchDialog& dialog, Int32 lensId) {
    SearchState& state = dialog.state;
    state.selectedLensId = lensId;
    BuildAccessoryRows(state, state.selectedModelId, lensId);
    RefreshSpecSheet(dialog);
    UpdateAddButtonState(dialog);
}

// The index counts the terms of the search line as it stands now, so the text is split again at
// the click. An index past the last term leaves the line alone and runs no query.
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
    // A right click never reaches the switch, so it cannot sort, select or pin. Over a column
    // header the menu gets that field's id, elsewhere in the table -1, and in other areas nothing
    // happens.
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
            // Selection comes before the add, so the lens id passed on is the one in the state
            // after SelectModel has run.
            SelectModel(dialog, value);
            if (doubleClick) AddAndClose(dialog, value, state.selectedLensId);
            break;
        case kActionPinDot:
            // The flag passed is true exactly when the model is not yet among the pinned ones,
            // which makes the dot a toggle; kActionUnpin below only ever removes.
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
            // A stale index answers false and has rebuilt nothing, so the table is left as it is.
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
            // The bar keeps its own copy of the flag, which has to follow the state before the bar
            // is redrawn.
            dialog.compareBarArea.differencesOnly = state.differencesOnly;
            dialog.compareBarArea.Redraw();
            RebuildComparison(dialog);
            break;
        case kActionColumnEdge:
            // `value` is the column index and `value2` the width at the end of the drag, or 0
            // after a double click.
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

// Only the partner is written, not the gadget that changed. With a ceiling of 10000, a typed 12000
// sets the slider to 10000 and -5 sets it to 0. The ceiling must not be negative, since std::clamp
// needs its bounds in order.
void SyncLumensPartner(SearchDialog& dialog, Int32 gadget) {
    Int32 partner = 0;
    switch (gadget) {
        case kSearchLumensMinField:
            partner = kSearchLumensMinSlider;
            break;
        case kSearchLumensMinSlider:
            partner = kSearchLumensMinField;
            break;
        case kSearchLumensMaxField:
            partner = kSearchLumensMaxSlider;
            break;
        case kSearchLumensMaxSlider:
            partner = kSearchLumensMaxField;
            break;
        default:
            return;
    }
    const Int32 ceiling = dialog.state.lumensCeiling;
    Int32 value = 0;
    dialog.GetInt32(gadget, value);
    dialog.SetInt32(partner, std::clamp(value, 0, ceiling), 0, ceiling, kLumensGadgetStep);
}

// Any gadget other than the brand combo is treated as a lumens one. The values are read from the
// two number fields, so after a slider moves, SyncLumensPartner has to run first.
void ApplyFilterGadgets(SearchDialog& dialog, Int32 gadget) {
    const SearchState& state = dialog.state;
    std::string text;
    if (gadget == kSearchBrandCombo) {
        Int32 entry = 0;
        dialog.GetInt32(kSearchBrandCombo, entry);
        text = BrandComboQueryText(state, QueryText(dialog), entry);
    } else {
        Int32 min = 0;
        Int32 max = 0;
        dialog.GetInt32(kSearchLumensMinField, min);
        dialog.GetInt32(kSearchLumensMaxField, max);
        // Noted before the text is built. When it holds, as with min 5000 and max 3000, the value
        // `max` has after the call is written to both field and slider, so the two keep agreeing.
        const bool raised = max < min;
        text = LumensGadgetsQueryText(state, QueryText(dialog), min, max);
        if (raised) {
            dialog.SetInt32(kSearchLumensMaxField, max, 0, state.lumensCeiling, kLumensGadgetStep);
            dialog.SetInt32(kSearchLumensMaxSlider, max, 0, state.lumensCeiling, kLumensGadgetStep);
        }
    }
    dialog.SetString(kSearchTextField, String(text));
    RunSearchQuery(dialog);
}

// A combo entry's id is its position in brandIds: 0 pairs with brand id 0 for all brands, and the
// first brand becomes entry 1. The id is taken from the size before the push, so each AddChild
// must stay ahead of its push_back. The database is dereferenced here and must be set beforehand.
void FillBrandCombo(SearchDialog& dialog) {
    SearchState& state = dialog.state;
    state.brandIds.clear();
    dialog.FreeChildren(kSearchBrandCombo);
    dialog.AddChild(kSearchBrandCombo, 0, String("All brands"));
    state.brandIds.push_back(0);
    for (const BrandComboEntry& brand : BrandComboEntries(*state.database)) {
        dialog.AddChild(kSearchBrandCombo, static_cast<Int32>(state.brandIds.size()), String(brand.label));
        state.brandIds.push_back(brand.brandId);
    }
    dialog.SetInt32(kSearchBrandCombo, 0);
}

// The new text goes in before the focus moves, so the user can type the value straight away; the
// rows on show stay as they are meanwhile.
void AppendFieldToQuery(SearchDialog& dialog, std::string_view key) {
    const std::string text = AppendFieldText(QueryText(dialog), key);
    dialog.SetString(kSearchTextField, String(text));
    dialog.Activate(kSearchTextField);
    BaseContainer caret(BFM_EDIT_SETCURSOR);
    caret.SetInt32(BFM_EDIT_SETCURSOR_POSITION, static_cast<Int32>(text.size()));
    dialog.SendMessage(kSearchTextField, caret);
}

}  // namespace cinema
