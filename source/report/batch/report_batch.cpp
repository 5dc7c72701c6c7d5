#include "report/batch/report_batch.h"

#include <utility>

#include "report/report_builder_command.h"

namespace cinema {

namespace {

ReportBatchFn& BatchForTesting() {
    static ReportBatchFn batch;
    return batch;
}

}  // namespace

void SetReportBatchForTesting(ReportBatchFn batch) {
    BatchForTesting() = std::move(batch);
}

void RunReportBatch(const std::string& test_path, const std::string& scene_name, bool render) {}

void RunReportSelfTest() {
    ReportTestSwitches& switches = GetReportTestSwitches();
    switches.startupReached = true;
    if (switches.testPath.empty()) return;
    // Taken before the run: a switch message during the run starts nothing twice.
    const std::string test_path = std::exchange(switches.testPath, std::string());
    const std::string scene_name = switches.sceneName;
    const bool render = switches.render;
    if (const ReportBatchFn& batch = BatchForTesting()) {
        batch(test_path, scene_name, render);
    } else {
        RunReportBatch(test_path, scene_name, render);
    }
}

}  // namespace cinema
