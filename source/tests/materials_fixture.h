// A catalogue of PBR materials and textures for the material tests, made the process-wide catalogue for
// the length of a test; the texture shader registered; the calling thread the host's main thread.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "halyx_build_paths.h"
#include "host/document.h"
#include "host/jobs.h"
#include "host/module.h"
#include "host/plugins.h"
#include "image/image_codec.h"
#include "projector_test_catalogue.h"
#include "registration.h"

namespace cinema::testing {

// PBR materials: 1 "Body" (texture 1, 2048 x 1024), 2 "Plain" (#ff8000), 3 "Odd" (colour ff80), 4 no label,
// 5 "Wide" (texture 2, 4097 x 2), 6 "Broken" (texture 3, no picture), 7 "LensOff", 8 "LensOn" (#00ff00).
// Model "lens-zones": slot 0 LensOff at rest and LensOn when lit, slot 1 Plain.
inline const char* const kMaterialTestCatalogue = R"JSON({
"version": "materials-1",
"brands": [{"id_brand": 1, "label": "Testa"}],
"pbr_materials": [
  {"id_pbr_material": 1, "label": "Body", "albedo_texture_id": 1},
  {"id_pbr_material": 2, "label": "Plain", "albedo_color": "#ff8000"},
  {"id_pbr_material": 3, "label": "Odd", "albedo_color": "ff80"},
  {"id_pbr_material": 4, "label": ""},
  {"id_pbr_material": 5, "label": "Wide", "albedo_texture_id": 2},
  {"id_pbr_material": 6, "label": "Broken", "albedo_texture_id": 3},
  {"id_pbr_material": 7, "label": "LensOff"},
  {"id_pbr_material": 8, "label": "LensOn", "albedo_color": "#00ff00"}
],
"model_material_slots": [
  {"model_name": "lens-zones", "slot_index": 0, "slot_name": "Glass", "id_pbr_material": 7,
   "id_pbr_material_on": 8},
  {"model_name": "lens-zones", "slot_index": 1, "slot_name": "Rim", "id_pbr_material": 2},
  {"model_name": "lens-zones", "slot_index": 2, "slot_name": "Bare", "id_pbr_material": 4}
]
})JSON";

// Fills every byte, alpha included, with 200. The width is widened first, so the product is
// computed as size_t: 4097 x 2 x 4 gives 32776 bytes.
inline std::vector<std::uint8_t> BlankPng(std::int32_t width, std::int32_t height) {
    common_ketra::RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * height * 4, 200);
    return common_ketra::EncodePng(image);
}

// The catalogue is built once for the suite, while the document, the plugin registry and the cache
// scope are made anew for each test.
class MaterialsTest : public ::testing::Test {
protected:
    // The JSON only refers to textures by id, so their bytes are written straight into the
    // catalogue's SQLite file before a test opens it.
    static void SetUpTestSuite() {
        catalogue_ = new ProjectorTestCatalogue(kMaterialTestCatalogue, "");
        // Nothing is reported here; the assertion at the start of SetUp then fails each test.
        if (!catalogue_->loaded()) return;
        sqlite3* db = nullptr;
        sqlite3_open(catalogue_->file().c_str(), &db);
        // The order gives the ids: the row for entry i gets id i + 1, so the four stray bytes
        // become texture 3, the one that cannot be decoded.
        const std::vector<std::uint8_t> textures[] = {BlankPng(2048, 1024), BlankPng(4097, 2), {0, 1, 2, 3}};
        for (int i = 0; i < 3; ++i) {
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(
                db, "INSERT INTO Texture (IdTexture, FileName, MimeType, FileData) VALUES (?, ?, ?, ?)", -1,
                &insert, nullptr);
            sqlite3_bind_int(insert, 1, i + 1);
            sqlite3_bind_text(insert, 2, "t.png", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, "image/png", -1, SQLITE_STATIC);
            // SQLITE_STATIC makes SQLite use the bytes in place without a copy, so the array has
            // to outlive the statement.
            sqlite3_bind_blob(insert, 4, textures[i].data(), static_cast<int>(textures[i].size()),
                              SQLITE_STATIC);
            sqlite3_step(insert);
            // Finalized before the close below, because sqlite3_close refuses a connection that
            // still has open statements.
            sqlite3_finalize(insert);
        }
        sqlite3_close(db);
    }
    static void TearDownTestSuite() {
        delete catalogue_;
        catalogue_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(catalogue_ != nullptr && catalogue_->loaded());
        scope_ = std::make_unique<CatalogueCacheScope>(catalogue_->file());
        // Materials are created and repaired on the main thread only, so the test's thread has to
        // be marked as that one.
        maxon::SetMainThread();
        previous_path_ = GeGetPluginPath();
        // Emptied first, so that the two registrations below start from a registry without
        // leftovers.
        PluginRegistry::Instance().Clear();
        SetPluginPath(Filename(HALYX_TEST_PLUGIN_ROOT));
        ASSERT_TRUE(RegisterProjectorTextureShader());
        ASSERT_TRUE(RegisterLensGeneratorObject());
        document_ = BaseDocument::Alloc();
    }
    void TearDown() override {
        // The document goes first, while the shader type its materials use is still registered.
        // The catalogue scope, set up first, goes last.
        BaseDocument::Free(document_);
        PluginRegistry::Instance().Clear();
        SetPluginPath(previous_path_);
        scope_.reset();
    }

    BaseDocument* document_ = nullptr;
    // Shared by the tests of the suite, hence static; inline lets the header define it without a
    // source file.
    static inline ProjectorTestCatalogue* catalogue_ = nullptr;

private:
    std::unique_ptr<CatalogueCacheScope> scope_;
    Filename previous_path_;
};

}  // namespace cinema::testing
