/*
 * Builds the search window, fills it from the projector database and passes its gadget events to
 * the search operations. The constructor prepares the areas, CreateLayout makes the gadgets and
 * attaches the areas to them, and InitValues loads the data and runs the first query. From then on
 * Command routes input by gadget id, with the dialog's state record as the shared data. Whether a
 * database was found decides how much of this is active. The command object holds the dialog as a
 * member, so opening and layout restoring work on the same window.
 */
#include "ui/search/search_command.h"

#include "resources/window_layout.h"

#include <exception>
#include <memory>
#include <new>

#include "database_access.h"
#include "db/database_cache.h"
#include "host/bitmap.h"
#include "host/custom_gui.h"
#include "preferences.h"
#include "registration.h"
#include "resources/command_icons.h"
#include "ui/search/model_selection.h"
#include "ui/search/search_actions.h"
#include "ui/search/search_window.h"

namespace cinema {

namespace {

constexpr Int32 kFlagsLeft = BFH_LEFT;
constexpr Int32 kFlagsRight = BFH_RIGHT;
constexpr Int32 kFlagsFillWidth = BFH_SCALEFIT;
constexpr Int32 kFlagsFillHeight = BFV_SCALEFIT;
constexpr Int32 kFlagsFillBoth = BFH_SCALEFIT | BFV_SCALEFIT;

constexpr const char* kSearchHelp =
    "Search the projector database with field queries (brand=Aldrion, lumens>25000, weight<80, throw<0.8, "
    "quad=yes, ...), group the results the way you read them, compare as many models as you pin spec against "
    "spec, and add the one you picked to the scene with its lens.";

// "Fields" and "Reset" on or off, the bar redrawn for each button that changes.
void SetToolButtonsEnabled(SearchDialog& dialog, bool enabled) {
    // Buttons already in the wanted state are skipped, so repeating a call causes no redraw. Other
    // actions in the bar are left as they are.
    for (ButtonItem& button : dialog.toolButtons.buttons) {
        if ((button.action != kActionFields && button.action != kActionReset) || button.enabled == enabled)
            continue;
        button.enabled = enabled;
        dialog.toolButtons.Redraw();
    }
}

}  // namespace

SearchDialog::SearchDialog() {
    // These ids must agree with the ones CreateLayout attaches the areas under, because Command
    // tells the areas apart by gadget id.
    headerArea.gadgetId = kSearchHeaderArea;
    chipArea.gadgetId = kSearchChipArea;
    tabsArea.gadgetId = kSearchTabsArea;
    groupingArea.gadgetId = kSearchGroupingArea;
    resultsArea.gadgetId = kSearchResultsArea;
    specHeaderArea.gadgetId = kSearchSpecHeaderArea;
    specListArea.gadgetId = kSearchSpecListArea;
    lensListArea.gadgetId = kSearchLensListArea;
    compareBarArea.gadgetId = kSearchCompareBarArea;
    compareSheetArea.gadgetId = kSearchCompareSheetArea;
    toolButtons.gadgetId = kSearchToolButtons;
    mainButtons.gadgetId = kSearchMainButtons;
    toolButtons.buttons = {{"Fields", kActionFields, false, true}, {"Reset", kActionReset, false, true}};
    mainButtons.buttons = {{"Close", kActionClose, false, true},
                           {"Add to Scene", kActionAddToScene, true, false}};
}

SearchDialog::~SearchDialog() = default;

bool SearchDialog::CreateLayout() {
    // Each GroupBegin below needs its GroupEnd; a missing or extra one would move all later
    // gadgets into the wrong group.
    SetTitle(String("Projector Search  [v7 - search and compare]"));
    AddUserArea(kSearchHeaderArea, kFlagsFillWidth);

    // The filter row: brand combo and lumens range, the count text at the right.
    GroupBegin(0, kFlagsFillWidth, 9, 0, String(), 0);
    GroupBorderSpace(14, 8, 14, 0);
    GroupSpace(8, 0);
    AddStaticText(0, kFlagsLeft, 70, 0, String("BRAND"), 0);
    AddComboBox(kSearchBrandCombo, kFlagsLeft, 240, 0);
    AddStaticText(0, kFlagsLeft, 0, 0, String("LUMENS MIN"), 0);
    AddEditNumberArrows(kSearchLumensMinField, kFlagsLeft, 65, 0);
    AddEditSlider(kSearchLumensMinSlider, kFlagsFillWidth, 180, 0);
    AddStaticText(0, kFlagsLeft, 0, 0, String("MAX"), 0);
    AddEditNumberArrows(kSearchLumensMaxField, kFlagsLeft, 65, 0);
    AddEditSlider(kSearchLumensMaxSlider, kFlagsFillWidth, 180, 0);
    // The count text sits in a group of its own that takes up spare width, so the text can align
    // to the right edge of the row.
    GroupBegin(0, kFlagsFillWidth, 1, 0, String(), 0);
    AddStaticText(kSearchCountText, kFlagsRight, 160, 0, String(), 0);
    GroupEnd();
    GroupEnd();

    // The search line with the tool buttons.
    GroupBegin(0, kFlagsFillWidth, 3, 0, String(), 0);
    GroupBorderSpace(14, 7, 14, 0);
    GroupSpace(10, 0);
    AddStaticText(0, kFlagsLeft, 70, 0, String("SEARCH"), 0);
    AddEditText(kSearchTextField, kFlagsFillWidth);
    AddUserArea(kSearchToolButtons, kFlagsLeft);
    GroupEnd();

    // The chips, under the search field.
    GroupBegin(0, kFlagsFillWidth, 2, 0, String(), 0);
    GroupBorderSpace(14, 7, 14, 0);
    GroupSpace(10, 0);
    // An empty label as wide as "SEARCH" above, with the same spacing, so the chips line up with
    // the left edge of the search field.
    AddStaticText(0, kFlagsLeft, 70, 0, String(), 0);
    AddUserArea(kSearchChipArea, kFlagsFillWidth);
    GroupEnd();

    // The tabs over the two pages.
    GroupBegin(0, kFlagsFillBoth, 1, 0, String(), 0);
    GroupBorderSpace(14, 9, 14, 0);
    GroupSpace(0, 0);
    AddUserArea(kSearchTabsArea, kFlagsFillWidth);
    // Both pages are built here as siblings in one group; InitValues then calls ShowSearchPage to
    // start on page 0.
    GroupBegin(kSearchPagesGroup, kFlagsFillBoth, 1, 0, String(), 0);
    GroupSpace(0, 0);
    GroupBegin(kSearchResultsPage, kFlagsFillBoth, 1, 0, String(), 0);
    GroupSpace(0, 0);
    AddUserArea(kSearchGroupingArea, kFlagsFillWidth);
    // Two columns: the results table takes the spare width, and beside it stands a panel with the
    // datasheet header on top and the specification and lens lists side by side below.
    GroupBegin(0, kFlagsFillBoth, 2, 0, String(), 0);
    GroupSpace(0, 0);
    GroupBegin(0, kFlagsFillBoth, 1, 0, String(), 0);
    GroupSpace(0, 0);
    AddUserArea(kSearchResultsArea, kFlagsFillBoth);
    GroupEnd();
    GroupBegin(0, kFlagsFillHeight, 1, 0, String(), 0);
    GroupSpace(0, 0);
    AddUserArea(kSearchSpecHeaderArea, kFlagsFillWidth);
    GroupBegin(0, kFlagsFillBoth, 2, 0, String(), 0);
    GroupSpace(0, 0);
    AddUserArea(kSearchSpecListArea, kFlagsFillHeight);
    AddUserArea(kSearchLensListArea, kFlagsFillBoth);
    GroupEnd();
    GroupEnd();
    GroupEnd();
    GroupEnd();
    GroupBegin(kSearchComparePage, kFlagsFillBoth, 1, 0, String(), 0);
    GroupSpace(0, 0);
    AddUserArea(kSearchCompareBarArea, kFlagsFillWidth);
    AddUserArea(kSearchCompareSheetArea, kFlagsFillBoth);
    GroupEnd();
    GroupEnd();
    GroupEnd();

    GroupBegin(0, kFlagsFillWidth, 1, 0, String(), 0);
    GroupBorderSpace(0, 10, 0, 0);
    AddUserArea(kSearchDividerArea, kFlagsFillWidth);
    GroupEnd();

    GroupBegin(0, kFlagsFillWidth, 1, 0, String(), 0);
    GroupBorderSpace(14, 8, 14, 10);
    AddUserArea(kSearchMainButtons, kFlagsFillWidth);
    GroupEnd();

    // Pairs each area with its gadget. Attaching comes last because the gadgets must already
    // exist. The areas are members of the dialog and are attached by reference, so they live as
    // long as the window uses them. A new area needs both an AddUserArea call above and a row
    // here.
    const struct {
        SearchUserArea* area;
        Int32 gadget;
    } areas[] = {{&headerArea, kSearchHeaderArea},
                 {&chipArea, kSearchChipArea},
                 {&tabsArea, kSearchTabsArea},
                 {&groupingArea, kSearchGroupingArea},
                 {&resultsArea, kSearchResultsArea},
                 {&specHeaderArea, kSearchSpecHeaderArea},
                 {&specListArea, kSearchSpecListArea},
                 {&lensListArea, kSearchLensListArea},
                 {&compareBarArea, kSearchCompareBarArea},
                 {&compareSheetArea, kSearchCompareSheetArea},
                 {&toolButtons, kSearchToolButtons},
                 {&mainButtons, kSearchMainButtons},
                 {&dividerArea, kSearchDividerArea}};
    for (const auto& a : areas) AttachUserArea(*a.area, a.gadget, USERAREAFLAGS_COREMESSAGE);
    return true;
}

bool SearchDialog::InitValues() {
    // Read first so that CoreMessage has a value to compare with when the first change message
    // arrives.
    state.lensLossApplied = ProjectorPreferences::LensLossPreference();
    if (!GeDialog::InitValues()) return false;
    std::shared_ptr<const common_ketra::ProjectorDatabase> database = AcquireProjectorDatabase();
    // Must come before the next statement, which moves the pointer away and leaves the local one
    // empty.
    state.databaseAvailable = database != nullptr;
    // Never null afterwards: without a shared database a separate object is made from the default
    // path. Code that needs real data must therefore test databaseAvailable, not this pointer.
    state.database =
        database
            ? std::move(database)
            : std::make_shared<const common_ketra::ProjectorDatabase>(common_ketra::DefaultDatabasePath());
    state.databaseVersion = common_ketra::ReadLocalDatabaseVersion(ProjectorDatabasePath());
    resultsArea.catalogueLoaded = state.databaseAvailable;
    if (state.databaseAvailable) {
        headerArea.modelCount = static_cast<Int32>(state.database->Projectors().size());
        headerArea.databaseVersion = state.databaseVersion;
        headerArea.Redraw();
        // The dialog object outlives its window, so a message left by an earlier opening that
        // found no database has to be removed.
        mainButtons.statusText.clear();
        SetToolButtonsEnabled(*this, true);
        FillBrandCombo(*this);
        // The ceiling has to be known before the lumens gadgets are set, as it is the upper end of
        // their range. The query runs last, once the brand list, range and page are in place.
        state.lumensCeiling = LumensCeiling(*state.database);
        SetLumensGadgets(*this, 0, state.lumensCeiling);
        ShowSearchPage(*this, 0);
        RunSearchQuery(*this);
        return true;
    }
    mainButtons.statusText = kSearchNoCatalogueText;
    mainButtons.Redraw();
    SetToolButtonsEnabled(*this, false);
    EnableFilterGadgets(*this, false);
    ShowSearchPage(*this, 0);
    // Still a success: the window opens with its filters off and the explanation in the bottom
    // bar, where false would report a failed initialisation.
    return true;
}

bool SearchDialog::CoreMessage(Int32 id, const BaseContainer&) {
    // The host sends this message for many kinds of change, so the preference is compared with the
    // stored value and the lens list is redrawn only when it really differs.
    if (id != kSearchChangeMessage) return true;
    const bool applied = ProjectorPreferences::LensLossPreference();
    if (applied != state.lensLossApplied) {
        state.lensLossApplied = applied;
        lensListArea.Redraw();
        LayoutChanged(kSearchResultsPage);
    }
    return true;
}

bool SearchDialog::Command(Int32 id, const BaseContainer& msg) {
    if (!state.databaseAvailable) {
        // Without a catalogue only "Close" is obeyed, so the window can still be left by its own button.
        if (id == kSearchMainButtons && !msg.GetBool(kAreaActionRight) &&
            msg.GetInt32(kAreaActionCode) == kActionClose) {
            Close();
            return true;
        }
        return false;
    }
    switch (id) {
        case kSearchTextField:
            RunSearchQuery(*this);
            return true;
        case kSearchLumensMinField:
        case kSearchLumensMaxField:
        case kSearchLumensMinSlider:
        case kSearchLumensMaxSlider:
            // The partner gadget is synchronised before the filters are applied, so field and
            // slider have been dealt with as a pair by the time the query changes. The brand combo
            // has no partner and skips this step.
            SyncLumensPartner(*this, id);
            ApplyFilterGadgets(*this, id);
            return true;
        case kSearchBrandCombo:
            ApplyFilterGadgets(*this, id);
            return true;
        case kSearchChipArea:
        case kSearchTabsArea:
        case kSearchGroupingArea:
        case kSearchResultsArea:
        case kSearchSpecListArea:
        case kSearchLensListArea:
        case kSearchCompareBarArea:
        case kSearchCompareSheetArea:
        case kSearchMainButtons:
        case kSearchToolButtons:
            // A click in an area arrives as a command with the area's gadget id; the message holds
            // the action code, two values and the double-click and right-button flags. An area
            // with clickable items must be listed in the cases above, or its commands end in the
            // default branch.
            DispatchSearchAction(*this, id, msg.GetInt32(kAreaActionCode), msg.GetInt32(kAreaActionValue),
                                 msg.GetInt32(kAreaActionValue2), msg.GetBool(kAreaActionDouble),
                                 msg.GetBool(kAreaActionRight));
            return true;
        default:
            return false;
    }
}

SearchCommand::SearchCommand() = default;
SearchCommand::~SearchCommand() = default;

bool SearchCommand::Execute(BaseDocument*) {
    // Exceptions are turned into a plain false here and in RestoreLayout, so they do not travel
    // into the host that made the call.
    try {
        return dialog_.Open(DLG_TYPE::ASYNC, kSearchCommandId, -1, -1, kSearchWindowWidth,
                            kSearchWindowHeight);
    } catch (const std::exception&) {
        return false;
    }
}

bool SearchCommand::RestoreLayout(void* secret) {
    try {
        // The same id, position and size that Execute opens with, so a window restored from the
        // fallback matches one opened from the menu.
        DialogLayoutData fallback{kSearchCommandId, 0, -1, -1, kSearchWindowWidth, kSearchWindowHeight};
        return dialog_.RestoreLayout(kSearchCommandId, 0, SavedLayoutOrDefault(secret, fallback));
    } catch (const std::exception&) {
        return false;
    }
}

bool RegisterSearchCommand() {
    auto* command = new (std::nothrow) SearchCommand();
    if (!command) return false;
    // A null icon does not stop the registration; it is only left out of the freeing below.
    BaseBitmap* icon = GetCommandIcon(kIconSearch);
    const bool registered =
        RegisterCommandPlugin(kSearchCommandId, "Projector Search", 0, icon, kSearchHelp, command);
    // The bitmap still belongs to this function after registering, so it is freed whether or not
    // the registration succeeded, and not before the call has returned.
    if (icon) BaseBitmap::Free(icon);
    return registered;
}

}  // namespace cinema
