/*
 * Reads the self-test switches from the command line, and registers the command that opens the
 * report window. The switches go into one process-wide record that also tells whether start-up was
 * reached, which decides if parsing starts the self test at once. The command owns its dialog, so
 * a normal opening and a layout restore act on the same window object, and both turn a standard
 * exception into a false result.
 */
#include "report/report_builder_command.h"

#include <cstring>
#include <exception>
#include <new>
#include <string_view>

#include "host/bitmap.h"
#include "registration.h"
#include "report/batch/report_batch.h"
#include "resources/command_icons.h"
#include "resources/window_layout.h"

namespace cinema {

namespace {

constexpr std::string_view kTestSwitch = "-qz_report_test";
constexpr std::string_view kSceneSwitch = "-qz_report_scene";
constexpr std::string_view kRenderSwitch = "-qz_report_render";

// The value of "switch=value" when `arg` begins with the switch and "="; false otherwise.
bool ValueAfterEquals(std::string_view arg, std::string_view name, std::string& value) {
    // The size test guards the read of the character after the name. "-qz_report_test=out" yields
    // "out", while "-qz_report_testing=x" fails because "i" stands where "=" must be.
    if (arg.size() <= name.size() || arg.substr(0, name.size()) != name || arg[name.size()] != '=')
        return false;
    // An empty value is stored too, so a later "-qz_report_test=" clears an earlier path.
    value.assign(arg.substr(name.size() + 1));
    return true;
}

void ScanSwitches(Int32 count, const char* const* args, ReportTestSwitches& switches) {
    for (Int32 i = 0; i < count; ++i) {
        if (!args[i]) continue;
        const std::string_view arg(args[i]);
        // A switch that needs a value but stands last, or before a null entry, is ignored.
        const bool has_next = i + 1 < count && args[i + 1];
        if (arg == kTestSwitch && has_next) {
            // Stepping over the value keeps it from being read as a switch: after
            // "-qz_report_test", the argument "-qz_report_render" becomes the path and does not
            // turn rendering on.
            switches.testPath = args[++i];
        } else if (ValueAfterEquals(arg, kTestSwitch, switches.testPath)) {
        } else if (arg == kSceneSwitch && has_next) {
            switches.sceneName = args[++i];
        } else if (ValueAfterEquals(arg, kSceneSwitch, switches.sceneName)) {
        } else if (arg == kRenderSwitch) {
            switches.render = true;
        }
    }
}

}  // namespace

ReportTestSwitches& GetReportTestSwitches() {
    static ReportTestSwitches switches;
    return switches;
}

bool ParseReportCommandLine(Int32 count, const char* const* args) {
    ReportTestSwitches& switches = GetReportTestSwitches();
    bool scanned = true;
    if (args) {
        try {
            ScanSwitches(count, args, switches);
        } catch (const std::bad_alloc&) {
            // Switches stored before the memory ran out are kept, but the call returns false.
            scanned = false;
        }
    }
    const bool has_test = !switches.testPath.empty();
    if (switches.startupReached) RunReportSelfTest();
    return scanned && has_test;
}

bool ReportBuilderCommand::Execute(BaseDocument* doc) {
    try {
        return window_.Open(DLG_TYPE::ASYNC, kReportBuilderCommandId, -1, -1, kReportWindowWidth,
                            kReportWindowHeight, 0, 0);
    } catch (const std::exception&) {
        return false;
    }
}

bool ReportBuilderCommand::RestoreLayout(void* secret) {
    try {
        DialogLayoutData fallback{kReportBuilderCommandId, 0, -1, -1, kReportWindowWidth,
                                  kReportWindowHeight};
        return window_.RestoreLayout(kReportBuilderCommandId, 0, SavedLayoutOrDefault(secret, fallback));
    } catch (const std::exception&) {
        return false;
    }
}

bool RegisterReportBuilderCommand() {
    auto* command = new (std::nothrow) ReportBuilderCommand();
    if (!command) return false;
    BaseBitmap* icon = GetCommandIcon(kIconReport);
    const bool registered = RegisterCommandPlugin(kReportBuilderCommandId, "Installation Report", 0, icon,
                                                  kReportBuilderHelp, command);
    // The icon is released after registration whether or not that succeeded; a null icon is passed
    // on and needs no release.
    if (icon) BaseBitmap::Free(icon);
    return registered;
}

}  // namespace cinema
