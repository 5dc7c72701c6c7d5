#include "db/catalogue_builder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "catalogue_fixture.h"
#include "db/catalogue_json.h"
#include "db/catalogue_queries.h"
#include "db/database_manifest.h"
#include "db/model_materials.h"
#include "db/projector_database.h"
#include "halyx_build_paths.h"

namespace common_ketra {
namespace {

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::size_t Rows(const nlohmann::json& source, const char* key) { return source.contains(key) ? source[key].size() : 0; }

// The counts of every table of the source match the records read back from the file.
void ExpectCountsOfSource(const ProjectorDatabase& db, const nlohmann::json& source) {
    const CatalogueTables& t = db.Tables();
    EXPECT_EQ(t.brands.size(), Rows(source, "brands"));
    EXPECT_EQ(t.series.size(), Rows(source, "series"));
    EXPECT_EQ(t.chassis_colors.size(), Rows(source, "chassis_colors"));
    EXPECT_EQ(t.lens_mountings.size(), Rows(source, "lens_mountings"));
    EXPECT_EQ(t.chip_technologies.size(), Rows(source, "chip_technologies"));
    EXPECT_EQ(t.lamp_types.size(), Rows(source, "lamp_types"));
    EXPECT_EQ(t.lens_types.size(), Rows(source, "lens_types"));
    EXPECT_EQ(t.accessory_types.size(), Rows(source, "accessory_types"));
    EXPECT_EQ(t.frame_types.size(), Rows(source, "frame_types"));
    EXPECT_EQ(t.pbr_materials.size(), Rows(source, "pbr_materials"));
    EXPECT_EQ(t.projectors.size(), Rows(source, "projectors"));
    EXPECT_EQ(t.lenses.size(), Rows(source, "lenses"));
    EXPECT_EQ(t.relations.size(), Rows(source, "relations"));
    EXPECT_EQ(t.accessories.size(), Rows(source, "accessories"));
    EXPECT_EQ(t.accessory_frames.size(), Rows(source, "accessory_frames"));
    EXPECT_EQ(t.projector_accessories.size(), Rows(source, "projector_accessories"));
    EXPECT_EQ(t.relation_accessories.size(), Rows(source, "relation_accessories"));
    EXPECT_EQ(t.conflicts.size(), Rows(source, "conflicts"));
    EXPECT_EQ(t.model_materials.size(), Rows(source, "model_material_slots"));
}

TEST(SampleCatalogue, BuildsAndReadsBackWithTheCountsOfItsSource) {
    const std::string text = ReadText(HALYX_SAMPLE_CATALOGUE_SOURCE);
    const nlohmann::json source = nlohmann::json::parse(text);
    testing::ScratchFolder folder;
    const auto file = folder / "projectors.db";
    std::string error;
    CatalogueBuildSummary summary;
    ASSERT_TRUE(BuildCatalogueFile(text, file, &error, &summary)) << error;
    EXPECT_EQ(summary.projectors, Rows(source, "projectors"));
    EXPECT_EQ(summary.models, Rows(source, "models"));
    EXPECT_TRUE(VerifyDatabaseFile(folder / "projectors.manifest", file, &error)) << error;
    DatabaseManifest manifest;
    ASSERT_TRUE(ReadDatabaseManifest(folder / "projectors.manifest", manifest));
    EXPECT_EQ(manifest.version, source["version"].get<std::string>());
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));

    ProjectorDatabase db(file);
    ASSERT_TRUE(db.Load());
    ExpectCountsOfSource(db, source);
    EXPECT_EQ(db.Manifest().version, manifest.version);
}

TEST(SampleCatalogue, TheBuiltDevelopmentCatalogueIsUsable) {
    // The build placed the sample catalogue at the development path.
    const nlohmann::json source = nlohmann::json::parse(ReadText(HALYX_SAMPLE_CATALOGUE_SOURCE));
    ProjectorDatabase db(DefaultDatabasePath());
    ASSERT_TRUE(db.Load()) << DefaultDatabasePath();
    ExpectCountsOfSource(db, source);

    EXPECT_GE(db.Brands().size(), 5u);
    double dimmest = 1e9;
    double brightest = 0;
    int quad = 0;
    int stackable = 0;
    for (const ProjectorRecord& p : db.Projectors()) {
        SCOPED_TRACE(p.Ref);
        dimmest = std::min(dimmest, p.LumensNormalISO);
        brightest = std::max(brightest, p.LumensNormalISO);
        quad += p.HasQuadPixelDrive ? 1 : 0;
        stackable += p.StackMaxWNF >= 2 ? 1 : 0;
        EXPECT_NE(db.FindBrand(p.IdBrand), nullptr);
        EXPECT_NE(db.FindSeries(p.IdSerie), nullptr);
        EXPECT_NE(db.FindChipTechnology(ParseId(p.IdChipTechnology)), nullptr);
        EXPECT_NE(db.FindLampType(ParseId(p.IdLampType)), nullptr);
        // Every model has a default lens with a throw ratio, and a body model that loads.
        std::int32_t lens = 0;
        double ratio = 0;
        db.DefaultLensAndRatio(p.IdProjector, lens, ratio);
        EXPECT_GT(lens, 0);
        EXPECT_GT(ratio, 0);
        ASSERT_NE(db.ModelGeometry(p.Model3DName), nullptr);
        EXPECT_TRUE(db.ModelGeometry(p.Model3DName)->procedural);
        EXPECT_EQ(DescribeModelMaterials(db, p).material_status, kMaterialFound);
    }
    EXPECT_LE(dimmest, 3500);
    EXPECT_GE(brightest, 30000);
    EXPECT_GE(quad, 2);
    EXPECT_GE(stackable, 2);
    for (const LensRecord& l : db.Lenses()) {
        ASSERT_NE(db.ModelGeometry(l.Model3DName), nullptr) << l.Ref;
        EXPECT_EQ(db.ModelGeometry(l.Model3DName)->preset.kind, 1) << l.Ref;
    }
    // Frames and conflicts are wired up.
    int frames = 0;
    for (const ProjectorAccessoryRow& row : db.Tables().projector_accessories) {
        if (db.FindProjectorFrame(row.IdProjector, row.IdAccessory).frame) ++frames;
    }
    EXPECT_GT(frames, 0);
    for (const ConflictRow& c : db.Tables().conflicts) EXPECT_NE(db.FindRelation(c.IdProjector, c.IdLens), nullptr);
    EXPECT_NE(LensBodyMaterialId(db), 0);
    EXPECT_NE(LensOnMaterialId(db), 0);
}

TEST(SampleCatalogue, BadSourcesFailAndLeaveTheExistingFile) {
    testing::ScratchFolder folder;
    const auto file = folder / "projectors.db";
    testing::WriteBytes(file, {'o', 'l', 'd'});
    struct Case {
        const char* source;
        const char* message;
    };
    for (const Case& c : {
             Case{"[1, 2]", "not a JSON object"},
             Case{R"({"models": [{"model_name": "m", "file_format": "procedural", "document": {"format": "x"}}]})",
                  "3D model m: \"format\" must be \"halyx.procedural3d\""},
             Case{R"({"models": [{"model_name": "m", "file_format": "fbx", "document": {}}]})",
                  "3D model m: unknown file_format \"fbx\""},
             Case{R"({"brands": [{"id_brand": 1, "label": "B"}],
                      "relations": [{"id_projo": 4, "id_lens": 5}]})",
                  "relation 4/5: FOREIGN KEY constraint failed"},
             Case{R"({"brands": [{"id_brand": 1, "label": "B"}, {"id_brand": 2, "label": "B"}]})",
                  "brand label \"B\" is given twice"},
             Case{R"({"relations": [{"id_projo": 4, "id_lens": 5}, {"id_projo": 4, "id_lens": 5}]})",
                  "relation 4/5 is given twice"},
             Case{R"({"brands": [{"id_brand": 1, "label": "B"}],
                      "projectors": [{"id_projector": 1, "id_brand": 1, "id_chassis_color": 9}]})",
                  "projector 1: FOREIGN KEY constraint failed"},
             Case{R"({"accessory_frames": [{"id_accessory": 1, "id_frame_type": 0}]})",
                  "accessory frame 1: IdFrameType must name a FrameType row, got 0"},
         }) {
        std::string error;
        EXPECT_FALSE(BuildCatalogueFile(c.source, file, &error)) << c.source;
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(testing::ReadBytes(file), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
        EXPECT_FALSE(std::filesystem::exists(file.string() + ".building"));
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "projectors.manifest"));
}

}  // namespace
}  // namespace common_ketra
