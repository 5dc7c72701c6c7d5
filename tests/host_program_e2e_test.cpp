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
    EXPECT_EQ(r.output.find("Plugin path:"), std::string::npos) << r.output;
}

TEST(HostProgramE2E, MissingPluginRootFailsToLoad) {
    const auto empty = std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / "empty-plugin-root";
    std::filesystem::create_directories(empty);
    const RunResult r = RunHost("-plugin_root " + empty.string());
    EXPECT_EQ(r.exit_code, 2) << r.output;
    EXPECT_NE(r.output.find("cannot load the plugin module"), std::string::npos) << r.output;
}

}  // namespace
