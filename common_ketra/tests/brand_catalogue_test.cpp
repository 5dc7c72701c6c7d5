/*
 * Checks how the models of a brand are sorted and grouped. Models go brightest first, and the
 * groups hold indexes into that sorted list, not refs. Models of one series form a family and each
 * model without a series stands alone, with an All group in front; a brand with no series, or with
 * one series holding everything, gets no groups. Lookups go from a group to its items and from a
 * model's ref back to its group. The catalogues come from lists written by hand, random lists and
 * a small database.
 */
#include "math/brand_catalogue.h"

#include <gtest/gtest.h>

#include <random>

#include "engine_catalogue.h"

namespace common_ketra {
namespace {

BrandCatalogueItem Item(int32_t ref, const std::string& name, const std::string& series, double lumens) {
    return {ref, name, series, lumens};
}

std::vector<std::string> Names(const BrandCatalogue& c, const std::vector<int32_t>& indexes) {
    std::vector<std::string> names;
    for (const int32_t i : indexes) names.push_back(c.items[i].name);
    return names;
}

TEST(BuildBrandCatalogue, FlatListsAndTheEmptyCatalogue) {
    const BrandCatalogue empty = BuildBrandCatalogue({});
    EXPECT_TRUE(empty.items.empty());
    EXPECT_TRUE(empty.groups.empty());
    EXPECT_FALSE(empty.has_all);
    EXPECT_EQ(empty.FirstModel(), 0);
    EXPECT_TRUE(empty.ItemsOfGroup(0).empty());

    const BrandCatalogue plain =
        BuildBrandCatalogue({Item(1, "X", "", 5000), Item(2, "Y", "", 7000), Item(3, "Z", "", 7000)});
    // Y and Z tie at 7000 lumens ahead of X at 5000. FirstModel below gives the ref of the first
    // in that order, 2, and not its index.
    EXPECT_EQ(Names(plain, plain.ItemsOfGroup(0)), (std::vector<std::string>{"Y", "Z", "X"}));
    EXPECT_TRUE(plain.groups.empty());
    EXPECT_EQ(plain.FirstModel(), 2);

    const BrandCatalogue one_series = BuildBrandCatalogue({Item(1, "A", "S", 1), Item(2, "B", "S", 2)});
    EXPECT_TRUE(one_series.groups.empty());  // the one family holding everything is dropped
    EXPECT_FALSE(one_series.has_all);
    EXPECT_EQ(one_series.items.size(), 2u);
}

TEST(BuildBrandCatalogue, FamiliesSingleModelsAndAll) {
    const BrandCatalogue c = BuildBrandCatalogue({Item(11, "A", "S", 6000), Item(12, "B", "", 9000),
                                                  Item(13, "C", "S", 8000), Item(14, "D", "T", 4000)});
    // A group index out of range, -1 here and 4 further down, gives all the items.
    EXPECT_EQ(Names(c, c.ItemsOfGroup(-1)), (std::vector<std::string>{"B", "C", "A", "D"}));
    ASSERT_EQ(c.groups.size(), 4u);
    EXPECT_TRUE(c.has_all);
    EXPECT_EQ(c.groups[0].label, "All");
    EXPECT_FALSE(c.groups[0].from_series);
    EXPECT_EQ(c.groups[0].lumens, 0.0);
    EXPECT_EQ(Names(c, c.groups[0].items), (std::vector<std::string>{"B", "C", "A", "D"}));
    EXPECT_EQ(c.groups[1].label, "B");
    EXPECT_FALSE(c.groups[1].from_series);
    EXPECT_EQ(c.groups[1].lumens, 9000);
    EXPECT_EQ(c.groups[2].label, "S");
    EXPECT_TRUE(c.groups[2].from_series);
    EXPECT_EQ(Names(c, c.groups[2].items), (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(c.groups[2].lumens, 8000);
    EXPECT_EQ(c.groups[3].label, "T");
    EXPECT_EQ(c.groups[3].lumens, 4000);
    // S and T count, although T has a single model; the lone B and the All group do not.
    EXPECT_EQ(c.FamilyCount(), 2);
    EXPECT_EQ(c.GroupOf(11), 2);
    EXPECT_EQ(c.GroupOf(12), 1);
    // A ref of 0 or one not in the catalogue falls back to group 0. A known ref passes over All,
    // which holds it too, and gives the narrower group.
    EXPECT_EQ(c.GroupOf(0), 0);
    EXPECT_EQ(c.GroupOf(99), 0);
    EXPECT_EQ(c.FirstModel(), 12);
    EXPECT_EQ(c.ItemsOfGroup(4).size(), 4u);
    EXPECT_EQ(c.ItemsOfGroup(3), (std::vector<int32_t>{3}));
    // Short labels: two families with no shared prefix or suffix keep their labels.
    EXPECT_EQ(c.groups[2].short_label, "S");
    EXPECT_EQ(c.groups[1].short_label, "B");

    // Single models never share a group, even with equal names; a negative lumens counts as 0.
    const BrandCatalogue twins =
        BuildBrandCatalogue({Item(1, "Q", "", -5), Item(2, "Q", "", -5), Item(3, "R", "F", 1)});
    // These are All, the two Q and the family F. The single models stand before the family
    // although its model, at 1 lumen, is brighter.
    ASSERT_EQ(twins.groups.size(), 4u);
    EXPECT_EQ(twins.groups[1].label, "Q");
    EXPECT_EQ(twins.groups[2].label, "Q");
    EXPECT_EQ(twins.groups[1].lumens, 0.0);
}

TEST(BuildBrandCatalogue, ShortLabelsOfFamilies) {
    const auto shorts = [](const std::vector<std::string>& series) {
        std::vector<BrandCatalogueItem> items;
        int32_t id = 1;
        for (const std::string& s : series) {
            items.push_back(Item(id, "M" + std::to_string(id), s, 1000.0 * id));
            ++id;
        }
        // Without a model outside the series, the list {"Only"} would be one family holding
        // everything, and its group would be dropped. The rising lumens above make the last series
        // the brightest, so the results come in reverse order.
        items.push_back(Item(id, "Solo", "", 1));
        const BrandCatalogue c = BuildBrandCatalogue(items);
        std::vector<std::string> out;
        for (const BrandCatalogueGroup& g : c.groups) {
            if (g.from_series) out.push_back(g.label + "=" + g.short_label);
        }
        return out;
    };
    EXPECT_EQ(shorts({"Series Red Laser", "Series Blue Laser"}),
              (std::vector<std::string>{"Series Blue Laser=Blue", "Series Red Laser=Red"}));
    // The shared ending is cut letter by letter: " Laser" and also the a before it, which leaves
    // Alph and Bet.
    EXPECT_EQ(shorts({"Series Alpha Laser", "Series Beta Laser"}),
              (std::vector<std::string>{"Series Beta Laser=Bet", "Series Alpha Laser=Alph"}));
    // Cutting the shared AB would leave nothing of the shorter label, so both stay whole.
    EXPECT_EQ(shorts({"AB", "ABC"}), (std::vector<std::string>{"ABC=ABC", "AB=AB"}));
    EXPECT_EQ(shorts({"Pro-X_", "Pro-Y_", "Pro-Z_"}),
              (std::vector<std::string>{"Pro-Z_=Z", "Pro-Y_=Y", "Pro-X_=X"}));
    EXPECT_EQ(shorts({"Only"}), (std::vector<std::string>{"Only=Only"}));
    // The middle is nothing but blanks, hyphens and underscores: the full label stays.
    EXPECT_EQ(shorts({"K -  K", "K _K"}), (std::vector<std::string>{"K _K=K _K", "K -  K=K -  K"}));
}

TEST(BrandCatalogue, ClearFreesBothLists) {
    BrandCatalogue c = BuildBrandCatalogue({Item(1, "A", "S", 1), Item(2, "B", "", 2)});
    ASSERT_TRUE(c.has_all);
    c.Clear();
    EXPECT_TRUE(c.items.empty());
    EXPECT_TRUE(c.groups.empty());
    // Clear leaves has_all as it was, so the flag alone does not tell whether there are groups.
    EXPECT_TRUE(c.has_all);
}

TEST(BrandCatalogue, GroupOfEachItemIsGroupOfItsModel) {
    // Built catalogues of few and many series, refs repeated and 0 among them, and records made by hand
    // (no "All", an index out of range, one model in two groups): each item's entry is GroupOf its model.
    std::mt19937 random(7);
    std::vector<BrandCatalogue> catalogues;
    for (const int series : {0, 1, 3, 40}) {
        std::vector<BrandCatalogueItem> items;
        // 120 items draw on the 90 refs from 0 to 89, so some refs must repeat.
        for (int i = 0; i < 120; ++i) {
            const int s = series == 0 ? 0 : static_cast<int>(random() % (series + 1));
            items.push_back(Item(static_cast<int32_t>(random() % 90), "M" + std::to_string(random() % 50),
                                 s == 0 ? "" : "S" + std::to_string(s), static_cast<double>(random() % 9000)));
        }
        catalogues.push_back(BuildBrandCatalogue(std::move(items)));
    }
    BrandCatalogue hand;
    hand.items = {Item(5, "A", "X", 1), Item(6, "B", "Y", 1), Item(5, "C", "Y", 1), Item(0, "D", "", 1)};
    hand.groups.resize(3);
    hand.groups[0].items = {7, 1, -1};
    hand.groups[1].items = {1, 2};
    hand.groups[2].items = {0, 3};
    catalogues.push_back(hand);
    hand.has_all = true;
    catalogues.push_back(hand);
    for (size_t c = 0; c < catalogues.size(); ++c) {
        const BrandCatalogue& catalogue = catalogues[c];
        const std::vector<int32_t> groups = catalogue.GroupOfEachItem();
        ASSERT_EQ(groups.size(), catalogue.items.size());
        for (size_t i = 0; i < groups.size(); ++i)
            EXPECT_EQ(groups[i], catalogue.GroupOf(catalogue.items[i].ref)) << "catalogue " << c << ", item " << i;
    }
    // Model 5 is items 0 and 2. Item 0 lies in group 2, but the first group holding the model is
    // 1, through item 2, so both get 1. Model 6 is found in group 0, and ref 0 gives 0 although
    // item 3 lies in group 2.
    EXPECT_EQ(catalogues[4].GroupOfEachItem(), (std::vector<int32_t>{1, 0, 1, 0}));
    // With has_all set, group 0 is passed over, so model 6 moves on to group 1.
    EXPECT_EQ(catalogues[5].GroupOfEachItem(), (std::vector<int32_t>{1, 1, 1, 0}));
}

TEST(BuildBrandCatalogueFromDatabase, ItemsOfOneBrand) {
    testing::EngineCatalogue catalogue(R"SQL(
INSERT INTO Brands VALUES (1, 'Orbis'), (2, 'Other');
INSERT INTO Series VALUES (1, 1, 'Nova'), (2, 1, 'Vega');
INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref, LumensNormalISO, LumensNormalANSI, IdSerie) VALUES
    (1, 1, 'N1', 'A1', 9000, 8000, 1),
    (2, 1, '', 'A2', NULL, 7000, 1),
    (3, 1, 'V1', 'A3', NULL, NULL, 2),
    (4, 2, 'O1', 'A4', 5000, NULL, 0),
    (5, 1, 'Free', 'A5', 0, 12000, 9);
)SQL");
    ASSERT_TRUE(catalogue.loaded());
    // A NULL falls through from ISO to ANSI and then to 0, while a stored 0 ends the search: Free
    // stays at 0 despite its ANSI 12000.
    const BrandCatalogue c = BuildBrandCatalogueFromDatabase(catalogue.db(), 1);
    ASSERT_EQ(c.items.size(), 4u);
    EXPECT_EQ(c.items[0].name, "N1");
    EXPECT_EQ(c.items[0].lumens, 9000);
    EXPECT_EQ(c.items[0].series, "Nova");
    EXPECT_EQ(c.items[1].name, "A2");  // Ref without Label; ANSI without ISO
    EXPECT_EQ(c.items[1].lumens, 7000);
    // Free and V1 tie at 0 lumens, and Free comes first although its row was inserted later.
    EXPECT_EQ(c.items[2].name, "Free");  // ISO 0 counts, the missing series row gives none
    EXPECT_EQ(c.items[2].lumens, 0);
    EXPECT_EQ(c.items[2].series, "");
    EXPECT_EQ(c.items[3].name, "V1");
    EXPECT_EQ(c.items[3].lumens, 0);
    EXPECT_EQ(c.FamilyCount(), 2);
    EXPECT_TRUE(BuildBrandCatalogueFromDatabase(catalogue.db(), 0).items.empty());
}

}  // namespace
}  // namespace common_ketra
