// The example venues as the report tests open them: every plugin registered, the sample catalogue, and the
// venue loaded and evaluated until it settles, as the host program does with "-open".
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "db/projector_database.h"
#include "halyx_build_paths.h"
#include "host/document.h"
#include "host/jobs.h"
#include "host/module.h"
#include "host/plugins.h"
#include "plugin_root.h"
#include "preferences_scope.h"
#include "projector_test_catalogue.h"
#include "startup/plugin_main.h"

namespace cinema::testing {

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

    // The scene file opened as the active document and evaluated until it settles.
    static BaseDocument* Open(const std::filesystem::path& file) {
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
    static std::filesystem::path Venue(const char* name) {
        return std::filesystem::path(HALYX_SOURCE_DIR) / "examples" / "venues" / name;
    }

    ScopedPluginRoot root_{HALYX_TEST_PLUGIN_ROOT};
    CatalogueCacheScope catalogue_{common_ketra::DefaultDatabasePath()};
    PreferencesScope prefs_;
    Filename previous_path_;
};

}  // namespace cinema::testing
