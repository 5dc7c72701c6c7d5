// Results of the catalogue's list queries: pick-list entries, the throw ratio after a model pick, the flat
// description of a projector with its lens, accessory offers and frames.
#pragma once

#include <cstdint>
#include <string>

#include "db/catalogue_records.h"

namespace common_ketra {

struct CatalogueEntry {
    std::int32_t id = 0;
    std::string label;

    bool operator==(const CatalogueEntry&) const = default;
};

// The throw ratio to use after a model pick; the three reset flags are always set.
struct ModelPickResult {
    bool projector_found = false;
    bool relation_found = false;
    std::int32_t lens_id = 0;
    double throw_ratio = 0.0;
    bool reset_stack_frame = true;
    bool reset_accessory = true;
    bool reset_quad_pixel = true;
};

// One projector with its lens for the information sheet and its data card. Fields whose source is missing keep
// the values given here.
struct ProjectorDescription {
    bool found = false;
    std::int32_t projector_id = 0;
    std::string brand;
    std::string series;
    std::string label;
    std::string ref;
    std::string model_3d_name;
    std::string display_name;
    std::string chip_technology;
    std::string lamp_type;
    std::int32_t matrix_h = 0;
    std::int32_t matrix_v = 0;
    bool has_quad_pixel = false;
    bool quad_pixel_on = false;
    std::int32_t resolution_h = 0;
    std::int32_t resolution_v = 0;
    std::int32_t quad_resolution_h = 0;
    std::int32_t quad_resolution_v = 0;
    double image_ratio_h = 0.0;
    double image_ratio_v = 0.0;
    double chip_size_d = -1.0;
    double chip_size_l = -1.0;
    double refresh_rate = -1.0;
    std::int32_t contrast_ratio = -1;
    double lumens_normal_iso = -1.0;
    double lumens_normal_ansi = -1.0;
    double lumens_eco_iso = -1.0;
    double lumens_eco_ansi = -1.0;
    // LumensNormalISO when above 0, else LumensNormalANSI when above 0, else 0.
    double published_lumens = 0.0;
    double width = 0.0;
    double height = 0.0;
    double depth = 0.0;
    double weight = -1.0;
    std::string chassis_color;
    std::string lens_mounting;
    double power_normal = -1.0;
    double power_eco = -1.0;
    double power_strike = -1.0;
    double vertical_inclination = -1.0;
    double horizontal_inclination = -1.0;
    std::int32_t stack_max = 0;
    double stack_height = -1.0;

    bool lens_found = false;
    std::int32_t lens_id = 0;
    std::string lens_display_name;
    std::string lens_label;
    std::string lens_ref;
    std::string lens_model_3d_name;
    std::string lens_type;
    double min_f_value = 0.0;
    double max_f_value = 0.0;
    double lens_weight = -1.0;

    bool relation_found = false;
    double commercial_min = 0.0;
    double commercial_max = 0.0;
    double throw_ratio_min = 0.01;
    double throw_ratio_max = 0.01;
    double light_loss_wide = -1.0;
    double light_loss_tele = -1.0;
};

inline constexpr std::int32_t kOfferedForProjector = 0;
inline constexpr std::int32_t kOfferedForRelation = 1;

struct AccessoryOffer {
    std::int32_t accessory_id = 0;
    // kOfferedForProjector or kOfferedForRelation.
    std::int32_t source = kOfferedForProjector;
    // 0 none, kShadowConflict or kBodyConflict.
    std::int32_t conflict_type = 0;

    bool operator==(const AccessoryOffer&) const = default;
};

// Both set, or both none.
struct ProjectorFrame {
    const AccessoryRecord* accessory = nullptr;
    const AccessoryFrameRow* frame = nullptr;
};

}  // namespace common_ketra
