// Pins, "Reset" and the detail panel's widths in the search window's record.
#include "ui/search/pins_and_panels.h"

#include <gtest/gtest.h>

#include <vector>

#include "search_catalogue.h"

namespace cinema {
namespace {

TEST(SearchPins, PinOrderIsKeptAndAPinIsNeverStoredTwice) {
    // The result tells whether the search has to refresh. Pinning 4 a second time gives false and
    // leaves the order 4, 8 alone.
    SearchState state;
    EXPECT_TRUE(SetPinned(state, 4, true));
    EXPECT_TRUE(SetPinned(state, 8, true));
    EXPECT_FALSE(SetPinned(state, 4, true));
    EXPECT_EQ(state.pinnedModels, (std::vector<std::int32_t>{4, 8}));
    // An unknown id is stored all the same; unpinning what is not pinned still refreshes.
    EXPECT_TRUE(SetPinned(state, 999999, true));
    EXPECT_TRUE(SetPinned(state, 4, false));
    EXPECT_TRUE(SetPinned(state, 4, false));
    // Removing 4 closes the gap and keeps the others in the order they were pinned.
    EXPECT_EQ(state.pinnedModels, (std::vector<std::int32_t>{8, 999999}));
}

TEST(SearchPanelEdges, GuidesFollowTheDraggedEdge) {
    // The wanted guides are positions in the table, the datasheet list and the lens list, in that
    // order; -1 means no guide there, and one guide is set in each case.
    struct Case {
        const char* name;
        std::int32_t side;
        std::int32_t width;
        PanelGuides want;
    };
    // A datasheet list 200 wide beside a table 600 wide.
    const std::vector<Case> cases = {
        {"right edge grows by 30: into the lens list", kPanelEdgeRight, 230, {-1, -1, 30}},
        {"right edge shrinks by 30", kPanelEdgeRight, 170, {-1, 170, -1}},
        {"right edge unmoved", kPanelEdgeRight, 200, {-1, 200, -1}},
        {"left edge grows by 30: into the table", kPanelEdgeLeft, 230, {570, -1, -1}},
        {"left edge shrinks by 30", kPanelEdgeLeft, 170, {-1, 30, -1}},
        {"left edge unmoved", kPanelEdgeLeft, 200, {-1, 0, -1}},
    };
    // A grown edge leaves the datasheet list: on the right 230 - 200 = 30 into the lens list, on
    // the left 600 - 30 = 570 in the table. A shrunk or unmoved edge stays inside it, at 170 on
    // the right, and at 200 - 170 = 30 on the left.
    for (const Case& c : cases) EXPECT_EQ(PanelEdgeGuides(c.side, c.width, 200, 600), c.want) << c.name;
}

TEST(SearchPanelEdges, EndingADragKeepsBothListsAtTheirMinimum) {
    // The wanted widths are the datasheet list's, then the lens list's. A room of -1 sets no
    // limit.
    struct Case {
        const char* name;
        std::int32_t side;
        std::int32_t width;
        std::int32_t room;
        PanelWidths want;
    };
    // A datasheet list 200 wide and a lens list 300 wide.
    const std::vector<Case> cases = {
        {"right edge moves width between the lists", kPanelEdgeRight, 260, -1, {260, 240}},
        {"lens list under 160 gets 160", kPanelEdgeRight, 400, -1, {400, 160}},
        {"lens list at exactly 160", kPanelEdgeRight, 340, -1, {340, 160}},
        {"datasheet list under 120 gets 120", kPanelEdgeLeft, 80, -1, {120, 300}},
        {"left edge leaves the lens list", kPanelEdgeLeft, 260, -1, {260, 300}},
        {"the table keeps its minimum", kPanelEdgeLeft, 900, 700, {400, 300}},
        {"no room below the minimums", kPanelEdgeLeft, 900, 100, {120, 300}},
        {"within the room nothing changes", kPanelEdgeLeft, 260, 700, {260, 300}},
    };
    // The right edge shares out 200 + 300 = 500: 260 leaves 240, but 400 leaves 100, which is
    // raised to 160. The left edge changes the datasheet list only; with a room of 700 it gets at
    // most 700 - 300 = 400, and never less than 120, even when a room of 100 leaves nothing.
    for (const Case& c : cases)
        EXPECT_EQ(PanelEdgeWidths(c.side, c.width, 200, 300, c.room), c.want) << c.name;
}

class SearchResetTest : public testing::SearchCatalogueTest {};

TEST_F(SearchResetTest, ResetBringsBackTheInitialSearch) {
    SearchState state;
    // The deleter does nothing because the state only borrows the fixture's database.
    state.database = std::shared_ptr<const common_ketra::ProjectorDatabase>(&db(), [](const auto*) {});
    // From here to activeTab each field gets a value other than its initial one, so a field the
    // reset forgets shows up below.
    state.groupLevels = {2};
    state.resultColumns = {12};
    state.columnWidths = {80};
    state.specListWidth = 300;
    state.lensListWidth = 200;
    state.collapsedGroups = {"Aldrion"};
    state.pinnedModels = {1, 2};
    state.differencesOnly = true;
    state.sortColumn = 0;
    state.sortAscending = true;
    state.selectedModelId = 1;
    state.selectedLensId = 101;
    state.lensRows.resize(2);
    state.accessoryRows.resize(1);
    state.activeTab = 1;
    ResetSearchState(state);
    EXPECT_EQ(state.groupLevels, (std::vector<std::int32_t>{1, 6}));
    EXPECT_EQ(state.resultColumns, (std::vector<std::int32_t>{3, 6}));
    // One width for each of the two result columns; the single 80 set above must not survive.
    EXPECT_EQ(state.columnWidths, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(state.specListWidth, 0);
    EXPECT_EQ(state.lensListWidth, 0);
    EXPECT_TRUE(state.collapsedGroups.empty());
    EXPECT_TRUE(state.pinnedModels.empty());
    EXPECT_FALSE(state.differencesOnly);
    // The sort goes back to the first initial result column, descending.
    EXPECT_EQ(state.sortColumn, 3);
    EXPECT_FALSE(state.sortAscending);
    EXPECT_EQ(state.selectedModelId, 0);
    EXPECT_EQ(state.selectedLensId, 0);
    EXPECT_TRUE(state.lensRows.empty());
    EXPECT_TRUE(state.accessoryRows.empty());
    EXPECT_EQ(state.activeTab, 0);
    // The brightest model has 30 000 lm.
    EXPECT_EQ(state.lumensCeiling, 30000);
}

}  // namespace
}  // namespace cinema
