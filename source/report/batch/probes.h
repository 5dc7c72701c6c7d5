// The end of the scene phase with renders: the first projector's view rendered four ways, the test pattern
// switched on and off, the computed top view; then the report window opened on the scene with its test.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/document.h"
#include "report/batch/picture_writer.h"
#include "report/batch/progress_log.h"
#include "report/rb_model.h"
#include "report/test_log.h"

namespace cinema {

// The frame renderer's signature (rb_frame_renderer.h); the probes call RbRenderFrame unless a test put
// another renderer in its place.
using RbProbeRenderer = std::function<BaseBitmap*(
    BaseDocument* document, const std::string& source_key, Int32 width, Int32 height, Int32 quality,
    const std::vector<std::string>& pattern_keys, std::string& message, double budget_s,
    Int32 engine_override, const std::string& solo_key, const std::vector<std::string>& content_keys)>;
// An empty renderer restores RbRenderFrame.
void SetProbeRendererForTesting(RbProbeRenderer renderer);

// Runs only when `scene` holds a projector; every picture is saved into `folder` through `pictures` (at once
// without one) and freed.
void RunRenderProbes(BaseDocument* document, const RbSceneData& scene, const std::filesystem::path& folder,
                     TestLog& log, ProgressLog& progress, PictureWriter* pictures = nullptr);

// Hands `document` to the host (inserted and made active) and opens the report window on it with its window
// test; true when the window opened. The window belongs to the report window holder
// (report_window_holder.h), which frees it once it has been closed.
bool OpenWindowTest(BaseDocument* document, const std::filesystem::path& folder, TestLog& log,
                    ProgressLog& progress);

}  // namespace cinema
