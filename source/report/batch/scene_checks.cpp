#include "report/batch/scene_checks.h"

namespace cinema {

SceneCheckResult RunSceneChecks(const std::filesystem::path& folder, const std::string& scene_path,
                                TestLog& log) {
    SceneCheckResult result;
    result.progress.emplace(folder / "report_progress.txt");
    log.Check(false, "scene loads: " + scene_path + " (scene checks not built)");
    return result;
}

}  // namespace cinema
