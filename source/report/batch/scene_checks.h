// The scene phase of the batch run: a scene file loaded into a document of its own, evaluated until it
// settles, captured as the report builder captures a scene, written into the log line by line, and every rig
// compared with the machines the projector objects really built.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/document.h"
#include "host/object.h"
#include "report/batch/progress_log.h"
#include "report/rb_model.h"
#include "report/test_log.h"

namespace cinema {

struct SceneCheckResult {
    // The loaded document, owned by the caller (BaseDocument::Free, or handed to the host); null when the
    // scene did not load.
    BaseDocument* document = nullptr;
    // report_progress.txt of the result folder; made when the phase starts.
    std::optional<ProgressLog> progress;
    RbSceneData scene;
};

// The log's note of a captured projector, and of one machine of its rig (two blanks in front).
std::string RbProjectorNote(const RbSceneProjector& p);
std::string RbUnitNote(const RbSceneProjector& p, const RbRigUnit& u);

// Compares the rig of captured projector `p` with the machines its object `projector` built: the cache's
// root, each machine (the root's children holding a stack cell) against its table line, and their count.
void CheckBuiltRig(const RbSceneProjector& p, BaseObject* projector, TestLog& log);

SceneCheckResult RunSceneChecks(const std::filesystem::path& folder, const std::string& scene_path,
                                TestLog& log);

}  // namespace cinema
