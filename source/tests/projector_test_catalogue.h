// A small catalogue for the resolved-record tests, built from JSON with the project's catalogue builder
// (image circles added afterwards in SQL, since the JSON source carries none), and a scope that points the
// process-wide catalogue cache at a file and restores the candidates it had.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogue_fixture.h"
#include "db/catalogue_builder.h"
#include "db/database_cache.h"
#include "db/projector_database.h"
#include "host/container.h"
#include "projector/record/projector_params.h"
#include "scratch_folder.h"

namespace cinema::testing {

// Projectors: 1 a mesh body with five lenses (default relation 10, whose window is given swapped); 2 a 0 x 1
// matrix with no lumens; 3 no relation; 4 procedural body and lens; 5 no default relation. Accessories of
// projector 1 (conflicts with lens 10): 50 frame with a mesh (body), 51 frame without a model, 52 cap with a
// mesh, 53 cap (body), 54 hood (body), 55 filter (shadow), 56 cap (shadow), 57 ring.
inline const char* const kProjectorTestCatalogue = R"JSON({
"version": "test-1",
"brands": [{"id_brand": 1, "label": "Testa"}],
"accessory_types": [{"id_accessory_type": 1, "label": "Rigging"}, {"id_accessory_type": 2, "label": "Cap"},
                    {"id_accessory_type": 3, "label": "Filter"}],
"frame_types": [{"id_frame_type": 1, "label": "Stack frame"}],
"pbr_materials": [{"id_pbr_material": 1, "label": "Body Grey"}, {"id_pbr_material": 2, "label": "Lens Black"},
                  {"id_pbr_material": 3, "label": "Steel"}, {"id_pbr_material": 5, "label": "LensOff"},
                  {"id_pbr_material": 6, "label": "LensOn"}, {"id_pbr_material": 7, "label": ""}],
"projectors": [
  {"id_projector": 1, "id_brand": 1, "label": "Mesh One", "ref": "T1", "matrix_h": 1920, "matrix_v": 1200,
   "model_name": "body-mesh", "stack_max": 3, "hauteur_stack_sf": 0.25, "lumens_normal_iso": 0,
   "lumens_normal_ansi": 4000, "image_ratio_h": 16.5, "image_ratio_v": -2.6, "weight": 20.5,
   "power_normal_220": 800, "has_quad_pixel_drive": 1, "id_pbr_material": 1},
  {"id_projector": 2, "id_brand": 1, "label": "Odd Two", "ref": "T2", "matrix_h": 0, "matrix_v": 1,
   "lumens_normal_iso": 0, "lumens_normal_ansi": -1},
  {"id_projector": 3, "id_brand": 1, "label": "Bare Three", "ref": "T3", "matrix_h": 1280, "matrix_v": 0,
   "lumens_normal_iso": 6000, "id_pbr_material": 7},
  {"id_projector": 4, "id_brand": 1, "label": "Proc Four", "ref": "T4", "matrix_h": 1920, "matrix_v": 1080,
   "model_name": "body-proc", "lumens_normal_iso": 7000},
  {"id_projector": 5, "id_brand": 1, "label": "Plain Five", "ref": "T5", "matrix_h": 1920, "matrix_v": 1080,
   "lumens_normal_iso": 5500}
],
"lenses": [
  {"id_lens": 10, "ref": "L10", "label": "Zoom", "model_name": "lens-mesh", "brand": 1, "id_pbr_material": 2},
  {"id_lens": 11, "ref": "L11", "label": "Proc lens", "model_name": "lens-proc", "brand": 1},
  {"id_lens": 12, "ref": "L12", "label": "Long", "brand": 1, "id_pbr_material": 2},
  {"id_lens": 13, "ref": "L13", "label": "Stray", "brand": 1},
  {"id_lens": 14, "ref": "L14", "label": "Wide", "brand": 1}
],
"relations": [
  {"id_projo": 1, "id_lens": 10, "commercial_ratio_min": 2.0, "commercial_ratio_max": 1.2, "is_default": 1,
   "formula_ratio_lw_sw": "1.2+0.01/SW", "formula_ratio_lt_sw": "2.0+0.01/SW", "formula_ratio_lw_l": "1.2",
   "formula_ratio_lt_l": "2.0", "center_lens_x": 0.1, "center_lens_y": -0.05, "luminosity_loss_w": 3,
   "luminosity_loss_t": 7},
  {"id_projo": 1, "id_lens": 11, "commercial_ratio_min": -0.5, "commercial_ratio_max": 1.5},
  {"id_projo": 1, "id_lens": 12, "commercial_ratio_min": 0.005, "commercial_ratio_max": 0.004},
  {"id_projo": 1, "id_lens": 14, "commercial_ratio_min": 0, "commercial_ratio_max": 0},
  {"id_projo": 2, "id_lens": 10, "commercial_ratio_min": 1.0, "commercial_ratio_max": 1.4, "is_default": 1},
  {"id_projo": 4, "id_lens": 11, "commercial_ratio_min": 0.9, "commercial_ratio_max": 1.1, "is_default": 1},
  {"id_projo": 5, "id_lens": 10, "commercial_ratio_min": 1.5, "commercial_ratio_max": 2.5}
],
"accessories": [
  {"id_accessory": 50, "label": "Frame A", "ref": "FA", "id_accessory_type": 1, "id_brand": 1,
   "model_name": "frame-mesh", "id_pbr_material": 3, "weight": 12.5},
  {"id_accessory": 51, "label": "", "ref": "FB", "id_accessory_type": 1, "id_brand": 1, "weight": 8},
  {"id_accessory": 52, "label": "Lens cap", "id_accessory_type": 2, "id_brand": 1, "model_name": "cap-mesh",
   "id_pbr_material": 3},
  {"id_accessory": 53, "label": "Dust cap", "id_accessory_type": 2, "id_brand": 1},
  {"id_accessory": 54, "label": "Hood", "id_accessory_type": 3, "id_brand": 1, "model_name": "cap-mesh"},
  {"id_accessory": 55, "label": "ND filter", "id_accessory_type": 3, "id_brand": 1},
  {"id_accessory": 56, "label": "Shade cap", "id_accessory_type": 2, "id_brand": 1},
  {"id_accessory": 57, "label": "Ring", "id_accessory_type": 3, "id_brand": 1, "model_name": "lens-proc"}
],
"accessory_frames": [
  {"id_accessory": 50, "id_frame_type": 1, "stack_max_table_mount": 2, "stack_max_ceiling_mount": 3,
   "stack_height": 0.45},
  {"id_accessory": 51, "id_frame_type": 1, "stack_max_table_mount": 4, "stack_max_ceiling_mount": 1,
   "stack_height": 0.3}
],
"projector_accessories": [
  {"id_projo": 1, "id_accessory": 50}, {"id_projo": 1, "id_accessory": 51}, {"id_projo": 1, "id_accessory": 52},
  {"id_projo": 1, "id_accessory": 53}, {"id_projo": 1, "id_accessory": 54}, {"id_projo": 1, "id_accessory": 55},
  {"id_projo": 1, "id_accessory": 56}, {"id_projo": 1, "id_accessory": 57},
  {"id_projo": 5, "id_accessory": 54}
],
"conflicts": [
  {"id_projo": 1, "id_lens": 10, "id_accessory": 50, "conflict_type": 2},
  {"id_projo": 1, "id_lens": 10, "id_accessory": 53, "conflict_type": 2},
  {"id_projo": 1, "id_lens": 10, "id_accessory": 54, "conflict_type": 2},
  {"id_projo": 1, "id_lens": 10, "id_accessory": 55, "conflict_type": 1},
  {"id_projo": 1, "id_lens": 10, "id_accessory": 56, "conflict_type": 1}
],
"models": [
  {"model_name": "body-mesh", "file_format": "json", "document": {"meshes": [{
    "vertices": [[0, 0, -0.4], [0.5, 0, -0.4], [0.5, 0.2, 0], [0, 0.2, 0], [0.25, 0.1, -0.2]],
    "faces": [[0, 1, 2, 3], [0, 1, 4]]}]}},
  {"model_name": "lens-mesh", "file_format": "json", "document": {
    "materials": [{"index": 0, "name": "LensOff"}, {"index": 1, "name": "LensOn"}],
    "nodes": [{"name": "BoxOrigin", "transform": {"position": {"x": 0, "y": 0, "z": 0}}}],
    "meshes": [{"vertices": [[-0.05, -0.05, 0], [0.05, -0.05, 0], [0.05, 0.05, 0.1], [-0.05, 0.05, 0.1]],
                "uvs": [[0, 0], [1, 0], [1, 1], [0, 1]],
                "faces": [[0, 1, 2], [0, 2, 3]], "face_materials": [0, 1]}]}},
  {"model_name": "frame-mesh", "file_format": "json", "document": {"meshes": [{
    "vertices": [[0, 0, 0], [0.6, 0, 0], [0.6, 0.3, 0.7]], "faces": [[0, 1, 2]]}]}},
  {"model_name": "cap-mesh", "file_format": "json", "document": {"meshes": [{
    "vertices": [[0, 0, 0], [0.1, 0, 0], [0.1, 0.1, 0]], "uvs": [[0, 0], [1, 0]], "faces": [[0, 1, 2]]}]}},
  {"model_name": "body-proc", "file_format": "procedural", "document": {"format": "halyx.procedural3d",
    "version": 1, "kind": "projector", "name": "body-proc", "units": "m",
    "body": {"width": 0.5, "height": 0.2, "depth": 0.6}, "lensMount": {"offsetX": 0.1, "offsetY": 0.0}}},
  {"model_name": "lens-proc", "file_format": "procedural", "document": {"format": "halyx.procedural3d",
    "version": 1, "kind": "lens", "name": "lens-proc", "units": "m",
    "lens": {"type": "straight", "diameter": 0.1, "l1": 0.08, "l2": 0.1, "l3": 0.05, "rotationDeg": 0}}}
]
})JSON";

// What the JSON source cannot carry: image circles (four points on the default relation of projector 1, two
// on its relation with lens 12), and a conflict of projector 5 with a lens it has no relation with, which
// only a hand-made catalogue holds (the fixture's connection does not enforce the foreign keys).
inline const char* const kProjectorTestExtraRows =
    "INSERT INTO RelationAccessoryConflict VALUES (5, 13, 54, 2);"
    "UPDATE Relations SET ImageCirclePolygon = '[{\"x\":-0.5,\"y\":0.4},{\"x\":0.5,\"y\":0.4},"
    "{\"x\":0.5,\"y\":-0.4},{\"x\":-0.5,\"y\":-0.4}]' WHERE IdProjector = 1 AND IdLens = 10;"
    "UPDATE Relations SET ImageCirclePolygon = '[{\"x\":0,\"y\":0},{\"x\":0.1,\"y\":0.1}]'"
    " WHERE IdProjector = 1 AND IdLens = 12;";

// A catalogue built from a JSON source with rows added or changed in SQL afterwards; by default the one
// above.
class ProjectorTestCatalogue {
public:
    explicit ProjectorTestCatalogue(const char* source = kProjectorTestCatalogue,
                                    const char* extra_sql = kProjectorTestExtraRows) {
        file_ = folder_ / "projectors.db";
        std::string error;
        built_ = common_ketra::BuildCatalogueFile(source, file_, &error);
        EXPECT_TRUE(built_) << error;
        if (!built_) return;
        common_ketra::testing::RunSql(file_, extra_sql);
        database_ = std::make_shared<common_ketra::ProjectorDatabase>(file_);
        built_ = database_->Load();
    }

    bool loaded() const { return built_; }
    const common_ketra::ProjectorDatabase& db() const { return *database_; }
    const common_ketra::ProjectorDatabase* get() const { return database_.get(); }
    std::shared_ptr<const common_ketra::ProjectorDatabase> shared() const { return database_; }
    const std::filesystem::path& file() const { return file_; }

private:
    common_ketra::testing::ScratchFolder folder_;
    std::filesystem::path file_;
    std::shared_ptr<common_ketra::ProjectorDatabase> database_;
    bool built_ = false;
};

// Tests on one test catalogue per test suite.
class ProjectorCatalogueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { catalogue_ = new ProjectorTestCatalogue(); }
    static void TearDownTestSuite() {
        delete catalogue_;
        catalogue_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(catalogue_ != nullptr && catalogue_->loaded()); }

    // A catalogue projector's container naming a model and a lens.
    static BaseContainer CatalogueProjector(Int32 model, Int32 lens) {
        BaseContainer bc;
        bc.SetInt32(kProjectorKind, kCatalogueProjector);
        bc.SetInt32(kProjectorModel, model);
        bc.SetInt32(kProjectorLens, lens);
        return bc;
    }

    static inline ProjectorTestCatalogue* catalogue_ = nullptr;
};

// Points the process-wide catalogue cache at one file for the scope, then restores the candidates it had.
class CatalogueCacheScope {
public:
    explicit CatalogueCacheScope(const std::filesystem::path& file)
        : saved_(common_ketra::ProjectorDatabaseCache::Instance().Candidates()) {
        common_ketra::ProjectorDatabaseCache::Instance().SetCandidates({file});
    }
    ~CatalogueCacheScope() { common_ketra::ProjectorDatabaseCache::Instance().SetCandidates(saved_); }
    CatalogueCacheScope(const CatalogueCacheScope&) = delete;
    CatalogueCacheScope& operator=(const CatalogueCacheScope&) = delete;

private:
    std::vector<std::filesystem::path> saved_;
};

}  // namespace cinema::testing
