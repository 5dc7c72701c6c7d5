// The "Installation Report" command, which opens the report window (report_builder_dialog.h), and the
// command-line switches that ask for the report builder's batch self test.
#pragma once

#include <string>

#include "host/plugins.h"
#include "host/types.h"
#include "report/report_builder_dialog.h"

namespace cinema {

inline constexpr Int32 kReportBuilderCommandId = 1070268;
inline constexpr const char* kReportBuilderHelp =
    "Build a PDF report of the installation: a header, text, frames rendered from the scene and the "
    "projectors, and tables filled from the scene and the projector database.";

// The switches of the batch self test; one instance per process (GetReportTestSwitches).
struct ReportTestSwitches {
    std::string testPath;   // bytes as the host passes them; not empty: the test is to run
    std::string sceneName;  // empty: no scene phase
    bool render = false;
    bool startupReached = false;  // the host reported the end of its start-up
};

ReportTestSwitches& GetReportTestSwitches();

// Reads "-qz_report_test", "-qz_report_scene" (each followed by its value, or with "=" and the value) and
// "-qz_report_render", exactly and case-sensitively, first to last; null entries are skipped. Starts the
// self test when start-up was already reached. True when a test path is set at the end of the scan.
bool ParseReportCommandLine(Int32 count, const char* const* args);

// The command: it holds the one window object, opened and closed any number of times, never rebuilt.
class ReportBuilderCommand : public CommandData {
public:
    // Opens the window non-modally at 1320 x 880; the same request whether or not it is open.
    bool Execute(BaseDocument* doc) override;
    Int32 GetState(BaseDocument* doc) override { return CMD_ENABLED; }
    // Reopens the window the host kept in its layout.
    bool RestoreLayout(void* secret) override;

    ReportBuilderDialog& Window() { return window_; }

private:
    ReportBuilderDialog window_;
};

// Installs the command (plug-in id 1070268, icon 7); the start-up's last step.
bool RegisterReportBuilderCommand();

}  // namespace cinema
