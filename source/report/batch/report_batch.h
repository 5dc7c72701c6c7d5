// The entry of the report builder's batch self test, which the command-line switches ask for: run once the
// host's start-up is complete, with the folder, scene and render flag of ReportTestSwitches.
#pragma once

#include <functional>
#include <string>

namespace cinema {

// Records that start-up has been reached; with a test path, empties it and runs the batch once.
void RunReportSelfTest();

// The batch run over its test folder, scene name (empty: the built-in demo scene) and render flag.
void RunReportBatch(const std::string& test_path, const std::string& scene_name, bool render);

// Puts another batch run in place of RunReportBatch (tests); an empty one puts it back.
using ReportBatchFn =
    std::function<void(const std::string& test_path, const std::string& scene_name, bool render)>;
void SetReportBatchForTesting(ReportBatchFn batch);

}  // namespace cinema
