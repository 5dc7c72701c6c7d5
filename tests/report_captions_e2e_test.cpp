// Captions longer than the room left under their frames, as a client reads them: a report whose frames carry
// captions of 30 and 60 lines, written as a PDF, read back with pdftotext: every word of every caption is
// there once, and inside the page body.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "halyx_build_paths.h"
#include "host_run.h"
#include "report/rb_model.h"
#include "report/rb_pagination.h"
#include "report/rb_pdf_writer.h"
#include "report/rb_text.h"

namespace {

namespace fs = std::filesystem;
using namespace cinema;

// The page body in points, y down from the top of the sheet as pdftotext gives it.
constexpr double kPointsPerUnit = 595.276 / 560.0;
constexpr double kSlack = 0.5;

// Distinct words ("<prefix>1 <prefix>2 ...") enough to wrap into `lines` lines of caption across the body.
std::string CaptionOfLines(const std::string& prefix, std::size_t lines) {
    std::string caption = prefix + "1";
    for (int w = 2;; ++w) {
        std::string longer = caption + " " + prefix + std::to_string(w);
        if (RbWrap(longer, 9.0, false, 472).size() > lines) return caption;
        caption = std::move(longer);
    }
}

TEST(ReportCaptionsE2e, EveryWordOfALongCaptionIsInsideThePageBody) {
    RbSceneData scene;
    scene.document_name = "captions";
    RbSceneProjector& projector = scene.projectors.emplace_back();
    projector.label = "P1";
    projector.key = "proj:0000000000000001";
    projector.resolution_width = 1920;
    projector.resolution_height = 1200;
    scene.views.push_back({projector.key, "Camera: from P1", "From P1", 1920, 1200});

    RbReport report = RbNewReport(scene);
    report.header.title = "Captions";
    std::map<std::string, std::string> captions = {{"a", CaptionOfLines("a", 30)},
                                                   {"b", CaptionOfLines("b", 60)}};
    for (const auto& [prefix, caption] : captions) {
        RbSection& section = report.sections.emplace_back();
        section.id = report.next_id++;
        section.title = "View " + prefix;
        RbBlock text = RbNewBlock(report, kRbBlockText);
        text.text = "The frame below is seen from the first projector.";
        section.blocks.push_back(text);
        RbBlock frames = RbNewBlock(report, kRbBlockFrames);
        frames.frame_sources = {projector.key};
        frames.caption = caption;
        section.blocks.push_back(frames);
    }
    const fs::path folder = fs::path(HALYX_TEST_OUTPUT_DIR) / "report_captions";
    fs::create_directories(folder);
    const fs::path pdf = folder / "captions.pdf";
    std::string error;
    ASSERT_TRUE(RbWritePdf(Filename::FromPath(pdf), RbLayoutPages(report, scene, {}), report, {}, error))
        << error;
    const HostRunResult check = RunProgram("qpdf --check '" + pdf.string() + "'");
    EXPECT_EQ(check.exit_code, 0) << check.output;

    const HostRunResult text = RunProgram("pdftotext -bbox '" + pdf.string() + "' -");
    ASSERT_EQ(text.exit_code, 0) << text.output;
    const std::regex word_box(
        "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" "
        "yMax=\"([-0-9.]+)\">([ab][0-9]+)</word>");
    std::map<std::string, int> seen;
    for (auto it = std::sregex_iterator(text.output.begin(), text.output.end(), word_box);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        const std::string word = m[5];
        ++seen[word];
        EXPECT_GE(std::stod(m[1]), 44 * kPointsPerUnit - kSlack) << word;
        EXPECT_GE(std::stod(m[2]), 44 * kPointsPerUnit - kSlack) << word;
        EXPECT_LE(std::stod(m[3]), 516 * kPointsPerUnit + kSlack) << word;
        EXPECT_LE(std::stod(m[4]), 728 * kPointsPerUnit + kSlack) << word;
    }
    std::size_t words = 0;
    for (const auto& [prefix, caption] : captions) {
        std::istringstream in(caption);
        for (std::string word; in >> word; ++words) EXPECT_EQ(seen[word], 1) << word;
    }
    EXPECT_EQ(seen.size(), words);
    EXPECT_GT(words, 1000u);
}

}  // namespace
