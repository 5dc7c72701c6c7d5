#include "db/model_loader.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include "catalogue_fixture.h"
#include "db/catalogue_json.h"
#include "db/projector_database.h"

namespace common_ketra {
namespace {

std::unique_ptr<ModelGeometry> Parse(const std::string& text) { return ParseModel3DDocument(text); }

TEST(ModelDocument, MeshTransformMapsAxes) {
    // Position (1, 2, 3) and scale 2 map the vertex (1, 1, 1) to (-1, 4, 3); a negative scale acts as its
    // absolute value.
    const auto g = Parse(R"({"meshes": [
        {"transform": {"position": {"x": 1, "y": 2, "z": 3}, "scale": {"x": 2, "y": 2, "z": 2}}, "vertices": [[1, 1, 1]]},
        {"transform": {"position": {"x": 1, "y": 2, "z": 3}, "scale": {"x": -2, "y": -2, "z": -2}}, "vertices": [[1, 1, 1]]},
        {"vertices": [["0.5", true, {}]]}]})");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->vertices.size(), 3u);
    EXPECT_EQ(g->vertices[0], Vector3D(-1, 4, 3));
    EXPECT_EQ(g->vertices[1], Vector3D(-1, 4, 3));
    EXPECT_EQ(g->vertices[2], Vector3D(0.5, 1, 0));  // numeric text, true, an object
    EXPECT_FALSE(g->procedural);
}

TEST(ModelDocument, FacesIndexTheirOwnMesh) {
    const auto g = Parse(R"({"meshes": [
        {"vertices": [[0,0,0],[1,0,0],[1,1,0],[0,1,0],[0,0,1],[1,0,1],[1,1,1],[0,1,1]],
         "faces": [[0, 1, 2, 3], [0, 1], 7, [0, 1, 2, 99], [0, 1, 2, null], [0, 1, 20], [-1, 0, 1], [0, 1, 2, 3, 4]]},
        {"vertices": [[2,0,0],[3,0,0],[3,1,0]], "faces": [[0, 1, 2], [-8, -7, 1]],
         "face_materials": [3, "1"]}]})");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->vertices.size(), 11u);
    const std::vector<ModelPolygon> expected = {
        {0, 1, 2, 3},    // a quad
        {0, 1, 0, -1},   // [0, 1]: a degenerate triangle
        {0, 0, 0, -1},   // not an array
        {0, 1, 2, -1},   // fourth index out of range: a triangle
        {0, 1, 2, -1},   // fourth null
        {0, 1, 2, 3},    // entries after the fourth are ignored
        {8, 9, 10, -1},  // the second mesh starts at point 8
        {0, 1, 9, -1},   // an index may point into another mesh while it is within all points
    };
    EXPECT_EQ(g->faces, expected);
    // Only the second mesh gives face materials: the first mesh's six faces get -1 each.
    EXPECT_EQ(g->face_materials, (std::vector<std::int32_t>{-1, -1, -1, -1, -1, -1, 3, 1}));
}

TEST(ModelDocument, FaceIndicesThatAreNoNumberSkipTheFace) {
    // Texts read as numbers may give NaN or infinities: such a face is skipped (and a fourth index is
    // dropped), never placed on the previous mesh's last point.
    const auto g = Parse(R"({"meshes": [
        {"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0, 1, 2]]},
        {"vertices": [[2,0,0],[3,0,0],[3,1,0]],
         "faces": [["nan", 0, 1], [0, "-nan", 1], [0, 1, "inf"], ["-inf", 0, 1], [1e300, 0, 1], [0, 1, 2, "nan"],
                   [0, 1, 2]]}]})");
    ASSERT_NE(g, nullptr);
    const std::vector<ModelPolygon> expected = {{0, 1, 2, -1}, {3, 4, 5, -1}, {3, 4, 5, -1}};
    EXPECT_EQ(g->faces, expected);
}

TEST(ModelDocument, FaceMaterialsCountSkippedFacesAndFillTheEnd) {
    const auto g = Parse(R"({"meshes": [
        {"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0, 5, 1], [0, 1, 2], [2, 1, 0]], "face_materials": [7, 8]},
        {"vertices": [[0,0,1]], "faces": [[0, 0, 0]]}]})");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->faces.size(), 3u);
    // The skipped first face still counts: the second face takes entry 1, the third has no entry.
    EXPECT_EQ(g->face_materials, (std::vector<std::int32_t>{8, -1, -1}));
}

TEST(ModelDocument, UvsOnlyWhenThereIsOnePerPoint) {
    auto g = Parse(R"({"meshes": [{"vertices": [[0,0,0],[1,0,0]], "uvs": [[0.25, 0.5]]},
                                  {"vertices": [[2,0,0]], "uvs": [[1, 1], [0, "0.75"], [9, 9]]}]})");
    ASSERT_NE(g, nullptr);
    // UVs run on across meshes and surplus entries are ignored.
    EXPECT_EQ(g->uvs, (std::vector<ModelUv>{{0.25, 0.5}, {1, 1}, {0, 0.75}}));
    g = Parse(R"({"meshes": [{"vertices": [[0,0,0],[1,0,0]], "uvs": [[0.25, 0.5]]}]})");
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->uvs.empty());
}

TEST(ModelDocument, MaterialSlotsAndMarkerNodes) {
    const auto g = Parse(R"({
        "materials": [{"index": 5, "name": "LensOn"}, {"index": 2, "name": 4}, {"index": 4096, "name": "x"},
                      {"index": -1, "name": "y"}, {"index": "1", "name": "Glass"}, {"name": "no index"}],
        "nodes": [{"name": "Other"}, {"name": "Dir", "transform": {"position": {"x": 0, "y": 0, "z": 1}}},
                  {"name": "BoxOrigin", "transform": {"position": {"x": 1, "y": 2, "z": 3}, "rotation": {"y": 90}}},
                  {"name": "BoxOrigin", "transform": {"position": {"x": 9, "y": 9, "z": 9}}},
                  {"name": "Direction_Projection", "transform": {"position": {"x": 5}}}]})");
    // Only marker nodes and no vertices still give a geometry.
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->vertices.empty());
    EXPECT_EQ(g->materials, (std::vector<std::string>{"", "Glass", "", "", "", "LensOn"}));
    EXPECT_TRUE(g->has_box_origin);
    EXPECT_EQ(g->box_origin, Vector3D(1, 2, 3));  // as written, no axis mapping; the second is ignored
    EXPECT_DOUBLE_EQ(g->box_origin_rotation_y, 90);
    EXPECT_TRUE(g->has_direction_node);
    EXPECT_EQ(g->direction_node, Vector3D(0, 0, 1));
}

TEST(ModelDocument, ProceduralAndUnusableDocuments) {
    const auto preset = Parse(R"({"format": "halyx.procedural3d", "kind": "lens", "lens": {"diameter": 0.2}})");
    ASSERT_NE(preset, nullptr);
    EXPECT_TRUE(preset->procedural);
    EXPECT_EQ(preset->preset.kind, 1);
    EXPECT_DOUBLE_EQ(preset->preset.lens.diameter, 0.2);
    EXPECT_TRUE(preset->faces.empty());
    // A rejected preset gives none even with meshes beside it.
    EXPECT_EQ(Parse(R"({"format": "halyx.procedural3d", "kind": "lens", "lens": {"diameter": -1},
                        "meshes": [{"vertices": [[0, 0, 0]]}]})"),
              nullptr);
    for (const char* text : {"", "[]", "3", "{", "{\"meshes\": []}", "{\"meshes\": [{\"vertices\": []}]}",
                             "{\"nodes\": [{\"name\": \"boxorigin\"}]}", "{\"meshes\": [{}]} // c"}) {
        EXPECT_EQ(Parse(text), nullptr) << text;
    }
}

TEST(JsonNumberOr, Table) {
    const nlohmann::json values = nlohmann::json::parse(
        R"([null, 3, 18446744073709551615, -2.5, " 12.5abc", "abc", "", true, false, {}, [1]])");
    EXPECT_EQ(JsonNumberOr(nullptr, 7), 7);
    EXPECT_EQ(JsonNumberOr(&values[0], 7), 7);
    EXPECT_EQ(JsonNumberOr(&values[1], 7), 3);
    EXPECT_EQ(JsonNumberOr(&values[2], 7), 18446744073709551615.0);
    EXPECT_EQ(JsonNumberOr(&values[3], 7), -2.5);
    EXPECT_EQ(JsonNumberOr(&values[4], 7), 12.5);
    EXPECT_EQ(JsonNumberOr(&values[5], 7), 0);
    EXPECT_EQ(JsonNumberOr(&values[6], 7), 0);
    EXPECT_EQ(JsonNumberOr(&values[7], 7), 1);
    EXPECT_EQ(JsonNumberOr(&values[8], 7), 0);
    EXPECT_EQ(JsonNumberOr(&values[9], 7), 0);
    EXPECT_EQ(JsonNumberOr(&values[10], 7), 0);
}

class CatalogueModels : public ::testing::Test {
protected:
    void SetUp() override {
        testing::CreateSmallCatalogue(file_);
        testing::RunSql(file_, R"SQL(
            INSERT INTO Model3D (Model3DName, FileFormat, ModelFile) VALUES
              ('lens-a', 'json', '{"meshes": [{"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0,1,2]]}]}'),
              ('lens-b', 'procedural', '{"format": "halyx.procedural3d", "kind": "lens", "lens": {}}'),
              ('fbx-only', 'fbx', '{"meshes": [{"vertices": [[0,0,0]]}]}'),
              ('null-file', 'json', NULL),
              ('empty-file', 'json', X''),
              ('blob-file', 'json', CAST('{"nodes": [{"name": "Dir"}]}' AS BLOB));
            INSERT INTO Texture VALUES (1, 'wood.png', 'image/png', X'89504E47'), (2, 'empty.png', 'image/png', X''),
              (3, 'null.png', 'image/png', NULL);
        )SQL");
    }
    testing::ScratchFolder folder_;
    std::filesystem::path file_ = folder_ / "projectors.db";
};

TEST_F(CatalogueModels, LoadsTheFirstJsonOrProceduralRow) {
    auto mesh = LoadModel3DGeometry(file_, "lens-a");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->faces.size(), 1u);
    auto procedural = LoadModel3DGeometry(file_, "lens-b");
    ASSERT_NE(procedural, nullptr);
    EXPECT_TRUE(procedural->procedural);
    EXPECT_NE(LoadModel3DGeometry(file_, "blob-file"), nullptr);
    for (const char* name : {"absent", "fbx-only", "null-file", "empty-file", ""}) {
        EXPECT_EQ(LoadModel3DGeometry(file_, name), nullptr) << name;
    }
    EXPECT_EQ(LoadModel3DGeometry(folder_ / "absent.db", "lens-a"), nullptr);
}

TEST_F(CatalogueModels, GeometryCacheParsesEachModelOnce) {
    ProjectorDatabase db(file_);
    ASSERT_TRUE(db.Load());
    EXPECT_EQ(db.ModelGeometry(""), nullptr);
    EXPECT_EQ(db.GeometryCache().Loads(), 0);  // the empty name does not touch the cache
    // A model that does not load is remembered as none.
    EXPECT_EQ(db.ModelGeometry("absent"), nullptr);
    EXPECT_EQ(db.ModelGeometry("absent"), nullptr);
    EXPECT_EQ(db.GeometryCache().Loads(), 1);

    // Eight threads asking for two models at once: one parse per model, one pointer per model.
    std::vector<const ModelGeometry*> seen(16);
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i) {
        threads.emplace_back([&, i] { seen[i] = db.ModelGeometry(i % 2 ? "lens-a" : "lens-b"); });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(db.GeometryCache().Loads(), 3);
    for (int i = 0; i < 16; ++i) {
        ASSERT_NE(seen[i], nullptr);
        EXPECT_EQ(seen[i], seen[i % 2]);
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_TRUE(seen[0]->procedural);
    // A reset keeps the geometry cache.
    db.Reset();
    EXPECT_EQ(db.ModelGeometry("lens-a"), seen[1]);
}

TEST_F(CatalogueModels, TextureBlobs) {
    ProjectorDatabase db(file_);
    TextureBlob blob;
    blob.file_name = "untouched";
    EXPECT_FALSE(db.LoadTextureBlob(0, blob));
    EXPECT_FALSE(db.LoadTextureBlob(-1, blob));
    EXPECT_FALSE(db.LoadTextureBlob(2, blob));  // empty data
    EXPECT_FALSE(db.LoadTextureBlob(3, blob));  // NULL data
    EXPECT_FALSE(db.LoadTextureBlob(4, blob));
    EXPECT_EQ(blob.file_name, "untouched");
    ASSERT_TRUE(db.LoadTextureBlob(1, blob));
    EXPECT_EQ(blob.file_name, "wood.png");
    EXPECT_EQ(blob.mime_type, "image/png");
    EXPECT_EQ(blob.bytes, (std::vector<std::uint8_t>{0x89, 0x50, 0x4E, 0x47}));
    ProjectorDatabase missing(folder_ / "absent.db");
    EXPECT_FALSE(missing.LoadTextureBlob(1, blob));
}

}  // namespace
}  // namespace common_ketra
