// The example venues opened as the host program opens them, with every plugin registered and the sample
// catalogue, for the tests of what the report reads of a scene.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "db/projector_database.h"
#include "halyx_build_paths.h"
#include "host/bitmap.h"
#include "host/document.h"
#include "host/jobs.h"
#include "host/module.h"
#include "host/plugins.h"
#include "host/polygon_object.h"
#include "plugin_root.h"
#include "preferences_scope.h"
#include "projector_test_catalogue.h"
#include "report/rb_canvas.h"
#include "report/rb_model.h"
#include "scratch_folder.h"
#include "startup/plugin_main.h"

namespace cinema::testing {

namespace fs = std::filesystem;

class ReportVenueTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_path_ = GeGetPluginPath();
        PluginRegistry::Instance().Clear();
        SetPluginPath(Filename(HALYX_TEST_PLUGIN_ROOT));
        ASSERT_TRUE(RunRegistrations(RegistrationSequence()));
        maxon::SetMainThread();
    }
    void TearDown() override {
        ResetDocuments();
        PluginRegistry::Instance().Clear();
        SetPluginPath(previous_path_);
    }

    // The venue opened and evaluated until it settles, as the host program does with "-open".
    static BaseDocument* Open(const fs::path& file) {
        String error;
        BaseDocument* document = LoadDocument(Filename::FromPath(file), &error);
        EXPECT_NE(document, nullptr) << error.Utf8();
        if (!document) return nullptr;
        SetActiveDocument(document);
        for (int i = 0; i < 6; ++i) {
            document->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
            maxon::RunMainThreadJobs();
        }
        return document;
    }
    // The conference hall opened, its scene captured and its demo report made; false when it does not open.
    static bool OpenHallDemo(RbSceneData& scene, RbReport& report) {
        BaseDocument* document = Open(Venue("conference_hall.json"));
        if (!document) return false;
        scene = RbCaptureScene(document);
        report = RbDemoReport(scene);
        return true;
    }
    static fs::path Venue(const char* name) {
        return fs::path(HALYX_SOURCE_DIR) / "examples" / "venues" / name;
    }

    ScopedPluginRoot root_{HALYX_TEST_PLUGIN_ROOT};
    CatalogueCacheScope catalogue_{common_ketra::DefaultDatabasePath()};
    PreferencesScope prefs_;
    common_ketra::testing::ScratchFolder folder_;
    Filename previous_path_;
};

// A triangle of the name with its first point at `far` and the others near the origin, inserted at the top of
// the document: an object the renderer refuses when `far` lies beyond its rays' reach.
inline PolygonObject* InsertFarTriangle(BaseDocument* document, const char* name, const Vector& far) {
    PolygonObject* triangle = PolygonObject::Alloc(3, 1);
    triangle->SetName(String(name));
    triangle->GetPointW()[0] = far;
    triangle->GetPointW()[1] = Vector(0.0, 0.0, 100.0);
    triangle->GetPointW()[2] = Vector(100.0, 0.0, 0.0);
    triangle->GetPolygonW()[0] = CPolygon(0, 1, 2);
    document->InsertObject(triangle, nullptr);
    return triangle;
}

// Writes the canvas as report_editor/<name> in the test output folder, for a person to look at.
inline void SaveEditorPicture(RbCanvas& canvas, const std::string& name) {
    const fs::path out = fs::path(HALYX_TEST_OUTPUT_DIR) / "report_editor";
    fs::create_directories(out);
    EXPECT_EQ(canvas.Bitmap()->Save(Filename::FromPath(out / name), kImageFormatPng), ImageResult::Ok)
        << name;
}

}  // namespace cinema::testing
