// The search window's selection and the filter gadgets' half of the query, on the sample catalogue and on
// small catalogues made for the lumens ceiling and the brand combo.
#include "ui/search/model_selection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalog_fixture.h"
#include "database_access.h"
#include "ui/search/query_evaluation.h"
#include "ui/search/result_rows.h"
#include "ui/search/results_table.h"

namespace cinema {
namespace {

class ModelSelectionTest : public testing::SampleCatalogueTest {
protected:
    void SetUp() override {
        SampleCatalogueTest::SetUp();
        state_.database = AcquireProjectorDatabase();
        ASSERT_NE(state_.database, nullptr);
        state_.brandIds = {0};
        for (const BrandComboEntry& e : BrandComboEntries(*state_.database)) {
            labels_.push_back(e.label);
            state_.brandIds.push_back(e.brandId);
        }
        state_.lumensCeiling = LumensCeiling(*state_.database);
    }
    FilterGadgetValues Gadgets(const std::string& line) {
        return FilterGadgetsFromQuery(state_, TokenizeQuery(line));
    }

    SearchState state_;
    std::vector<std::string> labels_;
};

TEST_F(ModelSelectionTest, SampleCatalogueBrandsAndCeiling) {
    EXPECT_EQ(labels_,
              (std::vector<std::string>{"Aldrion", "Corvessa", "Mirelle", "Quillon", "Tessalin", "Varkon"}));
    EXPECT_EQ(state_.lumensCeiling, 40000);
}

TEST_F(ModelSelectionTest, GadgetsFollowTheTypedTerms) {
    struct Case {
        const char* line;
        FilterGadgetValues want;
    };
    const std::int32_t top = state_.lumensCeiling;
    for (const Case& c : {
             Case{"", {0, 0, top}}, Case{"brand=aldrion lumens>=8000", {1, 8000, top}},
             Case{"brand=ALDRION", {1, 0, top}},
             Case{"brand=ald", {0, 0, top}},  // the whole label must match
             Case{"brand=Varkon", {6, 0, top}},
             Case{"aldrion", {0, 0, top}},  // a bare word never sets the gadgets
             Case{"lumens=5000-12000", {0, 5000, 12000}}, Case{"lumens<20000", {0, 0, 20000}},
             Case{"lumens=9000", {0, 0, top}},  // equal sets nothing
             Case{"lumens>5000 lumens<10000", {0, 5000, 10000}},
             Case{"lumens>=8000 lumens>=9000.7", {0, 9000, top}},  // the later term, its fraction cut off
             Case{"lumens>=99999999999", {0, top, top}},           // saturated, then clamped
             Case{"lumens>=abc", {0, 0, top}},
             Case{"brand=corvessa brand=", {0, 0, top}},  // the later, empty brand term overrides
         }) {
        EXPECT_EQ(Gadgets(c.line), c.want) << c.line;
    }
}

TEST_F(ModelSelectionTest, EachGadgetRewritesOnlyItsOwnTerms) {
    EXPECT_EQ(BrandComboQueryText(state_, "orvel lumens>=5000", 1), "orvel lumens>=5000 brand=Aldrion");
    EXPECT_EQ(BrandComboQueryText(state_, "brand=ald zoom", 1), "zoom brand=Aldrion");
    // "All brands", or an entry beyond the combo, names no brand.
    EXPECT_EQ(BrandComboQueryText(state_, "brand=Aldrion lumens=0-5000", 0), "lumens=0-5000");
    EXPECT_EQ(BrandComboQueryText(state_, "brand=Aldrion", 99), "");

    std::int32_t max = 40000;
    EXPECT_EQ(LumensGadgetsQueryText(state_, "brand=ald orvel", 8000, max),
              "brand=ald orvel lumens=8000-40000");
    // The minimum above the maximum pulls the maximum up to it.
    max = 8000;
    EXPECT_EQ(LumensGadgetsQueryText(state_, "lumens>=5000 lumens<9000", 12000, max), "lumens=12000-12000");
    EXPECT_EQ(max, 12000);
    // Both ends at their defaults remove the lumens terms only.
    max = 40000;
    EXPECT_EQ(LumensGadgetsQueryText(state_, "brand=Aldrion zoom lumens=0-5000", 0, max),
              "brand=Aldrion zoom");
}

TEST(SearchFieldText, AppendFieldToTheLine) {
    const std::string text = AppendFieldText("lumens>5000", "weight");
    EXPECT_EQ(text, "lumens>5000 weight=");
    EXPECT_EQ(text.size(), 19u);  // the caret's position
    EXPECT_EQ(AppendFieldText("", "brand"), "brand=");
    EXPECT_EQ(AppendFieldText("zoom ", "lens"), "zoom lens=");
}

TEST_F(ModelSelectionTest, SelectingAModelSettlesItsLensAndMarksItsRow) {
    RunSearchQuery(state_, "orvel");
    RefreshResults(state_, false);
    EXPECT_FALSE(AddButtonEnabled(state_));
    SelectModel(state_, testing::kOrvel8);
    EXPECT_EQ(state_.selectedModelId, testing::kOrvel8);
    EXPECT_EQ(state_.selectedLensId, testing::kStandardZoom);
    EXPECT_FALSE(state_.lensRows.empty());
    EXPECT_EQ(state_.specModelId, testing::kOrvel8);
    EXPECT_TRUE(AddButtonEnabled(state_));
    std::int32_t selected_rows = 0;
    for (const ResultRow& row : state_.resultsTable.rows) {
        if (row.selected) {
            ++selected_rows;
            EXPECT_EQ(row.modelId, testing::kOrvel8);
        }
    }
    EXPECT_EQ(selected_rows, 1);
    EXPECT_TRUE(state_.resultsTable.keepScroll);

    // Selecting it again changes nothing, the lens chosen since included.
    state_.selectedLensId = 101;
    SelectModel(state_, testing::kOrvel8);
    EXPECT_EQ(state_.selectedLensId, 101);

    // A model the catalogue does not know can't be added.
    state_.selectedModelId = 9999;
    EXPECT_FALSE(AddButtonEnabled(state_));
}

// The results of "brand=aldrion lumens>=8000" in the table, grouped, the first model selected, drawn for a
// person to look at (results_table.png).
TEST_F(ModelSelectionTest, FilteredResultsInTheTable) {
    RunSearchQuery(state_, "brand=aldrion lumens>=8000");
    const std::int32_t first = RefreshResults(state_, false);
    ASSERT_GT(first, 0);
    SelectModel(state_, first);
    EXPECT_EQ(state_.resultCountText, "3 of 41");
    ResultsTableArea table;
    ASSERT_TRUE(table.SetSize(720, 360));
    table.SetData(state_.resultsTable, 14 * static_cast<Int32>(state_.groupLevels.size()));
    ASSERT_TRUE(table.RedrawArea());
    std::vector<std::string> names;
    for (const DrawnText& t : table.DrawnTexts()) {
        if (t.font == FONT_STRONG) names.push_back(t.text.Utf8());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Orvel 10"}));  // the selected row alone in the strong font
    const std::filesystem::path out(HALYX_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(out);
    EXPECT_EQ(table.GetBitmap().Save(Filename::FromPath(out / "results_table.png"), kImageFormatPng),
              ImageResult::Ok);
}

TEST(LumensCeilingTest, RoundsUpToMultiplesOf5000) {
    struct Case {
        const char* lumens;
        std::int32_t ceiling;
    };
    for (const Case& c : {Case{"27350", 30000}, Case{"4000", 5000}, Case{"-1", 5000}, Case{"30000", 30000},
                          Case{"1e12", 2147480000}}) {
        const std::string source =
            std::string(R"({"version": "c-1", "brands": [{"id_brand": 1, "label": "B"}],
"projectors": [{"id_projector": 1, "id_brand": 1, "label": "A", "ref": "A1", "lumens_normal_iso": 3000},
 {"id_projector": 2, "id_brand": 1, "label": "Z", "ref": "Z1", "lumens_normal_iso": )") +
            c.lumens + "}]}";
        testing::ProjectorTestCatalogue catalogue(source.c_str(), "");
        ASSERT_TRUE(catalogue.loaded());
        EXPECT_EQ(LumensCeiling(catalogue.db()), c.ceiling) << c.lumens;
    }
}

TEST(BrandComboTest, UnlabelledBrandsAreLeftOutAndTiesKeepTheirOrder) {
    testing::ProjectorTestCatalogue catalogue(R"({"version": "b-1",
"brands": [{"id_brand": 1, "label": "beta"}, {"id_brand": 2, "label": ""}, {"id_brand": 3, "label": "Alpha"},
           {"id_brand": 4, "label": "BETA"}],
"projectors": []})",
                                              "");
    ASSERT_TRUE(catalogue.loaded());
    std::vector<std::int32_t> ids;
    for (const BrandComboEntry& e : BrandComboEntries(catalogue.db())) ids.push_back(e.brandId);
    // "beta" and "BETA" compare equal: they keep the catalogue's order.
    std::vector<std::int32_t> betas;
    for (const common_ketra::LookupRow& row : catalogue.db().Brands()) {
        if (row.Id == 1 || row.Id == 4) betas.push_back(row.Id);
    }
    ASSERT_EQ(betas.size(), 2u);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{3, betas[0], betas[1]}));
}

}  // namespace
}  // namespace cinema
