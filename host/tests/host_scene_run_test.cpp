// The host program's scene switches as a user runs them (with the stand-in module): a scene opened,
// evaluated, rendered into a PNG and saved, and the refusals that leave the scene file as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/bitmap.h"
#include "standin_run.h"

namespace {

namespace fs = std::filesystem;

// A grey cube of 2 m seen from 10 m by the scene's camera, lit by a light beside the camera, at 64 x 48.
constexpr const char* kCubeScene = R"({"format": "halyx.scene", "version": 1,
 "render": {"data": [{"id": 5008, "int32": 64}, {"id": 5009, "int32": 48}]},
 "objects": [
  {"type": 5159, "name": "Cube"},
  {"type": 5103, "name": "Camera", "matrix": {"off": [0, 0, -1000]}},
  {"type": 5102, "name": "Light", "matrix": {"off": [0, 0, -1000]}}]})";

using halyx_host::testing::ProgramRun;

class HostSceneRun : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("halyx-host-scene-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        scene_ = folder_ / "venue.json";
        std::ofstream(scene_) << kCubeScene;
    }
    void TearDown() override { fs::remove_all(folder_); }

    ProgramRun RunHost(const std::string& arguments, const std::string& mode = "") const {
        return halyx_host::testing::RunHostWithStandIn("HALYX_STANDIN_MODE='" + mode + "' ", arguments,
                                                       folder_);
    }

    static std::string Bytes(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Pixels of the picture that are not black; -1 when it does not load or is not width x height.
    static int LitPixels(const fs::path& png, int width, int height) {
        cinema::BaseBitmap bitmap;
        if (bitmap.Init(cinema::Filename(png.c_str())) != cinema::ImageResult::Ok) return -1;
        if (bitmap.GetBw() != width || bitmap.GetBh() != height) return -1;
        int lit = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int r = 0, g = 0, b = 0;
                bitmap.GetPixel(x, y, r, g, b);
                lit += r + g + b > 0;
            }
        }
        return lit;
    }

    fs::path folder_;
    fs::path scene_;
};

TEST_F(HostSceneRun, OpensEvaluatesRendersAndSaves) {
    const std::string before = Bytes(scene_);
    const ProgramRun run = RunHost("-open venue.json -render venue.png");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // The cube's cache is built by the evaluation: it fills the middle of the picture, not all of it.
    const int lit = LitPixels(folder_ / "venue.png", 64, 48);
    EXPECT_GT(lit, 64 * 48 / 20);
    EXPECT_LT(lit, 64 * 48);
    EXPECT_EQ(Bytes(scene_), before);
    EXPECT_TRUE(fs::is_regular_file(folder_ / "venue.png"));

    // Opened as it stands, nothing is built and the picture stays black.
    ASSERT_EQ(RunHost("-scene venue.json -render plain.png").exit_code, 0);
    EXPECT_EQ(LitPixels(folder_ / "plain.png", 64, 48), 0);

    // Saved over itself: beside, then moved into place, and it opens again.
    const ProgramRun saved = RunHost("-open venue.json -save venue.json");
    ASSERT_EQ(saved.exit_code, 0) << saved.output;
    EXPECT_NE(Bytes(scene_), before);
    EXPECT_EQ(RunHost("-open venue.json").exit_code, 0);
    for (const auto& entry : fs::directory_iterator(folder_))
        EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
}

TEST_F(HostSceneRun, FailuresExitNonZeroAndLeaveTheSceneAlone) {
    std::ofstream(folder_ / "bad.json") << R"({"format": "halyx.scene", "version": 1, "objects": [{"type": )";
    std::ofstream(folder_ / "huge.json") << R"({"format": "halyx.scene", "version": 1,
        "render": {"data": [{"id": 5008, "int32": 40000}, {"id": 5009, "int32": 40000}]},
        "objects": [{"type": 5103, "name": "Camera"}]})";
    std::ofstream(folder_ / "blind.json") << R"({"format": "halyx.scene", "version": 1,
        "objects": [{"type": 5159, "name": "Cube"}]})";
    const struct {
        std::string arguments;
        std::string mode;
        int exit_code;
        std::string output;
    } rows[] = {
        {"-open missing.json -render out.png -save out.json", "", 5, "cannot open the scene"},
        {"-open bad.json -render out.png -save out.json", "", 5, "cannot open the scene"},
        {"-open huge.json -render out.png -save out.json", "", 6,
         "cannot render the scene: the render failed: the resolution 40000 x 40000 is beyond the renderer's "
         "limits (32768 pixels a side, 33554432 in all)"},
        {"-open blind.json -render out.png -save out.json", "", 6,
         "cannot render the scene: the scene has no camera to render from"},
        {"-open venue.json -render venue.json", "", 2, "-render writes a PNG file"},
        {"-open venue.json -render out.png -save out.json", "exit_code", 7, ""},
        {"-open venue.json -render missing-folder/out.png", "", 6,
         "cannot write the picture: cannot create a file beside \"missing-folder/out.png\": No such file or "
         "directory"},
    };
    const std::string before = Bytes(scene_);
    for (const auto& row : rows) {
        const ProgramRun run = RunHost(row.arguments, row.mode);
        EXPECT_EQ(run.exit_code, row.exit_code) << row.arguments << ": " << run.output;
        EXPECT_NE(run.output.find(row.output), std::string::npos) << row.arguments << ": " << run.output;
        EXPECT_FALSE(fs::exists(folder_ / "out.png")) << row.arguments;
        EXPECT_FALSE(fs::exists(folder_ / "out.json")) << row.arguments;
        EXPECT_EQ(Bytes(scene_), before) << row.arguments;
    }
    // A refused file's bytes reach the console written out, never raw.
    std::ofstream(folder_ / "bytes.json", std::ios::binary)
        << "{\"format\": \"halyx.scene\", \"version\": 1, \"objects\": [{\"type\": 5140, \"name\xe2\x80\xae\": 1, "
           "\"na\xff\x9b[31m\": 2}]}";
    const ProgramRun bytes = RunHost("-scene bytes.json");
    EXPECT_EQ(bytes.exit_code, 5) << bytes.output;
    EXPECT_NE(bytes.output.find("\\xff"), std::string::npos) << bytes.output;
    for (const char* raw : {"\xff", "\x9b", "\xe2\x80\xae"})
        EXPECT_EQ(bytes.output.find(raw), std::string::npos) << bytes.output;
    // A link to a file in a folder that does not exist: the write says why it failed.
    fs::create_symlink(folder_ / "nowhere" / "out.png", folder_ / "dangling.png");
    const ProgramRun dangling = RunHost("-open venue.json -render dangling.png");
    EXPECT_EQ(dangling.exit_code, 6) << dangling.output;
    EXPECT_NE(
        dangling.output.find("cannot write the picture: cannot create a file beside \"dangling.png\": No "
                             "such file or directory"),
        std::string::npos)
        << dangling.output;
    EXPECT_FALSE(fs::exists(folder_ / "nowhere"));
    // A PNG path that is the scene itself under another name.
    fs::create_symlink(scene_, folder_ / "venue-link.png");
    const ProgramRun linked = RunHost("-open venue.json -render venue-link.png");
    EXPECT_EQ(linked.exit_code, 2) << linked.output;
    EXPECT_NE(linked.output.find("would write over the scene file"), std::string::npos) << linked.output;
    EXPECT_EQ(Bytes(scene_), before);
}

}  // namespace
