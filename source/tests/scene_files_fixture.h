// Scene files for the scene functions: the illumination document saved into a private folder, the main
// thread marked, and what the host's documents were before a call to compare with after it.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "host/document.h"
#include "host/execution.h"
#include "host/jobs.h"
#include "illumination_fixture.h"
#include "json/scratch_folder.h"
#include "registration.h"

namespace cinema::testing {

class SceneFilesTest : public IlluminationTest {
protected:
    void SetUp() override {
        IlluminationTest::SetUp();
        // The casings' and slides' shaders, so that a saved scene names only nodes a load can make again.
        ASSERT_TRUE(RegisterProjectorTextureShader());
        ASSERT_TRUE(RegisterTestPatternShader());
        maxon::SetMainThread();
    }

    // Evaluates the test document as the scene functions evaluate theirs, so that it holds what the
    // loaded copy will.
    void Settle() {
        for (int i = 0; i < 4; ++i) doc_->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
    }

    // Saves the test document as a scene file and answers its path.
    std::string Save(const std::string& name = "scene.json") {
        const std::string path = (folder_.Path() / name).string();
        String error;
        EXPECT_TRUE(SaveDocument(doc_, Filename(path), &error)) << error.Utf8();
        return path;
    }
    std::string PathOf(const std::string& name) { return (folder_.Path() / name).string(); }

    // The host's documents and the active one are as they were before the call.
    void ExpectDocumentsKept(Int32 count) {
        EXPECT_EQ(GetDocumentCount(), count);
        EXPECT_EQ(GetActiveDocument(), doc_);
    }

    ScratchFolder folder_{"scene-files-test-"};
};

}  // namespace cinema::testing
