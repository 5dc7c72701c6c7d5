// The report builder's batch self test as a user runs it: halyx-host with
// "-qz_report_test FOLDER", alone and with a venue and "-qz_report_render".
// Every PDF written into the folder is accepted by qpdf and rendered by
// pdftoppm; the result files end "ALL PASSED" and the program's exit code
// follows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "file_kinds.h"
#include "halyx_build_paths.h"
#include "host_run.h"
#include "scenes/panorama_scenes.h"

namespace {

namespace fs = std::filesystem;
using halyx_test::ReadWhole;

// The path is absolute only as far as HALYX_SOURCE_DIR is, and it is built once before the tests
// start; the tests read this venue and hand it to the host, and never write to it.
const fs::path kHall = fs::path(HALYX_SOURCE_DIR) / "examples" / "venues" / "conference_hall.json";

// Clears what an earlier run left under this name and returns the path without creating it. A test
// that needs the folder beforehand makes it itself; the others leave that to the host. Each test
// passes its own name, so none deletes another's results.
fs::path Folder(const std::string& name) {
    const fs::path folder = fs::path(HALYX_TEST_OUTPUT_DIR) / "report_batch" / name;
    fs::remove_all(folder);
    return folder;
}

// Collects whole lines that begin with "FAIL" and two spaces; the same text in the middle of a
// line is skipped. In "PASS  a\nFAIL  b\n" the match is at 8 and the newline at 15, so 7
// characters are taken: "FAIL  b". A last line without a newline is taken to its end, because
// substr cuts an oversized length. The closing "1 FAILURE(S)" never matches, since no spaces
// follow its "FAIL".
std::vector<std::string> FailedLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = text.find("FAIL  "); at != std::string::npos; at = text.find("FAIL  ", at + 1)) {
        if (at == 0 || text[at - 1] == '\n') lines.push_back(text.substr(at, text.find('\n', at) - at));
    }
    return lines;
}

// qpdf accepts every PDF of the folder without a warning and pdftoppm renders
// each of its pages; answers the PDFs' names.
std::vector<std::string> CheckEveryPdf(const fs::path& folder) {
    std::vector<std::string> names;
    // The page images go into a subfolder, which must exist before pdftoppm writes there. The loop
    // below does not descend into it, and its name has no .pdf extension, so it is passed over.
    const fs::path pages = folder / "pdftoppm";
    fs::create_directories(pages);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".pdf") continue;
        const fs::path pdf = entry.path();
        // The names come in directory order, which is unspecified, so callers sort them or search
        // for one.
        names.push_back(pdf.filename().string());
        const HostRunResult check = RunProgram("qpdf --check " + Quoted(pdf));
        EXPECT_EQ(check.exit_code, 0) << pdf << "\n" << check.output;
        EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
        // pdftoppm adds a dash, the page number and .png to this prefix: demo.pdf gives names such
        // as demo-1.png.
        const fs::path prefix = pages / pdf.stem();
        const HostRunResult render = RunProgram("pdftoppm -png -r 20 " + Quoted(pdf) + " " + Quoted(prefix));
        EXPECT_EQ(render.exit_code, 0) << pdf << "\n" << render.output;
        // sed leaves just the number of the "Pages:" line. If pdfinfo prints no such line, atoi
        // gives 0 and the check for at least one page fails; the pipe's exit code would be sed's,
        // so it is not used.
        const HostRunResult info = RunProgram("pdfinfo " + Quoted(pdf) + " | sed -n 's/^Pages: *//p'");
        const int count = std::atoi(info.output.c_str());
        EXPECT_GE(count, 1) << pdf;
        int rendered = 0;
        // The subfolder gathers the pages of every PDF handled so far, so they are told apart by
        // name. The dash matters: without it "demo" would also count the pages of demo_allvps and
        // demo_scrolled.
        for (const fs::directory_entry& page : fs::directory_iterator(pages))
            rendered += page.path().filename().string().rfind(pdf.stem().string() + "-", 0) == 0 ? 1 : 0;
        EXPECT_EQ(rendered, count) << pdf;
    }
    return names;
}

TEST(ReportBatchE2e, AFolderAloneWritesTheOfflineChecksAndFourSnapshots) {
    // Neither of the two inner levels exists, so the host has to create the parents too, and the
    // spaces check that the quoted path stays one argument.
    const fs::path folder = Folder("offline") / "made" / "with its parents";
    const HostRunResult run = RunHostProgram("-qz_report_test " + Quoted(folder));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    const std::string result = ReadWhole(folder / "report_test.txt");
    EXPECT_TRUE(EndsAllPassed(result)) << result;
    // The text runs across the line break, so it also requires a line starting with "font "
    // directly after this check.
    EXPECT_NE(result.find("PASS  new ids stay clear of the loaded ones\nfont "), std::string::npos) << result;
    // No scene is given, so neither the progress file nor the window test's result may appear.
    EXPECT_FALSE(fs::exists(folder / "report_progress.txt"));
    EXPECT_FALSE(fs::exists(folder / "dialog_test.txt"));
    std::vector<std::string> pdfs = CheckEveryPdf(folder);
    std::sort(pdfs.begin(), pdfs.end());
    EXPECT_EQ(pdfs,
              (std::vector<std::string>{"default.pdf", "demo.pdf", "demo_allvps.pdf", "demo_scrolled.pdf"}));
    for (const char* name : {"default", "demo", "demo_scrolled", "demo_allvps"}) {
        EXPECT_EQ(PngFileSize(folder / (std::string(name) + ".png")), (std::pair<int, int>(1332, 1212)))
            << name;
        EXPECT_EQ(PngFileSize(folder / (std::string(name) + "_page1@2x.png")),
                  (std::pair<int, int>(1120, 1584)));
    }
}

TEST(ReportBatchE2e, AnEmptyFolderSwitchRunsNothing) {
    const fs::path parent = Folder("empty switch");
    fs::create_directories(parent);
    // The host runs inside the watched folder, so a batch that took the empty value for the
    // current folder would leave files there. The scene switch alone must not start a batch
    // either.
    const HostRunResult run = RunHostProgram("-qz_report_test= -qz_report_scene " + Quoted(kHall), parent);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(fs::is_empty(parent));
}

TEST(ReportBatchE2e, TheHallWithRendersRunsItsProbesAndTheWindowsTest) {
    const fs::path folder = Folder("hall render");
    fs::create_directories(folder);
    {
        // The leftover ends in "ALL PASSED" and would satisfy the check below by itself, so the
        // run must replace it; the later search for "an earlier run" proves that it did. The inner
        // scope closes the file before the host starts.
        std::ofstream stale(folder / "dialog_test.txt", std::ios::binary);
        stale << "an earlier run\n\nALL PASSED\n";
    }
    const HostRunResult run = RunHostProgram("-qz_report_test " + Quoted(folder) + " -qz_report_scene " +
                                             Quoted(kHall) + " -qz_report_render");
    const std::string result = ReadWhole(folder / "report_test.txt");
    // The projector keeps its light: the standard renderer throws the card through the slide, so the
    // test pattern and the content light the screen apart and every check passes.
    EXPECT_TRUE(FailedLines(result).empty()) << result;
    EXPECT_TRUE(EndsAllPassed(result)) << result;
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(result.find("PASS  renders: 'Show test pattern' changes the picture (card vs content)\n"),
              std::string::npos)
        << result;
    EXPECT_NE(result.find("PASS  window: the Report Builder opens on the scene\n"), std::string::npos)
        << result;
    EXPECT_NE(result.find("PASS  P1: one built machine per table line (2 built, 2 lines)\n"),
              std::string::npos);
    for (const char* probe : {"probe_1.png", "probe_2.png", "probe_3.png", "probe_4.png"})
        EXPECT_EQ(PngFileSize(folder / probe), (std::pair<int, int>(320, 200))) << probe;
    EXPECT_EQ(PngFileSize(folder / "probe_top.png"), (std::pair<int, int>(480, 300)));
    const std::string window = ReadWhole(folder / "dialog_test.txt");
    EXPECT_TRUE(EndsAllPassed(window)) << window;
    EXPECT_EQ(window.find("an earlier run"), std::string::npos);
    // The search starts at " s  " so that whatever stands before it on the progress line does not
    // matter.
    EXPECT_NE(ReadWhole(folder / "report_progress.txt").find(" s  opening the Report Builder window\n"),
              std::string::npos);
    for (const char* probe : {"probe_card.png", "probe_content.png", "probe_top.png"})
        EXPECT_TRUE(fs::exists(folder / probe)) << probe;
    // With renders the report comes from the window as dialog.pdf; scene.pdf belongs to the run
    // without renders, tested next.
    EXPECT_FALSE(fs::exists(folder / "scene.pdf"));
    EXPECT_EQ(PngFileSize(folder / "dialog.png"), (std::pair<int, int>(1332, 1212)));
    std::vector<std::string> pdfs = CheckEveryPdf(folder);
    EXPECT_NE(std::find(pdfs.begin(), pdfs.end(), "dialog.pdf"), pdfs.end());
}

TEST(ReportBatchE2e, TheHallWithoutRendersTakesTheSceneSnapshot) {
    const fs::path folder = Folder("hall snapshot");
    // Here the switches take their values after "=", and the whole argument is quoted because the
    // folder's name holds a space.
    const HostRunResult run = RunHostProgram(Quoted("-qz_report_test=" + folder.string()) + " " +
                                             Quoted("-qz_report_scene=" + kHall.string()));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    const std::string result = ReadWhole(folder / "report_test.txt");
    EXPECT_TRUE(EndsAllPassed(result)) << result;
    EXPECT_NE(result.find("PASS  scene.pdf well formed \n"), std::string::npos) << result;
    EXPECT_NE(ReadWhole(folder / "report_progress.txt").find(" s  snapshot\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "probe_top.png"));
    EXPECT_FALSE(fs::exists(folder / "dialog_progress.txt"));
    std::vector<std::string> pdfs = CheckEveryPdf(folder);
    EXPECT_NE(std::find(pdfs.begin(), pdfs.end(), "scene.pdf"), pdfs.end());
}

// A scene that reaches far along a projector's beam: the panorama fixture, and the far triangle once in each
// direction (50, 500 and 5000 m in turn, the second projector turned in turn 30, -30 and 15 degrees). Each
// projector frame of the window's report shows its card and the window test checks each of them.
TEST(ReportBatchE2e, EveryProjectorFrameOfAFarReachingSceneShowsItsCard) {
    const fs::path fixture = fs::path(HALYX_SOURCE_DIR) / "tests" / "scenes" / "panorama_far_triangle.json";
    const std::string text = ReadWhole(fixture);
    ASSERT_FALSE(text.empty()) << fixture;
    const fs::path top = Folder("far reaching");
    fs::create_directories(top);
    std::vector<std::pair<std::string, fs::path>> scenes = {{"the fixture", fixture}};
    const std::vector<halyx_test::PanoramaVariant> variants = halyx_test::PanoramaVariants();
    for (std::size_t d = 0; d < 6; ++d) {
        // Each direction has three variants in a row, and d % 3 steps through them. For d = 0 to 5
        // the indices are 0, 4, 8, 9, 13 and 17, so the list must hold at least 18 variants in
        // that order.
        const halyx_test::PanoramaVariant& v = variants[3 * d + d % 3];
        const fs::path scene = top / ("scene " + std::to_string(d) + ".json");
        std::ofstream(scene, std::ios::binary) << halyx_test::PanoramaSceneText(text, v);
        scenes.emplace_back(v.name, scene);
    }
    // A few batches at once.
    std::vector<std::future<HostRunResult>> runs;
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        // Before run i starts, run i - 4 must have ended, which leaves at most four at a time: run
        // 4 waits for run 0, run 5 for run 1. wait() keeps the result for get() below.
        if (i >= 4) runs[i - 4].wait();
        const std::string args = "-qz_report_test " + Quoted(top / std::to_string(i)) + " -qz_report_scene " +
                                 Quoted(scenes[i].second) + " -qz_report_render";
        // launch::async starts the run at once; a deferred one would start only when waited for.
        // The arguments are captured by copy because the local string is gone after this pass of
        // the loop.
        runs.push_back(std::async(std::launch::async, [args] { return RunHostProgram(args); }));
    }
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const std::string& name = scenes[i].first;
        const HostRunResult run = runs[i].get();
        const fs::path folder = top / std::to_string(i);
        EXPECT_EQ(run.exit_code, 0) << name << "\n" << run.output;
        const std::string result = ReadWhole(folder / "report_test.txt");
        EXPECT_TRUE(EndsAllPassed(result)) << name << "\n" << result;
        const std::string window = ReadWhole(folder / "dialog_test.txt");
        EXPECT_TRUE(EndsAllPassed(window)) << name << "\n" << window;
        // The hero's two projector frames, then the view from each projector.
        for (const char* card :
             {"frame 2 of block 2 (\"Pano centre\")", "frame 3 of block 2 (\"Pano left\")",
              "frame 1 of block 3 (\"Pano centre\")", "frame 2 of block 3 (\"Pano left\")"}) {
            // Ending at "detail 0." accepts any value below one without fixing its digits, while
            // the "PASS" in front rejects a failed check of the same card.
            EXPECT_NE(window.find("PASS  window: " + std::string(card) + " shows its test card (detail 0."),
                      std::string::npos)
                << name << ": " << card << "\n"
                << window;
        }
    }
}

TEST(ReportBatchE2e, AMissingSceneFailsOnceAndTheProgramEndsWithOne) {
    const fs::path folder = Folder("missing scene");
    // The folder was just removed, so the scene path inside it cannot exist.
    const HostRunResult run = RunHostProgram("-qz_report_test " + Quoted(folder) + " -qz_report_scene " +
                                             Quoted(folder / "no such venue.json") + " -qz_report_render");
    EXPECT_EQ(run.exit_code, 1) << run.output;
    const std::string result = ReadWhole(folder / "report_test.txt");
    EXPECT_NE(result.find("FAIL  scene loads: "), std::string::npos) << result;
    // The expected ending is 14 characters long with both newlines. The leading newline makes the
    // count exactly one: "11 FAILURE(S)" would not match.
    EXPECT_EQ(result.substr(result.size() - 14), "\n1 FAILURE(S)\n") << result;
    // Although renders were asked for, the window test must not start without a scene.
    EXPECT_FALSE(fs::exists(folder / "dialog_progress.txt"));
}

}  // namespace
