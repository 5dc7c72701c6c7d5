// A small catalogue source for the info-sheet tests, built by the project's catalogue builder.
#pragma once

namespace cinema {

// A small catalogue built by the project's catalogue builder: a quad-pixel projector with two related lenses
// and two frames, and two projectors with few values.
inline const char* const kInfoSheetCatalogueSource = R"JSON({
  "version": "test-1",
  "brands": [{"id_brand": 1, "label": "Aldrion"}],
  "series": [{"id_serie": 1, "id_brand": 1, "label": "Kestra"}],
  "chassis_colors": [{"id_chassis_color": 1, "label": "Black"}],
  "lens_mountings": [{"id_lens_mounting": 1, "label": "Interchangeable"}],
  "chip_technologies": [{"id_chip_technology": 1, "label": "DLP"}],
  "lamp_types": [{"id_lamp_type": 2, "label": "Laser"}],
  "lens_types": [{"id_lens_type": 1, "label": "Zoom"}],
  "accessory_types": [{"id_accessory_type": 1, "label": "Rigging frame"}],
  "frame_types": [{"id_frame_type": 1, "label": "Full frame"}],
  "projectors": [
    {"id_projector": 1, "id_brand": 1, "id_serie": 1, "label": "Vega 10", "ref": "AL-V10", "matrix_h": 1920,
     "matrix_v": 1080, "width": 0.5, "height": 0.2, "depth": 0.625, "stack_max": 2, "chip_technology": "1",
     "lamp_type": "2", "chip_size_d": 0.67, "refresh_rate": 60, "contrast_ratio": 20000,
     "lumens_normal_iso": 10000, "lumens_normal_ansi": 9500, "lumens_eco_iso": 7000, "image_ratio_h": 16,
     "image_ratio_v": 9, "weight": 25.5, "power_strike_220": 1200, "power_eco_220": 900,
     "has_quad_pixel_drive": true, "v_inclination": 30, "h_inclination": 15, "id_chassis_color": 1,
     "id_lens_mounting": 1},
    {"id_projector": 2, "id_brand": 1, "label": "", "ref": "AL-R2", "matrix_h": 1280, "matrix_v": 800},
    {"id_projector": 3, "id_brand": 1, "label": "", "ref": "AL-R3", "model_name": "body-x", "matrix_h": 1920,
     "matrix_v": 1080}
  ],
  "lenses": [
    {"id_lens": 10, "ref": "L10", "label": "Standard zoom", "brand": 1, "id_lens_type": 1, "min_f_value": 1.8,
     "max_f_value": 2.4},
    {"id_lens": 11, "ref": "L11", "label": "", "model_name": "lens-b", "brand": 1},
    {"id_lens": 12, "ref": "L12", "label": "Unrelated", "brand": 1}
  ],
  "relations": [
    {"id_projo": 1, "id_lens": 10, "commercial_ratio_min": 2.4, "commercial_ratio_max": 1.2,
     "luminosity_loss_w": 10, "luminosity_loss_t": 20, "is_default": 1},
    {"id_projo": 1, "id_lens": 11, "commercial_ratio_min": 1.5, "commercial_ratio_max": 1.5,
     "luminosity_loss_w": 5, "luminosity_loss_t": 5}
  ],
  "accessories": [
    {"id_accessory": 501, "label": "Rigging frame", "ref": "RF-1", "id_accessory_type": 1, "id_brand": 1},
    {"id_accessory": 502, "label": "Stack frame", "ref": "", "id_accessory_type": 1, "id_brand": 1},
    {"id_accessory": 503, "label": "Other frame", "ref": "OF-3", "id_accessory_type": 1, "id_brand": 1}
  ],
  "accessory_frames": [
    {"id_accessory": 501, "id_frame_type": 1, "stack_max_table_mount": 2, "stack_max_ceiling_mount": 3},
    {"id_accessory": 502, "id_frame_type": 1, "stack_max_ceiling_mount": 4},
    {"id_accessory": 503, "id_frame_type": 1, "stack_max_table_mount": 1, "stack_max_ceiling_mount": 1}
  ],
  "projector_accessories": [{"id_projo": 1, "id_accessory": 501}, {"id_projo": 1, "id_accessory": 502}]
})JSON";

}  // namespace cinema
