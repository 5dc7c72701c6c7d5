// The "Projector Search" command and its window: a large non-modal window in which the user types a field
// query, narrows it with the brand combo and the lumens range, reads the matches as a sortable, groupable
// table, inspects the selected model's datasheet and lenses, pins models for a comparison and adds the
// chosen model and lens to the scene. The command owns one window for the plugin's life, so its record
// (pins, columns, grouping, sort, selection) survives closing and re-opening it.
#pragma once

#include "host/container.h"
#include "host/dialog.h"
#include "host/plugins.h"
#include "host/types.h"
#include "ui/search/button_bars.h"
#include "ui/search/compare_sheet.h"
#include "ui/search/lens_list.h"
#include "ui/search/results_table.h"
#include "ui/search/search_areas.h"
#include "ui/search/search_state.h"
#include "ui/search/spec_panel.h"

namespace cinema {

inline constexpr Int32 kSearchCommandId = 1069548;
inline constexpr Int32 kSearchWindowWidth = 1240;
inline constexpr Int32 kSearchWindowHeight = 860;

// The window's gadgets.
inline constexpr Int32 kSearchTextField = 1000;
inline constexpr Int32 kSearchBrandCombo = 1003;
inline constexpr Int32 kSearchLumensMinField = 1004;
inline constexpr Int32 kSearchLumensMaxField = 1005;
inline constexpr Int32 kSearchCountText = 1006;
inline constexpr Int32 kSearchLumensMinSlider = 1007;
inline constexpr Int32 kSearchLumensMaxSlider = 1008;
inline constexpr Int32 kSearchHeaderArea = 1010;
inline constexpr Int32 kSearchChipArea = 1011;
inline constexpr Int32 kSearchTabsArea = 1012;
inline constexpr Int32 kSearchGroupingArea = 1013;
inline constexpr Int32 kSearchResultsArea = 1015;
inline constexpr Int32 kSearchSpecHeaderArea = 1016;
inline constexpr Int32 kSearchSpecListArea = 1017;
inline constexpr Int32 kSearchLensListArea = 1018;
inline constexpr Int32 kSearchCompareBarArea = 1019;
inline constexpr Int32 kSearchCompareSheetArea = 1020;
inline constexpr Int32 kSearchMainButtons = 1021;
inline constexpr Int32 kSearchDividerArea = 1022;
inline constexpr Int32 kSearchToolButtons = 1023;
inline constexpr Int32 kSearchPagesGroup = 1030;
inline constexpr Int32 kSearchResultsPage = 1031;
inline constexpr Int32 kSearchComparePage = 1032;

// The host's change message that the window hears (a preference among others changed).
inline constexpr Int32 kSearchChangeMessage = 604;

// The window's bottom-bar text when no catalogue could be had at opening.
inline constexpr const char* kSearchNoCatalogueText =
    "Projector database not found or unreadable. Check the plugin installation.";

class SearchDialog : public GeDialog {
public:
    SearchDialog();
    ~SearchDialog() override;

    bool CreateLayout() override;
    bool InitValues() override;
    // The change message 604: a changed lens-loss preference redraws the lens list. Always true.
    bool CoreMessage(Int32 id, const BaseContainer& msg) override;
    bool Command(Int32 id, const BaseContainer& msg) override;

    // The record every search operation reads and writes.
    SearchState state;

    SearchHeaderArea headerArea;
    FilterChipArea chipArea;
    ResultTabsArea tabsArea;
    GroupingBarArea groupingArea;
    ResultsTableArea resultsArea;
    SpecHeaderArea specHeaderArea;
    SpecListArea specListArea;
    LensListArea lensListArea;
    CompareBarArea compareBarArea;
    CompareSheetArea compareSheetArea;
    ButtonBarArea toolButtons;
    ButtonBarArea mainButtons;
    DividerArea dividerArea;
    // The model the datasheet panel and the lens panel show: their scroll offsets are its.
    Int32 panelsModelId = 0;
};

// The command: owns the window from registration until the plugin ends.
class SearchCommand : public CommandData {
public:
    SearchCommand();
    ~SearchCommand() override;

    // Opens the window non-modal at the default position, 1240 x 860; the host's answer.
    bool Execute(BaseDocument* doc) override;
    // The host restores a saved layout holding the window.
    bool RestoreLayout(void* secret) override;

    SearchDialog& Dialog() { return dialog_; }

private:
    SearchDialog dialog_;
};

}  // namespace cinema
