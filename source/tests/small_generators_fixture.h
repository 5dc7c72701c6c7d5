// "OpenBox", "Lens Generator" and "Frame" registered from the assembled test plugin folder for the length of
// a test, and what the build tests read from generated objects.
#pragma once

#include <gtest/gtest.h>

#include "halyx_build_paths.h"
#include "host/module.h"
#include "host/plugins.h"
#include "host/polygon_object.h"
#include "host/tags.h"
#include "projector/assembly/generator_objects.h"
#include "registration.h"

namespace cinema::testing {

class SmallGeneratorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_path_ = GeGetPluginPath();
        PluginRegistry::Instance().Clear();
        SetPluginPath(Filename(HALYX_TEST_PLUGIN_ROOT));
        ASSERT_TRUE(RegisterOpenBoxObject());
        ASSERT_TRUE(RegisterLensGeneratorObject());
        ASSERT_TRUE(RegisterFrameObject());
    }
    void TearDown() override {
        PluginRegistry::Instance().Clear();
        SetPluginPath(previous_path_);
    }

    // The polygon object a generator builds, or null.
    static PolygonObject* BuiltMesh(BaseObject* op) { return dynamic_cast<PolygonObject*>(op->BuildCache()); }

    static const SelectionTag* Selection(const BaseObject* op, const char* name) {
        for (const BaseTag* tag : op->GetTags()) {
            if (tag->GetType() == kPolygonSelectionTagType && tag->GetName().Utf8() == name)
                return dynamic_cast<const SelectionTag*>(tag);
        }
        return nullptr;
    }

private:
    Filename previous_path_;
};

}  // namespace cinema::testing
