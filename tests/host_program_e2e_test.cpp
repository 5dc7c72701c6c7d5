#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct RunResult {
    int exit_code = -1;
    std::string output;
};

RunResult RunHost(const std::string& args) {
    const std::string command = std::string(HALYX_HOST_BIN) + " " + args + " 2>&1";
    RunResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), buf.size(), pipe)) r.output += buf.data();
    const int status = pclose(pipe);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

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
