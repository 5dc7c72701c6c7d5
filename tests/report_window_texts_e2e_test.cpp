// The "Installation Report" window as a user reads it: halyx-host opens a venue, runs command 1070268, and
// the dialog script fills the report with the demo content, renders its frames and reads the texts the
// window's canvas shows, at the interface's scale and at twice it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "halyx_build_paths.h"
#include "host_run.h"
#include "shown_texts.h"

namespace {

namespace fs = std::filesystem;

class ReportWindowTextsE2E : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(HALYX_TEST_OUTPUT_DIR) / "report-window-texts-e2e" /
               testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void Write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
    fs::path dir_;
};

// The top bar's buttons are pressed where their captions show (the window's area fills the window). Every
// text of the page view lies in its box and none over another: the block buttons stand beside the blocks,
// clear of the tables' first rows.
TEST_F(ReportWindowTextsE2E, TheTextsFitTheirBoxesAndNeverOverlapOnBothVenuesAtBothScales) {
    for (const char* venue_name : {"conference_hall", "outdoor_facade"}) {
        const std::string venue =
            Quoted(fs::path(HALYX_SOURCE_DIR) / "examples" / "venues" / (std::string(venue_name) + ".json"));
        for (const int scale : {1, 2}) {
            SCOPED_TRACE(std::string(venue_name) + " at " + std::to_string(scale));
            const std::string name = std::string(venue_name) + std::to_string(scale);
            const std::string environment = "HALYX_INTERFACE_SCALE=" + std::to_string(scale) + " ";
            Write(name + "_bar.json",
                  R"({"dialogs": [{"id": 1070268, "steps": [{"texts": ")" + name + R"(_bar.txt"}]}]})");
            HostRunResult run =
                RunHostProgram("-open " + venue + " -command 1070268 -dialog_script " + name + "_bar.json",
                               dir_, environment);
            ASSERT_EQ(run.exit_code, 0) << run.output;
            const auto bar = halyx_test::ReadShownTexts(dir_ / (name + "_bar.txt"));
            std::string presses;
            for (const char* button : {"Demo content", "Render all"}) {
                const halyx_test::ShownText* t = halyx_test::FindShownText(bar, button);
                ASSERT_NE(t, nullptr) << button;
                presses += R"({"area": 2000, "x": )" + std::to_string(t->x + t->width / 2) + R"(, "y": )" +
                           std::to_string(t->y + t->height / 2) + "}, ";
            }
            Write(name + ".json", R"({"dialogs": [{"id": 1070268, "steps": [)" + presses +
                                      R"({"tick": 3000}, {"snapshot": ")" + name + R"(.png"}, {"texts": ")" +
                                      name + R"(.txt"}]}]})");
            run = RunHostProgram("-open " + venue + " -command 1070268 -dialog_script " + name + ".json",
                                 dir_, environment);
            ASSERT_EQ(run.exit_code, 0) << run.output;
            EXPECT_EQ(PngFileSize(dir_ / (name + ".png")), std::make_pair(1320 * scale, 880 * scale));
            const auto texts = halyx_test::ReadShownTexts(dir_ / (name + ".txt"));
            for (const char* shown : {"Overview", "Placement", "PROJECTOR", "THROW", "LUX"})
                EXPECT_NE(halyx_test::FindShownText(texts, shown), nullptr) << shown;
            EXPECT_EQ(halyx_test::LayoutFaults(dir_ / (name + ".txt")), "");
        }
    }
}

}  // namespace
