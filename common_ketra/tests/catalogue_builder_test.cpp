/*
 * Checks the way from a catalogue's JSON source to a database file and back. BuildCatalogueFile
 * writes the database and a manifest beside it, ProjectorDatabase loads the file, and the records
 * read back are compared with the JSON itself. One test builds into a scratch folder, while two
 * read the catalogue at DefaultDatabasePath and so depend on the build having put it there. The
 * last test feeds in faulty sources and expects an exact message and an untouched existing file.
 * Load must succeed before tables and lookups are used.
 */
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
#include "math/accessory_choices.h"
#include "math/image_circle.h"

namespace common_ketra {
namespace {

// Opened in binary mode so that no line ending is translated. A file that cannot be opened gives
// an empty string, which the JSON parser then rejects.
std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A source may leave a table out, which counts as 0 rows. The contains test is needed because
// reading an absent key of a const json object is undefined.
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
    // The names differ here: the source key is model_material_slots, the table read back is
    // model_materials.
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
    // These totals are counted from the source on their own, so the builder's summary is not
    // checked against itself.
    std::size_t circles = 0, caps = 0, meshes = 0;
    for (const nlohmann::json& r : source["relations"]) circles += r.contains("image_circle_polygon") ? 1 : 0;
    for (const nlohmann::json& a : source["accessories"]) caps += a["id_accessory_type"] == 5 ? 1 : 0;
    for (const nlohmann::json& m : source["models"]) meshes += m["file_format"] == "json" ? 1 : 0;
    // Ties the literal 5 used for counting caps to the source: the fifth accessory type must be
    // labelled "Cap", or the count above would be of something else.
    EXPECT_EQ(source["accessory_types"][4]["label"], "Cap");
    EXPECT_EQ(summary.image_circles, circles);
    EXPECT_EQ(summary.caps, caps);
    EXPECT_EQ(summary.frames, Rows(source, "accessory_frames"));
    EXPECT_EQ(summary.conflicts, Rows(source, "conflicts"));
    EXPECT_EQ(summary.mesh_models, meshes);
    EXPECT_EQ(summary.material_slots, Rows(source, "model_material_slots"));
    // The manifest takes the database's name with its extension replaced, and it must match the
    // file as finally written.
    EXPECT_TRUE(VerifyDatabaseFile(folder / "projectors.manifest", file, &error)) << error;
    DatabaseManifest manifest;
    ASSERT_TRUE(ReadDatabaseManifest(folder / "projectors.manifest", manifest));
    EXPECT_EQ(manifest.version, source["version"].get<std::string>());
    // SQLite can hold committed rows in a -wal file beside the database. One left behind could
    // mean that the .db file is incomplete when copied alone.
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));

    // Opens the finished file afresh, so the counts come from what is on disk and not from the
    // builder's memory.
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
    // Start values chosen so that the first projector replaces them; with no projectors at all the
    // limits checked after the loop would fail.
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
        // The chip technology and lamp type ids go through ParseId before the lookup, unlike the
        // brand and series ids above.
        EXPECT_NE(db.FindChipTechnology(ParseId(p.IdChipTechnology)), nullptr);
        EXPECT_NE(db.FindLampType(ParseId(p.IdLampType)), nullptr);
        // Every model has a default lens with a throw ratio, and a body model that loads.
        std::int32_t lens = 0;
        // Lens and ratio are filled through references. They start at 0 so that a projector
        // without a default fails the checks below.
        double ratio = 0;
        db.DefaultLensAndRatio(p.IdProjector, lens, ratio);
        EXPECT_GT(lens, 0);
        EXPECT_GT(ratio, 0);
        const ModelGeometry* body = db.ModelGeometry(p.Model3DName);
        // ASSERT rather than EXPECT, as the next line dereferences the pointer. A failure ends the
        // whole test, not just this projector.
        ASSERT_NE(body, nullptr);
        // A procedural body may come without faces; any other body must have some.
        EXPECT_TRUE(body->procedural || !body->faces.empty());
        EXPECT_EQ(DescribeModelMaterials(db, p).material_status, kMaterialFound);
    }
    // These bounds keep the sample varied: a model of at most 3500 and one of at least 30000
    // lumens, and two or more each with quad pixel drive and with stacking.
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
    // Accessories without a frame for their projector are normal, so the loop counts those with
    // one and asks for at least one in all.
    for (const ProjectorAccessoryRow& row : db.Tables().projector_accessories) {
        if (db.FindProjectorFrame(row.IdProjector, row.IdAccessory).frame) ++frames;
    }
    EXPECT_GT(frames, 0);
    // A conflict is about a projector and lens that belong together, so that pair must exist as a
    // relation.
    for (const ConflictRow& c : db.Tables().conflicts) EXPECT_NE(db.FindRelation(c.IdProjector, c.IdLens), nullptr);
    EXPECT_NE(LensBodyMaterialId(db), 0);
    EXPECT_NE(LensOnMaterialId(db), 0);
}

// The shipped catalogue lets a planner try every fitting rule: published image circles (a convex circle and
// a concave cross), "cap" accessories fitted automatically unless the lens collides with them, and a mesh
// body with material zones.
TEST(SampleCatalogue, CirclesCapsAndAMeshBodyToTryTheRulesOn) {
    ProjectorDatabase db(DefaultDatabasePath());
    ASSERT_TRUE(db.Load()) << DefaultDatabasePath();
    // Builds the zone from the stored points of a relation. When the relation or projector is
    // absent it returns a zone without points, and the IsValid check in the loop below stops the
    // test.
    const auto zone_of = [&](std::int32_t projector, std::int32_t lens) {
        const RelationRecord* relation = db.FindRelation(projector, lens);
        EXPECT_NE(relation, nullptr) << projector << "/" << lens;
        const ProjectorRecord* model = db.FindProjector(projector);
        ImageCirclePolygon zone;
        if (!relation || !model) return zone;
        for (const ImageCirclePoint& p : relation->ImageCirclePoints) zone.points.push_back({p.x, p.y});
        // Height over width, 0.5625 for 16:9. The cast comes before the division, as whole-number
        // division would give 0.
        zone.aspect = static_cast<double>(model->MatrixV) / model->MatrixH;
        return zone;
    };
    const auto fits = [](const ImageCirclePolygon& zone, double h, double v) {
        return ShiftFits(h, v, ImageCircleHalfWidth(zone), ImageCircleHalfHeight(zone), zone, 0.0, {});
    };
    struct Case {
        std::int32_t projector, lens;
        bool convex;
        // Both shifts are in image widths. On the 16:10 cross 0.3 fits and 0.33 does not, either
        // side of half the height, 0.5 * 0.625 = 0.3125. On the circle, 0.15 with 0.2 moves a
        // corner to (0.65, 0.481), about 0.81 from the centre and so beyond the radius of 0.75,
        // though each shift alone would fit.
        double h, v;
        bool fits;
    };
    // The circle (radius 0.75 image widths, 16:9): about half the image height up, a fifth of its width
    // sideways, less of both at once. The cross (16:10): half the height up or a tenth of the width
    // sideways, one at a time.
    for (const Case& c : {Case{16, 122, true, 0.0, 0.0, true}, Case{16, 122, true, 0.0, 0.25, true},
                          Case{16, 122, true, 0.18, 0.0, true}, Case{16, 122, true, 0.15, 0.2, false},
                          Case{41, 122, true, 0.0, -0.25, true}, Case{26, 136, false, 0.0, 0.0, true},
                          Case{26, 136, false, 0.0, 0.3, true}, Case{27, 136, false, -0.09, 0.0, true},
                          Case{26, 136, false, 0.09, 0.3, false}, Case{26, 136, false, 0.0, 0.33, false}}) {
        const ImageCirclePolygon zone = zone_of(c.projector, c.lens);
        ASSERT_TRUE(zone.IsValid()) << c.projector << "/" << c.lens;
        // Checks the shape as well as the results, so that the table goes on covering both a
        // convex and a concave zone.
        EXPECT_EQ(IsConvexPolygon(zone), c.convex) << c.projector;
        EXPECT_EQ(fits(zone, c.h, c.v), c.fits) << c.projector << " " << c.h << " " << c.v;
    }
    // Both caps come on by themselves; the periscope lens collides with the vent cap, which then stays off.
    const auto automatic = [&](std::int32_t lens) {
        std::vector<std::int32_t> ids;
        for (const FittedAccessory& a : ResolveFittedAccessories(db, 16, lens, 0, {}).automatic)
            ids.push_back(a.id_accessory);
        return ids;
    };
    EXPECT_EQ(automatic(122), (std::vector<std::int32_t>{525, 526}));
    // Accessory 525 is missing here, so it is the vent cap that lens 119 collides with; 526 stays.
    EXPECT_EQ(automatic(119), (std::vector<std::int32_t>{526}));
    const AccessorySelection with_vent = ResolveFittedAccessories(db, 16, 122, 0, {});
    // An accessory can be fitted without having a shape to draw: 525 has geometry, 526 has none.
    EXPECT_TRUE(with_vent.automatic[0].has_geometry);
    EXPECT_FALSE(with_vent.automatic[1].has_geometry);
    // The Studio's mesh body: its vents and status light are material zones over its faces.
    const ProjectorRecord* studio = db.FindProjector(41);
    ASSERT_NE(studio, nullptr);
    const ModelMaterialFacts body = DescribeModelMaterials(db, *studio);
    EXPECT_TRUE(body.has_mesh);
    EXPECT_EQ(body.slots_status, kSlotsUsed);
    const std::vector<MaterialSlot> slots =
        ListModelMaterialSlots(body, *db.ModelGeometry(studio->Model3DName));
    // The size must be certain before the slots are indexed, hence ASSERT.
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0].slot_name, "Vents");
    EXPECT_EQ(slots[0].faces, (std::vector<std::int32_t>{6, 7}));
    EXPECT_EQ(slots[1].slot_name, "Status light");
    // The status light needs a material for its lit state; an id of 0 would fail here.
    EXPECT_GT(slots[1].id_pbr_material_on, 0);
}

TEST(SampleCatalogue, BadSourcesFailAndLeaveTheExistingFile) {
    testing::ScratchFolder folder;
    const auto file = folder / "projectors.db";
    // Puts a known file in the way first, so that a failed build which replaces or empties it
    // shows up in the byte comparison.
    testing::WriteBytes(file, {'o', 'l', 'd'});
    struct Case {
        const char* source;
        const char* message;
    };
    // Each source has a fault that its message names together with the record. For relation 4/5
    // the brand exists but the projector and lens do not, so SQLite's foreign key check refuses
    // the row.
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
        // A new string for each case, so that a message from the case before cannot pass for this
        // one.
        std::string error;
        EXPECT_FALSE(BuildCatalogueFile(c.source, file, &error)) << c.source;
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(testing::ReadBytes(file), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
        // The ".building" file beside the target must not outlive a failed build.
        EXPECT_FALSE(std::filesystem::exists(file.string() + ".building"));
    }
    // None of the failed builds may leave a manifest, which would describe a database that was
    // never put in place.
    EXPECT_FALSE(std::filesystem::exists(folder / "projectors.manifest"));
}

}  // namespace
}  // namespace common_ketra
