// The "Projector Manager" as a user drives it from the command line: halyx-host -open the outdoor facade
// -command 1069967 with a dialog script of mouse presses and drags in the window, the scene saved, and the
// saved scene opened again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "halyx_build_paths.h"
#include "host_run.h"
#include "shown_texts.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class ManagerE2E : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(HALYX_TEST_OUTPUT_DIR) / "manager-e2e" /
               testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void Write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
    std::string ReadText(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::pair<int, int> PngSize(const std::string& name) const { return PngFileSize(dir_ / name); }
    // Each projector of the saved scene by name: its row-state entries (id -> value).
    std::map<std::string, std::map<int, json>> Projectors(const std::string& name) const {
        std::ifstream in(dir_ / name);
        const json scene = json::parse(in);
        std::map<std::string, std::map<int, json>> out;
        std::function<void(const json&)> walk = [&](const json& objects) {
            for (const json& o : objects) {
                if (o.value("type", 0) == 1067157) {
                    auto& entries = out[o.value("name", std::string())];
                    for (const json& e : o["data"]) {
                        const int id = e["id"];
                        if (id >= 9100 && id <= 9107) {
                            for (auto it = e.begin(); it != e.end(); ++it) {
                                if (it.key() != "id") entries[id] = it.value();
                            }
                        }
                    }
                }
                if (o.contains("children")) walk(o["children"]);
            }
        };
        walk(scene["objects"]);
        return out;
    }
    fs::path dir_;
};

// The x in the rows area (2001) of a control column's middle, from the caption the window shows over it
// (the area spans the window from its left edge).
int ColumnMiddle(const std::vector<halyx_test::ShownText>& texts, const std::string& caption) {
    const halyx_test::ShownText* t = halyx_test::FindShownText(texts, caption);
    return t ? t->box_x + t->box_width / 2 : -1;
}

// Rows of the window at the host's fonts: the column header, then rows 15 pixels apart; row i is centred at
// y = 21 + 15 i in the rows area (2001). The lock and solo columns are found under their captions, as a user
// finds them. The action bar (2002) holds "Group" at its left. The last press, on the collapsed group's
// header, clears the selection, which the saved scene does not keep.
TEST_F(ManagerE2E, GroupLockSoloRenameAndCollapseSurviveSaveAndReopen) {
    const fs::path venue = fs::path(HALYX_SOURCE_DIR) / "examples" / "venues" / "outdoor_facade.json";
    Write("look.json", R"({"dialogs": [{"id": 1069967, "steps": [{"texts": "columns.txt"}]}]})");
    const HostRunResult looked =
        RunHostProgram("-open '" + venue.string() + "' -command 1069967 -dialog_script look.json", dir_);
    ASSERT_EQ(looked.exit_code, 0) << looked.output;
    const auto columns = halyx_test::ReadShownTexts(dir_ / "columns.txt");
    const int lock = ColumnMiddle(columns, "LK"), solo = ColumnMiddle(columns, "SO");
    ASSERT_GT(lock, 0);
    ASSERT_GT(solo, lock);
    Write("work.json", R"({"dialogs": [{"id": 1069967, "steps": [
        {"area": 2001, "x": 60, "y": 21},
        {"text_answer": "North"},
        {"area": 2002, "x": 25, "y": 11},
        {"drag": 2001, "path": [[60, 51], [60, 44], [60, 30], [60, 21], [60, 21]]},
        {"area": 2001, "x": )" +
                           std::to_string(lock) + R"(, "y": 66},
        {"area": 2001, "x": )" +
                           std::to_string(solo) + R"(, "y": 81},
        {"area": 2001, "x": 60, "y": 66, "double": true},
        {"type": "Facade 3 spare", "gadget": 2001},
        {"key": "enter", "gadget": 2001},
        {"area": 2001, "x": 5, "y": 21},
        {"area": 2001, "x": 60, "y": 21},
        {"snapshot": "worked.png"}]}]})");
    const HostRunResult run = RunHostProgram(
        "-open '" + venue.string() + "' -command 1069967 -dialog_script work.json -save copy.json", dir_);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(PngSize("worked.png"), std::make_pair(500, 560));

    const auto projectors = Projectors("copy.json");
    ASSERT_EQ(projectors.size(), 4u);
    EXPECT_EQ(projectors.at("Facade 1").at(9106), "North");
    EXPECT_EQ(projectors.at("Facade 2").at(9106), "North");
    EXPECT_EQ(projectors.at("Facade 3 spare").count(9106), 0u);
    EXPECT_EQ(projectors.at("Facade 3 spare").at(9104), 1);
    EXPECT_EQ(projectors.at("Facade 4").at(9105), 1);
    EXPECT_EQ(projectors.at("Facade 1").at(9107), 1);  // muted by the solo of Facade 4

    // The copy opens as a scene of its own, and the window shows the same rows.
    Write("look.json", R"({"dialogs": [{"id": 1069967, "steps": [{"snapshot": "reopened.png"}]}]})");
    const HostRunResult opened =
        RunHostProgram("-open copy.json -command 1069967 -dialog_script look.json", dir_);
    ASSERT_EQ(opened.exit_code, 0) << opened.output;
    EXPECT_NE(opened.output.find("Projector \"Facade 3 spare\""), std::string::npos) << opened.output;
    EXPECT_EQ(PngSize("reopened.png"), std::make_pair(500, 560));
    EXPECT_TRUE(ReadText("reopened.png") == ReadText("worked.png"));
}

TEST_F(ManagerE2E, ACasingColourFromTheChooser) {
    const fs::path venue = fs::path(HALYX_SOURCE_DIR) / "examples" / "venues" / "outdoor_facade.json";
    Write("look.json", R"({"dialogs": [{"id": 1069967, "steps": [{"texts": "columns.txt"}]}]})");
    const HostRunResult looked =
        RunHostProgram("-open '" + venue.string() + "' -command 1069967 -dialog_script look.json", dir_);
    ASSERT_EQ(looked.exit_code, 0) << looked.output;
    const std::string colour =
        std::to_string(ColumnMiddle(halyx_test::ReadShownTexts(dir_ / "columns.txt"), "COL"));
    Write("colour.json", R"({"dialogs": [{"id": 1069967, "steps": [
        {"colour": [0.2, 0.4, 0.6]},
        {"area": 2001, "x": )" +
                             colour + R"(, "y": 21},
        {"area": 2001, "x": )" +
                             colour + R"(, "y": 36}]}]})");
    const HostRunResult run = RunHostProgram(
        "-open '" + venue.string() + "' -command 1069967 -dialog_script colour.json -save copy.json", dir_);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // The first press took the scripted colour; the second chooser had no answer and was cancelled.
    std::ifstream in(dir_ / "copy.json");
    const json scene = json::parse(in);
    std::map<std::string, json> casing;
    std::function<void(const json&)> walk = [&](const json& objects) {
        for (const json& o : objects) {
            if (o.value("type", 0) == 1067157) {
                for (const json& e : o["data"]) {
                    if (e["id"] == 4010) casing[o["name"]] = e["vector"];
                }
            }
            if (o.contains("children")) walk(o["children"]);
        }
    };
    walk(scene["objects"]);
    EXPECT_EQ(casing["Facade 1"], json::parse("[0.2, 0.4, 0.6]"));
    EXPECT_EQ(casing["Facade 2"], casing["Facade 3"]);
}

// The window as a user reads it at the interface's scale and at twice it: the evaluated facade with two of
// its projectors grouped as "North". Every text lies in its column, row or pill, none over another, and
// the window keeps its default size in the interface's units.
TEST_F(ManagerE2E, TheTextsFitTheirBoxesAndNeverOverlapAtBothScales) {
    const fs::path venue = fs::path(HALYX_SOURCE_DIR) / "examples" / "venues" / "outdoor_facade.json";
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const auto at = [scale](int v) { return std::to_string(v * scale); };
        const std::string name = "scale" + std::to_string(scale);
        Write(name + ".json", R"({"dialogs": [{"id": 1069967, "steps": [
            {"area": 2001, "x": )" +
                                  at(60) + R"(, "y": )" + at(21) + R"(},
            {"area": 2001, "x": )" +
                                  at(60) + R"(, "y": )" + at(36) + R"(, "shift": true},
            {"text_answer": "North"},
            {"area": 2002, "x": )" +
                                  at(25) + R"(, "y": )" + at(11) + R"(},
            {"snapshot": ")" + name +
                                  R"(.png"}, {"texts": ")" + name + R"(.txt"}]}]})");
        const HostRunResult run =
            RunHostProgram("-open '" + venue.string() + "' -command 1069967 -dialog_script " + name + ".json",
                           dir_, "HALYX_INTERFACE_SCALE=" + std::to_string(scale) + " ");
        ASSERT_EQ(run.exit_code, 0) << run.output;
        EXPECT_EQ(PngSize(name + ".png"), std::make_pair(500 * scale, 560 * scale));
        const auto texts = halyx_test::ReadShownTexts(dir_ / (name + ".txt"));
        for (const char* shown : {"Projector Manager", "4 / 4 ON", "CUT ALL", "CAM", "LK", "COL", "North",
                                  "2", "Facade 3", "Group", "Ungroup"})
            EXPECT_NE(halyx_test::FindShownText(texts, shown), nullptr) << shown;
        EXPECT_EQ(halyx_test::LayoutFaults(dir_ / (name + ".txt")), "");
    }
}

}  // namespace
