// A small catalogue for the search tests, built from JSON with the project's catalogue builder; what the
// builder refuses or reads as a number (a relation whose lens is missing, an accessory link to a missing
// accessory, the chip id text "12a") is added in SQL afterwards. Models, in catalogue order:
//   1 "Orvel 8" (Aldrion, series Orvel): 1920 x 1200, 8000 lm, 0.5 x 0 x 0 m, weight 0, contrast 0,
//     inclinations (-1, 30), chip id "012" (stored as 12), 300 W; lenses 101 "Standard zoom" (1.5-2.4,
//     f/2.0-2.6) and 102 "Short fixed" (maximum 0.7 only, f/1.8); the pair (1, 101) offers the accessory
//     "Lens shade" RS-9.
//   2 "Dravon 30 4K" (Corvessa, a series without label): 3840 x 2160, 30000 lm, quad, chip id "12a", 1200 W,
//     width not given; lens 103 "Long zoom" (1.2-1.2); a relation with the missing lens 199 (9-10).
//   3 no label, Ref "S03" (the brand without label, series Nimbus): 3840 x 0, no lumens, no power; lens 104
//     "Wide fixed" (minimum 0, maximum 2.5); accessory "Hood" KX-HOOD and a link to a missing accessory.
//   4 "Bare 0" (Aldrion): 0 lm, no lens, no inclination.
//   5 "Exact A" (Corvessa): 5000.004 lm; lens 105 "Short zoom" (0.6-0.9).
//   6 "Exact B" (Corvessa): 5000.006 lm; lens 101 (1.5-2.4).
#pragma once

#include "projector_test_catalogue.h"

namespace cinema::testing {

inline const char* const kSearchCatalogueSource = R"JSON({
"version": "search-1",
"brands": [{"id_brand": 1, "label": "Aldrion"}, {"id_brand": 2, "label": "Corvessa"}, {"id_brand": 3, "label": ""}],
"series": [{"id_serie": 1, "id_brand": 1, "label": "Orvel"}, {"id_serie": 2, "id_brand": 2, "label": ""},
           {"id_serie": 3, "id_brand": 3, "label": "Nimbus"}],
"chassis_colors": [{"id_chassis_color": 1, "label": "Black"}],
"lens_mountings": [{"id_lens_mounting": 1, "label": "Bayonet"}],
"chip_technologies": [{"id_chip_technology": 12, "label": "Three-chip LCoS"}],
"lamp_types": [{"id_lamp_type": 4, "label": "Laser phosphor"}],
"lens_types": [{"id_lens_type": 1, "label": "Zoom"}, {"id_lens_type": 2, "label": "Fixed"}],
"accessory_types": [{"id_accessory_type": 1, "label": "Rigging"}],
"projectors": [
  {"id_projector": 1, "id_brand": 1, "id_serie": 1, "label": "Orvel 8", "ref": "S01", "model_name": "body-orvel",
   "matrix_h": 1920, "matrix_v": 1200, "width": 0.5, "height": 0, "depth": 0, "weight": 0, "contrast_ratio": 0,
   "v_inclination": -1, "h_inclination": 30, "chip_technology": "012", "lamp_type": "4", "power_normal_220": 300,
   "lumens_normal_iso": 8000, "lumens_normal_ansi": 7800, "id_chassis_color": 1, "id_lens_mounting": 1,
   "stack_max": 2, "refresh_rate": 0},
  {"id_projector": 2, "id_brand": 2, "id_serie": 2, "label": "Dravon 30 4K", "ref": "S02", "model_name": "body-dravon",
   "matrix_h": 3840, "matrix_v": 2160, "height": 0.3, "depth": 0.7, "lumens_normal_iso": 30000,
   "has_quad_pixel_drive": 1, "power_normal_220": 1200},
  {"id_projector": 3, "id_brand": 3, "id_serie": 3, "label": "", "ref": "S03", "matrix_h": 3840, "matrix_v": 0},
  {"id_projector": 4, "id_brand": 1, "label": "Bare 0", "ref": "S04", "lumens_normal_iso": 0},
  {"id_projector": 5, "id_brand": 2, "label": "Exact A", "ref": "S05", "lumens_normal_iso": 5000.004},
  {"id_projector": 6, "id_brand": 2, "label": "Exact B", "ref": "S06", "lumens_normal_iso": 5000.006}
],
"lenses": [
  {"id_lens": 101, "ref": "SZ-1", "label": "Standard zoom", "id_lens_type": 1, "min_f_value": 2.0,
   "max_f_value": 2.6},
  {"id_lens": 102, "ref": "SF-07", "label": "Short fixed", "id_lens_type": 2, "min_f_value": 1.8},
  {"id_lens": 103, "ref": "LZ-3", "label": "Long zoom", "id_lens_type": 1},
  {"id_lens": 104, "ref": "WF-4", "label": "Wide fixed", "id_lens_type": 2},
  {"id_lens": 105, "ref": "TZ-5", "label": "Short zoom", "id_lens_type": 1}
],
"relations": [
  {"id_projo": 1, "id_lens": 101, "commercial_ratio_min": 1.5, "commercial_ratio_max": 2.4, "is_default": 1,
   "priority_lenses_range": 1},
  {"id_projo": 1, "id_lens": 102, "commercial_ratio_min": 0, "commercial_ratio_max": 0.7,
   "priority_lenses_range": 2},
  {"id_projo": 2, "id_lens": 103, "commercial_ratio_min": 1.2, "commercial_ratio_max": 1.2, "is_default": 1},
  {"id_projo": 3, "id_lens": 104, "commercial_ratio_min": 0, "commercial_ratio_max": 2.5, "is_default": 1},
  {"id_projo": 5, "id_lens": 105, "commercial_ratio_min": 0.6, "commercial_ratio_max": 0.9, "is_default": 1},
  {"id_projo": 6, "id_lens": 101, "commercial_ratio_min": 1.5, "commercial_ratio_max": 2.4, "is_default": 1}
],
"accessories": [
  {"id_accessory": 501, "label": "Hood", "ref": "KX-HOOD", "id_accessory_type": 1},
  {"id_accessory": 502, "label": "Stack frame", "ref": "FR-2", "id_accessory_type": 1},
  {"id_accessory": 503, "label": "Lens shade", "ref": "RS-9", "id_accessory_type": 1}
],
"projector_accessories": [{"id_projo": 3, "id_accessory": 501}, {"id_projo": 1, "id_accessory": 502}],
"relation_accessories": [{"id_projo": 1, "id_lens": 101, "id_accessory": 503}]
})JSON";

inline const char* const kSearchCatalogueExtraRows =
    "INSERT INTO Relations (IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax) VALUES (2, 199, 9, "
    "10);"
    "INSERT INTO ProjectorAccessories VALUES (3, 599);"
    "UPDATE Projectors SET IdChipTechnology = '12a' WHERE IdProjector = 2;";

// One search catalogue per test suite.
class SearchCatalogueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        catalogue_ = new ProjectorTestCatalogue(kSearchCatalogueSource, kSearchCatalogueExtraRows);
    }
    static void TearDownTestSuite() {
        delete catalogue_;
        catalogue_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(catalogue_ != nullptr && catalogue_->loaded()); }

    static const common_ketra::ProjectorDatabase& db() { return catalogue_->db(); }
    static const common_ketra::ProjectorRecord& Model(std::int32_t id) {
        const common_ketra::ProjectorRecord* model = catalogue_->db().FindProjector(id);
        EXPECT_NE(model, nullptr) << id;
        return model != nullptr ? *model : kNoModel;
    }

    static inline ProjectorTestCatalogue* catalogue_ = nullptr;
    static inline const common_ketra::ProjectorRecord kNoModel{};
};

}  // namespace cinema::testing
