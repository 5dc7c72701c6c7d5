// The compare page's data: the best-value marks of a numeric row, and the pins and rows built for the
// sample catalogue's "Orvel 8" and "Lysa 7".
#include "ui/search/comparison_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog_fixture.h"
#include "database_access.h"
#include "search_catalogue.h"

namespace cinema {
namespace {

using testing::kOrvel8;
constexpr std::int32_t kLysa7 = 8;

// The marks in column order, so that a test compares a whole row at once and a mark in the wrong
// column shows.
std::vector<bool> BestMarks(const CompareRow& row) {
    std::vector<bool> marks;
    for (const CompareCell& cell : row.cells) marks.push_back(cell.best);
    return marks;
}

// The first row with this label, or null, which the tests use to prove that a row was left out.
// The pointer goes into `data.rows`, so `data` must outlive it and must not be a temporary.
const CompareRow* FindRow(const ComparisonData& data, const std::string& label) {
    for (const CompareRow& row : data.rows) {
        if (row.label == label) return &row;
    }
    return nullptr;
}

// One row as given to AddNumericCompareRow. `values`, `texts` and `best` run in parallel, one
// entry per pin; a direction of +1 favours the highest value, -1 the lowest and 0 none.
struct BestCase {
    const char* name;
    std::int32_t direction;
    std::vector<double> values;
    std::vector<std::string> texts;
    std::vector<bool> best;
};

// Ties share the mark: of 3000, 5000, 5000 both 5000s get it, while 5000, 5000 gets none because
// nothing differs. A lone value above zero wins against a pin without one (-1, 4000), but a single
// pin has nothing to beat. With 9 lacking its text, the 4 beside it is not promoted in its place.
TEST(CompareRows, BestMarksOnlyValuesAboveZeroThatDiffer) {
    const std::vector<BestCase> cases = {
        {"highest twice", +1, {3000, 5000, 5000}, {"3 000", "5 000", "5 000"}, {false, true, true}},
        {"all equal", +1, {5000, 5000}, {"5 000", "5 000"}, {false, false}},
        {"lowest above zero", -1, {-1, 4000}, {"", "4 000"}, {false, true}},
        {"zero never best", -1, {0, 7, 9}, {"0", "7", "9"}, {false, true, false}},
        {"unranked", 0, {1, 2}, {"1", "2"}, {false, false}},
        {"missing text is never best", +1, {9, 4}, {"", "4"}, {false, false}},
        {"nothing above zero", +1, {-1, 0}, {"", "0"}, {false, false}},
        {"single pin", +1, {8000}, {"8 000"}, {false}},
    };
    for (const BestCase& c : cases) {
        std::vector<CompareRow> rows;
        const std::vector<std::string> units(c.values.size(), "W");
        AddNumericCompareRow(rows, "Power", c.direction, units, c.values, c.texts);
        ASSERT_EQ(rows.size(), 1u) << c.name;
        EXPECT_EQ(BestMarks(rows[0]), c.best) << c.name;
        // Whether a cell is missing follows from its text and not from its number: a value of 0
        // with the text "0" is present and keeps its unit.
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            EXPECT_EQ(rows[0].cells[i].missing, c.texts[i].empty()) << c.name << " " << i;
            // A missing value shows no unit.
            EXPECT_EQ(rows[0].cells[i].unit, c.texts[i].empty() ? "" : "W") << c.name << " " << i;
        }
    }
    std::vector<CompareRow> rows;
    // In a text row, too, an empty string makes the cell missing.
    AddTextCompareRow(rows, "Chip", {"DMD", ""});
    ASSERT_EQ(rows[0].cells.size(), 2u);
    EXPECT_FALSE(rows[0].cells[0].missing);
    EXPECT_TRUE(rows[0].cells[1].missing);
    EXPECT_FALSE(rows[0].tall);
}

// Compares models of the sample catalogue. The database is acquired after the base SetUp, and a
// null one ends the test before its body runs.
class ComparisonSampleTest : public testing::SampleCatalogueTest {
protected:
    void SetUp() override {
        SampleCatalogueTest::SetUp();
        state_.database = AcquireProjectorDatabase();
        ASSERT_NE(state_.database, nullptr);
    }
    SearchState state_;
};

// The two models win one row each, lumens by the higher value and weight by the lower, so a
// reversed direction in either row would show.
TEST_F(ComparisonSampleTest, TwoPinsMarkTheBestAndEndWithTheThrowCoverage) {
    state_.pinnedModels = {kOrvel8, kLysa7};
    state_.selectedModelId = kLysa7;
    const ComparisonData data = BuildComparisonData(state_);
    // Pins keep the order of `pinnedModels`; the last field is true just for the model in
    // `selectedModelId`.
    EXPECT_EQ(data.pins, (std::vector<ComparePin>{{kOrvel8, "Orvel 8", "Aldrion", false},
                                                  {kLysa7, "Lysa 7", "Corvessa", true}}));
    const CompareRow* lumens = FindRow(data, "Lumens");
    ASSERT_NE(lumens, nullptr);
    EXPECT_EQ(lumens->cells[0].text, "8 000");
    EXPECT_EQ(lumens->cells[0].unit, "ISO");
    EXPECT_EQ(BestMarks(*lumens), (std::vector<bool>{true, false}));
    const CompareRow* weight = FindRow(data, "Weight");
    ASSERT_NE(weight, nullptr);
    EXPECT_EQ(weight->cells[1].text, "9.4");
    EXPECT_EQ(BestMarks(*weight), (std::vector<bool>{false, true}));
    EXPECT_EQ(FindRow(data, "Throw range"), nullptr);

    // Every listable field but the throw range, then the coverage bars on the union of both ranges.
    ASSERT_EQ(data.rows.size(), 24u);
    // Safe to take because the row count was asserted above.
    const CompareRow& coverage = data.rows.back();
    EXPECT_EQ(coverage.label, "Throw coverage");
    EXPECT_TRUE(coverage.tall);
    EXPECT_EQ(coverage.detail, "0.380 \xE2\x80\x93 5.000");
    // Both models cover 0.38 to 5.0, so each caption equals the row's detail, and the row names no
    // winner.
    for (const CompareCell& cell : coverage.cells) {
        EXPECT_TRUE(cell.isBar);
        EXPECT_DOUBLE_EQ(cell.scaleMin, 0.38);
        EXPECT_DOUBLE_EQ(cell.scaleMax, 5.0);
        EXPECT_EQ(cell.caption, "0.380 \xE2\x80\x93 5.000");
        EXPECT_FALSE(cell.best);
    }
}

// The filter drops a row when all pinned models agree on it, and the coverage row is no exception.
TEST_F(ComparisonSampleTest, DifferencesOnlyKeepsTheRowsTheModelsDifferIn) {
    state_.pinnedModels = {kOrvel8, kLysa7};
    state_.differencesOnly = true;
    const ComparisonData both = BuildComparisonData(state_);
    EXPECT_EQ(FindRow(both, "Resolution"), nullptr);  // 1920 x 1200 on both
    EXPECT_NE(FindRow(both, "Weight"), nullptr);
    EXPECT_NE(FindRow(both, "Brand"), nullptr);
    EXPECT_EQ(FindRow(both, "Throw coverage"), nullptr);  // the same range on both

    // One pin differs from nothing: the header stays, every row goes.
    state_.pinnedModels = {kLysa7};
    const ComparisonData one = BuildComparisonData(state_);
    EXPECT_EQ(one.pins.size(), 1u);
    EXPECT_TRUE(one.rows.empty());
}

// Uses the search catalogue, whose models include one without a lens and one whose brand has no
// label.
class ComparisonCatalogueTest : public testing::SearchCatalogueTest {
protected:
    void SetUp() override {
        SearchCatalogueTest::SetUp();
        // The fixture owns the catalogue for the suite; the record only borrows it.
        state_.database = std::shared_ptr<const common_ketra::ProjectorDatabase>(&db(), [](const auto*) {});
    }
    SearchState state_;
};

// A pin whose id is not in the catalogue, such as one left from another database, must vanish
// without leaving an empty column.
TEST_F(ComparisonCatalogueTest, UnknownPinsAreSkippedAndNoLensGivesAMissingBar) {
    state_.pinnedModels = {999999};
    const ComparisonData none = BuildComparisonData(state_);
    EXPECT_TRUE(none.pins.empty());
    EXPECT_TRUE(none.rows.empty());

    // "Bare 0" has no lens: its coverage cell is missing and the scale is the other model's range.
    state_.pinnedModels = {4, 999999, 1};
    // The unknown id stands between two known ones on purpose: cells are counted over the pins
    // that were kept, so cell 0 belongs to model 4 and cell 1 to model 1.
    const ComparisonData data = BuildComparisonData(state_);
    ASSERT_EQ(data.pins.size(), 2u);
    EXPECT_EQ(data.pins[0].name, "Bare 0");
    const CompareRow& coverage = data.rows.back();
    ASSERT_EQ(coverage.cells.size(), 2u);
    EXPECT_TRUE(coverage.cells[0].missing);
    EXPECT_FALSE(coverage.cells[0].isBar);
    EXPECT_TRUE(coverage.cells[1].isBar);
    // Model 4 adds nothing to the scale. Were its absent range counted as zero, the scale would
    // start at 0 and not at 0.7.
    EXPECT_EQ(coverage.detail, "0.700 \xE2\x80\x93 2.400");
    EXPECT_DOUBLE_EQ(coverage.cells[1].scaleMin, 0.7);

    // A brand without label leaves the pin's brand empty; no model with a range gives no detail.
    state_.pinnedModels = {3, 4};
    const ComparisonData unlabelled = BuildComparisonData(state_);
    EXPECT_EQ(unlabelled.pins[0].name, "S03");
    EXPECT_EQ(unlabelled.pins[0].brand, "");
    state_.pinnedModels = {4};
    // The row itself stays even when no pinned model has a range; its detail is what goes empty.
    EXPECT_EQ(BuildComparisonData(state_).rows.back().detail, "");
}

}  // namespace
}  // namespace cinema
