/*
 * Checks the JSON form of a brand's catalogue: a list of items goes in, and the sorted references,
 * groups and per-group item lists come out. Most tests pass JSON text through Build and compare
 * the keys of the result. Items are addressed by their position after sorting, while refs identify
 * the models. One test calls the writer on a menu directly to see which selection it leaves
 * behind, and the last covers malformed input.
 */
#include "function_catalogue/brand_catalogue_json.h"

#include <gtest/gtest.h>

#include <string>

namespace cinema {
namespace {

using nlohmann::json;

json Build(const json& input) {
    json out;
    BuildBrandCatalogueJson(out, input);
    return out;
}

// A string literal picks this overload; without it the text would turn into a JSON string value
// instead of being parsed.
json Build(const char* input) {
    return Build(json::parse(input));
}

// "visible" has one list per group and a closing one with every item, so even an empty catalogue
// yields one empty list.
TEST(BrandCatalogueJson, NoItemsGivesTheEmptyCatalogue) {
    EXPECT_EQ(Build(R"({"items": []})"), json::parse(R"({"item_refs": [], "has_all": false, "groups": [],
        "family_count": 0, "group_of_ref_3": 0, "group_of": [], "visible": [[]], "first_model": 0})"));
}

TEST(BrandCatalogueJson, ItemsWithoutSeriesFormOneFlatList) {
    const json out = Build(R"({"items": [{"ref": 11, "name": "C", "lumens": 3000},
        {"ref": 12, "name": "A", "lumens": 5000}, {"ref": 13, "name": "B", "lumens": 4000},
        {"ref": 14, "name": "Ab", "lumens": 4000}]})");
    // Lumens descending, equal lumens by name in byte order.
    EXPECT_EQ(out["item_refs"], json::parse("[12, 14, 13, 11]"));
    EXPECT_EQ(out["groups"], json::array());
    EXPECT_EQ(out["has_all"], false);
    EXPECT_EQ(out["family_count"], 0);
    EXPECT_EQ(out["group_of"], json::parse("[[12, 0], [14, 0], [13, 0], [11, 0]]"));
    EXPECT_EQ(out["visible"], json::parse("[[0, 1, 2, 3]]"));
    EXPECT_EQ(out["first_model"], 12);
    EXPECT_EQ(out["group_of_ref_3"], 0);
}

// A group equal to the whole list would offer no choice, so neither the series nor "All" appears.
TEST(BrandCatalogueJson, OneSeriesHoldingEveryItemIsNoGroup) {
    const json out = Build(R"({"items": [{"ref": 1, "name": "K3", "series": "Kestra", "lumens": 3000},
        {"ref": 2, "name": "K5", "series": "Kestra", "lumens": 5000}]})");
    EXPECT_EQ(out["groups"], json::array());
    EXPECT_EQ(out["has_all"], false);
    EXPECT_EQ(out["visible"], json::parse("[[0, 1]]"));
    EXPECT_EQ(out["first_model"], 2);
}

TEST(BrandCatalogueJson, TwoSeriesAndASingleModel) {
    const json out = Build(R"({"items": [{"ref": 1, "name": "Kestra 3", "series": "Kestra", "lumens": 3000},
        {"ref": 2, "name": "Orvel 8", "series": "Orvel", "lumens": 8000},
        {"ref": 3, "name": "Kestra 5", "series": "Kestra", "lumens": 5000},
        {"ref": 4, "name": "Solo X", "lumens": 4000}]})");
    // By lumens the refs run 2, 3, 4, 1, and "items" holds positions in that order. "All" comes
    // first, then the model without a series, then the series by their brightest model: Orvel with
    // 8000 before Kestra with 5000. Solo X at 4000 still precedes both, so lumens don't rank it
    // against the series. The family count covers the two series alone.
    const json expected = json::parse(R"({
        "item_refs": [2, 3, 4, 1],
        "has_all": true,
        "groups": [
            {"label": "All", "short_label": "All", "from_series": false, "lumens": 0.0, "items": [0, 1, 2, 3]},
            {"label": "Solo X", "short_label": "Solo X", "from_series": false, "lumens": 4000.0, "items": [2]},
            {"label": "Orvel", "short_label": "Orvel", "from_series": true, "lumens": 8000.0, "items": [0]},
            {"label": "Kestra", "short_label": "Kestra", "from_series": true, "lumens": 5000.0, "items": [1, 3]}],
        "family_count": 2,
        "group_of_ref_3": 3,
        "group_of": [[2, 2], [3, 3], [4, 1], [1, 3]],
        "visible": [[0, 1, 2, 3], [2], [0], [1, 3], [0, 1, 2, 3]],
        "first_model": 2})");
    EXPECT_EQ(out, expected) << out.dump(1);
}

TEST(BrandCatalogueJson, RefZeroHasNoGroupAndNoRef3AnswersGroup0) {
    const json out = Build(R"({"items": [{"ref": 0, "name": "Z", "series": "Alpha", "lumens": 100},
        {"ref": 5, "name": "B", "series": "Beta", "lumens": 200}]})");
    // Ref 0 belongs to the series Alpha but still answers group 0, while ref 5 gets Beta at
    // position 1.
    EXPECT_EQ(out["group_of"], json::parse("[[5, 1], [0, 0]]")) << out.dump();
    EXPECT_EQ(out["group_of_ref_3"], 0);
}

TEST(BrandCatalogueJson, TheMenuIsLeftOnTheGroupOfModel3) {
    BrandCatalogueMenu menu;
    menu = common_ketra::BuildBrandCatalogue(
        {{1, "A1", "Alpha", 100.0}, {3, "B1", "Beta", 300.0}, {2, "A2", "Alpha", 200.0}});
    menu.current_model_id = 2;
    json out;
    WriteBrandCatalogueJson(out, menu);
    EXPECT_EQ(out["groups"].size(), 3u);
    EXPECT_EQ(menu.current_group, 1);  // Beta, the brightest series
    // These are the models of the closing every-item list in "visible", not Beta's single item, so
    // a caller has to ask for the group's models again after writing. The model id set beforehand
    // survives.
    EXPECT_EQ(menu.LastComputedGroupModels(), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(menu.current_model_id, 2);
    EXPECT_EQ(menu.Catalogue().items.size(), 3u);
}

TEST(BrandCatalogueJson, BadInputRaisesTheJsonErrorAndWritesNothing) {
    // Each text is valid JSON with a missing or mistyped field. It has to stay parseable, since a
    // parse error belongs to the same exception family and would satisfy the check before the
    // builder is reached.
    const char* inputs[] = {
        R"({})",
        R"({"items": [{"name": "A"}]})",
        R"({"items": [{"ref": 1}]})",
        R"({"items": [{"ref": "1", "name": "A"}]})",
        R"({"items": [{"ref": 1, "name": 5}]})",
        R"({"items": [{"ref": 1, "name": "A", "series": 2}]})",
        R"({"items": [{"ref": 1, "name": "A", "lumens": "bright"}]})",
        R"({"items": [7]})",
    };
    for (const char* input : inputs) {
        // A marker value shows whether the output was touched before the failure.
        json out = "untouched";
        EXPECT_THROW(BuildBrandCatalogueJson(out, json::parse(input)), json::exception) << input;
        EXPECT_EQ(out, "untouched") << input;
    }
}

}  // namespace
}  // namespace cinema
