// The "Projector Search" window as a user drives it from the command line: halyx-host -command 1069548 with a
// dialog script that types a query and takes a picture of the whole window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "file_kinds.h"
#include "halyx_build_paths.h"
#include "host_run.h"
#include "shown_texts.h"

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
    std::string ReadText(const std::string& name) const { return halyx_test::ReadWhole(dir_ / name); }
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

// The window as a user reads it at the interface's scale and at twice it: the results of a query with the
// first model's datasheet and lens list, then three models pinned (their dots pressed where the rows show
// them) and the compare page. Every text lies in its gadget, column, row or cell, none over another, and no
// figure is cut short.
TEST_F(SearchE2E, TheTextsFitTheirBoxesAndNeverOverlapAtBothScales) {
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const std::string s = std::to_string(scale);
        const std::string environment = "HALYX_INTERFACE_SCALE=" + s + " ";
        const std::string query = R"({"type": "brand=aldrion", "gadget": 1000})";
        Write("results" + s + ".json", R"({"dialogs": [{"id": 1069548, "steps": [)" + query +
                                           R"(, {"snapshot": "results)" + s +
                                           R"(.png"}, {"texts": "results)" + s + R"(.txt"}]}]})");
        HostRunResult run =
            RunHostProgram("-command 1069548 -dialog_script results" + s + ".json", dir_, environment);
        ASSERT_EQ(run.exit_code, 0) << run.output;
        EXPECT_EQ(PngSize("results" + s + ".png"), std::make_pair(1240 * scale, 860 * scale));
        EXPECT_EQ(halyx_test::LayoutFaults(dir_ / ("results" + s + ".txt")), "");
        const auto results = halyx_test::ReadShownTexts(dir_ / ("results" + s + ".txt"));
        // The datasheet's chip is whole, the selected lens's name too.
        const std::string shown = ReadText("results" + s + ".txt");
        EXPECT_NE(shown.find("0.80\""), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Standard zoo..."), std::string::npos) << shown;

        // The rows' dots lie in the table's pin column, left of the model names; the compare tab is found
        // by its caption.
        const halyx_test::ShownText* header = halyx_test::FindShownText(results, "MODEL");
        const halyx_test::ShownText* tab = halyx_test::FindShownText(results, "Compare");
        ASSERT_TRUE(header && tab);
        std::string pins;
        for (const char* model : {"Orvel 8", "Kestra 5", "Kestra 3"}) {
            const halyx_test::ShownText* row = halyx_test::FindShownText(results, model);
            ASSERT_NE(row, nullptr) << model;
            pins += R"({"area": 1015, "x": )" + std::to_string(18 * scale) + R"(, "y": )" +
                    std::to_string(row->y + row->height / 2 - header->box_y) + "}, ";
        }
        const std::string compare_tab = R"({"area": 1012, "x": )" +
                                        std::to_string(tab->x + tab->width / 2 - tab->box_x) + R"(, "y": )" +
                                        std::to_string(tab->y + tab->height / 2 - tab->box_y) + "}";
        Write("compare" + s + ".json", R"({"dialogs": [{"id": 1069548, "steps": [)" + query + ", " + pins +
                                           compare_tab + R"(, {"snapshot": "compare)" + s +
                                           R"(.png"}, {"texts": "compare)" + s + R"(.txt"}]}]})");
        run = RunHostProgram("-command 1069548 -dialog_script compare" + s + ".json", dir_, environment);
        ASSERT_EQ(run.exit_code, 0) << run.output;
        EXPECT_EQ(halyx_test::LayoutFaults(dir_ / ("compare" + s + ".txt")), "");
        const auto compare = halyx_test::ReadShownTexts(dir_ / ("compare" + s + ".txt"));
        for (const char* text : {"Compare", "3", "DIMENSIONS", "Orvel 8", "Kestra 5", "Kestra 3"})
            EXPECT_NE(halyx_test::FindShownText(compare, text), nullptr) << text;
    }
}

// A window restored from a layout the host saved none of opens as its command opens it.
TEST_F(SearchE2E, AWindowRestoredWithoutASavedLayoutOpensAtItsDefaultSize) {
    const struct {
        int command;
        int width, height;  // 0: at least the default height, taller where the content needs it
    } windows[] = {{1069548, 1240, 860}, {1069967, 500, 560}, {1069549, 380, 0}, {1070268, 1320, 880}};
    for (const auto& w : windows) {
        SCOPED_TRACE(w.command);
        const std::string id = std::to_string(w.command);
        Write(id + ".json",
              R"({"dialogs": [{"id": )" + id + R"(, "steps": [{"snapshot": ")" + id + R"(.png"}]}]})");
        const HostRunResult run =
            RunHostProgram("-restore_layout " + id + " -dialog_script " + id + ".json", dir_);
        ASSERT_EQ(run.exit_code, 0) << run.output;
        const auto [width, height] = PngSize(id + ".png");
        EXPECT_EQ(width, w.width);
        if (w.height > 0) {
            EXPECT_EQ(height, w.height);
        } else {
            EXPECT_GE(height, 360);
        }
    }
}

}  // namespace
