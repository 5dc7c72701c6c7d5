// The report canvas: pixel snapping of fills, outlines and dashes, the clip stack, the cover-and-crop
// picture blit and its cache, the fonts picked from the installed list and calibrated to the reference
// widths and shared by the canvases of every thread, the font log, and painting a laid-out page.
#include "report/rb_canvas.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/bitmap.h"
#include "host/fonts.h"
#include "host/missing_glyphs.h"

namespace cinema {
namespace {

constexpr const char* kLiberationRegular = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
constexpr const char* kLiberationBold = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";
const RbColour kWhite{1.0, 1.0, 1.0};

// The host's font list replaced for the length of a test, and the canvas's process-wide list read again.
class ScopedFonts {
public:
    explicit ScopedFonts(std::vector<FontDescription> faces) {
        SetInstalledFontsForTest(std::move(faces));
        ResetRbInstalledFontsForTest();
    }
    ~ScopedFonts() {
        ResetInstalledFontsForTest();
        ResetRbInstalledFontsForTest();
    }
};

std::vector<FontDescription> ArialOnLiberation() {
    return {{"Arial", "Arial", "Regular", kLiberationRegular, 0},
            {"Arial Bold", "Arial", "Bold", kLiberationBold, 0}};
}

bool Inked(RbCanvas& canvas, Int32 x, Int32 y) {
    Int32 r = 0, g = 0, b = 0;
    canvas.Bitmap()->GetPixel(x, y, r, g, b);
    return r > 128;
}

// The inked columns of a row, as text: "0-2,6-7".
std::string Runs(RbCanvas& canvas, Int32 y) {
    std::string out;
    const Int32 w = canvas.Bitmap()->GetBw();
    for (Int32 x = 0; x < w; ++x) {
        if (!Inked(canvas, x, y) || (x > 0 && Inked(canvas, x - 1, y))) continue;
        Int32 end = x;
        while (end + 1 < w && Inked(canvas, end + 1, y)) ++end;
        out += (out.empty() ? "" : ",") + std::to_string(x) + "-" + std::to_string(end);
    }
    return out;
}

Int32 InkedCount(RbCanvas& canvas) {
    Int32 n = 0;
    for (Int32 y = 0; y < canvas.Bitmap()->GetBh(); ++y) {
        for (Int32 x = 0; x < canvas.Bitmap()->GetBw(); ++x) n += Inked(canvas, x, y) ? 1 : 0;
    }
    return n;
}

TEST(RbCanvas, SnapsFillsOutlinesAndDashesToThePixelGrid) {
    RbCanvas canvas;
    ASSERT_TRUE(canvas.Begin(0, -5));
    EXPECT_EQ(canvas.Bitmap()->GetBw(), 1);
    EXPECT_EQ(canvas.Bitmap()->GetBh(), 1);
    canvas.End();

    ASSERT_TRUE(canvas.Begin(20, 12));
    canvas.FillRect(10.2, 0, 0.2, 5, kWhite);  // both edges snap to 10
    canvas.FillRect(10.5, 0, 0.2, 5, kWhite);  // both edges snap to 11
    EXPECT_EQ(InkedCount(canvas), 0);
    canvas.FillRect(10.4, 0, 0.2, 5, kWhite);  // 10 and 11: one column
    EXPECT_EQ(InkedCount(canvas), 5);
    canvas.End();
    ASSERT_TRUE(canvas.Begin(20, 12));  // the same size keeps the pixels
    EXPECT_EQ(InkedCount(canvas), 5);
    canvas.End();
    ASSERT_TRUE(canvas.Begin(20, 13));  // a new size starts afresh
    EXPECT_EQ(InkedCount(canvas), 0);
    canvas.FillRect(1.5, 1.49, 2.0, 1.0, kWhite);
    EXPECT_EQ(Runs(canvas, 1), "2-3");
    EXPECT_EQ(InkedCount(canvas), 2);
    canvas.End();

    struct Stroke {
        double thickness;
        std::string top_rows;  // the inked runs of column 5 of a 10 x 10 outline at (0, 0)
    };
    for (const Stroke& c : {Stroke{0.4, "0-0,9-9"}, Stroke{2.5, "0-2,7-9"}}) {
        RbCanvas stroked;
        ASSERT_TRUE(stroked.Begin(10, 10));
        stroked.StrokeRect(0, 0, 10, 10, kWhite, c.thickness);
        std::string column;
        for (Int32 y = 0; y < 10; ++y) {
            if (Inked(stroked, 5, y) && (y == 0 || !Inked(stroked, 5, y - 1))) {
                Int32 end = y;
                while (end + 1 < 10 && Inked(stroked, 5, end + 1)) ++end;
                column += (column.empty() ? "" : ",") + std::to_string(y) + "-" + std::to_string(end);
            }
        }
        EXPECT_EQ(column, c.top_rows) << c.thickness;
        EXPECT_EQ(Runs(stroked, 5), c.top_rows) << c.thickness;
    }

    RbCanvas dashed;
    ASSERT_TRUE(dashed.Begin(12, 12));
    dashed.DashedRect(0, 0, 8, 8, kWhite, 3);
    EXPECT_EQ(Runs(dashed, 0), "0-2,6-7");
    EXPECT_EQ(Runs(dashed, 7), "0-2,6-7");
    EXPECT_EQ(Runs(dashed, 4), "");  // the side dashes run 0-2 and 6-7 too: row 4 lies in a gap
    EXPECT_EQ(Runs(dashed, 6), "0-0,7-7");
    dashed.End();
    RbCanvas thin;
    ASSERT_TRUE(thin.Begin(12, 12));
    thin.DashedRect(2, 0, 1, 8, kWhite, 3);
    EXPECT_EQ(InkedCount(thin), 0);
}

TEST(RbCanvas, ClipStackIntersectsClampsAndRestores) {
    RbCanvas canvas;
    ASSERT_TRUE(canvas.Begin(20, 20));
    canvas.PushClip(2, 2, 10, 10);
    canvas.PushClip(8, -5, 100, 6);
    ASSERT_EQ(canvas.ClipStack().size(), 2u);
    const RbClipRect inner = canvas.ClipStack().back();
    EXPECT_EQ(inner.left, 8);
    EXPECT_EQ(inner.top, 2);
    EXPECT_EQ(inner.right, 11);
    EXPECT_EQ(inner.bottom, 0);  // empty: nothing draws
    canvas.FillRect(0, 0, 20, 20, kWhite);
    EXPECT_EQ(InkedCount(canvas), 0);
    canvas.PopClip();
    canvas.FillRect(0, 0, 20, 20, kWhite);
    EXPECT_EQ(InkedCount(canvas), 100);
    EXPECT_EQ(Runs(canvas, 2), "2-11");
    canvas.PopClip();
    canvas.PushClip(30, 30, 5, 5);  // outside the map
    EXPECT_LT(canvas.ClipStack().back().right, canvas.ClipStack().back().left);
    canvas.PopClip();
    canvas.PopClip();  // popping an empty stack is harmless
    canvas.FillRect(0, 0, 20, 20, kWhite);
    EXPECT_EQ(InkedCount(canvas), 400);
}

std::unique_ptr<BaseBitmap> ColumnRamp(Int32 width, Int32 height) {
    auto bitmap = std::make_unique<BaseBitmap>();
    EXPECT_EQ(bitmap->Init(width, height, 24), ImageResult::Ok);
    for (Int32 y = 0; y < height; ++y) {
        for (Int32 x = 0; x < width; ++x) bitmap->SetPixel(x, y, x, 255 - y, 0);
    }
    return bitmap;
}

TEST(RbCanvas, DrawImageCoversAndCropsThroughABoundedCache) {
    RbCanvas canvas;
    ASSERT_TRUE(canvas.Begin(120, 120));
    const auto wide = ColumnRamp(200, 100);
    canvas.DrawImage(wide.get(), 10, 10, 100, 100);  // s = 1: the middle 100 columns
    Int32 r = 0, g = 0, b = 0;
    canvas.Bitmap()->GetPixel(10, 10, r, g, b);
    EXPECT_EQ(r, 50);
    canvas.Bitmap()->GetPixel(109, 109, r, g, b);
    EXPECT_EQ(r, 149);
    EXPECT_EQ(g, 255 - 99);
    canvas.Bitmap()->GetPixel(110, 50, r, g, b);
    EXPECT_EQ(r, 0);  // nothing beyond the box
    EXPECT_EQ(canvas.ImageCacheSize(), 1u);
    canvas.DrawImage(wide.get(), 10, 10, 100, 100);
    EXPECT_EQ(canvas.ImageCacheSize(), 1u);  // the scaled copy is reused

    canvas.DrawImage(nullptr, 0, 0, 50, 50);
    canvas.DrawImage(wide.get(), 0, 0, 0.5, 50);
    BaseBitmap empty;
    canvas.DrawImage(&empty, 0, 0, 50, 50);
    EXPECT_EQ(canvas.ImageCacheSize(), 1u);

    canvas.ClearImageCache();
    std::vector<std::unique_ptr<BaseBitmap>> pictures;
    for (int i = 0; i < 50; ++i) {
        pictures.push_back(ColumnRamp(4, 4));
        canvas.DrawImage(pictures.back().get(), 0, 0, 8, 8);
        EXPECT_EQ(canvas.ImageCacheSize(), i < 49 ? std::size_t(i + 1) : 1u) << i;
    }
}

// The red of the canvas's pixel.
Int32 RedAt(RbCanvas& canvas, Int32 x, Int32 y) {
    Int32 r = 0, g = 0, b = 0;
    canvas.Bitmap()->GetPixel(x, y, r, g, b);
    return r;
}

void FillRed(BaseBitmap& bitmap, Int32 red) {
    for (Int32 y = 0; y < bitmap.GetBh(); ++y) {
        for (Int32 x = 0; x < bitmap.GetBw(); ++x) bitmap.SetPixel(x, y, red, 0, 0);
    }
}

TEST(RbCanvas, HeldPicturesKeepTheirScaledCopiesUntilTheyChangeOrTheirAddressIsHeldAnew) {
    RbCanvas canvas;
    ASSERT_TRUE(canvas.Begin(40, 40));
    BaseBitmap held;
    ASSERT_EQ(held.Init(8, 8, 24), ImageResult::Ok);
    FillRed(held, 100);
    ASSERT_NE(RbHoldPicture(&held), 0u);
    canvas.DrawImage(&held, 0, 0, 16, 16);
    EXPECT_EQ(RedAt(canvas, 4, 4), 100);

    // Still held and unchanged: the copy outlives the flush after a relayout and is not scaled again (new
    // pixels set without announcing them stay unseen).
    canvas.ForgetStaleImages();
    EXPECT_EQ(canvas.ImageCacheSize(), 1u);
    FillRed(held, 150);
    canvas.DrawImage(&held, 0, 0, 16, 16);
    EXPECT_EQ(canvas.ImageCacheSize(), 1u);
    EXPECT_EQ(RedAt(canvas, 4, 4), 100);

    // Announced new pixels are scaled anew.
    BitmapChanged(&held);
    canvas.DrawImage(&held, 0, 0, 16, 16);
    EXPECT_EQ(RedAt(canvas, 4, 4), 150);

    // The address released and taken by a new picture: never the old copy, flushed or not.
    RbReleasePicture(&held);
    FillRed(held, 200);
    ASSERT_NE(RbHoldPicture(&held), 0u);
    canvas.DrawImage(&held, 0, 0, 16, 16);
    EXPECT_EQ(RedAt(canvas, 4, 4), 200);
    canvas.ForgetStaleImages();
    EXPECT_EQ(canvas.ImageCacheSize(), 1u);  // only the copy of the picture held now stays

    // A picture not held is known by its address alone: a flush forgets its copy, and so does releasing a
    // held one.
    BaseBitmap loose;
    ASSERT_EQ(loose.Init(8, 8, 24), ImageResult::Ok);
    FillRed(loose, 60);
    canvas.DrawImage(&loose, 20, 20, 16, 16);
    EXPECT_EQ(canvas.ImageCacheSize(), 2u);
    RbReleasePicture(&held);
    canvas.ForgetStaleImages();
    EXPECT_EQ(canvas.ImageCacheSize(), 0u);
    FillRed(loose, 90);
    canvas.DrawImage(&loose, 20, 20, 16, 16);
    EXPECT_EQ(RedAt(canvas, 24, 24), 90);
    canvas.End();
}

TEST(RbCanvas, HeldSerialsNeverRepeat) {
    BaseBitmap picture;
    EXPECT_EQ(RbHoldPicture(nullptr), 0u);
    EXPECT_EQ(RbPictureSerial(nullptr), 0u);
    EXPECT_EQ(RbPictureSerial(&picture), 0u);
    const UInt64 first = RbHoldPicture(&picture);
    EXPECT_EQ(RbPictureSerial(&picture), first);
    const UInt64 second = RbHoldPicture(&picture);  // held anew: a new serial
    EXPECT_GT(second, first);
    EXPECT_EQ(RbPictureSerial(&picture), second);
    RbReleasePicture(&picture);
    EXPECT_EQ(RbPictureSerial(&picture), 0u);
    EXPECT_GT(RbHoldPicture(&picture), second);
    RbReleasePicture(&picture);
    RbReleasePicture(&picture);  // twice is harmless
}

TEST(RbCanvas, DrawImageOfAnotherAspectCutsBothSidesEqually) {
    RbCanvas canvas;
    ASSERT_TRUE(canvas.Begin(64, 64));
    const auto tall = ColumnRamp(10, 40);  // into 20 x 20: scaled to 20 x 80, 30 rows cut above and below
    canvas.DrawImage(tall.get(), 0, 0, 20, 20);
    Int32 r = 0, g = 0, b = 0;
    canvas.Bitmap()->GetPixel(0, 0, r, g, b);
    EXPECT_NEAR(g, 255 - 15, 1);
    canvas.Bitmap()->GetPixel(0, 19, r, g, b);
    EXPECT_NEAR(g, 255 - 24, 1);
}

TEST(RbCanvas, TextIsCalibratedToTheReferenceWidthsAndSetsTheHostFontOnlyOnChange) {
    ScopedFonts fonts(ArialOnLiberation());
    RbCanvas canvas;
    EXPECT_EQ(canvas.TextWidth("", kRbStylePaper, 10), 0.0);
    for (Int32 style = 0; style < kRbStyleCount; ++style) {
        EXPECT_NEAR(canvas.TextWidth(kRbPangram, style, 100), kRbReferenceWidths[style], 1e-6) << style;
        EXPECT_NEAR(canvas.TextWidth(kRbPangram, style, 13), 0.13 * kRbReferenceWidths[style], 1e-6) << style;
        EXPECT_FALSE(canvas.IsDrawing());
    }
    EXPECT_EQ(canvas.StyleFont(kRbStylePaperBold).file, kLiberationBold);
    EXPECT_EQ(canvas.StyleFont(kRbStyleUi).file, kLiberationRegular);

    ASSERT_TRUE(canvas.Begin(400, 60));
    canvas.DrawText(0, 30, "x", kRbStylePaper, 10.0, kWhite);
    const Int32 sets = canvas.HostFontSets();
    canvas.DrawText(0, 30, "x", kRbStylePaper, 10.004, kWhite);
    EXPECT_EQ(canvas.HostFontSets(), sets);
    canvas.DrawText(0, 30, "x", kRbStyleUi, 10.0, kWhite);  // a new style and size: 13 candidates tried
    EXPECT_EQ(canvas.HostFontSets(), sets + 14);
    canvas.DrawText(0, 30, "x", kRbStylePaper, 10.0, kWhite);
    EXPECT_EQ(canvas.HostFontSets(), sets + 15);  // a calibrated size comes from the cache
    EXPECT_EQ(canvas.DrawText(7.5, 30, "", kRbStylePaper, 10.0, kWhite), 7.5);

    // The baseline: the ink of "H" ends on the row above it.
    RbCanvas text;
    ASSERT_TRUE(text.Begin(200, 80));
    const double end = text.DrawText(10, 50, "H", kRbStylePaperBold, 30, kWhite);
    EXPECT_NEAR(end - 10, text.TextWidth("H", kRbStylePaperBold, 30), 1e-9);
    Int32 lowest = -1;
    for (Int32 y = 0; y < 80; ++y) {
        for (Int32 x = 0; x < 200; ++x) lowest = Inked(text, x, y) ? y : lowest;
    }
    EXPECT_NEAR(lowest, 49, 1);
    EXPECT_NEAR(text.CenteredBaseline(0, 20, kRbStylePaper, 10), (20 - 11.2) * 0.5 + 9.1, 1e-12);
    EXPECT_NEAR(text.CenteredBaseline(0, 20, kRbStyleUi, 10), (20 - 13.3) * 0.5 + 10.8, 1e-12);
}

TEST(RbCanvas, NamesInOtherScriptsAreDrawnWithInstalledFacesThatHoldThem) {
    // The ideographs come from Noto Sans CJK through the host's fallback, the Greek and Cyrillic letters
    // from the style's face or DejaVu Sans: none is the missing-glyph box, in any style.
    const std::string title =
        "Caf\xC3\xA9 \xE2\x82\xAC 12 \xE2\x80\x93 \xE4\xBC\x9A\xE5\xA0\xB4\xE8\xA8\x88 plan";
    const std::string names =
        "\xCE\xA0\xCF\x81\xCE\xBF\xCE\xB2\xCE\xBF\xCE\xBB\xCE\xAD\xCE\xB1\xCF\x82 "
        "\xD0\xA1\xD1\x86\xD0\xB5\xD0\xBD\xD0\xB0";
    RbCanvas canvas;
    ASSERT_TRUE(canvas.Begin(600, 40 * kRbStyleCount));
    TakeMissingGlyphs();
    for (Int32 style = 0; style < kRbStyleCount; ++style) {
        const double baseline = 40.0 * style + 20.0;
        const double start =
            canvas.DrawText(0, baseline, "Caf\xC3\xA9 \xE2\x82\xAC 12 \xE2\x80\x93 ", style, 16, kWhite);
        canvas.DrawText(0, baseline, title, style, 16, kWhite);
        canvas.DrawText(0, baseline + 17, names, style, 13, kWhite);
        // The ideographs have ink where they stand.
        Int32 ink = 0;
        for (Int32 y = static_cast<Int32>(baseline) - 16; y <= static_cast<Int32>(baseline); ++y) {
            for (Int32 x = static_cast<Int32>(start); x < static_cast<Int32>(start) + 48; ++x)
                ink += Inked(canvas, x, y) ? 1 : 0;
        }
        EXPECT_GT(ink, 60) << style;
    }
    const MissingGlyphs missing = TakeMissingGlyphs();
    EXPECT_EQ(missing.count, 0) << (missing.first.empty()
                                        ? 0u
                                        : static_cast<unsigned>(missing.first[0].code_point));
    canvas.End();
}

TEST(RbCanvas, CanvasesShareTheirFontPicksAndSizingsAcrossThreads) {
    ScopedFonts fonts(ArialOnLiberation());
    const std::vector<double> sizes = {7.5, 9.0, 10.0, 11.25, 13.0};
    // What one canvas measures alone: each style and size calibrated once, 13 candidates and the pick.
    std::vector<double> alone;
    {
        RbCanvas canvas;
        ASSERT_TRUE(canvas.Begin(400, 60));
        for (Int32 style = 0; style < kRbStyleCount; ++style) {
            for (double size : sizes) {
                const Int32 sets = canvas.HostFontSets();
                alone.push_back(canvas.DrawText(0, 30, "Lumen 42", style, size, kWhite));
                EXPECT_EQ(canvas.HostFontSets(), sets + 14) << style << " " << size;
            }
        }
        canvas.End();
    }
    // New canvases on other threads at once take the sizings measured before: one font set per change,
    // the same widths, the same font log.
    std::string first_log;
    {
        RbCanvas canvas;
        ASSERT_TRUE(canvas.Begin(10, 10));
        first_log = canvas.FontLog();
        canvas.End();
    }
    std::vector<std::vector<double>> widths(4);
    std::vector<Int32> font_sets(4, 0);
    std::vector<std::string> logs(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < widths.size(); ++t) {
        threads.emplace_back([&, t] {
            RbCanvas canvas;
            if (!canvas.Begin(400, 60)) return;
            logs[t] = canvas.FontLog();
            for (Int32 style = 0; style < kRbStyleCount; ++style) {
                for (double size : sizes)
                    widths[t].push_back(canvas.DrawText(0, 30, "Lumen 42", style, size, kWhite));
            }
            font_sets[t] = canvas.HostFontSets();
            canvas.End();
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t t = 0; t < widths.size(); ++t) {
        EXPECT_EQ(widths[t], alone) << t;
        EXPECT_EQ(font_sets[t], static_cast<Int32>(alone.size())) << t;
        EXPECT_EQ(logs[t], first_log) << t;
    }

    // The installed list read again: sizings are measured anew.
    ResetRbInstalledFontsForTest();
    RbCanvas fresh;
    ASSERT_TRUE(fresh.Begin(400, 60));
    const Int32 sets = fresh.HostFontSets();
    EXPECT_EQ(fresh.DrawText(0, 30, "Lumen 42", kRbStylePaper, 10.0, kWhite), alone[3 * sizes.size() + 2]);
    EXPECT_EQ(fresh.HostFontSets(), sets + 14);
    fresh.End();
}

TEST(RbCanvas, FontLogNamesTheChosenFacesAndTheListedOnes) {
    {
        ScopedFonts fonts(ArialOnLiberation());
        RbCanvas canvas;
        ASSERT_TRUE(canvas.Begin(10, 10));
        // Liberation's widths are Arial's: the page styles measure their reference widths unscaled.
        EXPECT_EQ(
            canvas.FontLog(),
            "font Ui: family 'arial' style 'regular' display 'arial' scale 0.994 ink ascent 0.910\n"
            "font UiSemibold: family 'arial' style 'bold' display 'arial bold' scale 0.959 ink ascent 0.870\n"
            "font UiBold: family 'arial' style 'bold' display 'arial bold' scale 1.000 ink ascent 0.910\n"
            "font Paper: family 'arial' style 'regular' display 'arial' scale 1.000 ink ascent 0.910\n"
            "font PaperBold: family 'arial' style 'bold' display 'arial bold' scale 1.000 ink ascent 0.910\n"
            "  listed: 'arial' / 'bold'\n"
            "  listed: 'arial' / 'regular'\n"
            "  font list entries: 2\n");
    }
    {
        ScopedFonts fonts({});
        RbCanvas canvas;
        ASSERT_TRUE(canvas.Begin(10, 10));
        // Nothing installed: Ui and Paper take the bundled default font and the others copies of them,
        // each still calibrated to its own reference width.
        EXPECT_EQ(
            canvas.FontLog(),
            "font Ui: family 'dejavu sans' style 'book' display 'dejavu sans' scale 1.017 ink ascent 0.810\n"
            "font UiSemibold: family 'dejavu sans' style 'book' display 'dejavu sans' scale 1.042 ink ascent "
            "0.830\n"
            "font UiBold: family 'dejavu sans' style 'book' display 'dejavu sans' scale 1.087 ink ascent "
            "0.870\n"
            "font Paper: family 'dejavu sans' style 'book' display 'dejavu sans' scale 1.023 ink ascent "
            "0.820\n"
            "font PaperBold: family 'dejavu sans' style 'book' display 'dejavu sans' scale 1.087 ink ascent "
            "0.870\n"
            "  font list entries: 0\n");
        EXPECT_NEAR(canvas.TextWidth(kRbPangram, kRbStylePaperBold, 100), 2723.1, 1e-6);
    }
}

TEST(RbCanvas, PaintPageDrawsEachKindAtTheScale) {
    ScopedFonts fonts(ArialOnLiberation());
    RbCanvas canvas;
    ASSERT_TRUE(canvas.Begin(80, 80));
    canvas.PaintPage({}, 0, 0, 2.0, {});
    EXPECT_EQ(InkedCount(canvas), 0);

    RbPageItem clipped;
    clipped.kind = kRbItemFill;
    clipped.x = 0;
    clipped.y = 0;
    clipped.w = 100;
    clipped.h = 100;
    clipped.colour = kWhite;
    clipped.clip = true;
    clipped.clip_x = 5;
    clipped.clip_y = 5;
    clipped.clip_w = 10;
    clipped.clip_h = 10;
    canvas.PaintPage({clipped}, 0, 0, 2.0, {});
    EXPECT_EQ(InkedCount(canvas), 21 * 21);
    EXPECT_EQ(Runs(canvas, 10), "10-30");
    EXPECT_TRUE(canvas.ClipStack().empty());
    canvas.End();

    struct Dash {
        double scale;
        std::string runs;
    };
    for (const Dash& c : {Dash{1.0, "0-2,6-8,12-14,18-19"}, Dash{2.0, "0-5,12-17,24-29,36-39"}}) {
        RbCanvas dashed;
        ASSERT_TRUE(dashed.Begin(80, 80));
        RbPageItem box;
        box.kind = kRbItemBox;
        box.dashed = true;
        box.w = 20;
        box.h = 20;
        box.colour = kWhite;
        dashed.PaintPage({box}, 0, 0, c.scale, {});
        EXPECT_EQ(Runs(dashed, 0), c.runs) << c.scale;
    }

    RbCanvas solid;
    ASSERT_TRUE(solid.Begin(40, 40));
    RbPageItem box;
    box.kind = kRbItemBox;
    box.w = 20;
    box.h = 20;
    box.line_width = 4;
    box.colour = kWhite;
    RbPageItem rule;
    rule.kind = kRbItemRule;
    rule.x = 0;
    rule.y = 30;
    rule.w = 10;
    rule.line_width = 0.25;
    rule.colour = kWhite;
    solid.PaintPage({box, rule}, 0, 0, 1.0, {});
    EXPECT_EQ(Runs(solid, 1), "0-0,19-19");
    EXPECT_EQ(Runs(solid, 30), "0-9");
    EXPECT_EQ(Runs(solid, 31), "");
    EXPECT_EQ(InkedCount(solid), 4 * 19 + 10);
}

TEST(RbCanvas, PaintPageDrawsBoldTextAndFramePictures) {
    ScopedFonts fonts(ArialOnLiberation());
    RbPageItem text;
    text.kind = kRbItemText;
    text.x = 4;
    text.y = 20;
    text.text = "Hello";
    text.font_size = 10;
    text.bold = true;
    text.colour = kWhite;
    RbCanvas painted;
    ASSERT_TRUE(painted.Begin(200, 60));
    painted.PaintPage({text}, 0, 0, 1.5, {});
    RbCanvas direct;
    ASSERT_TRUE(direct.Begin(200, 60));
    direct.DrawText(6, 30, "Hello", kRbStylePaperBold, 15, kWhite);
    EXPECT_EQ(painted.Bitmap()->RgbBytes(), direct.Bitmap()->RgbBytes());
    EXPECT_GT(InkedCount(painted), 20);

    const auto picture = ColumnRamp(200, 100);
    RbPageItem frame;
    frame.kind = kRbItemPicture;
    frame.x = 10;
    frame.y = 10;
    frame.w = 100;
    frame.h = 100;
    frame.block_id = 3;
    RbCanvas framed;
    ASSERT_TRUE(framed.Begin(120, 120));
    framed.PaintPage({frame}, 0, 0, 1.0, [&](Int32 block, Int32 index) {
        return block == 3 && index == 0 ? picture.get() : nullptr;
    });
    Int32 r = 0, g = 0, b = 0;
    framed.Bitmap()->GetPixel(10, 10, r, g, b);
    EXPECT_EQ(r, 50);
    frame.block_id = 4;  // a frame without a picture shows nothing
    RbCanvas missing;
    ASSERT_TRUE(missing.Begin(120, 120));
    missing.PaintPage({frame}, 0, 0, 1.0, [&](Int32, Int32) { return static_cast<BaseBitmap*>(nullptr); });
    missing.PaintPage({frame}, 0, 0, 1.0, {});
    EXPECT_EQ(missing.Bitmap()->RgbBytes(), std::vector<std::uint8_t>(120 * 120 * 3, 0));
}

}  // namespace
}  // namespace cinema
