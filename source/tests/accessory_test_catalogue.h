// A catalogue for the accessory menus and the accessory sweep.
#pragma once

#include "projector_test_catalogue.h"

namespace cinema::testing {

// Projectors: 1 no relation and no accessory; 2 one frame 42 (body conflict with lens 20) and lenses 20
// (default) and 21; 3 one automatic accessory 60 (type "CAP") and lens 20; 4 the menus: frames 42 and 43
// (no label, its frame type unlabelled), accessories 70 and 71 (both "Filter - ND", 70 shadowed by lens 20),
// caps 72 to 74 ("cap", "Cap", "CAP"), 75 untyped "Zeta", 76 nameless and untyped, 77 "caps - alpha".
// Lens 20 has a mesh with the slots "LensOff" and "LensOn".
inline const char* const kAccessoryTestCatalogue = R"JSON({
"version": "accessory-test-1",
"brands": [{"id_brand": 1, "label": "Testa"}],
"accessory_types": [{"id_accessory_type": 1, "label": "Rigging"}, {"id_accessory_type": 2, "label": "Cap"},
                    {"id_accessory_type": 3, "label": "CAP"}, {"id_accessory_type": 4, "label": "cap"},
                    {"id_accessory_type": 5, "label": "Filter"}, {"id_accessory_type": 6, "label": "caps"}],
"frame_types": [{"id_frame_type": 1, "label": "Stack frame"}, {"id_frame_type": 2, "label": "Unnamed"}],
"pbr_materials": [{"id_pbr_material": 1, "label": "Body Grey"}, {"id_pbr_material": 3, "label": "Steel"},
                  {"id_pbr_material": 5, "label": "LensOff"}, {"id_pbr_material": 6, "label": "LensOn"},
                  {"id_pbr_material": 8, "label": "LensBody"}],
"projectors": [
  {"id_projector": 1, "id_brand": 1, "label": "Lone", "ref": "P1", "matrix_h": 1920, "matrix_v": 1080,
   "lumens_normal_iso": 5000},
  {"id_projector": 2, "id_brand": 1, "label": "Framed", "ref": "P2", "matrix_h": 1920, "matrix_v": 1200,
   "lumens_normal_iso": 6000, "model_name": "body-mesh", "id_pbr_material": 1},
  {"id_projector": 3, "id_brand": 1, "label": "Capped", "ref": "P3", "matrix_h": 1920, "matrix_v": 1080,
   "lumens_normal_iso": 7000},
  {"id_projector": 4, "id_brand": 1, "label": "Menus", "ref": "P4", "matrix_h": 1920, "matrix_v": 1080,
   "lumens_normal_iso": 8000}
],
"lenses": [
  {"id_lens": 20, "ref": "L20", "label": "Zoom", "model_name": "lens-mesh", "brand": 1},
  {"id_lens": 21, "ref": "L21", "label": "Plain", "brand": 1}
],
"relations": [
  {"id_projo": 2, "id_lens": 20, "commercial_ratio_min": 1.2, "commercial_ratio_max": 2.0, "is_default": 1},
  {"id_projo": 2, "id_lens": 21, "commercial_ratio_min": 0.8, "commercial_ratio_max": 1.0},
  {"id_projo": 3, "id_lens": 20, "commercial_ratio_min": 1.2, "commercial_ratio_max": 2.0, "is_default": 1},
  {"id_projo": 4, "id_lens": 20, "commercial_ratio_min": 1.2, "commercial_ratio_max": 2.0, "is_default": 1}
],
"accessories": [
  {"id_accessory": 42, "label": "Frame A", "ref": "FA", "id_accessory_type": 1, "id_brand": 1,
   "model_name": "frame-mesh", "id_pbr_material": 3, "weight": 12.5},
  {"id_accessory": 43, "label": "", "ref": "", "id_accessory_type": 1, "id_brand": 1},
  {"id_accessory": 60, "label": "Lens cap", "id_accessory_type": 3, "id_brand": 1, "model_name": "cap-mesh",
   "id_pbr_material": 3},
  {"id_accessory": 70, "label": "ND", "id_accessory_type": 5, "id_brand": 1},
  {"id_accessory": 71, "label": "ND", "id_accessory_type": 5, "id_brand": 1},
  {"id_accessory": 72, "label": "Cap one", "id_accessory_type": 4, "id_brand": 1},
  {"id_accessory": 73, "label": "Cap two", "id_accessory_type": 2, "id_brand": 1},
  {"id_accessory": 74, "label": "Cap three", "id_accessory_type": 3, "id_brand": 1},
  {"id_accessory": 75, "label": "Zeta", "id_brand": 1},
  {"id_accessory": 76, "label": "", "ref": "", "id_brand": 1},
  {"id_accessory": 77, "label": "alpha", "id_accessory_type": 6, "id_brand": 1}
],
"accessory_frames": [
  {"id_accessory": 42, "id_frame_type": 1, "stack_max_table_mount": 2, "stack_max_ceiling_mount": 3,
   "stack_height": 0.45},
  {"id_accessory": 43, "id_frame_type": 2, "stack_max_table_mount": 1, "stack_max_ceiling_mount": 1,
   "stack_height": 0.3}
],
"projector_accessories": [
  {"id_projo": 2, "id_accessory": 42}, {"id_projo": 3, "id_accessory": 60},
  {"id_projo": 4, "id_accessory": 77}, {"id_projo": 4, "id_accessory": 76}, {"id_projo": 4, "id_accessory": 75},
  {"id_projo": 4, "id_accessory": 74}, {"id_projo": 4, "id_accessory": 73}, {"id_projo": 4, "id_accessory": 72},
  {"id_projo": 4, "id_accessory": 71}, {"id_projo": 4, "id_accessory": 70}, {"id_projo": 4, "id_accessory": 43},
  {"id_projo": 4, "id_accessory": 42}
],
"conflicts": [
  {"id_projo": 2, "id_lens": 20, "id_accessory": 42, "conflict_type": 2},
  {"id_projo": 4, "id_lens": 20, "id_accessory": 42, "conflict_type": 2},
  {"id_projo": 4, "id_lens": 20, "id_accessory": 70, "conflict_type": 1}
],
"models": [
  {"model_name": "body-mesh", "file_format": "json", "document": {"meshes": [{
    "vertices": [[0, 0, -0.4], [0.5, 0, -0.4], [0.5, 0.2, 0], [0, 0.2, 0]], "faces": [[0, 1, 2, 3]]}]}},
  {"model_name": "lens-mesh", "file_format": "json", "document": {
    "materials": [{"index": 0, "name": "LensOff"}, {"index": 1, "name": "LensOn"}],
    "nodes": [{"name": "BoxOrigin", "transform": {"position": {"x": 0, "y": 0, "z": 0}}}],
    "meshes": [{"vertices": [[-0.05, -0.05, 0], [0.05, -0.05, 0], [0.05, 0.05, 0.1], [-0.05, 0.05, 0.1]],
                "faces": [[0, 1, 2], [0, 2, 3], [1, 2, 3]], "face_materials": [0, 1, 1]}]}},
  {"model_name": "frame-mesh", "file_format": "json", "document": {"meshes": [{
    "vertices": [[0, 0, 0], [0.6, 0, 0], [0.6, 0.3, 0.7], [0, 0.3, 0.7]], "uvs": [[0, 0], [1, 0], [1, 1], [0, 1]],
    "faces": [[0, 1, 2, 3], [0, 1, 2]]}]}},
  {"model_name": "cap-mesh", "file_format": "json", "document": {"meshes": [{
    "vertices": [[0, 0, 0], [0.1, 0, 0], [0.1, 0.1, 0]], "faces": [[0, 1, 2]]}]}}
]
})JSON";

// The builder refuses lookup rows without a label; a catalogue may still hold one.
inline const char* const kAccessoryTestExtraRows = "UPDATE FrameType SET Label = '' WHERE IdFrameType = 2;";

// Pairs the JSON rows with the SQL that is applied on top of them, so a test only has to create
// one object. The rows refer to each other by id: an accessory id that changes must also change in
// accessory_frames, projector_accessories and conflicts. The links of projector 4 run from
// accessory 77 down to 42 while the accessory rows run upwards, so link order and id order can be
// told apart. In lens-mesh, face_materials is 0, 1, 1: the first of the three faces takes LensOff,
// the other two LensOn.
class AccessoryTestCatalogue : public ProjectorTestCatalogue {
public:
    // The update depends on the JSON: frame type 2 must already exist, under the label "Unnamed",
    // because an UPDATE that matches no row changes nothing and raises no error. Afterwards frame
    // 43, whose own label and ref are empty, also has a frame type with an empty label, so no text
    // is left to name it by. Frame type 1 keeps "Stack frame", which makes frame 42 the labelled
    // counterpart on the same projector 4. A fixture should assert loaded() of the base class
    // before it reads the catalogue.
    AccessoryTestCatalogue() : ProjectorTestCatalogue(kAccessoryTestCatalogue, kAccessoryTestExtraRows) {}
};

}  // namespace cinema::testing
