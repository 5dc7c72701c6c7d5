#include "report/batch/probes.h"

namespace cinema {

void RunRenderProbes(BaseDocument*, const RbSceneData&, const std::filesystem::path&, TestLog&, ProgressLog&) {}

bool OpenWindowTest(BaseDocument* document, const std::filesystem::path&, TestLog& log, ProgressLog&) {
    BaseDocument::Free(document);
    log.Check(false, "window: the Report Builder opens on the scene");
    return false;
}

}  // namespace cinema
