// The "Projector Configuration" panel from the command line: halyx-host opens a venue, runs command 1069549
// and the dialog script drives the floating panel and takes its snapshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "halyx_build_paths.h"
#include "host_run.h"

namespace {

namespace fs = std::filesystem;

class ConfigPanelE2E : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(HALYX_TEST_OUTPUT_DIR) / "config-panel-e2e" /
               testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void Write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
    std::pair<int, int> PngSize(const std::string& name) const { return PngFileSize(dir_ / name); }
    static std::string Facade() {
        return (fs::path(HALYX_SOURCE_DIR) / "examples/venues/outdoor_facade.json").string();
    }
    fs::path dir_;
};

TEST_F(ConfigPanelE2E, TheScriptDrivesBothContentsAndCloses) {
    Write("panel.json", R"({"dialogs": [{"id": 1069549, "steps": [
        {"snapshot": "empty.png"},
        {"combo": 1, "gadget": 1000}, {"combo": 2, "gadget": 1131}, {"value": 44, "gadget": 1112},
        {"snapshot": "custom.png"},
        {"click": 1200},
        {"click": 1201}]}]})");
    const HostRunResult run =
        RunHostProgram("-open " + Facade() + " -command 1069549 -dialog_script panel.json", dir_);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    for (const char* png : {"empty.png", "custom.png"}) {
        const auto [width, height] = PngSize(png);
        EXPECT_EQ(width, 380) << png;
        EXPECT_GE(height, 360) << png;
    }
}

TEST_F(ConfigPanelE2E, StepsLeftAfterThePanelClosedFailTheRun) {
    Write("panel.json", R"({"dialogs": [{"id": 1069549, "steps": [
        {"click": 1201}, {"combo": 1, "gadget": 1000}]}]})");
    const HostRunResult run =
        RunHostProgram("-open " + Facade() + " -command 1069549 -dialog_script panel.json", dir_);
    EXPECT_EQ(run.exit_code, 2) << run.output;
}

}  // namespace
