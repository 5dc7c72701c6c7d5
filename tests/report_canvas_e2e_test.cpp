// The report canvas beside a PDF viewer: the text of page 1 of the fixture's demo report painted on the
// canvas at 560 x 792 and the same page written as a PDF and rendered by pdftoppm at that size. Each text
// line starts, sits and ends where the viewer puts it, so the window shows the page as it prints. Both
// pictures land in the test output folder for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "halyx_build_paths.h"
#include "host/bitmap.h"
#include "host/file_io.h"
#include "host_run.h"
#include "report/batch/fixture_scene.h"
#include "report/rb_canvas.h"
#include "report/rb_model.h"
#include "report/rb_pagination.h"
#include "report/rb_pdf_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace cinema;

constexpr Int32 kWidth = 560;
constexpr Int32 kHeight = 792;

struct Ink {
    Int32 first = -1;   // first inked column
    Int32 last = -1;    // last inked column
    Int32 bottom = -1;  // lowest inked row above the descenders
};

bool Dark(const BaseBitmap& picture, Int32 x, Int32 y) {
    Int32 r = 0, g = 0, b = 0;
    picture.GetPixel(x, y, r, g, b);
    return r + g + b < 3 * 140;
}

// The ink of one text line: columns over the band from a cap height above the baseline to the baseline,
// so neighbours' descenders and the line's own stay out.
Ink InkOf(const BaseBitmap& picture, double x, double baseline, double width, double size) {
    Ink ink;
    const Int32 top = static_cast<Int32>(baseline - 0.72 * size + 0.5);
    const Int32 bottom = static_cast<Int32>(baseline + 1.5);
    const Int32 left = std::max(0, static_cast<Int32>(x - 6));
    const Int32 right = std::min(picture.GetBw() - 1, static_cast<Int32>(x + width + 6));
    for (Int32 yy = top; yy <= bottom; ++yy) {
        for (Int32 xx = left; xx <= right; ++xx) {
            if (!Dark(picture, xx, yy)) continue;
            ink.first = ink.first < 0 ? xx : std::min(ink.first, xx);
            ink.last = std::max(ink.last, xx);
            ink.bottom = std::max(ink.bottom, yy);
        }
    }
    return ink;
}

TEST(ReportCanvasE2e, PaintedTextLinesSitWhereTheViewerPutsThem) {
    const RbSceneData scene = MakeFixtureScene();
    const RbReport report = RbDemoReport(scene);
    const RbPageList pages = RbLayoutPages(report, scene, [](Int32, Int32) { return 0; });
    ASSERT_FALSE(pages.empty());
    // The page's text alone, in black on white, so both pictures hold only what is compared.
    RbPageItems text;
    for (RbPageItem item : pages[0]) {
        if (item.kind != kRbItemText || item.text.empty()) continue;
        item.colour = RbColour{0, 0, 0};
        item.clip = false;
        text.push_back(item);
    }
    ASSERT_GT(text.size(), 10u);

    const fs::path folder = fs::path(HALYX_TEST_OUTPUT_DIR) / "report_canvas";
    fs::create_directories(folder);
    const fs::path pdf = folder / "fixture_page1_text.pdf";
    std::string error;
    ASSERT_TRUE(RbWritePdf(Filename::FromPath(pdf), {text}, report, {}, error)) << error;
    const std::string prefix = (folder / "fixture_page1_text-viewer").string();
    const HostRunResult run = RunProgram("pdftoppm -png -singlefile -scale-to-x 560 -scale-to-y 792 '" +
                                         pdf.string() + "' '" + prefix + "'");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    BaseBitmap viewer;
    ASSERT_EQ(viewer.Init(Filename(prefix + ".png")), ImageResult::Ok);
    ASSERT_EQ(viewer.GetBw(), kWidth);
    ASSERT_EQ(viewer.GetBh(), kHeight);

    RbCanvas canvas;
    ASSERT_TRUE(canvas.Begin(kWidth, kHeight));
    canvas.FillRect(0, 0, kWidth, kHeight, RbColour{1, 1, 1});
    const double scale = kWidth / 595.276;
    canvas.PaintPage(text, 0, 0, scale, {});
    canvas.End();
    ASSERT_NE(canvas.Bitmap(), nullptr);
    BaseBitmap painted = *canvas.Bitmap();
    painted.RemoveAlphaChannel();
    EXPECT_EQ(painted.Save(Filename::FromPath(folder / "fixture_page1_text-canvas.png"), kImageFormatPng),
              ImageResult::Ok);

    Int32 compared = 0;
    for (const RbPageItem& item : text) {
        const double size = item.font_size * scale;
        const Ink want = InkOf(viewer, item.x * scale, item.y * scale, item.w * scale, size);
        const Ink got = InkOf(painted, item.x * scale, item.y * scale, item.w * scale, size);
        if (want.first < 0) continue;  // a line of spaces or dots too thin to ink the band
        ++compared;
        const std::string what = "'" + item.text + "' at " + std::to_string(item.y);
        ASSERT_GE(got.first, 0) << what;
        EXPECT_NEAR(got.first, want.first, 2) << what;
        EXPECT_NEAR(got.bottom, want.bottom, 2) << what;
        // Within 2 %, or 2 px for short captions: at 6 px the calibrated host sizes step 4 % apart.
        const double want_width = want.last - want.first + 1;
        EXPECT_NEAR(got.last - got.first + 1, want_width, std::max(2.0, 0.02 * want_width)) << what;
    }
    EXPECT_GT(compared, 10);
}

}  // namespace
