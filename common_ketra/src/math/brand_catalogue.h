// The models of one brand as the configuration dialog's menus show them: families (one per catalogue series),
// single models without series and an "All" entry, each ordered by brightness, with the queries the menus
// ask.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace common_ketra {

class ProjectorDatabase;

struct BrandCatalogueItem {
    int32_t ref = 0;     // the projector's IdProjector
    std::string name;    // the text shown for the model
    std::string series;  // the label of its series; empty when it has none
    double lumens = 0.0;
};

struct BrandCatalogueGroup {
    std::string label;        // series label, the model's name for a single model, or "All"
    std::string short_label;  // the distinctive middle of a family's label, else the label
    bool from_series = false;
    double lumens = 0.0;         // largest lumens of its models, never below 0 (0 for "All")
    std::vector<int32_t> items;  // indexes into the catalogue's items, in item order
};

struct BrandCatalogue {
    std::vector<BrandCatalogueItem> items;    // sorted: lumens descending, then name
    std::vector<BrandCatalogueGroup> groups;  // menu order; empty for a flat list
    bool has_all = false;                     // groups[0] is "All"; group searches start at 1

    int32_t FamilyCount() const;
    // The first group (after "All") holding the model; 0 for id 0 or when none holds it.
    int32_t GroupOf(int32_t model_id) const;
    // GroupOf of every item's model, in item order, found in one pass over the groups.
    std::vector<int32_t> GroupOfEachItem() const;
    // The group's items; every item index for no groups or an index out of range.
    std::vector<int32_t> ItemsOfGroup(int32_t group_index) const;
    // The first item of the first group with items; else the first item; 0 without items.
    int32_t FirstModel() const;
    // Frees both lists (has_all untouched).
    void Clear();
};

BrandCatalogue BuildBrandCatalogue(std::vector<BrandCatalogueItem> items);

// The brand's projectors in catalogue order (empty for a brand id of 0 or less).
BrandCatalogue BuildBrandCatalogueFromDatabase(const ProjectorDatabase& database, int32_t brand_id);

}  // namespace common_ketra
