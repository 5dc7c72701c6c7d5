/*
 * Draws shapes and text into a small GeClipMap and checks the result by reading single pixels
 * back. Each test calls Init for a fresh map and then BeginDraw, since a fill made before
 * BeginDraw leaves no pixel. At reads one pixel, and CountCovered builds on it to count the pixels
 * whose alpha is above zero. Expected counts are therefore plain geometry, and each one includes
 * what earlier fills on the same map covered.
 */
#include "host/clip_map.h"

#include <gtest/gtest.h>

#include <filesystem>
#include "halyx_build_paths.h"

namespace cinema {
namespace {

struct Pixel {
    Int32 r, g, b, a;
};

Pixel At(const GeClipMap& map, Int32 x, Int32 y) {
    Pixel p{};
    map.GetPixelRGBA(x, y, p.r, p.g, p.b, p.a);
    return p;
}

Int32 CountCovered(const GeClipMap& map) {
    Int32 n = 0;
    for (Int32 y = 0; y < map.GetBh(); ++y) {
        for (Int32 x = 0; x < map.GetBw(); ++x) n += At(map, x, y).a > 0 ? 1 : 0;
    }
    return n;
}

TEST(GeClipMap, RectanglesIncludeBothCorners) {
    GeClipMap map;
    ASSERT_EQ(map.Init(10, 10), ImageResult::Ok);
    EXPECT_EQ(map.Init(10, 10, 24), ImageResult::WrongType);
    // Starts again after the refused depth of 24, so nothing below depends on what the failed Init
    // left behind.
    ASSERT_EQ(map.Init(10, 10), ImageResult::Ok);
    map.SetColor(255, 0, 0);
    map.FillRect(1, 1, 3, 3);  // outside BeginDraw: ignored
    EXPECT_EQ(CountCovered(map), 0);
    map.BeginDraw();
    // The corners come in reverse order and still span columns 1 to 3 and rows 1 to 2, which makes
    // 3 x 2 = 6 pixels.
    map.FillRect(3, 2, 1, 1);
    EXPECT_EQ(CountCovered(map), 6);
    EXPECT_EQ(At(map, 3, 2).r, 255);
    EXPECT_EQ(At(map, 4, 2).a, 0);
    // Only columns and rows 8 and 9 lie on the 10 x 10 map, so 4 pixels join the 6 already there.
    map.FillRect(8, 8, 20, 20);  // clipped
    EXPECT_EQ(CountCovered(map), 10);
    map.EndDraw();
}

TEST(GeClipMap, EllipsesAndPolygonsStayInTheirBoxes) {
    GeClipMap map;
    ASSERT_EQ(map.Init(64, 64), ImageResult::Ok);
    map.BeginDraw();
    map.SetColor(255, 255, 255);
    map.FillEllipse(10, 10, 41, 41);
    // A disc of diameter 32 covers about pi * 16^2 pixels, symmetric about its centre.
    EXPECT_NEAR(CountCovered(map), 804, 12);
    for (Int32 y = 0; y < 64; ++y) {
        for (Int32 x = 0; x < 64; ++x) {
            const bool in = At(map, x, y).a > 0;
            // Columns 10 and 41 add up to 51, so 51 - x is the mirror column. From x = 52 on it is
            // negative, and a read off the map must give alpha 0.
            EXPECT_EQ(in, At(map, 51 - x, y).a > 0);
            if (in) {
                EXPECT_TRUE(x >= 10 && x <= 41 && y >= 10 && y <= 41);
            }
        }
    }
    // A second Init empties the map; otherwise disc pixels outside the triangle would raise the
    // count.
    ASSERT_EQ(map.Init(64, 64), ImageResult::Ok);
    map.BeginDraw();
    const ClipPoint triangle[] = {{0, 0}, {40, 0}, {0, 40}};
    map.FillPolygon(triangle);
    // The 41 x 41 right triangle with its edges: 861 pixels.
    EXPECT_EQ(CountCovered(map), 861);
    EXPECT_GT(At(map, 0, 40).a, 0);
    EXPECT_GT(At(map, 40, 0).a, 0);
    // 21 + 21 = 42 lies beyond the slanted edge, where x + y = 40.
    EXPECT_EQ(At(map, 21, 21).a, 0);
    const ClipPoint two[] = {{0, 0}, {40, 40}};
    // Two points enclose no area and must draw nothing: a diagonal line would add pixels such as
    // (30, 30).
    map.FillPolygon(two);
    EXPECT_EQ(CountCovered(map), 861);
}

TEST(GeClipMap, AlphaBlendsOverThePixel) {
    GeClipMap map;
    ASSERT_EQ(map.Init(4, 4), ImageResult::Ok);
    map.BeginDraw();
    map.SetColor(200, 100, 0);
    map.SetPixel(1, 1);
    map.SetColor(0, 0, 255, 51);
    map.SetPixel(1, 1);
    map.SetPixel(2, 2);
    // Alpha 51 is a fifth of 255, so red becomes 200 x 204 / 255 = 160 and green 80, while blue
    // gains 51.
    const Pixel over = At(map, 1, 1);
    EXPECT_EQ(over.r, 160);
    EXPECT_EQ(over.g, 80);
    EXPECT_EQ(over.b, 51);
    EXPECT_EQ(over.a, 255);
    EXPECT_EQ(At(map, 2, 2).a, 51);
}

TEST(GeClipMap, TextAndSample) {
    GeClipMap map;
    ASSERT_EQ(map.Init(260, 120), ImageResult::Ok);
    EXPECT_EQ(map.TextWidth(""), 0);
    const Int32 w1 = map.TextWidth("Lens");
    const Int32 w2 = map.TextWidth("Lens shift");
    EXPECT_GT(w1, 10);
    EXPECT_GT(w2, w1);
    EXPECT_GT(map.TextHeight(), map.TextAscent());
    EXPECT_FALSE(map.SetFontSize(1000));
    map.BeginDraw();
    map.SetColor(40, 40, 48);
    // An opaque ground with red 40 lets the text, with red 240, be told apart by its red value
    // alone.
    map.FillRect(0, 0, 259, 119);
    map.SetColor(240, 208, 140);
    map.TextAt(8, 6, "Throw ratio 1.52 – 2.91 : 1");
    map.SetColor(127, 134, 200);
    map.FillEllipse(8, 40, 67, 99);
    map.SetColor(84, 90, 153);
    map.Rect(80, 40, 139, 99);
    map.Ellipse(150, 40, 189, 99);
    const ClipPoint beam[] = {{200, 70}, {255, 40}, {255, 100}};
    map.SetColor(240, 208, 140, 170);
    map.FillPolygon(beam);
    map.SetColor(169, 174, 214);
    map.Line(80, 110, 250, 112);
    map.EndDraw();
    // The text leaves anti-aliased pixels of the text colour in its box and nothing well left of it.
    Int32 lit = 0;
    for (Int32 y = 6; y < 6 + map.TextHeight(); ++y) {
        for (Int32 x = 0; x < 6; ++x) EXPECT_EQ(At(map, x, y).r, 40);
        for (Int32 x = 8; x < 8 + map.TextWidth("Throw ratio 1.52 – 2.91 : 1") + 2; ++x)
            lit += At(map, x, y).r > 200;
    }
    EXPECT_GT(lit, 40);
    const std::filesystem::path out(HALYX_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(out);
    EXPECT_EQ(map.GetBitmap().Save(Filename::FromPath(out / "clip_map_sample.png"), kImageFormatPng),
              ImageResult::Ok);
}

}  // namespace
}  // namespace cinema
