// What the search window's table and grouping actions change, on the sample catalogue.
#include "ui/search/search_actions.h"

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "database_access.h"
#include "ui/search/query_evaluation.h"
#include "ui/search/result_rows.h"

namespace cinema {
namespace {

// Brings the state to where an empty query leaves it: every model listed, under the default
// grouping. The table's rows mix group headings with models, so the two counters below tell them
// apart by isGroup.
class SearchActionsTest : public testing::SampleCatalogueTest {
protected:
    void SetUp() override {
        SampleCatalogueTest::SetUp();
        state_.database = AcquireProjectorDatabase();
        ASSERT_NE(state_.database, nullptr);
        // The query comes first, because the refresh builds the table from its results.
        RunSearchQuery(state_, "");
        RefreshResults(state_, false);
    }
    std::int32_t GroupRows() const {
        std::int32_t n = 0;
        for (const ResultRow& r : state_.resultsTable.rows) n += r.isGroup ? 1 : 0;
        return n;
    }
    std::int32_t ModelRows() const {
        return static_cast<std::int32_t>(state_.resultsTable.rows.size()) - GroupRows();
    }
    SearchState state_;
};

TEST_F(SearchActionsTest, HeaderClicksSortInTheColumnsDefaultDirectionThenFlip) {
    SortByColumn(state_, 6);  // "Resolution" is numeric: descending first
    EXPECT_EQ(state_.sortColumn, 6);
    EXPECT_FALSE(state_.sortAscending);
    // The direction is held twice, in the state and in the table that is drawn; both must agree
    // after a click.
    EXPECT_FALSE(state_.resultsTable.sortAscending);
    SortByColumn(state_, 6);
    EXPECT_TRUE(state_.sortAscending);
    SortByColumn(state_, 0);  // the model name: ascending first
    EXPECT_EQ(state_.resultsTable.sortColumn, 0);
    EXPECT_TRUE(state_.sortAscending);
    SortByColumn(state_, 0);
    EXPECT_FALSE(state_.sortAscending);
}

TEST_F(SearchActionsTest, RemovingALevelExpandsEveryGroup) {
    ASSERT_FALSE(state_.groupKeys.empty());
    ASSERT_TRUE(ToggleGroup(state_, 0));  // "Aldrion" collapsed
    EXPECT_EQ(state_.collapsedGroups.count(state_.groupKeys[0]), 1u);
    EXPECT_LT(ModelRows(), 40);
    EXPECT_TRUE(state_.resultsTable.keepScroll);
    ASSERT_TRUE(ToggleGroup(state_, 0));  // expanded again
    EXPECT_TRUE(state_.collapsedGroups.empty());
    // Collapsed once more on purpose, so that removing a level has something to clear.
    ASSERT_TRUE(ToggleGroup(state_, 0));

    // The argument is a position in groupLevels, not the value stored there: position 1 goes, and
    // the entry kept happens to have the value 1.
    ASSERT_TRUE(RemoveGroupLevel(state_, 1));  // "Resolution" goes; "Brand" stays
    EXPECT_EQ(state_.groupLevels, (std::vector<std::int32_t>{1}));
    EXPECT_TRUE(state_.collapsedGroups.empty());
    EXPECT_EQ(ModelRows(), 41);
    EXPECT_EQ(GroupRows(), 6);
    // Toggling a group keeps the scroll position, but removing a level rearranges all rows, so the
    // old position is dropped.
    EXPECT_FALSE(state_.resultsTable.keepScroll);

    // Stale indexes change nothing.
    EXPECT_FALSE(RemoveGroupLevel(state_, 1));
    EXPECT_FALSE(RemoveGroupLevel(state_, -1));
    EXPECT_FALSE(ToggleGroup(state_, 99));
    EXPECT_FALSE(ToggleGroup(state_, -1));
    EXPECT_TRUE(state_.collapsedGroups.empty());
    ASSERT_TRUE(RemoveGroupLevel(state_, 0));
    EXPECT_EQ(GroupRows(), 0);
    EXPECT_EQ(state_.resultsTable.indent, 0);
}

TEST_F(SearchActionsTest, ColumnEdgesSetTheStoredWidth) {
    SetColumnWidth(state_, 1, 120);
    // The list grows just far enough to hold the index, filling the columns before it with 0,
    // which stands for no width set.
    EXPECT_EQ(state_.columnWidths, (std::vector<std::int32_t>{0, 120}));
    EXPECT_EQ(state_.resultsTable.columns[1].width, 120);
    SetColumnWidth(state_, 1, 0);
    EXPECT_EQ(state_.resultsTable.columns[1].width, 0);
    SetColumnWidth(state_, 5, 90);  // no such column: only the rebuild
    EXPECT_EQ(state_.columnWidths, (std::vector<std::int32_t>{0, 0}));
}

}  // namespace
}  // namespace cinema
