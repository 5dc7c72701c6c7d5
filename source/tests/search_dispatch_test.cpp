// What the search window's command handler does with its areas' actions: sorting, grouping, tabs, the
// selection and lens rows reaching the areas, the refusal of every command without a catalogue but
// "Close", and the lens list redrawn once per change of the lens-loss preference.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "catalog_fixture.h"
#include "database_access.h"
#include "host/custom_gui.h"
#include "preferences.h"
#include "ui/search/search_actions.h"
#include "ui/search/search_command.h"
#include "ui/search/search_window.h"

namespace cinema {
namespace {

// Drives the search window without opening it, by handing its command handler the messages its
// areas would send. SetUp attaches the sample catalogue and runs a query, so a test starts with
// filled tables and a selected model. Action packs a gadget id, an action code and its values into
// a container and passes it to Command, which updates dialog_.state and carries the result to the
// areas. The tests then compare the state with what the areas hold. The lens-loss test goes
// through CoreMessage instead.
class SearchDispatchTest : public testing::SampleCatalogueTest {
protected:
    void SetUp() override {
        SampleCatalogueTest::SetUp();
        dialog_.state.database = AcquireProjectorDatabase();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use
        // a null database.
        ASSERT_NE(dialog_.state.database, nullptr);
        // Set by hand because the window is never opened here. While it is false, the handler
        // refuses everything but a plain click on "Close".
        dialog_.state.databaseAvailable = true;
        RunSearchQuery(dialog_);
    }
    // The message an area sends for an action, handed to the command handler.
    bool Action(Int32 gadget, Int32 action, Int32 value = 0, Int32 value2 = 0, bool dbl = false,
                bool right = false) {
        BaseContainer msg(BFM_ACTION);
        msg.SetInt32(BFM_ACTION_ID, gadget);
        msg.SetInt32(kAreaActionCode, action);
        msg.SetInt32(kAreaActionValue, value);
        msg.SetInt32(kAreaActionValue2, value2);
        msg.SetBool(kAreaActionDouble, dbl);
        msg.SetBool(kAreaActionRight, right);
        return dialog_.Command(gadget, msg);
    }
    // Group headers share the table with the models, so they are left out. Models inside a
    // collapsed group have no row and lower the count.
    Int32 ModelRows() const {
        return static_cast<Int32>(std::count_if(dialog_.resultsArea.rows.begin(),
                                                dialog_.resultsArea.rows.end(),
                                                [](const ResultRow& r) { return !r.isGroup; }));
    }
    SearchDialog dialog_;
};

TEST_F(SearchDispatchTest, AQueryRunSelectsTheFirstModelRowAndFillsTheAreas) {
    const SearchState& state = dialog_.state;
    const Int32 models = static_cast<Int32>(state.database->Projectors().size());
    EXPECT_EQ(models, 41);
    EXPECT_EQ(ModelRows(), models);
    const auto first = std::find_if(dialog_.resultsArea.rows.begin(), dialog_.resultsArea.rows.end(),
                                    [](const ResultRow& r) { return !r.isGroup; });
    ASSERT_NE(first, dialog_.resultsArea.rows.end());
    EXPECT_EQ(first->modelName, "Orvel 10");
    EXPECT_EQ(state.selectedModelId, first->modelId);
    EXPECT_TRUE(first->selected);
    EXPECT_EQ(dialog_.tabsArea.resultCount, models);
    EXPECT_EQ(dialog_.tabsArea.pinCount, 0);
    EXPECT_EQ(dialog_.groupingArea.levelLabels, (std::vector<std::string>{"Brand", "Resolution"}));
    EXPECT_FALSE(dialog_.specListArea.rows.empty());
    EXPECT_FALSE(dialog_.lensListArea.rows.empty());
    // The same button starts disabled in a new window; the model selected by the query run is what
    // enables it.
    EXPECT_TRUE(dialog_.mainButtons.buttons[1].enabled);
}

TEST_F(SearchDispatchTest, HeaderClicksLevelsGroupsAndEdgesReachTheTable) {
    // "Resolution" is numeric: descending first, then ascending; the header label shows the direction.
    EXPECT_TRUE(Action(kSearchResultsArea, 7, 6));
    // The value sent with action 7 is a field number, not a position among the table's columns:
    // the table has just two columns here, yet 6 is accepted.
    EXPECT_EQ(dialog_.resultsArea.sortColumn, 6);
    EXPECT_FALSE(dialog_.resultsArea.sortAscending);
    EXPECT_EQ(dialog_.resultsArea.SortLabel("RESOLUTION", 6), "RESOLUTION \xE2\x86\x93");
    EXPECT_TRUE(Action(kSearchResultsArea, 7, 6));
    EXPECT_TRUE(dialog_.resultsArea.sortAscending);

    // A collapsed group, then a level removed: every group is expanded again.
    const auto group = std::find_if(dialog_.resultsArea.rows.begin(), dialog_.resultsArea.rows.end(),
                                    [](const ResultRow& r) { return r.isGroup; });
    ASSERT_NE(group, dialog_.resultsArea.rows.end());
    // Action 10 takes the group's keyIndex. The call changes the rows, so the iterator must not be
    // used after it.
    EXPECT_TRUE(Action(kSearchResultsArea, 10, group->keyIndex));
    EXPECT_LT(ModelRows(), 41);
    // Action 8 takes a position in the level list: 1 is the second level, "Resolution". The 1 left
    // in groupLevels on the next line is the field number of "Brand", not a position.
    EXPECT_TRUE(Action(kSearchGroupingArea, 8, 1));
    EXPECT_EQ(dialog_.state.groupLevels, (std::vector<Int32>{1}));
    EXPECT_EQ(dialog_.groupingArea.levelLabels, (std::vector<std::string>{"Brand"}));
    EXPECT_TRUE(dialog_.state.collapsedGroups.empty());
    // Had the collapsed key outlived the change of levels, models could still be hidden and the
    // count would stay below 41.
    EXPECT_EQ(ModelRows(), 41);

    // Stale indexes change nothing; a column edge sets its width (0 after a double click).
    EXPECT_TRUE(Action(kSearchGroupingArea, 8, 5));
    EXPECT_EQ(dialog_.state.groupLevels.size(), 1u);
    // Action 13 uses both values: the column's position, then its width in pixels.
    EXPECT_TRUE(Action(kSearchResultsArea, 13, 1, 90));
    ASSERT_EQ(dialog_.resultsArea.columns.size(), 2u);
    EXPECT_EQ(dialog_.resultsArea.columns[1].width, 90);
    EXPECT_TRUE(Action(kSearchResultsArea, 13, 1, 0));
    EXPECT_EQ(dialog_.resultsArea.columns[1].width, 0);
    EXPECT_TRUE(Action(kSearchResultsArea, 13, 7, 50));
    // Position 7 is past the two columns, so the width of 50 is dropped and the list does not
    // grow.
    EXPECT_EQ(dialog_.state.columnWidths, (std::vector<Int32>{0, 0}));

    // A right click anywhere but the results table does nothing.
    EXPECT_TRUE(Action(kSearchGroupingArea, 8, 0, 0, false, true));
    // Position 0 is a valid level, so it is the right-click flag alone that keeps the level. The
    // message still counts as handled.
    EXPECT_EQ(dialog_.state.groupLevels.size(), 1u);
}

TEST_F(SearchDispatchTest, TabsSwitchThePageAndCarryTheCounts) {
    // Written straight into the state, so the tab bar still shows 0 pins until the next action
    // refreshes it.
    dialog_.state.pinnedModels = {3, 5};
    EXPECT_TRUE(Action(kSearchTabsArea, 2, 1));
    EXPECT_EQ(dialog_.state.activeTab, 1);
    EXPECT_EQ(dialog_.tabsArea.activeTab, 1);
    EXPECT_EQ(dialog_.tabsArea.pinCount, 2);
    EXPECT_EQ(dialog_.tabsArea.resultCount, 41);
    EXPECT_TRUE(Action(kSearchTabsArea, 2, 0));
    EXPECT_EQ(dialog_.tabsArea.activeTab, 0);
}

TEST_F(SearchDispatchTest, ModelAndLensRowsMoveTheSelection) {
    SearchState& state = dialog_.state;
    const Int32 before = state.selectedModelId;
    EXPECT_TRUE(Action(kSearchResultsArea, 3, 0));  // below 1: nothing
    EXPECT_EQ(state.selectedModelId, before);
    EXPECT_TRUE(Action(kSearchResultsArea, 3, testing::kOrvel8));
    EXPECT_EQ(state.selectedModelId, testing::kOrvel8);
    // Choosing a model also chooses a lens for it, so the lens list has a selected row without a
    // click there.
    EXPECT_EQ(state.selectedLensId, testing::kStandardZoom);
    const auto marked = std::find_if(dialog_.resultsArea.rows.begin(), dialog_.resultsArea.rows.end(),
                                     [](const ResultRow& r) { return r.selected; });
    ASSERT_NE(marked, dialog_.resultsArea.rows.end());
    EXPECT_EQ(marked->modelId, testing::kOrvel8);
    ASSERT_GE(dialog_.lensListArea.rows.size(), 2u);
    const auto other = std::find_if(dialog_.lensListArea.rows.begin(), dialog_.lensListArea.rows.end(),
                                    [](const LensRow& r) { return r.lensId != testing::kStandardZoom; });
    ASSERT_NE(other, dialog_.lensListArea.rows.end());
    // The id is copied first because the action may rebuild the lens rows and leave the iterator
    // dangling.
    const Int32 otherLens = other->lensId;
    EXPECT_TRUE(Action(kSearchLensListArea, 6, otherLens));
    EXPECT_EQ(state.selectedLensId, otherLens);
    const auto selected = std::find_if(dialog_.lensListArea.rows.begin(), dialog_.lensListArea.rows.end(),
                                       [](const LensRow& r) { return r.isSelected; });
    ASSERT_NE(selected, dialog_.lensListArea.rows.end());
    EXPECT_EQ(selected->lensId, otherLens);
}

TEST_F(SearchDispatchTest, UnknownGadgetsAndActionsAreNotHandled) {
    BaseContainer msg(BFM_ACTION);
    EXPECT_FALSE(dialog_.Command(kSearchHeaderArea, msg));
    EXPECT_FALSE(dialog_.Command(kSearchDividerArea, msg));
    EXPECT_FALSE(dialog_.Command(4242, msg));
    const std::vector<ResultRow> rows = dialog_.resultsArea.rows;
    // A known gadget answers true even for a code that changes nothing; false is kept for gadgets
    // the handler does not serve.
    EXPECT_TRUE(Action(kSearchResultsArea, 12, 3));
    EXPECT_TRUE(Action(kSearchResultsArea, 99, 3));
    EXPECT_EQ(dialog_.resultsArea.rows.size(), rows.size());
}

TEST_F(SearchDispatchTest, WithoutACatalogueOnlyCloseIsObeyed) {
    // The database pointer stays set, so the refusals below depend on this flag and not on a null
    // catalogue.
    dialog_.state.databaseAvailable = false;
    const std::vector<Int32> levels = dialog_.state.groupLevels;
    EXPECT_FALSE(Action(kSearchGroupingArea, 8, 0));
    EXPECT_EQ(dialog_.state.groupLevels, levels);
    EXPECT_FALSE(Action(kSearchResultsArea, 7, 6));
    EXPECT_EQ(dialog_.state.sortColumn, 3);
    EXPECT_FALSE(Action(kSearchToolButtons, 19));
    EXPECT_FALSE(Action(kSearchMainButtons, 17));
    // The right-click flag makes even "Close" refused; the plain click on the next line is
    // accepted.
    EXPECT_FALSE(Action(kSearchMainButtons, 16, 0, 0, false, true));
    EXPECT_TRUE(Action(kSearchMainButtons, 16));
}

TEST_F(SearchDispatchTest, TheLensListRedrawsOncePerLensLossChange) {
    const bool start = dialog_.state.lensLossApplied;
    // The query in SetUp may already have asked for redraws, so the test counts from here and not
    // from zero.
    const Int32 redraws = dialog_.lensListArea.RedrawRequests();
    EXPECT_TRUE(dialog_.CoreMessage(kSearchChangeMessage, BaseContainer()));
    EXPECT_EQ(dialog_.lensListArea.RedrawRequests(), redraws) << "no change, no redraw";
    {
        // Flips whatever the preference was, so the test works from either setting. The override
        // lasts until the end of the block.
        ScopedLensLossOverride flip(!start);
        EXPECT_TRUE(dialog_.CoreMessage(kSearchChangeMessage, BaseContainer()));
        EXPECT_EQ(dialog_.lensListArea.RedrawRequests(), redraws + 1);
        // The state remembers the setting last applied. That is why the second identical message
        // finds no difference and asks for no further redraw.
        EXPECT_EQ(dialog_.state.lensLossApplied, !start);
        EXPECT_TRUE(dialog_.CoreMessage(kSearchChangeMessage, BaseContainer()));
        EXPECT_TRUE(dialog_.CoreMessage(1234, BaseContainer()));
        EXPECT_EQ(dialog_.lensListArea.RedrawRequests(), redraws + 1);
    }
}

}  // namespace
}  // namespace cinema
