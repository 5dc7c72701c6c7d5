// The model behind the brand, group and model menus of the projector configuration: one brand's models
// grouped into series (the engine's brand catalogue), the open group, the current model and the models the
// model menu lists. It draws nothing and knows no gadget. Used on the main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "math/brand_catalogue.h"

namespace cinema {

class BrandCatalogueMenu {
public:
    BrandCatalogueMenu() = default;
    BrandCatalogueMenu(const BrandCatalogueMenu&) = delete;
    BrandCatalogueMenu& operator=(const BrandCatalogueMenu&) = delete;

    // Replaces the catalogue with the brand's (from the shared catalogue; empty for a brand id of 0 or less
    // or when no catalogue is loaded), stores the model id as given and opens the group that holds it (group
    // 0 when none past "All" does). The cached group models are left as they were.
    void Rebuild(std::int32_t brand_id, std::int32_t current_model_id);

    // The item indexes of the current group, every item index when there are no groups or the current group
    // is outside the group list. Recomputed on each call; the reference stays valid until the next call.
    const std::vector<std::int32_t>& CurrentGroupModels();

    // Takes the catalogue's lists and flag over, leaving the source's lists empty; the current group, model
    // and cached group models are kept.
    BrandCatalogueMenu& operator=(common_ketra::BrandCatalogue&& other);

    const common_ketra::BrandCatalogue& Catalogue() const { return catalogue_; }
    // The group models as last computed, which after a rebuild may still describe the previous catalogue.
    const std::vector<std::int32_t>& LastComputedGroupModels() const { return group_models_; }

    // Set directly by the owner: the open group (any value; one outside the group list shows every item) and
    // the model picked (0 for none).
    std::int32_t current_group = 0;
    std::int32_t current_model_id = 0;

private:
    common_ketra::BrandCatalogue catalogue_;
    std::vector<std::int32_t> group_models_;
};

}  // namespace cinema
