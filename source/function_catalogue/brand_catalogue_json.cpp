/*
 * Turns a list of brand items into a grouped catalogue and answers, as one JSON object, how its
 * menu sorts and shows them. The build function parses the items, has the menu built from them and
 * hands it to the writer. The writer reads the catalogue by reference and sets the menu's
 * current_group before asking it for models. That field is shared working state, so the order of
 * the writer's steps matters.
 */
#include "function_catalogue/brand_catalogue_json.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "json/json_int32.h"
#include "json/json_list.h"
#include "json/json_members.h"

namespace cinema {

namespace {

using common_ketra::BrandCatalogue;
using common_ketra::BrandCatalogueGroup;
using common_ketra::BrandCatalogueItem;
using nlohmann::json;

json GroupJson(const BrandCatalogueGroup& group) {
    json::object_t object;
    AddJsonMember(object, "from_series", group.from_series);
    AddJsonMember(object, "items", group.items);
    AddJsonMember(object, "label", group.label);
    AddJsonMember(object, "lumens", group.lumens);
    AddJsonMember(object, "short_label", group.short_label);
    return json(std::move(object));
}

// The group the menu opens for a model: its group past "All", else 0.
std::int32_t OpenGroupOf(const BrandCatalogue& catalogue, std::int32_t model_id) {
    const std::int32_t group = catalogue.GroupOf(model_id);
    return group > 0 ? group : 0;
}

// A missing "series" or "lumens" takes its default, but one that is present as null still raises
// the library's type error, because value() falls back for an absent key only.
BrandCatalogueItem ReadItemJson(const json& value) {
    BrandCatalogueItem item;
    item.ref = JsonToInt32(value.at("ref"));
    item.name = value.at("name").get<std::string>();
    item.series = value.value("series", std::string());
    item.lumens = value.value("lumens", 0.0);
    return item;
}

}  // namespace

void WriteBrandCatalogueJson(json& output, BrandCatalogueMenu& menu) {
    const BrandCatalogue& catalogue = menu.Catalogue();
    json item_refs = json::array();
    for (const BrandCatalogueItem& item : catalogue.items) item_refs.push_back(item.ref);
    json groups = json::array();
    for (const BrandCatalogueGroup& group : catalogue.groups) groups.push_back(GroupJson(group));
    json group_of = json::array();
    // Read by the same index as catalogue.items, so it must hold one entry for each item, in item
    // order.
    const std::vector<std::int32_t> open_groups = catalogue.GroupOfEachItem();
    for (size_t i = 0; i < catalogue.items.size(); ++i) {
        // A negative group becomes 0, the same rule as in OpenGroupOf: -1 gives 0, while 2 stays
        // 2.
        menu.current_group = std::max(open_groups[i], 0);
        group_of.push_back(json::array({catalogue.items[i].ref, menu.current_group}));
    }
    json visible = json::array();
    const std::int32_t group_count = static_cast<std::int32_t>(catalogue.groups.size());
    for (std::int32_t i = 0; i <= group_count; ++i) {
        menu.current_group = i;
        visible.push_back(menu.CurrentGroupModels());
    }
    // Must follow the loop above, which leaves current_group at group_count; with 4 groups,
    // "group_of_ref_3" would otherwise read 4 whatever the group of model 3 is.
    menu.current_group = OpenGroupOf(catalogue, 3);
    json::object_t answer;
    AddJsonMember(answer, "family_count", catalogue.FamilyCount());
    AddJsonMember(answer, "first_model", catalogue.FirstModel());
    AddJsonMember(answer, "group_of", std::move(group_of));
    AddJsonMember(answer, "group_of_ref_3", menu.current_group);
    AddJsonMember(answer, "groups", std::move(groups));
    AddJsonMember(answer, "has_all", catalogue.has_all);
    AddJsonMember(answer, "item_refs", std::move(item_refs));
    AddJsonMember(answer, "visible", std::move(visible));
    // Assigned last, so an exception on the way leaves output as it was, though current_group may
    // already have moved.
    output = std::move(answer);
}

void BuildBrandCatalogueJson(json& output, const json& input) {
    std::vector<BrandCatalogueItem> items;
    for (const json& value : JsonArrayItems(input.at("items"))) items.push_back(ReadItemJson(value));
    BrandCatalogueMenu menu;
    menu = common_ketra::BuildBrandCatalogue(std::move(items));
    json answer;
    WriteBrandCatalogueJson(answer, menu);
    output = std::move(answer);
}

}  // namespace cinema
