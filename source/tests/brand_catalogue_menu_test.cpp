/*
 * Checks the menu that shows one brand's models in groups. Rebuild fills it from the loaded
 * database and selects the group of a given model, while assigning a catalogue replaces the
 * content and leaves the selection alone. CurrentGroupModels computes the positions of the
 * selected group's items and keeps them, and LastComputedGroupModels returns that kept list
 * without refreshing it. After either kind of replacement the list is stale until
 * CurrentGroupModels is called again.
 */
#include "ui/manager/brand_catalogue_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/projector_database.h"
#include "projector_test_catalogue.h"

namespace cinema {
namespace {

using common_ketra::BrandCatalogue;
using common_ketra::BrandCatalogueItem;
using Indexes = std::vector<std::int32_t>;

// Keeps the order of the groups, so comparing labels also checks how they are sorted.
std::vector<std::string> Labels(const BrandCatalogue& catalogue) {
    std::vector<std::string> labels;
    for (const auto& group : catalogue.groups) labels.push_back(group.label);
    return labels;
}

// On the sample catalogue: Aldrion (brand 1) has the series Kestra (models 1 to 3, 3000 to 6000 lm) and Orvel
// (models 4 to 6, 8000 to 12000 lm).
class BrandCatalogueMenuSample : public ::testing::Test {
protected:
    // Declared ahead of the menu, so the catalogue scope is set up before it and outlives it.
    testing::CatalogueCacheScope catalogue_{common_ketra::DefaultDatabasePath()};
    BrandCatalogueMenu menu_;
};

TEST_F(BrandCatalogueMenuSample, RebuildOpensTheGroupOfTheModel) {
    menu_.Rebuild(1, 4);  // Orvel 8
    const BrandCatalogue& catalogue = menu_.Catalogue();
    ASSERT_EQ(catalogue.items.size(), 6u);
    EXPECT_TRUE(catalogue.has_all);
    EXPECT_EQ(Labels(catalogue), (std::vector<std::string>{"All", "Orvel", "Kestra"}));
    EXPECT_EQ(menu_.current_group, 1);
    EXPECT_EQ(menu_.current_model_id, 4);
    // These are positions in the sorted items, not model ids: model 4 is the dimmest Orvel and
    // sits at position 2.
    EXPECT_EQ(menu_.CurrentGroupModels(), (Indexes{0, 1, 2}));
    // Items by lumens descending: Orvel 12, 10, 8, then Kestra 6, 5, 3.
    EXPECT_EQ(catalogue.items[2].ref, 4);
    EXPECT_EQ(catalogue.items[3].ref, 3);

    // Every model is also in "All" at position 0, so a search from there would stop at it and not
    // reach Kestra.
    menu_.Rebuild(1, 2);  // Kestra 5: the search for the group starts behind "All"
    EXPECT_EQ(menu_.current_group, 2);
    EXPECT_EQ(menu_.CurrentGroupModels(), (Indexes{3, 4, 5}));

    // Model id 0 matches no series and leaves "All" open.
    menu_.Rebuild(1, 0);
    EXPECT_EQ(menu_.current_group, 0);
    EXPECT_EQ(menu_.CurrentGroupModels(), (Indexes{0, 1, 2, 3, 4, 5}));

    // A model of another brand keeps group 0 and its id.
    menu_.Rebuild(1, 7);
    EXPECT_EQ(menu_.current_group, 0);
    EXPECT_EQ(menu_.current_model_id, 7);
}

TEST_F(BrandCatalogueMenuSample, NoBrandGivesAnEmptyCatalogueAndKeepsTheModelId) {
    for (const std::int32_t brand : {0, -1, 999}) {
        menu_.Rebuild(1, 4);
        // A filled menu with another group selected makes the reset to group 0 and the emptied
        // lists visible.
        menu_.current_group = 2;
        menu_.Rebuild(brand, 5);
        const BrandCatalogue& catalogue = menu_.Catalogue();
        EXPECT_TRUE(catalogue.items.empty()) << brand;
        EXPECT_TRUE(catalogue.groups.empty()) << brand;
        EXPECT_FALSE(catalogue.has_all) << brand;
        EXPECT_EQ(menu_.current_group, 0) << brand;
        EXPECT_EQ(menu_.current_model_id, 5) << brand;
        EXPECT_TRUE(menu_.CurrentGroupModels().empty()) << brand;
    }
}

TEST_F(BrandCatalogueMenuSample, AGroupOutsideTheListShowsEveryItem) {
    menu_.Rebuild(1, 4);
    const Indexes every = {0, 1, 2, 3, 4, 5};
    // Three groups exist, so 3 is the first position past the end. Out-of-range values fall back
    // to the full list, the same as "All".
    for (const std::int32_t group : {3, -1, 1000}) {
        menu_.current_group = group;
        EXPECT_EQ(menu_.CurrentGroupModels(), every) << group;
    }
    menu_.current_group = 0;
    EXPECT_EQ(menu_.CurrentGroupModels(), every);
}

TEST_F(BrandCatalogueMenuSample, TheGroupModelsStayStaleUntilAskedAgain) {
    menu_.Rebuild(1, 4);
    EXPECT_EQ(menu_.CurrentGroupModels(), (Indexes{0, 1, 2}));
    // The catalogue is empty now, yet the kept positions still point at three items; they must not
    // be used as indexes before the next computation.
    menu_.Rebuild(999, 0);
    EXPECT_EQ(menu_.LastComputedGroupModels(), (Indexes{0, 1, 2}));
    EXPECT_TRUE(menu_.CurrentGroupModels().empty());
    EXPECT_TRUE(menu_.LastComputedGroupModels().empty());
}

TEST(BrandCatalogueMenu, NoCatalogueLoadedGivesAnEmptyCatalogue) {
    const testing::CatalogueCacheScope none(std::filesystem::path("/nonexistent/halyx/projectors.db"));
    BrandCatalogueMenu menu;
    // A leftover selection shows that Rebuild resets the group even when there is nothing to load,
    // and still takes over the model id.
    menu.current_group = 3;
    menu.Rebuild(1, 4);
    EXPECT_TRUE(menu.Catalogue().items.empty());
    EXPECT_EQ(menu.current_group, 0);
    EXPECT_EQ(menu.current_model_id, 4);
}

TEST(BrandCatalogueMenu, TakingACatalogueOverEmptiesTheSourceAndKeepsTheSelection) {
    BrandCatalogueMenu menu;
    menu = common_ketra::BuildBrandCatalogue(
        {{1, "A1", "Alpha", 100.0}, {2, "A2", "Alpha", 200.0}, {3, "B1", "Beta", 300.0}});
    EXPECT_EQ(menu.CurrentGroupModels(), (Indexes{0, 1, 2}));
    // Group 2 is Alpha here, and model 9 is in neither catalogue, so unchanged values below prove
    // that assignment leaves both alone.
    menu.current_group = 2;
    menu.current_model_id = 9;

    BrandCatalogue other = common_ketra::BuildBrandCatalogue({{7, "Solo", "", 50.0}});
    menu = std::move(other);
    // The menu promises an emptied source, more than the language guarantees for a moved-from
    // object.
    EXPECT_TRUE(other.items.empty());
    EXPECT_TRUE(other.groups.empty());
    ASSERT_EQ(menu.Catalogue().items.size(), 1u);
    EXPECT_EQ(menu.Catalogue().items[0].ref, 7);
    EXPECT_FALSE(menu.Catalogue().has_all);
    EXPECT_EQ(menu.current_group, 2);
    EXPECT_EQ(menu.current_model_id, 9);
    EXPECT_EQ(menu.LastComputedGroupModels(), (Indexes{0, 1, 2}));
    // The new catalogue has no groups, so the kept selection 2 is out of range and the full list
    // of one item is shown.
    EXPECT_EQ(menu.CurrentGroupModels(), (Indexes{0}));
}

}  // namespace
}  // namespace cinema
