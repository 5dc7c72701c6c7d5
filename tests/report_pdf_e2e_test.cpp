// The installation report of the example venues as a user gets it: each venue opened and evaluated as the
// host program's "-open" does, captured, laid out as the demo report on A4 pages with every frame rendered
// from the venue's render camera at the frame's shape, written as a PDF, then checked with the field's own
// tools: qpdf accepts the file without a warning, pdftoppm renders every page (into the test output folder,
// for a person to look at) and pdftotext finds the section titles and the projectors' names.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>

#include "halyx_build_paths.h"
#include "host/bitmap.h"
#include "host/document.h"
#include "host/jobs.h"
#include "host/module.h"
#include "host/render.h"
#include "host/render_data.h"
#include "host_run.h"
#include "report/rb_flow.h"
#include "report/rb_frame_placement.h"
#include "report/rb_model.h"
#include "report/rb_pagination.h"
#include "report/rb_pdf_writer.h"
#include "scene_steps.h"
#include "startup/plugin_main.h"

namespace {

namespace fs = std::filesystem;
using namespace cinema;

// Pixels per point of the frame renders.
constexpr double kRenderScale = 1.5;

bool StartPlugin() {
    static const bool started = [] {
        maxon::SetMainThread();  // as the host program: the evaluation's jobs run here
        SetPluginPath(Filename(HALYX_TEST_PLUGIN_ROOT));
        return PluginStart();
    }();
    return started;
}

fs::path OutputFolder() {
    const fs::path folder = fs::path(HALYX_TEST_OUTPUT_DIR) / "report_pdf";
    fs::create_directories(folder);
    return folder;
}

struct BitmapDeleter {
    void operator()(BaseBitmap* bitmap) const { BaseBitmap::Free(bitmap); }
};
using Bitmap = std::unique_ptr<BaseBitmap, BitmapDeleter>;

// An opened venue, its capture and its frames rendered through its render camera, one render per size, into
// PNG files named after `label`.
class Venue {
public:
    Venue(const std::string& name, const std::string& label) : label_(label) {
        const fs::path file = fs::path(HALYX_SOURCE_DIR) / "examples" / "venues" / (name + ".json");
        String error;
        document_ = LoadDocument(Filename::FromPath(file), &error);
        EXPECT_NE(document_, nullptr) << error.Utf8();
        if (!document_) return;
        SetActiveDocument(document_);  // the scene hook works on the active document only
        halyx_host::EvaluateDocument(document_);
        scene_ = RbCaptureScene(document_);
    }
    ~Venue() {
        if (document_) KillDocument(document_);
    }
    Venue(const Venue&) = delete;
    Venue& operator=(const Venue&) = delete;

    bool IsOpen() const { return document_ != nullptr; }
    const RbSceneData& Scene() const { return scene_; }

    // Renders every frame of the report's frame blocks at its shape, as the render cache will.
    void RenderFrames(const RbReport& report) {
        for (const RbSection& section : report.sections) {
            for (const RbBlock& block : section.blocks) {
                if (block.kind != kRbBlockFrames && block.kind != kRbBlockAllViews) continue;
                const std::vector<RbFrameRect> frames = RbLayoutFrames(block, scene_);
                for (std::size_t i = 0; i < frames.size(); ++i) {
                    const Int32 width =
                        std::max(16, static_cast<Int32>(std::lround(frames[i].w * kRenderScale)));
                    const Int32 height =
                        std::max(16, static_cast<Int32>(std::lround(frames[i].h * kRenderScale)));
                    if (BaseBitmap* picture = Render(width, height))
                        pictures_[{block.id, static_cast<Int32>(i)}] = picture;
                }
            }
        }
    }

    RbFrameStateFn FrameStates() const {
        return [this](Int32 block_id, Int32 frame) {
            return pictures_.count({block_id, frame}) ? static_cast<Int32>(kRbFrameReady)
                                                      : static_cast<Int32>(kRbFrameNoPicture);
        };
    }
    RbImageSource Pictures() const {
        return [this](Int32 block_id, Int32 frame) -> BaseBitmap* {
            const auto found = pictures_.find({block_id, frame});
            return found == pictures_.end() ? nullptr : found->second;
        };
    }

private:
    // The venue's render camera at the size, through the host program's own render step.
    BaseBitmap* Render(Int32 width, Int32 height) {
        const auto size = std::make_pair(width, height);
        if (const auto found = renders_.find(size); found != renders_.end()) return found->second.get();
        BaseContainer* settings = document_->GetActiveRenderData()->GetDataInstance();
        settings->SetInt32(RDATA_XRES, width);
        settings->SetInt32(RDATA_YRES, height);
        const fs::path png = OutputFolder() / (label_ + "-frame-" + std::to_string(width) + "x" +
                                               std::to_string(height) + ".png");
        const std::string error = halyx_host::RenderDocumentToPng(document_, png.string());
        EXPECT_EQ(error, "");
        Bitmap bitmap(BaseBitmap::Alloc());
        if (!error.empty() || bitmap->Init(Filename::FromPath(png)) != ImageResult::Ok) return nullptr;
        EXPECT_EQ(bitmap->GetBw(), width);
        EXPECT_EQ(bitmap->GetBh(), height);
        return (renders_[size] = std::move(bitmap)).get();
    }

    std::string label_;
    BaseDocument* document_ = nullptr;
    RbSceneData scene_;
    std::map<std::pair<Int32, Int32>, Bitmap> renders_;
    std::map<std::pair<Int32, Int32>, BaseBitmap*> pictures_;
};

// Writes the report of the venue into the output folder and answers the PDF's path; empty on failure.
fs::path WriteReport(Venue& venue, const RbReport& report, const std::string& file_name, std::size_t& pages) {
    venue.RenderFrames(report);
    const RbPageList laid_out = RbLayoutPages(report, venue.Scene(), venue.FrameStates());
    pages = laid_out.size();
    const fs::path pdf = OutputFolder() / file_name;
    std::string error;
    EXPECT_TRUE(RbWritePdf(Filename::FromPath(pdf), laid_out, report, venue.Pictures(), error)) << error;
    return error.empty() ? pdf : fs::path();
}

// qpdf accepts the file without a warning; pdftoppm renders each page; answers the text pdftotext reads.
std::string CheckWithTools(const fs::path& pdf, std::size_t pages) {
    const HostRunResult check = RunProgram("qpdf --check '" + pdf.string() + "'");
    EXPECT_EQ(check.exit_code, 0) << check.output;  // 3 would be a warning
    EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos)
        << check.output;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;

    const std::string prefix = (pdf.parent_path() / pdf.stem()).string();
    for (std::size_t p = 1; p <= pages + 1; ++p) fs::remove(prefix + "-" + std::to_string(p) + ".png");
    const HostRunResult render = RunProgram("pdftoppm -png -r 72 '" + pdf.string() + "' '" + prefix + "'");
    EXPECT_EQ(render.exit_code, 0) << render.output;
    for (std::size_t p = 1; p <= pages; ++p) {
        Bitmap page(BaseBitmap::Alloc());
        const std::string png = prefix + "-" + std::to_string(p) + ".png";
        EXPECT_EQ(page->Init(Filename(png)), ImageResult::Ok) << png;
        // A4 at 72 dpi: 595.28 x 841.89 points.
        EXPECT_NEAR(page->GetBw(), 595.28, 1) << png;
        EXPECT_NEAR(page->GetBh(), 841.89, 1) << png;
    }
    EXPECT_FALSE(fs::exists(prefix + "-" + std::to_string(pages + 1) + ".png"));

    const HostRunResult text = RunProgram("pdftotext -layout '" + pdf.string() + "' -");
    EXPECT_EQ(text.exit_code, 0) << text.output;
    return text.output;
}

// The title that pdfinfo reads from the file's Info dictionary, in UTF-8.
std::string InfoTitle(const fs::path& pdf) {
    const HostRunResult info = RunProgram("pdfinfo -enc UTF-8 '" + pdf.string() + "'");
    EXPECT_EQ(info.exit_code, 0) << info.output;
    std::smatch title;
    if (!std::regex_search(info.output, title, std::regex("(^|\n)Title: +([^\n]*)\n"))) return "";
    return title[2];
}

class ReportPdfE2eTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ReportPdfE2eTest, TheVenuesDemoReportIsAPdfThatViewersOpen) {
    ASSERT_TRUE(StartPlugin());
    Venue venue(GetParam(), GetParam());
    ASSERT_TRUE(venue.IsOpen());
    ASSERT_FALSE(venue.Scene().projectors.empty());
    const RbReport report = RbDemoReport(venue.Scene());
    std::size_t pages = 0;
    const fs::path pdf = WriteReport(venue, report, std::string(GetParam()) + ".pdf", pages);
    ASSERT_FALSE(pdf.empty());
    ASSERT_GE(pages, 2u);
    const std::string text = CheckWithTools(pdf, pages);
    for (const RbSection& section : report.sections)
        EXPECT_NE(text.find(section.title), std::string::npos) << section.title;
    for (const RbSceneProjector& p : venue.Scene().projectors)
        EXPECT_NE(text.find(p.name), std::string::npos) << p.name;
    EXPECT_NE(text.find("VIDEO INSTALLATION REPORT"), std::string::npos);
    // The footer's page label (which pdftotext reads without its spaces).
    EXPECT_TRUE(std::regex_search(text, std::regex("1 ?/ ?" + std::to_string(pages) + "\\b")));
    // The title as viewers show it, its em dash included.
    EXPECT_EQ(InfoTitle(pdf), report.header.title);
    EXPECT_EQ(InfoTitle(pdf), "Video installation \xE2\x80\x94 projection plan");

    // Every rendered frame is in the file once, as a JPEG of its render's size.
    const std::string bytes = [&] {
        std::ifstream in(pdf, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    std::size_t images = 0;
    for (std::size_t at = bytes.find("/Subtype /Image"); at != std::string::npos;
         at = bytes.find("/Subtype /Image", at + 1))
        ++images;
    std::size_t frames = 0;
    for (const RbSection& section : report.sections) {
        for (const RbBlock& block : section.blocks)
            frames += static_cast<std::size_t>(block.FrameCount(venue.Scene()));
    }
    EXPECT_EQ(images, frames);
}

INSTANTIATE_TEST_SUITE_P(Venues, ReportPdfE2eTest, ::testing::Values("conference_hall", "outdoor_facade"));

TEST(ReportPdfE2e, ATitleOutsideTheCodePageMakesAValidFileAndReadsRightInTheViewer) {
    ASSERT_TRUE(StartPlugin());
    Venue venue("conference_hall", "conference_hall_cjk_title");
    ASSERT_TRUE(venue.IsOpen());
    RbReport report = RbDemoReport(venue.Scene());
    // CJK, an emoji and a long run of them: the ideographs drawn with Noto Sans CJK on the pages, the emoji,
    // which no installed face holds, as the missing glyph, and the title cut with "…" in the footers.
    report.header.title =
        "\xE4\xBC\x9A\xE5\xA0\xB4\xE3\x81\xAE\xE6\x8A\x95\xE5\xBD\xB1\xE8\xA8\x88\xE7\x94\xBB "
        "\xF0\x9F\x8E\xA5 Hall (draft) \\ ";
    for (int i = 0; i < 100; ++i) report.header.title += "\xF0\x9F\x8E\xAC";
    std::size_t pages = 0;
    fs::path pdf = WriteReport(venue, report, "conference_hall_cjk_title.pdf", pages);
    ASSERT_FALSE(pdf.empty());
    const std::string text = CheckWithTools(pdf, pages);
    EXPECT_NE(text.find("Hall (draft)"), std::string::npos);
    EXPECT_NE(
        text.find("\xE4\xBC\x9A\xE5\xA0\xB4\xE3\x81\xAE\xE6\x8A\x95\xE5\xBD\xB1\xE8\xA8\x88\xE7\x94\xBB"),
        std::string::npos);
    EXPECT_NE(text.find("\xE2\x80\xA6"), std::string::npos);  // the footers' shortened title
    const HostRunResult info = RunProgram("pdfinfo '" + pdf.string() + "'");
    EXPECT_EQ(info.exit_code, 0) << info.output;
    // The title as it was typed, every character, the emoji included.
    EXPECT_EQ(InfoTitle(pdf), report.header.title);
    EXPECT_TRUE(std::regex_search(info.output, std::regex("Producer: +Halyx installation report\n")))
        << info.output;
    EXPECT_TRUE(std::regex_search(info.output, std::regex("Pages: +" + std::to_string(pages) + "\n")))
        << info.output;

    // An e acute, the euro sign, an en dash and three CJK characters, each as typed.
    report.header.title =
        "Caf\xC3\xA9 \xE2\x82\xAC 12 \xE2\x80\x93 \xE4\xBC\x9A\xE5\xA0\xB4\xE8\xA8\x88 plan";
    pdf = WriteReport(venue, report, "conference_hall_accented_title.pdf", pages);
    ASSERT_FALSE(pdf.empty());
    // On the cover and in every footer as typed.
    const std::string accented = CheckWithTools(pdf, pages);
    std::size_t shown = 0;
    for (std::size_t at = accented.find(report.header.title); at != std::string::npos;
         at = accented.find(report.header.title, at + 1))
        ++shown;
    EXPECT_EQ(shown, pages + 1) << accented;
    EXPECT_EQ(InfoTitle(pdf), report.header.title);
}

}  // namespace
