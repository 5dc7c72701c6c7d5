#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "host_run.h"
#include "halyx_build_paths.h"

namespace {

const std::filesystem::path kVenue =
    std::filesystem::path(HALYX_SOURCE_DIR) / "examples" / "scenes" / "small_venue.json";

// A folder of its own under the test output, emptied first.
std::filesystem::path Folder(const std::string& name) {
    const auto folder = std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(SceneFileE2E, AVenueOpensAndComesBackWithItsDefaults) {
    const auto folder = Folder("scene-e2e");
    const auto saved = folder / "full.json";
    const HostRunResult r =
        RunHostProgram("-scene '" + kVenue.string() + "' -save_scene '" + saved.string() + "'");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::ifstream in(saved);
    const nlohmann::json doc = nlohmann::json::parse(in);
    EXPECT_EQ(doc["format"], "halyx.scene");
    const nlohmann::json& stage = doc["objects"][0];
    EXPECT_EQ(stage["name"], "Stage");
    const nlohmann::json& left = stage["children"][0];
    EXPECT_EQ(left["type"], 1067157);
    EXPECT_EQ(left["matrix"]["off"], nlohmann::json::parse("[-250.0, 450.0, -1200.0]"));
    // The venue's own entry over the defaults a new projector writes.
    bool width = false, body = false;
    for (const auto& entry : left["data"]) {
        if (entry["id"] == 2002) width = entry["real"] == 400.0;
        if (entry["id"] == 5102) body = entry["real"] == 80.0;
    }
    EXPECT_TRUE(width);
    EXPECT_TRUE(body);
    EXPECT_EQ(left["node"]["level"], 1);
    // What was saved opens again.
    const HostRunResult again = RunHostProgram("-scene '" + saved.string() + "'");
    EXPECT_EQ(again.exit_code, 0) << again.output;
    std::filesystem::remove_all(folder);
}

TEST(SceneFileE2E, AFileThatDoesNotReadNamesItsElement) {
    const auto folder = Folder("scene-e2e-bad");
    std::ofstream(folder / "bad.json")
        << R"({"format": "halyx.scene", "version": 1, "objects": [{"type": 5140, "children": [{"type": 1067157,)"
           R"( "data": [{"id": 2002, "reel": 400}]}]}]})";
    const HostRunResult r = RunHostProgram("-scene '" + (folder / "bad.json").string() + "'");
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_NE(r.output.find("objects[0].children[0].data[0].reel: unknown kind \"reel\""), std::string::npos)
        << r.output;
    const HostRunResult missing = RunHostProgram("-scene");
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_NE(missing.output.find("-scene needs a file"), std::string::npos) << missing.output;
    std::filesystem::remove_all(folder);
}

}  // namespace
