// The "Custom Projector" object registered (with the data types its parameters hold) from the assembled test
// plugin folder for the length of a test, and projector objects to test with.
#pragma once

#include <gtest/gtest.h>

#include "halyx_build_paths.h"
#include "host/description.h"
#include "host/module.h"
#include "host/object.h"
#include "host/plugins.h"
#include "projector/object/projector_generator.h"
#include "projector/record/projector_functions.h"
#include "projector/record/row_state.h"
#include "registration.h"

namespace cinema::testing {

class ProjectorObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_path_ = GeGetPluginPath();
        PluginRegistry::Instance().Clear();
        SetPluginPath(Filename(HALYX_TEST_PLUGIN_ROOT));
        ASSERT_TRUE(RegisterGadgets());
        ASSERT_TRUE(RegisterProjectorGenerator());
        ASSERT_TRUE(
            RegisterSceneHookPlugin(kProjectorSceneHookId, "Projector Interaction", 0, nullptr, 3000, 0));
    }
    void TearDown() override {
        PluginRegistry::Instance().Clear();
        SetPluginPath(previous_path_);
    }

    // A new projector object outside any document; the caller owns it.
    static BaseObject* NewProjector() {
        BaseObject* op = BaseObject::Alloc(kProjectorObjectId);
        EXPECT_NE(op, nullptr);
        return op;
    }
    static ProjectorGenerator& Generator(const BaseObject* op) {
        return *op->GetNodeData<ProjectorGenerator>();
    }

private:
    Filename previous_path_;
};

// One new projector object outside any document, and its container, for the length of a test.
class OneProjectorTest : public ProjectorObjectTest {
protected:
    void SetUp() override {
        ProjectorObjectTest::SetUp();
        op_ = NewProjector();
        ASSERT_NE(op_, nullptr);
        bc_ = op_->GetDataInstance();
    }
    void TearDown() override {
        BaseObject::Free(op_);
        ProjectorObjectTest::TearDown();
    }

    BaseObject* op_ = nullptr;
    BaseContainer* bc_ = nullptr;
};

}  // namespace cinema::testing
