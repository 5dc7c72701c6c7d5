// The installation report window exported as a user exports it, from the command line: halyx-host opens the
// conference hall, runs command 1070268, and the dialog script fills the report with its demo content,
// renders it, presses "Export PDF" and answers the host's file dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "halyx_build_paths.h"
#include "host_run.h"

namespace {

namespace fs = std::filesystem;

class ReportWindowExportE2E : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(HALYX_TEST_OUTPUT_DIR) / "report-window-export-e2e" /
               testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void Write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
    static std::string Hall() {
        return (fs::path(HALYX_SOURCE_DIR) / "examples/venues/conference_hall.json").string();
    }
    fs::path dir_;
};

// The window's top bar at its default width of 1320: "Demo content" at x 981, "Render all" at 1189 and
// "Export PDF" at 1270, all on the line y 19. The first export is cancelled in the file dialog and writes
// nothing; the second writes the file answered, its ".pdf" added.
TEST_F(ReportWindowExportE2E, TheHallsReportIsExportedThroughTheFileDialog) {
    Write("export.json", R"({"dialogs": [{"id": 1070268, "steps": [
        {"area": 2000, "x": 981, "y": 19},
        {"area": 2000, "x": 1189, "y": 19},
        {"tick": 3000},
        {"file_answer": null},
        {"area": 2000, "x": 1270, "y": 19},
        {"file_answer": "hall_report"},
        {"area": 2000, "x": 1270, "y": 19}]}]})");
    const HostRunResult run =
        RunHostProgram("-open " + Hall() + " -command 1070268 -dialog_script export.json", dir_);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("[save dialog] Export PDF"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("PDF exported ("), std::string::npos) << run.output;
    ASSERT_TRUE(fs::exists(dir_ / "hall_report.pdf")) << run.output;
    EXPECT_FALSE(fs::exists(dir_ / "hall_report"));
    const HostRunResult check = RunProgram("qpdf --check '" + (dir_ / "hall_report.pdf").string() + "'");
    EXPECT_EQ(check.exit_code, 0) << check.output;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos) << check.output;
    // The demo content of the hall, not an empty report.
    const HostRunResult text = RunProgram("pdftotext '" + (dir_ / "hall_report.pdf").string() + "' -");
    ASSERT_EQ(text.exit_code, 0) << text.output;
    EXPECT_NE(text.output.find("Video installation \xE2\x80\x94 projection plan"), std::string::npos)
        << text.output.substr(0, 2000);
    EXPECT_NE(text.output.find("conference_hall"), std::string::npos) << text.output.substr(0, 2000);
}

}  // namespace
