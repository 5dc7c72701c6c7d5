/*
 * Checks how halyx-host starts, refuses arguments and prints its help, by running it as a separate
 * process and judging its exit code and text. RunHostProgram moves the plugin's start-up notices
 * out of the output, so the output can be matched from its first character and empty notices serve
 * as the sign that the plugin did not start. The tests expect 0 for a normal run or help, and 2
 * for refused arguments or a plugin that cannot be loaded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host_run.h"
#include "halyx_build_paths.h"

namespace {

using RunResult = HostRunResult;

RunResult RunHost(const std::string& args) { return RunHostProgram(args); }

TEST(HostProgramE2E, LoadsStartsAndEndsThePlugin) {
    const RunResult r = RunHost("-diagnostic");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find(std::string("Plugin path: ") + HALYX_PLUGIN_ROOT), std::string::npos) << r.output;
}

TEST(HostProgramE2E, DiagnosticOutputIsHiddenByDefault) {
    const RunResult r = RunHost("");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    // The test above looks for the same words with the switch on, so a changed wording shows up
    // there instead of passing unnoticed here.
    EXPECT_EQ(r.output.find("Plugin path:"), std::string::npos) << r.output;
}

// What neither the host program nor the plugin would do is refused before anything starts: no file is
// written, nothing of the plugin runs.
TEST(HostProgramE2E, ArgumentsNobodyWouldActOnAreRefusedBeforeTheStart) {
    const auto dir = std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / "host-program-refusals";
    // Emptied once for all rows, so a file written by one row also fails the rows after it.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string venue = std::string(HALYX_SOURCE_DIR) + "/examples/venues/conference_hall.json";
    const struct {
        std::string args;
        std::string line;
    } rows[] = {
        {"-open '" + venue + "' -rendr hall.png", "-rendr: unknown switch (did you mean -render?)"},
        {"-opne '" + venue + "'", "-opne: unknown switch (did you mean -open?)"},
        {"-qz_calc_parity=L5", "-qz_calc_parity=L5: the engine function runner reads no \"=\" form"},
        {"-qz_report_scene '" + venue + "'", "-qz_report_scene needs -qz_report_test FOLDER"},
        {"-qz_report_test out -qz_report_test=again", "-qz_report_test is given twice"},
    };
    for (const auto& row : rows) {
        const RunResult r = RunHostProgram(row.args, dir);
        EXPECT_EQ(r.exit_code, 2) << row.args << "\n" << r.output;
        // Searching backwards from position 0 can only match at the start, so a result of 0 means
        // the output begins with this line.
        EXPECT_EQ(r.output.rfind("halyx-host: " + row.line, 0), 0u) << r.output;
        // The first line break must be the last character: at index 39 in an output of 40. Empty
        // output would also satisfy this, but the check above rules it out.
        EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << r.output;  // one line
        EXPECT_TRUE(r.startup_notices.empty()) << r.startup_notices;
        EXPECT_TRUE(std::filesystem::is_empty(dir)) << row.args;
    }
}

TEST(HostProgramE2E, HelpPrintsTheSynopsisAndExitsZero) {
    for (const char* help : {"-h", "--help"}) {
        const RunResult r = RunHost(help);
        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(r.output.rfind("halyx-host [-plugin_root DIR] [-diagnostic] [-background_wait SECONDS]", 0),
                  0u)
            << r.output;
        EXPECT_NE(r.output.find("-qz_calc_parity LOT CASES REPORT"), std::string::npos) << r.output;
        // The plugin is not started.
        EXPECT_TRUE(r.startup_notices.empty()) << r.startup_notices;
    }
}

TEST(HostProgramE2E, MissingPluginRootFailsToLoad) {
    const auto empty = std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / "empty-plugin-root";
    // The folder exists but this test puts nothing in it, so the root is found and the module is
    // not.
    std::filesystem::create_directories(empty);
    const RunResult r = RunHost("-plugin_root " + empty.string());
    EXPECT_EQ(r.exit_code, 2) << r.output;
    EXPECT_NE(r.output.find("cannot load the plugin module"), std::string::npos) << r.output;
}

}  // namespace
