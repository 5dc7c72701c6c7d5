// The report batch at the size of real venues: copies of the outdoor facade with 10, 48 and 128 projectors,
// run as a user runs them ("-qz_report_test FOLDER -qz_report_scene COPY -qz_report_render"). The window
// test's PDF holds every frame of every block, each picture placed inside its page's body at the shape it
// was rendered in, with the blocks' captions; qpdf accepts it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "facade_copies.h"
#include "file_kinds.h"
#include "halyx_build_paths.h"
#include "host_run.h"

namespace {

namespace fs = std::filesystem;
using halyx_test::FacadeWith;
using halyx_test::ReadWhole;
using nlohmann::json;

// The page body in PDF space (points, y up): 44 sheet units in from the left, top and right, 728 down.
constexpr double kPointsPerUnit = 595.276 / 560.0;
constexpr double kSheetHeight = 841.89;
constexpr double kBodyLeft = 44 * kPointsPerUnit;
constexpr double kBodyRight = 516 * kPointsPerUnit;
constexpr double kBodyBottom = kSheetHeight - 728 * kPointsPerUnit;
constexpr double kBodyTop = kSheetHeight - 44 * kPointsPerUnit;
constexpr double kSlack = 0.01;  // the content stream's numbers are rounded

json Facade() {
    return json::parse(ReadWhole(fs::path(HALYX_SOURCE_DIR) / "examples" / "venues" / "outdoor_facade.json"));
}

struct Picture {
    std::string name;
    double x, y, w, h;  // the clip box, PDF space
    double drawn_w, drawn_h;
};

// Every picture drawn by the file's content streams (which are written plain), in file order.
std::vector<Picture> PicturesOf(const std::string& pdf) {
    std::vector<Picture> pictures;
    const std::regex number("/Length ([0-9]+) >>\nstream\n");
    const std::regex draw(
        "([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) re\nW n\n([-0-9.]+) 0 0 ([-0-9.]+) [-0-9.]+ [-0-9.]+ cm "
        "/(Im[0-9]+) Do\n");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), number); it != std::sregex_iterator(); ++it) {
        const std::size_t begin = static_cast<std::size_t>(it->position(0) + it->length(0));
        const std::size_t dict = pdf.rfind("obj\n", begin);
        if (pdf.substr(dict, begin - dict).find("/Subtype /Image") != std::string::npos) continue;
        const std::string content = pdf.substr(begin, std::stoul((*it)[1]));
        for (auto d = std::sregex_iterator(content.begin(), content.end(), draw); d != std::sregex_iterator();
             ++d) {
            const std::smatch& m = *d;
            pictures.push_back({m[7], std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]),
                                std::stod(m[5]), std::stod(m[6])});
        }
    }
    return pictures;
}

TEST(ReportScaleE2e, EveryFrameOfAVenueWithManyProjectorsIsOnItsPage) {
    const fs::path root = fs::path(HALYX_TEST_OUTPUT_DIR) / "report_scale";
    const std::vector<int> sizes = {10, 48, 128};
    std::map<int, std::future<HostRunResult>> runs;
    for (const int n : sizes) {
        const fs::path folder = root / std::to_string(n);
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path venue = root / ("facade_" + std::to_string(n) + ".json");
        std::ofstream(venue) << FacadeWith(Facade(), n).dump(1);
        // The three runs go side by side.
        runs[n] = std::async(std::launch::async, [folder, venue] {
            return RunHostProgram("-qz_report_test " + Quoted(folder) + " -qz_report_scene " + Quoted(venue) +
                                  " -qz_report_render");
        });
    }
    for (const int n : sizes) {
        SCOPED_TRACE(std::to_string(n) + " projectors");
        const fs::path folder = root / std::to_string(n);
        const HostRunResult run = runs[n].get();
        EXPECT_EQ(run.exit_code, 0) << run.output;
        const std::string result = ReadWhole(folder / "report_test.txt");
        EXPECT_TRUE(EndsAllPassed(result)) << result;
        const std::string window = ReadWhole(folder / "dialog_test.txt");
        EXPECT_TRUE(EndsAllPassed(window)) << window;
        const std::size_t elapsed = window.find("elapsed");
        if (elapsed != std::string::npos)
            std::printf("%d projectors: %s\n", n,
                        window.substr(elapsed, window.find('\n', elapsed) - elapsed).c_str());

        // The demo report's three hero frames and two views, and a tile per projector.
        const std::size_t frames = static_cast<std::size_t>(n) + 5;
        const fs::path pdf = folder / "dialog.pdf";
        const HostRunResult check = RunProgram("qpdf --check " + Quoted(pdf));
        EXPECT_EQ(check.exit_code, 0) << check.output;
        EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
        const HostRunResult images = RunProgram("pdfimages -list " + Quoted(pdf) + " | tail -n +3 | wc -l");
        EXPECT_EQ(std::atoi(images.output.c_str()), static_cast<int>(frames)) << images.output;

        const std::vector<Picture> pictures = PicturesOf(ReadWhole(pdf));
        EXPECT_EQ(pictures.size(), frames);
        std::map<std::string, int> drawn;
        for (const Picture& p : pictures) {
            ++drawn[p.name];
            EXPECT_GE(p.x, kBodyLeft - kSlack) << p.name;
            EXPECT_LE(p.x + p.w, kBodyRight + kSlack) << p.name;
            EXPECT_GE(p.y, kBodyBottom - kSlack) << p.name;
            EXPECT_LE(p.y + p.h, kBodyTop + kSlack) << p.name;
            // Rendered at the shape it is shown in: the picture covers its box with little to cut.
            EXPECT_NEAR(p.drawn_w / p.drawn_h, p.w / p.h, 0.01 * p.w / p.h) << p.name;
        }
        EXPECT_EQ(drawn.size(), frames);  // each picture once

        const HostRunResult text = RunProgram("pdftotext " + Quoted(pdf) + " -");
        EXPECT_EQ(text.exit_code, 0);
        for (const char* caption :
             {"The venue from above and from two of its projectors (P1 and P3), showing their test cards.",
              "View from each projector", "The current viewport and the view from the last projector."})
            EXPECT_NE(text.output.find(caption), std::string::npos) << caption;
    }
}

}  // namespace
