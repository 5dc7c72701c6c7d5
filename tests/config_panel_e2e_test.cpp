// The "Projector Configuration" panel from the command line: halyx-host opens a venue, runs command 1069549
// and the dialog script selects projectors, drives the floating panel, takes its snapshots and reads its
// texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "file_kinds.h"
#include "halyx_build_paths.h"
#include "host_run.h"
#include "shown_texts.h"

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
    std::string ReadText(const std::string& name) const { return halyx_test::ReadWhole(dir_ / name); }
    std::pair<int, int> PngSize(const std::string& name) const { return PngFileSize(dir_ / name); }
    static std::string Facade() {
        return (fs::path(HALYX_SOURCE_DIR) / "examples/venues/outdoor_facade.json").string();
    }
    fs::path dir_;
};

TEST_F(ConfigPanelE2E, TheScriptDrivesBothContentsAndCloses) {
    // Without a projector the panel has nothing to edit; with one, the type switches the content, and
    // "Apply" writes it and closes the panel.
    Write("panel.json", R"({"dialogs": [{"id": 1069549, "steps": [
        {"snapshot": "empty.png"}, {"select": ["Facade 1"]},
        {"combo": 1, "gadget": 1000}, {"combo": 2, "gadget": 1131}, {"value": 44, "gadget": 1112},
        {"snapshot": "custom.png"},
        {"click": 1200}]}]})");
    const HostRunResult run =
        RunHostProgram("-open " + Facade() + " -command 1069549 -dialog_script panel.json", dir_);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    for (const char* png : {"empty.png", "custom.png"}) {
        const auto [width, height] = PngSize(png);
        EXPECT_EQ(width, 380) << png;
        EXPECT_GE(height, 360) << png;
    }
}

// What a user does first: a projector selected by name. A first run makes Facade 4 a custom projector in the
// panel and saves the scene; the second opens it, selects Facade 1 (the catalogue's series, model and
// datasheet), then Facade 4 (the custom sheet, scrolled to its end with the wheel), types into a number
// field, and reads back the texts the panel shows.
TEST_F(ConfigPanelE2E, TheSelectedProjectorsShowTheirDatabaseContentAndCustomSheet) {
    Write("custom.json", R"({"dialogs": [{"id": 1069549, "steps": [
        {"select": ["Facade 4"]}, {"combo": 1, "gadget": 1000}, {"click": 1200}]}]})");
    HostRunResult run = RunHostProgram(
        "-open " + Facade() + " -command 1069549 -dialog_script custom.json -save custom_scene.json", dir_);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    Write("panel.json", R"({"dialogs": [{"id": 1069549, "steps": [
        {"texts": "none.txt"},
        {"select": ["Facade 1"]}, {"snapshot": "database.png"}, {"texts": "database.txt"},
        {"select": ["Facade 4"]}, {"snapshot": "custom.png"}, {"texts": "custom.txt"},
        {"wheel": 1002, "delta": -2400}, {"type": "abc", "gadget": 1155}, {"type": "4,5", "gadget": 1155},
        {"snapshot": "custom_end.png"}, {"texts": "custom_end.txt"},
        {"close": true}]}]})");
    run = RunHostProgram("-open custom_scene.json -command 1069549 -dialog_script panel.json", dir_);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // The panel's own refusal of the typed text reached the user.
    EXPECT_NE(run.output.find("Diameter (cm): \"abc\" is not a number"), std::string::npos) << run.output;
    for (const char* png : {"database.png", "custom.png", "custom_end.png"}) {
        const auto [width, height] = PngSize(png);
        EXPECT_EQ(width, 380) << png;
        EXPECT_GE(height, 360) << png;
    }
    const struct {
        const char* file;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    } cases[] = {
        {"none.txt", {"No projector selected", "From database", "Apply", "Close"}, {"Facade 1"}},
        {"database.txt",
         {"Facade 1", "Database", "SERIES", "MODEL", "SPECIFICATIONS", "Frame:", "Tabs visible in AM",
          "Show all"},
         {"No projector selected", "Width (cm)"}},
        {"custom.txt",
         {"Facade 4", "Custom", "Projector body", "Width (cm)", "Matrix", "Resolution H (px)", "1920"},
         {"SERIES", "Diameter (cm)"}},
        // Scrolled to its end, the sheet shows the frame's fields and no longer the body's.
        {"custom_end.txt",
         {"Facade 4", "Frame", "Enable frame", "Diameter (cm)", "4.5", "Apply (1)"},
         {"Projector body", "Brightness (lm)"}},
    };
    for (const auto& c : cases) {
        const std::string texts = ReadText(c.file);
        for (const char* text : c.shown)
            EXPECT_NE(texts.find(std::string("\t") + text + "\n"), std::string::npos)
                << c.file << ": " << text;
        for (const char* text : c.hidden)
            EXPECT_EQ(texts.find(std::string("\t") + text + "\n"), std::string::npos)
                << c.file << ": " << text;
    }
    // The database content shows Facade 1's brand, series and model from the catalogue, and its datasheet.
    const std::string database = ReadText("database.txt");
    for (const char* text :
         {"\tCorvessa\n", "\tDravon\n", "\tDravon 30 4K\n", "\tRESOLUTION\n", "\t1920 x 1200\n"})
        EXPECT_NE(database.find(text), std::string::npos) << text << "\n" << database;
}

// The panel as a user reads it at the interface's scale and at twice it: with nothing selected, on
// Facade 1's catalogue page and on the custom sheet of the small venue's "Left projector". Every text lies
// in its gadget, row or cell, none over another, and no figure is cut short.
TEST_F(ConfigPanelE2E, TheTextsFitTheirBoxesAndNeverOverlapAtBothScales) {
    const std::string venue = (fs::path(HALYX_SOURCE_DIR) / "examples/scenes/small_venue.json").string();
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const std::string environment = "HALYX_INTERFACE_SCALE=" + std::to_string(scale) + " ";
        const std::string s = std::to_string(scale);
        Write("facade" + s + ".json", R"({"dialogs": [{"id": 1069549, "steps": [
            {"snapshot": "none)" + s + R"(.png"}, {"texts": "none)" +
                                          s + R"(.txt"},
            {"combo": 1, "gadget": 1000}, {"texts": "none_typed)" +
                                          s + R"(.txt"},
            {"select": ["Facade 1"]}, {"snapshot": "facade)" +
                                          s + R"(.png"}, {"texts": "facade)" + s + R"(.txt"},
            {"close": true}]}]})");
        HostRunResult run = RunHostProgram(
            "-open " + Facade() + " -command 1069549 -dialog_script facade" + s + ".json", dir_, environment);
        ASSERT_EQ(run.exit_code, 0) << run.output;
        Write("custom" + s + ".json", R"({"dialogs": [{"id": 1069549, "steps": [
            {"select": ["Left projector"]}, {"combo": 1, "gadget": 1000},
            {"snapshot": "custom)" + s + R"(.png"}, {"texts": "custom)" +
                                          s + R"(.txt"}, {"close": true}]}]})");
        run = RunHostProgram("-open " + venue + " -command 1069549 -dialog_script custom" + s + ".json", dir_,
                             environment);
        ASSERT_EQ(run.exit_code, 0) << run.output;
        for (const char* png : {"none", "facade", "custom"})
            EXPECT_EQ(PngSize(png + s + ".png").first, 380 * scale) << png;
        for (const char* file : {"none", "facade", "custom"})
            EXPECT_EQ(halyx_test::LayoutFaults(dir_ / (file + s + ".txt")), "") << file;

        // Without a projector the gadgets are disabled (the type stays), and the sheet says what to do.
        const auto none = halyx_test::ReadShownTexts(dir_ / ("none_typed" + s + ".txt"));
        EXPECT_NE(halyx_test::FindShownText(none, "From database"), nullptr);
        EXPECT_NE(halyx_test::FindShownText(none, "Select a projector to configure it."), nullptr);
        // The catalogue page shows the lumens whole, over two lines where the cell is narrow.
        const std::string facade = ReadText("facade" + s + ".txt");
        EXPECT_NE(facade.find("30900"), std::string::npos) << facade;
        // The custom sheet's number fields stand in one column.
        std::set<int> field_x;
        for (const halyx_test::ShownText& t : halyx_test::ReadShownTexts(dir_ / ("custom" + s + ".txt")))
            if (t.gadget >= 1112 && t.gadget <= 1155 && t.gadget != 1131) field_x.insert(t.x);
        EXPECT_EQ(field_x.size(), 1u) << ReadText("custom" + s + ".txt");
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
