// The entry of the report builder's batch self test, which the command-line switches ask for: run once the
// host's start-up is complete, with the folder, scene and render flag of ReportTestSwitches.
#pragma once

#include <functional>
#include <string>

#include "report/test_log.h"

namespace cinema {

// Records that start-up has been reached; with a test path, empties it and runs the batch once.
void RunReportSelfTest();

// The batch run over its result folder (made with its parents), scene file (empty: no scene phase) and
// render flag: the offline checks and snapshots (on threads of their own, beside the scene phase on the
// calling thread), the scene phase, then report_test.txt with the offline lines first. Never throws; the
// program's exit code becomes 1 when the result has failures or could not be written.
void RunReportBatch(const std::string& test_path, const std::string& scene_name, bool render);

// Runs one phase of the batch: an exception it throws ends the phase with the line
// "FAIL  batch: <phase> stopped: <what>" and the run goes on.
void RunBatchPhase(TestLog& log, const std::string& phase, const std::function<void()>& body);

// Puts another batch run in place of RunReportBatch (tests); an empty one puts it back.
using ReportBatchFn =
    std::function<void(const std::string& test_path, const std::string& scene_name, bool render)>;
void SetReportBatchForTesting(ReportBatchFn batch);

}  // namespace cinema
