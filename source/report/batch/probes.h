// The end of the scene phase with renders: the first projector's view rendered four ways, the test pattern
// switched on and off, the computed top view; then the report window opened on the scene with its test.
#pragma once

#include <filesystem>

#include "host/document.h"
#include "report/batch/progress_log.h"
#include "report/rb_model.h"
#include "report/test_log.h"

namespace cinema {

// Runs only when `scene` holds a projector; every picture is saved into `folder` and freed.
void RunRenderProbes(BaseDocument* document, const RbSceneData& scene, const std::filesystem::path& folder,
                     TestLog& log, ProgressLog& progress);

// Hands `document` to the host (inserted and made active) and opens the report window on it with its window
// test; true when the window opened.
bool OpenWindowTest(BaseDocument* document, const std::filesystem::path& folder, TestLog& log,
                    ProgressLog& progress);

}  // namespace cinema
