/*
 * Rebuild brings a brand's catalogue in through the move assignment, which replaces catalogue_
 * alone, so group and model are set separately. CurrentGroupModels then fills the cached list from
 * whichever group is open when it is called.
 */
#include "ui/manager/brand_catalogue_menu.h"

#include <memory>
#include <utility>

#include "database_access.h"

namespace cinema {

void BrandCatalogueMenu::Rebuild(std::int32_t brand_id, std::int32_t model_id) {
    *this = common_ketra::BrandCatalogue{};
    current_group = 0;
    current_model_id = model_id;
    const std::shared_ptr<common_ketra::ProjectorDatabase> database = AcquireProjectorDatabase();
    if (!database || brand_id <= 0) return;
    *this = common_ketra::BuildBrandCatalogueFromDatabase(*database, brand_id);
    // The lookup needs the new catalogue in place; otherwise group 0 from above stands.
    const std::int32_t group = catalogue_.GroupOf(current_model_id);
    if (group > 0) current_group = group;
}

const std::vector<std::int32_t>& BrandCatalogueMenu::CurrentGroupModels() {
    group_models_ = catalogue_.ItemsOfGroup(current_group);
    return group_models_;
}

BrandCatalogueMenu& BrandCatalogueMenu::operator=(common_ketra::BrandCatalogue&& other) {
    if (&other != &catalogue_) {
        catalogue_.items = std::exchange(other.items, {});
        catalogue_.groups = std::exchange(other.groups, {});
    }
    catalogue_.has_all = other.has_all;
    return *this;
}

}  // namespace cinema
