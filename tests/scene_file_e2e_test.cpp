/*
 * Runs the host from the command line on scene files and judges it from outside, by its exit code,
 * its printed text and the files it leaves. One test takes a venue through load and save and reads
 * the saved JSON back; the others feed it misspelt, extreme or impossible scenes and expect an
 * answer that names the cause. The expected codes separate the outcomes: 0 for a scene that is
 * taken, 2 for a missing argument, 5 for a scene that is refused on reading, 6 for a picture that
 * is refused. Each test works in a folder with its own name, emptied before use and removed at its
 * end.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host_run.h"
#include "halyx_build_paths.h"

namespace {

const std::filesystem::path kVenue =
    std::filesystem::path(HALYX_SOURCE_DIR) / "examples" / "scenes" / "small_venue.json";

// A folder of its own under the test output, emptied first.
std::filesystem::path Folder(const std::string& name) {
    // The name has to be unique among the tests, because whatever the folder already holds is
    // deleted.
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
    // An ASSERT, since the parsing below needs the saved file; leaving here also skips the removal
    // at the end, so the folder stays until the next run empties it.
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
    // Entries are looked up by id, so their order in the saved file is free. Both flags start
    // false, so a missing entry fails the test just as a wrong value does.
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
    // The misspelt key "reel" sits three levels deep, so the expected message has to carry the
    // whole path with zero-based indices: objects[0].children[0].data[0].reel.
    std::ofstream(folder / "bad.json")
        << R"({"format": "halyx.scene", "version": 1, "objects": [{"type": 5140, "children": [{"type": 1067157,)"
           R"( "data": [{"id": 2002, "reel": 400}]}]}]})";
    const HostRunResult r = RunHostProgram("-scene '" + (folder / "bad.json").string() + "'");
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_NE(r.output.find("objects[0].children[0].data[0].reel: unknown kind \"reel\""), std::string::npos)
        << r.output;
    // Here the option comes without its value, a fault of the command line and not of a scene,
    // hence a different exit code.
    const HostRunResult missing = RunHostProgram("-scene");
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_NE(missing.output.find("-scene needs a file"), std::string::npos) << missing.output;
    std::filesystem::remove_all(folder);
}

// The conference hall with the entries of its stacked rig replaced or added.
std::string HallWithRig(const std::vector<nlohmann::ordered_json>& entries) {
    std::ifstream in(std::filesystem::path(HALYX_SOURCE_DIR) / "examples" / "venues" /
                     "conference_hall.json");
    nlohmann::ordered_json hall = nlohmann::ordered_json::parse(in);
    for (auto& object : hall["objects"]) {
        // Only top-level objects are looked at; a projector nested in another object's children
        // would keep its data.
        if (object["type"] != 1067157) continue;
        // Entries are appended, not overwritten: an id the hall already lists would then stand
        // twice, the new one last.
        for (const auto& entry : entries) object["data"].push_back(entry);
    }
    return hall.dump();
}

TEST(SceneFileE2E, HostileScenesAreAnsweredWithTheirCause) {
    const auto folder = Folder("scene-e2e-hostile");
    // Leaves the outer brace open and ends in a comma; each row that uses it adds the remaining
    // keys and the closing brace.
    const std::string head = R"({"format": "halyx.scene", "version": 1, )";
    const std::string wall = R"({"type": 5159, "name": "Wall", "matrix": {"off": [0, 0, 500]}})";
    const std::string camera = R"({"type": 5103, "name": "Camera"})";
    // A 32 x 18 picture for rows whose fault lies in the geometry, not in the resolution.
    const std::string small =
        R"("render": {"data": [{"id": 5008, "int32": 32}, {"id": 5009, "int32": 18}]}, )";
    // Rows with code 0 hold values that are limited, not refused: with 2 piled up and 64 machines
    // at most, 64 / 2 leaves 32 side by side. In the 1e308 row each number is finite alone, but
    // 1e308 times the point's 1e10 exceeds the range of a double, so only the world position
    // fails.
    const struct {
        const char* name;
        std::string scene;
        const char* run;  // what follows the scene's path on the command line
        int exit_code;
        std::string message;
    } rows[] = {
        {"rows of 2^31 - 1 on a model the datasheet piles up 2 of",
         HallWithRig({{{"id", 7001}, {"int32", 2147483647}}}), "-open", 0,
         "Aldrion Orvel 8, lens Standard zoom 1.2-2.0, 2 x 1 stack"},
        {"its lux", HallWithRig({{{"id", 7001}, {"int32", 2147483647}}}), "-open", 0,
         "16000 lm, 1024.0 lux on the image"},
        {"2 x (2^31 - 1), which overflowed", HallWithRig({{{"id", 7009}, {"int32", 2147483647}}}), "-scene",
         0,
         "The stack was held to 2 piled up x 32 side by side: a rig holds at most 64 machines, 64 in either "
         "direction, and the datasheet piles up at most 2 without a frame."},
        {"an object type no one knows", head + R"("objects": [{"type": 999999}]})", "-scene", 5,
         "objects[0].type: no object of type 999999 is known (neither the host's nor a registered plugin's)"},
        {"a tag's type as an object", head + R"("objects": [{"type": 5140, "children": [{"type": 5629}]}]})",
         "-scene", 5, "objects[0].children[0].type: no object of type 5629 is known"},
        {"a video post no one knows", head + R"("render": {"video_posts": [{"type": -1}]}})", "-scene", 5,
         "render.video_posts[0].type: no video post of type -1 is known"},
        {"the throw ratio as a vector",
         head + R"("objects": [{"type": 1067157, "data": [{"id": 2008, "vector": [1, 2, 3]}]}]})", "-scene",
         5, "objects[0].data[0].vector: parameter 2008 holds a real, not a vector"},
        {"a NaN probe",
         head + small + R"("objects": [)" + wall + "," + camera +
             R"(, {"type": 1069767, "name": "Probe", "matrix": {"off": ["nan", 170, 0]}}]})",
         "-open", 6, "the matrix of object \"Probe\" above it holds a coordinate that is not finite"},
        {"a matrix of 1e308",
         head + small + R"("objects": [)" + camera +
             R"(, {"type": 5140, "name": "Huge", "matrix": {"v1": [1e308, 0, 0]},
             "children": [{"type": 5100, "name": "Panel", "points": [[1e10, 0, 500], [0, 1, 500], [1, 1, 500]],
             "polygons": [[0, 1, 2]]}]}]})",
         "-open", 6, "object \"Panel\": its place in the world is not finite"},
        {"a resolution of 0",
         head + R"("render": {"data": [{"id": 5008, "int32": 0}]}, "objects": [)" + wall + "," + camera +
             "]}",
         "-open", 6, "the resolution 0 x 600 makes no picture (each side needs a pixel at least)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto scene = folder / "scene.json";
        // The temporary stream closes at the end of this statement, so the scene is fully on disk
        // before the host starts; opening it also truncates the previous row's scene.
        std::ofstream(scene) << row.scene;
        std::string args = std::string(row.run) + " '" + scene.string() + "'";
        // Code 6 comes from rendering, so only those rows ask for a picture; the other -open rows
        // just load the scene and read what is printed.
        if (std::string(row.run) == "-open" && row.exit_code == 6)
            args += " -render '" + (folder / "x.png").string() + "'";
        const HostRunResult r = RunHostProgram(args);
        EXPECT_EQ(r.exit_code, row.exit_code) << r.output;
        // A substring match, so a row may give only the part of the message that matters to it.
        EXPECT_NE(r.output.find(row.message), std::string::npos) << r.output;
        // A refused render writes no picture, and the run never claims memory ran out.
        EXPECT_FALSE(std::filesystem::exists(folder / "x.png"));
        EXPECT_EQ(r.output.find("out of memory"), std::string::npos) << r.output;
        // A NaN that stays a NaN is a scene that settled.
        EXPECT_EQ(r.output.find("did not settle"), std::string::npos) << r.output;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
