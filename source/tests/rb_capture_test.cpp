// The scene capture of the example venues, loaded and evaluated as the host program does, with every plugin
// registered and the sample catalogue: what the report's tables and frames read of them, and the report kept
// in a venue across a save.
#include "report/rb_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

#include "db/projector_database.h"
#include "halyx_build_paths.h"
#include "host/document.h"
#include "host/jobs.h"
#include "host/module.h"
#include "host/plugins.h"
#include "plugin_root.h"
#include "preferences_scope.h"
#include "projector/illumination/scene_hook.h"
#include "projector/illumination/scene_sync_state.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"
#include "projector_test_catalogue.h"
#include "report/rb_numbers.h"
#include "report_test_fixtures.h"
#include "report_venue_fixture.h"
#include "scratch_folder.h"
#include "startup/plugin_main.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;
using testing::ExpectCells;

// The tests share the fixture's Open and Venue helpers and its folder_, into which changed venues
// are saved and from which they are opened again.
class RbCaptureTest : public testing::ReportVenueTest {};

TEST_F(RbCaptureTest, TheConferenceHallsRigWithItsFiguresAndViews) {
    BaseDocument* document = Open(Venue("conference_hall.json"));
    ASSERT_NE(document, nullptr);
    // The change count is taken before the capture and compared after it, because reading a scene
    // must leave the document untouched. A capture that wrote to an object would make an unedited
    // venue count as changed.
    const Int64 changes = document->GetChangeCount();
    const RbSceneData scene = RbCaptureScene(document);
    EXPECT_EQ(document->GetChangeCount(), changes);
    EXPECT_EQ(scene.document_name, "conference_hall.json");
    EXPECT_EQ(scene.database_version, "2025.1-sample");

    ASSERT_EQ(scene.projectors.size(), 1u);
    const RbSceneProjector& p = scene.projectors[0];
    const std::vector<BaseObject*> objects = ListDocumentProjectors(document);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(p.label, "P1");
    EXPECT_EQ(p.name, "Stage rig");
    // The key comes from the object's GUID hash and not from its label or name, so renaming or
    // reordering projectors does not by itself break a frame that refers to it.
    EXPECT_EQ(p.key, "proj:" + RbObjectKey(ObjectGuidHash(objects[0])));
    EXPECT_FALSE(p.custom);
    EXPECT_EQ(p.brand, "Aldrion");
    EXPECT_EQ(p.model, "Orvel 8");
    EXPECT_EQ(p.lens, "Standard zoom 1.2-2.0");
    EXPECT_EQ(p.resolution_width, 1920);
    EXPECT_EQ(p.resolution_height, 1200);
    EXPECT_DOUBLE_EQ(p.lumens, 8000.0);
    EXPECT_GT(p.tr_max, p.tr_min);
    EXPECT_EQ(p.rig_rows, 2);
    EXPECT_EQ(p.rig_columns, 1);
    ASSERT_EQ(p.units.size(), 2u);
    EXPECT_EQ(p.units[1].index, 1);
    // With rows counted from 0, a sum of 1 means one machine is in row 0 and the other in row 1,
    // whichever comes first. The offsets below are likewise only required to mirror each other
    // around the rig's centre.
    EXPECT_EQ(p.units[0].row + p.units[1].row, 1);
    EXPECT_NEAR(p.units[0].offset_v, -p.units[1].offset_v, 1e-9);
    // These figures hang together: 750 / 500 gives a throw ratio of 1.5, inside the lens's 1.2 to
    // 2.0, and 500 * 1200 / 1920 gives the height of 312.5.
    EXPECT_NEAR(p.throw_distance, 750.0, 1e-6);
    EXPECT_NEAR(p.image_width, 500.0, 1e-6);
    EXPECT_NEAR(p.image_height, 312.5, 1e-6);
    // Lengths are in centimetres, so the image covers 5 m * 3.125 m = 15.625 square metres. One
    // machine gives 8000 / 15.625 = 512 lux, and the two stacked on the same image add up to 1024.
    EXPECT_NEAR(p.lux, 1024.0, 0.05);
    EXPECT_TRUE(p.tilt_known);
    EXPECT_NEAR(p.tilt, 0.0, 1e-9);
    EXPECT_TRUE(p.active);
    EXPECT_TRUE(p.lit);
    EXPECT_TRUE(p.shift_fits);
    // The rig stands where the venue put it, its machines half a pitch above and below.
    EXPECT_NEAR(p.lens_exit.x, 0.0, 1e-6);
    EXPECT_NEAR(p.lens_exit.z, -750.0, 1e-6);
    // In a single column the machines differ only in their vertical offset, so the distance
    // between their lenses must equal the difference of the offsets.
    EXPECT_NEAR((p.units[0].lens_exit - p.units[1].lens_exit).GetLength(),
                std::abs(p.units[0].offset_v - p.units[1].offset_v), 1e-6);

    std::vector<std::string> keys;
    for (const RbSceneView& view : scene.views) keys.push_back(view.key);
    // The order is fixed: top view, viewport, the scene's cameras, then the projectors. The count
    // is asserted first because the checks below index into the list.
    ASSERT_EQ(scene.views.size(), 4u);
    EXPECT_EQ(keys[0], "top");
    EXPECT_EQ(keys[1], "view");
    EXPECT_EQ(keys[2].substr(0, 4), "cam:");
    // After the prefix come the 16 characters of the object key.
    EXPECT_EQ(keys[2].size(), 4u + 16);
    EXPECT_EQ(scene.views[2].label, "Camera: Render camera");
    EXPECT_EQ(scene.views[2].short_name, "Render camera");
    // A scene camera has no pixel raster of its own and reports 0, while a projector's view
    // carries the raster of its machine, 1920 x 1200 here.
    EXPECT_EQ(scene.views[2].resolution_width, 0);
    EXPECT_EQ(keys[3], p.key);
    EXPECT_EQ(scene.views[3].short_name, "From P1");
    EXPECT_EQ(scene.views[3].label, "Camera: from P1 (Stage rig)");
    EXPECT_EQ(scene.views[3].resolution_width, 1920);
    EXPECT_EQ(scene.views[3].resolution_height, 1200);
    EXPECT_EQ(scene.views[0].label, "Camera: top view");
    EXPECT_EQ(scene.views[1].short_name, "Viewport");

    // The capture as the tables print it.
    const RbTable placement = RbBuildTable(kRbTablePlacement, scene);
    ASSERT_EQ(placement.rows.size(), 4u);
    // Each entry is row, column and expected text. Numbers are printed with a decimal comma, so
    // the ratio 1.5 reads "1,500" and 750 cm reads "7,50" in metres.
    ExpectCells(placement, {{0, 0, "P1 Stage rig"},
                            {0, 1, "Aldrion Orvel 8, Standard zoom 1.2-2.0"},
                            {0, 2, "1,500"},
                            {0, 7, "7,50"},
                            {0, 8, "1024"},
                            {1, 0, "P1: a rig of 2 machines (2 x 1)"}});
    const RbTable power = RbBuildTable(kRbTablePower, scene);
    EXPECT_EQ(power.rows.at(0).cells[2].text, "2");
}

TEST_F(RbCaptureTest, TheFacadesProjectorsComeInTreeOrderAndKeepTheirKeysAcrossASave) {
    BaseDocument* document = Open(Venue("outdoor_facade.json"));
    ASSERT_NE(document, nullptr);
    const RbSceneData scene = RbCaptureScene(document);
    EXPECT_EQ(scene.document_name, "outdoor_facade.json");
    ASSERT_EQ(scene.projectors.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(scene.projectors[i].label, "P" + std::to_string(i + 1));
        EXPECT_EQ(scene.projectors[i].name, "Facade " + std::to_string(i + 1));
    }
    // Map cameras the system made under the projectors are no views of their own.
    ASSERT_EQ(scene.views.size(), 2u + 1 + 4);
    EXPECT_EQ(scene.views[2].label, "Camera: Render camera");
    std::set<std::string> keys;
    for (const RbSceneView& view : scene.views) keys.insert(view.key);
    // The set drops duplicates, so equal sizes prove that no two views share a key. A frame finds
    // its view by key alone, and a shared one would be ambiguous.
    EXPECT_EQ(keys.size(), scene.views.size());

    String error;
    const Filename file = Filename::FromPath(folder_ / "outdoor_facade.json");
    ASSERT_TRUE(SaveDocument(document, file, &error)) << error.Utf8();
    BaseDocument* reopened = Open(folder_ / "outdoor_facade.json");
    ASSERT_NE(reopened, nullptr);
    // Both scenes are held by value, so the keys captured before the save can be compared with
    // those of the reopened document.
    const RbSceneData again = RbCaptureScene(reopened);
    ASSERT_EQ(again.views.size(), scene.views.size());
    for (std::size_t i = 0; i < scene.views.size(); ++i) EXPECT_EQ(again.views[i].key, scene.views[i].key);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(again.projectors[i].key, scene.projectors[i].key);
}

TEST_F(RbCaptureTest, TheReportTravelsWithTheVenue) {
    BaseDocument* document = Open(Venue("conference_hall.json"));
    ASSERT_NE(document, nullptr);
    RbReport saved = testing::ChangedDemoReport(RbCaptureScene(document));
    // CJK, an emoji and a BEL in the title.
    saved.header.title = "\xE4\xBC\x9A\xE5\x9C\xBA \xF0\x9F\x93\xBD \x07";
    // The changed flag is cleared first, so that only RbSaveReport can have set it when it is
    // checked.
    document->ClearChanged();
    RbSaveReport(document, saved);
    EXPECT_TRUE(document->GetChanged());  // closing the document asks to save it

    String error;
    ASSERT_TRUE(SaveDocument(document, Filename::FromPath(folder_ / "hall.json"), &error)) << error.Utf8();
    BaseDocument* reopened = Open(folder_ / "hall.json");
    ASSERT_NE(reopened, nullptr);
    // The document takes its name from the file it was opened from, not from the venue it began
    // as.
    EXPECT_EQ(reopened->GetDocumentName(), Filename("hall.json"));
    RbReport loaded;
    ASSERT_TRUE(RbLoadReport(reopened, loaded));
    EXPECT_EQ(loaded, saved);
    // The title must come back byte for byte. JSON does not allow a raw control character inside a
    // string, so the BEL survives only if it is escaped on writing and restored on reading.
    EXPECT_EQ(loaded.header.title, saved.header.title);
    // The id counter has to travel with the report, or a block added after loading could take the
    // id of an existing one.
    EXPECT_GT(loaded.next_id, saved.sections.back().blocks.back().id);
    // The frames still find their projector.
    const RbSceneData scene = RbCaptureScene(reopened);
    // The stored frame source is a view key, and it resolves in a fresh capture only because keys
    // outlast the save.
    EXPECT_NE(scene.FindView(loaded.sections[0].blocks[1].frame_sources[1]), nullptr);
}

TEST_F(RbCaptureTest, CustomProjectorsRowStateAndNoDocument) {
    // A null document is valid input and yields a default scene.
    EXPECT_EQ(RbCaptureScene(nullptr), RbSceneData());

    BaseDocument* document = BaseDocument::Alloc();
    ASSERT_NE(document, nullptr);
    SetActiveDocument(document);
    BaseObject* own = BaseObject::Alloc(kProjectorObjectId);
    ASSERT_NE(own, nullptr);
    own->SetName(String("Own"));
    BaseContainer& bc = *own->GetDataInstance();
    // The kind makes the capture read the custom fields set below instead of a catalogue entry.
    bc.SetInt32(kProjectorKind, kCustomProjector);
    bc.SetFloat(kCustomLumens, 4200.0);
    bc.SetInt32(kCustomMatrixWidth, 1280);
    bc.SetInt32(kCustomMatrixHeight, 800);
    bc.SetFloat(kCustomTrMin, 1.1);
    bc.SetFloat(kCustomTrMax, 1.9);
    document->InsertObject(own, nullptr);
    SetProjectorRowFlag(own, kRowActive, false);
    SetProjectorGroupName(own, "Left wing");
    // A user's camera is a view; a camera the system marked is not.
    BaseObject* camera = BaseObject::Alloc(kCameraObjectType);
    camera->SetName(String("Balcony"));
    document->InsertObject(camera, nullptr);
    BaseObject* marked = BaseObject::Alloc(kCameraObjectType);
    marked->GetDataInstance()->SetInt32(kMapItemMark, 1);
    marked->InsertUnder(own);

    const RbSceneData scene = RbCaptureScene(document);
    // This document was never saved or opened from a file, so its name is empty.
    EXPECT_EQ(scene.document_name, "");
    ASSERT_EQ(scene.projectors.size(), 1u);
    const RbSceneProjector& p = scene.projectors[0];
    EXPECT_TRUE(p.custom);
    EXPECT_EQ(p.model, "Custom projector");
    EXPECT_EQ(p.brand, "");
    EXPECT_DOUBLE_EQ(p.lumens, 4200.0);
    EXPECT_EQ(p.resolution_width, 1280);
    EXPECT_EQ(p.resolution_height, 800);
    EXPECT_DOUBLE_EQ(p.tr_min, 1.1);
    // No power draw was set, and -1 marks it as unknown where 0 would read as a real figure.
    EXPECT_DOUBLE_EQ(p.power_watts, -1.0);
    EXPECT_FALSE(p.active);
    // Switching the row off also makes the projector unlit.
    EXPECT_FALSE(p.lit);
    EXPECT_EQ(p.group, "Left wing");
    // Without a rig the unit list stays empty instead of holding one entry for the projector
    // itself.
    EXPECT_TRUE(p.units.empty());
    // Two fixed views, the balcony camera and the projector make four; counting the marked camera
    // would give five.
    ASSERT_EQ(scene.views.size(), 4u);
    EXPECT_EQ(scene.views[2].label, "Camera: Balcony");
    EXPECT_EQ(scene.views[2].key, "cam:" + RbObjectKey(ObjectGuidHash(camera)));
    EXPECT_EQ(scene.views[3].resolution_width, 1280);
}

}  // namespace
}  // namespace cinema
