// The "Projector Search" window as a user drives it from the command line: halyx-host -command 1069548 with a
// dialog script that types a query and takes a picture of the whole window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "halyx_build_paths.h"
#include "host_run.h"

namespace {

namespace fs = std::filesystem;

class SearchE2E : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(HALYX_TEST_OUTPUT_DIR) / "search-e2e" /
               testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void Write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
    std::pair<int, int> PngSize(const std::string& name) const { return PngFileSize(dir_ / name); }
    fs::path dir_;
};

TEST_F(SearchE2E, TheScriptedWindowIsPicturedWholeAndTheRunEnds) {
    Write("search.json", R"({"dialogs": [{"id": 1069548, "steps": [
        {"type": "brand=aldrion lumens>=8000", "gadget": 1000}, {"snapshot": "search_window.png"}]}]})");
    const HostRunResult run = RunHostProgram("-command 1069548 -dialog_script search.json", dir_);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(PngSize("search_window.png"), std::make_pair(1240, 860));

    Write("bad.json", R"({"dialogs": [{"id": 1069548, "steps": [{"type": "x", "gadget": 4242}]}]})");
    const HostRunResult bad = RunHostProgram("-command 1069548 -dialog_script bad.json", dir_);
    EXPECT_NE(bad.exit_code, 0);
    EXPECT_NE(bad.output.find("4242"), std::string::npos) << bad.output;
}

}  // namespace
