// The rows of the search window's results: groups, sort, columns and counts, on the sample catalogue and on
// a small catalogue made for the sort's edge cases.
#include "ui/search/result_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog_fixture.h"
#include "database_access.h"
#include "ui/search/query_evaluation.h"

namespace cinema {
namespace {

// Brands "beta", "Alpha" and one without a label; weights and lumens with gaps and a tie.
const char* const kSortCatalogue = R"JSON({
"version": "sort-1",
"brands": [{"id_brand": 1, "label": "beta"}, {"id_brand": 2, "label": "Alpha"}, {"id_brand": 3, "label": ""}],
"projectors": [
  {"id_projector": 1, "id_brand": 1, "label": "Delta", "ref": "S1", "weight": 10, "lumens_normal_iso": 5000,
   "matrix_h": 1920, "matrix_v": 1200},
  {"id_projector": 2, "id_brand": 2, "label": "Charlie", "ref": "S2", "weight": 30, "lumens_normal_iso": 5000,
   "matrix_h": 1920, "matrix_v": 1080},
  {"id_projector": 3, "id_brand": 3, "label": "Bravo", "ref": "S3", "lumens_normal_iso": 8000},
  {"id_projector": 4, "id_brand": 2, "label": "Echo", "ref": "S4", "weight": 20}
]
})JSON";

// " × " in UTF-8.
const std::string kTimes = " \xC3\x97 ";

// Flattens the rows into texts that a test can compare in one go. A header at level 1 with three
// models reads ">1920 × 1200 (3)", and a collapsed one ends in " +".
std::vector<std::string> RowTexts(const std::vector<ResultRow>& rows) {
    std::vector<std::string> texts;
    for (const ResultRow& r : rows) {
        texts.push_back(r.isGroup ? std::string(r.level, '>') + r.groupLabel + " (" +
                                        std::to_string(r.memberCount) + ")" + (r.collapsed ? " +" : "")
                                  : r.modelName);
    }
    return texts;
}

// Leaves out the group headers, so a check on the order of models also works when groups are
// shown.
std::vector<std::int32_t> ModelIds(const std::vector<ResultRow>& rows) {
    std::vector<std::int32_t> ids;
    for (const ResultRow& r : rows) {
        if (!r.isGroup) ids.push_back(r.modelId);
    }
    return ids;
}

// Two searches side by side: sample_ runs on the shared sample catalogue with the default group
// levels, and sort_ runs on the small catalogue above without any. Both already hold their matches
// when a test begins; the rows are built only when the test calls RefreshResults.
class ResultRowsTest : public testing::SampleCatalogueTest {
protected:
    // The small catalogue is loaded once for the whole suite and shared by its tests, so they must
    // not change it.
    static void SetUpTestSuite() { sorting_ = new testing::ProjectorTestCatalogue(kSortCatalogue, ""); }
    static void TearDownTestSuite() {
        delete sorting_;
        sorting_ = nullptr;
    }
    void SetUp() override {
        SampleCatalogueTest::SetUp();
        ASSERT_TRUE(sorting_->loaded());
        sample_.database = AcquireProjectorDatabase();
        ASSERT_NE(sample_.database, nullptr);
        // An empty query matches every model, so the tests start from the full list.
        RunSearchQuery(sample_, "");
        sort_.database = sorting_->shared();
        // Removes the default levels, so that the rows are the models alone until a test asks for
        // groups.
        sort_.groupLevels.clear();
        RunSearchQuery(sort_, "");
    }

    // GoogleTest makes a new fixture object for each test, so changes to columns, pins or
    // collapsed groups do not carry over.
    SearchState sample_;
    SearchState sort_;
    static inline testing::ProjectorTestCatalogue* sorting_ = nullptr;
};

TEST_F(ResultRowsTest, DefaultLevelsGroupByBrandThenResolution) {
    ASSERT_EQ(sample_.matches.size(), 41u);
    // The return value is the id of the first model row, here Orvel 10, and not the position of a
    // row.
    EXPECT_EQ(RefreshResults(sample_, false), 5);
    const std::vector<ResultRow>& rows = sample_.resultsTable.rows;
    const std::vector<std::string> texts = RowTexts(rows);
    ASSERT_GE(texts.size(), 9u);
    // A header counts the models of its subgroups too: Aldrion's 6 are the 3 and 3 below it.
    // Resolutions run from more pixels to fewer, so 1200 lines come before 1080, and within each
    // group the brightest model leads.
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 9),
              (std::vector<std::string>{"Aldrion (6)", ">1920" + kTimes + "1200 (3)", "Orvel 10", "Orvel 8",
                                        "Kestra 5", ">1920" + kTimes + "1080 (3)", "Orvel 12 UHD",
                                        "Kestra 6 UHD", "Kestra 3"}));
    std::vector<std::string> brands;
    for (const ResultRow& r : rows) {
        if (r.isGroup && r.level == 0) brands.push_back(r.groupLabel);
    }
    EXPECT_EQ(brands,
              (std::vector<std::string>{"Aldrion", "Corvessa", "Mirelle", "Quillon", "Tessalin", "Varkon"}));
    // Model rows: indent 14 per level, the cells of the default columns.
    EXPECT_EQ(rows[2].indent, 28);
    EXPECT_EQ(rows[2].cells, (std::vector<std::string>{"10 000 ISO", "1920" + kTimes + "1200"}));
    EXPECT_EQ(sample_.resultsTable.indent, 28);
    EXPECT_EQ(sample_.resultCountText, "41 of 41");
    EXPECT_EQ(sample_.groupingLabels, (std::vector<std::string>{"Brand", "Resolution"}));
    EXPECT_EQ(sample_.resultsCount, 41);
    EXPECT_EQ(sample_.compareCount, 0);
    ASSERT_EQ(sample_.resultsTable.columns.size(), 2u);
    EXPECT_EQ(sample_.resultsTable.columns[0].label, "Lumens");
    EXPECT_TRUE(sample_.resultsTable.columns[0].numeric);
    EXPECT_EQ(sample_.resultsTable.columns[0].widestText, "10 000 ISO");
    EXPECT_EQ(sample_.resultsTable.columns[1].label, "Resolution");
    // Keys: 0x1F and the label, below a parent its key first.
    EXPECT_EQ(sample_.groupKeys[0],
              "\x1F"
              "Aldrion");
    // The parent's key is part of the child's, so the same resolution under two brands has two
    // keys and can be collapsed separately. The literals are split after \x1F because a hex escape
    // takes in each following hex digit, and "A" or "1" would be read as part of it.
    EXPECT_EQ(sample_.groupKeys[1],
              "\x1F"
              "Aldrion\x1F"
              "1920" +
                  kTimes + "1200");
    // A header refers to its key by its position in groupKeys.
    EXPECT_EQ(rows[1].keyIndex, 1);
    EXPECT_FALSE(sample_.resultsTable.keepScroll);
    // The second argument is handed on as keepScroll.
    RefreshResults(sample_, true);
    EXPECT_TRUE(sample_.resultsTable.keepScroll);
}

TEST_F(ResultRowsTest, ACollapsedGroupKeepsItsHeaderAndDropsItsSubgroups) {
    // Collapsing works by key, so the text must match the one the refresh builds, separator
    // included.
    sample_.collapsedGroups.insert(
        "\x1F"
        "Aldrion");
    sample_.pinnedModels = {12, 9};
    sample_.selectedModelId = 9;
    RefreshResults(sample_, true);
    const std::vector<ResultRow>& rows = sample_.resultsTable.rows;
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(RowTexts(rows)[0], "Aldrion (6) +");
    EXPECT_EQ(rows[0].keyIndex, 0);
    EXPECT_TRUE(rows[1].isGroup);
    EXPECT_EQ(rows[1].groupLabel, "Corvessa");
    // Keys are numbered anew on each refresh. With Aldrion's subgroups gone, index 1 now means
    // Corvessa, so an index kept from an earlier refresh may point to another group.
    EXPECT_EQ(rows[1].keyIndex, 1);
    EXPECT_EQ(sample_.groupKeys[1],
              "\x1F"
              "Corvessa");
    // rfind with position 0 tests for a prefix: it returns 0 only when the key starts with
    // Aldrion's key and a separator, the mark of a subgroup.
    for (const std::string& key : sample_.groupKeys)
        EXPECT_NE(key.rfind("\x1F"
                            "Aldrion\x1F",
                            0),
                  0u)
            << key;
    EXPECT_EQ(sample_.compareCount, 2);
    for (const ResultRow& r : rows) {
        if (r.isGroup) continue;
        EXPECT_EQ(r.pinned, r.modelId == 12 || r.modelId == 9) << r.modelId;
        EXPECT_EQ(r.selected, r.modelId == 9) << r.modelId;
    }
    // The first model row is now Corvessa's brightest of its first resolution.
    EXPECT_EQ(RefreshResults(sample_, true), 13);

    // No levels: the models alone, sorted, without indent.
    sample_.groupLevels.clear();
    EXPECT_EQ(RefreshResults(sample_, false), 31);
    // Aldrion's key is still in the collapsed set, but without levels there is no header to
    // collapse, so its models are back among the 41.
    EXPECT_EQ(sample_.resultsTable.rows.size(), 41u);
    EXPECT_EQ(sample_.resultsTable.rows[0].indent, 0);
    EXPECT_EQ(sample_.resultsTable.indent, 0);
    EXPECT_TRUE(sample_.groupingLabels.empty());
}

TEST_F(ResultRowsTest, SortsKeepModelsWithoutAValueLastAndBreakTiesByName) {
    // Expected orders as model ids. Weights 10, 30, none and 20 for models 1 to 4 give 2, 4, 1, 3
    // when descending. Turning the direction swaps only the models with a value; model 3 stays at
    // the end. A text column differs, because an empty text takes part in the sort.
    const struct {
        std::int32_t column;
        bool ascending;
        std::vector<std::int32_t> order;
    } rows[] = {
        {11, false, {2, 4, 1, 3}},  // weight: the heaviest first, none last
        {11, true, {1, 4, 2, 3}},   // the lightest first, none still last
        {3, false, {3, 2, 1, 4}},   // equal lumens by name ascending, also descending
        {3, true, {2, 1, 3, 4}},
        {1, true, {3, 2, 4, 1}},   // brand text without regard to case, the empty one first
        {1, false, {1, 2, 4, 3}},  // and last when descending; ties by name ascending
        {0, true, {3, 2, 1, 4}},   // the model's name
        {99, true, {3, 2, 1, 4}},  // an unknown field compares empty texts: by name
    };
    for (const auto& row : rows) {
        sort_.sortColumn = row.column;
        sort_.sortAscending = row.ascending;
        RefreshResults(sort_, false);
        EXPECT_EQ(ModelIds(sort_.resultsTable.rows), row.order) << row.column << " " << row.ascending;
        // Asks the comparison about each neighbouring pair in reverse: the later model must not
        // come before the earlier one. This ties CompareResultModels to the order of the rows
        // built.
        for (std::size_t i = 1; i < row.order.size(); ++i) {
            const auto* a = sorting_->db().FindProjector(row.order[i - 1]);
            const auto* b = sorting_->db().FindProjector(row.order[i]);
            EXPECT_FALSE(CompareResultModels(sort_, *b, *a)) << row.column << " " << i;
        }
    }
    sort_.sortColumn = 3;
    sort_.sortAscending = false;
    const auto* delta = sorting_->db().FindProjector(1);
    const auto* charlie = sorting_->db().FindProjector(2);
    // Both have 5000 lumens, so the name decides, and descending order does not reverse it.
    EXPECT_TRUE(CompareResultModels(sort_, *charlie, *delta));
    EXPECT_FALSE(CompareResultModels(sort_, *delta, *charlie));
    // A model must not come before itself; the standard sort algorithms need such a strict order.
    EXPECT_FALSE(CompareResultModels(sort_, *delta, *delta));
}

TEST_F(ResultRowsTest, GroupsOrderByValueWithoutValueLastAndColumnsKeepTheirWidths) {
    // Groups by lumens: 8000 comes before 5000 because the larger value leads, and Echo, which has
    // none, forms the last group.
    sort_.groupLevels = {3};
    RefreshResults(sort_, false);
    EXPECT_EQ(RowTexts(sort_.resultsTable.rows),
              (std::vector<std::string>{"8 000 ISO (1)", "Bravo", "5 000 ISO (2)", "Charlie", "Delta",
                                        "(N.C) (1)", "Echo"}));
    EXPECT_EQ(sort_.resultsTable.rows[1].indent, 14);
    sort_.groupLevels = {25};
    RefreshResults(sort_, false);
    // The values 8000, 5000 and 5000 share one band, so the header and its three models fill rows
    // 0 to 3 and the next header is row 4.
    EXPECT_EQ(RowTexts(sort_.resultsTable.rows)[0], "5000 - 10000 lm (3)");
    EXPECT_EQ(RowTexts(sort_.resultsTable.rows)[4], "Brightness N.C (1)");

    // Widths by position; columns beyond the stored widths are automatic; the widest text over the matches.
    sort_.groupLevels.clear();
    sort_.resultColumns = {3, 6, 11};
    // One stored width for three columns: only the first column gets it, and 0 marks an automatic
    // width.
    sort_.columnWidths = {40};
    RefreshResults(sort_, false);
    const std::vector<ResultTableColumn>& columns = sort_.resultsTable.columns;
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].width, 40);
    EXPECT_EQ(columns[1].width, 0);
    EXPECT_EQ(columns[2].width, 0);
    EXPECT_EQ(columns[1].widestText, "1920" + kTimes + "1200");
    EXPECT_EQ(columns[2].label, "Weight");
    // The three weight texts are equally long, as are the two resolutions. The expected ones are
    // model 1's, so a change in how ties are settled shows up here.
    EXPECT_EQ(columns[2].widestText, "10.0 kg");
    EXPECT_EQ(sort_.resultsTable.widestName, "Charlie");

    // No matches: no rows, no first model, empty widest texts.
    RunSearchQuery(sort_, "brand=nothing");
    // With no model row the return value is 0, so callers must not take it for a model's id.
    EXPECT_EQ(RefreshResults(sort_, false), 0);
    EXPECT_TRUE(sort_.resultsTable.rows.empty());
    for (const ResultTableColumn& c : sort_.resultsTable.columns) EXPECT_EQ(c.widestText, "");
    // The second number is the size of the whole catalogue and does not shrink with the query.
    EXPECT_EQ(sort_.resultCountText, "0 of 4");
}

}  // namespace
}  // namespace cinema
