#include "image/text_raster.h"

#include <gtest/gtest.h>
#include <stb_truetype.h>

#include <cmath>

#include "image_test_support.h"

namespace common_ketra {
namespace {

using testing::DejaVuFont;

TextCoverage Render(const TextStyle& style, int w, int h) {
    const auto& font = DejaVuFont();
    return RenderTextCoverage(style, w, h, font.data(), static_cast<std::int32_t>(font.size()));
}

stbtt_fontinfo InitFont() {
    stbtt_fontinfo info;
    const auto& font = DejaVuFont();
    EXPECT_TRUE(stbtt_InitFont(&info, font.data(), stbtt_GetFontOffsetForIndex(font.data(), 0)));
    return info;
}

double LineHeightUnits(const stbtt_fontinfo& info) {
    int a, d, g;
    stbtt_GetFontVMetrics(&info, &a, &d, &g);
    return double(a) - d;
}

TEST(TextRaster, FontIsAvailable) {
    ASSERT_GT(DejaVuFont().size(), 100000u);
}

TEST(TextRaster, DecodesUtf8AsDescribed) {
    const struct {
        const char* text;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {"Ab", {65, 98}},
        {"\xE2\x82\xAC", {0x20AC}},       // euro sign, three bytes
        {"\xF0\x9F\x98\x80", {0x1F600}},  // four bytes
        {"\xC3\xA4x", {0xE4, 'x'}},       // two bytes
        {"a\xC3", {'a'}},                 // two-byte sequence cut off by the end
        {"a\xE2\x82", {'a'}},             // three-byte sequence cut off
        {"a\xF0\x9F\x98", {'a'}},         // four-byte sequence cut off
        {"\xC3\x41\x42", {'A', 'B'}},     // broken sequence: only its lead byte is skipped
        {"\xE2\x82\x41", {'A'}},          // lead and continuation skipped one by one
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeTextCodePoints(c.text), c.expected) << c.text;
}

TEST(TextRaster, RefusesWhatItCannotDraw) {
    TextStyle style;
    style.text = "   ";
    EXPECT_FALSE(Render(style, 400, 100).ok);  // blanks have no ink
    style.text = "Projector";
    style.opacity = 0.0;
    EXPECT_FALSE(Render(style, 400, 100).ok);
    style.opacity = 1.0;
    EXPECT_FALSE(Render(style, 0, 100).ok);
    EXPECT_FALSE(RenderTextCoverage(style, 400, 100, nullptr, 10).ok);
    const std::uint8_t junk[64] = {1, 2, 3};
    EXPECT_FALSE(RenderTextCoverage(style, 400, 100, junk, sizeof junk).ok);
    style.text = "\xC3";
    EXPECT_FALSE(Render(style, 400, 100).ok);  // no decodable code point
    style.text = "Projector";
    const TextCoverage drawn = Render(style, 400, 100);
    ASSERT_TRUE(drawn.ok);
    EXPECT_TRUE(drawn.halo.empty());  // no halo without haloPixels or haloScale
    EXPECT_FALSE(drawn.capped);
}

TEST(TextRaster, BufferIsKernedWidthPlusMargins) {
    const stbtt_fontinfo info = InitFont();
    const double E = LineHeightUnits(info);
    const auto cps = DecodeTextCodePoints("AVAVA To");
    // Kerning must matter for this text, else the test shows nothing.
    double plain = 0.0;
    for (auto cp : cps) {
        int adv, lsb;
        stbtt_GetGlyphHMetrics(&info, stbtt_FindGlyphIndex(&info, cp), &adv, &lsb);
        plain += adv;
    }
    ASSERT_NE(MeasureText(info, cps, 1.0), plain);
    EXPECT_EQ(MeasureText(info, {}, 1.0), 0.0);

    for (double halo : {0.0, 2.0, 3.5}) {
        TextStyle style;
        style.text = "AVAVA To";
        style.size = 0.05;  // 50 px on a 1000-pixel target: no shrinking
        style.haloPixels = halo;
        const TextCoverage c = Render(style, 1000, 1000);
        ASSERT_TRUE(c.ok);
        const float s = static_cast<float>(50.0) / static_cast<float>(E);
        const int m = static_cast<int>(std::ceil(halo));
        EXPECT_EQ(c.width, static_cast<int>(std::ceil(MeasureText(info, cps, s))) + 2 * m + 2) << halo;
        EXPECT_EQ(c.height, static_cast<int>(std::ceil(E * s)) + 2 * m + 2) << halo;
        EXPECT_EQ(c.halo.empty(), m == 0);
    }
}

TEST(TextRaster, ShrinksToFitButNeverBelowFourPixels) {
    const stbtt_fontinfo info = InitFont();
    const double E = LineHeightUnits(info);
    TextStyle style;
    style.text = "Projector 01";
    style.size = 0.5;  // 400 px on an 800-wide target: far too wide
    const TextCoverage fitted = Render(style, 800, 600);
    ASSERT_TRUE(fitted.ok);
    EXPECT_LE(fitted.width, 800 + 1);

    style.text = std::string(400, 'W');
    const TextCoverage tiny = Render(style, 100, 100);
    ASSERT_TRUE(tiny.ok);
    const float s = static_cast<float>(4.0) / static_cast<float>(E);
    EXPECT_EQ(tiny.height, static_cast<int>(std::ceil(E * s)) + 2);
    EXPECT_GT(tiny.width, 100);  // still too wide: the blend cuts it at the border
}

TEST(TextRaster, InkHeightSetsTheSizeAndHaloFollowsIt) {
    TextStyle style;
    style.text = "HH";
    style.inkHeight = 0.5;
    const TextCoverage c = Render(style, 2000, 200);
    ASSERT_TRUE(c.ok);
    int top = c.height, bottom = -1;
    for (int r = 0; r < c.height; ++r)
        for (int x = 0; x < c.width; ++x)
            if (c.coverage[r * c.width + x] > 0) {
                top = std::min(top, r);
                bottom = std::max(bottom, r);
            }
    EXPECT_NEAR(bottom - top + 1, 100, 2);  // half of the 200-pixel target

    // A relative halo grows with the font size and stops at 64 px: the halo reaches R past the ink.
    const auto spread = [](const TextCoverage& t) {
        const auto width = [&](const std::vector<std::uint8_t>& v) {
            int l = t.width, r = -1;
            for (int y = 0; y < t.height; ++y)
                for (int x = 0; x < t.width; ++x)
                    if (v[y * t.width + x]) l = std::min(l, x), r = std::max(r, x);
            return r - l + 1;
        };
        return (width(t.halo) - width(t.coverage)) / 2.0;
    };
    style.haloScale = 0.03;
    const TextCoverage relative = Render(style, 2000, 200);
    style.haloScale = 1.0;
    const TextCoverage capped = Render(style, 2000, 1000);
    ASSERT_TRUE(relative.ok && capped.ok);
    ASSERT_FALSE(relative.halo.empty());
    EXPECT_NEAR(spread(relative), 0.03 * 140, 1.5);  // pixel size about 1.4 x the ink height
    EXPECT_NEAR(spread(capped), 64.0, 1.0);
}

TEST(TextRaster, PlacementPutsTheWidenedInkBoxAtTheOffset) {
    TextStyle style;
    style.text = "Ag";
    style.size = 0.1;
    style.haloPixels = 3;
    for (double align : {0.0, 0.5, 1.0}) {
        style.alignX = align;
        style.alignY = align;
        const TextCoverage c = Render(style, 500, 300);
        ASSERT_TRUE(c.ok);
        int l = c.width, r = -1, t = c.height, b = -1;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (c.coverage[y * c.width + x])
                    l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
        const int m = 3;
        const long ox = std::lround((500 - (r - l + 1) - 2 * m) * align);
        const long oy = std::lround((300 - (b - t + 1) - 2 * m) * align);
        EXPECT_EQ(c.x + l - m, ox) << align;
        EXPECT_EQ(c.y + t - m, oy) << align;
    }
}

TEST(TextRaster, HaloIsAnAntialiasedDiscAroundTheInk) {
    const int w = 21, h = 21;
    std::vector<std::uint8_t> coverage(w * h, 0);
    coverage[10 * w + 10] = 200;  // ink
    coverage[0] = 100;            // below 128: not ink, but kept as the halo's floor
    std::vector<std::uint8_t> halo;
    AddTextHalo(coverage, w, h, 3.0, 0, 0, w - 1, h - 1, halo);
    ASSERT_EQ(halo.size(), coverage.size());
    const auto at = [&](int x, int y) { return int(halo[y * w + x]); };
    EXPECT_EQ(at(10, 10), 255);
    EXPECT_EQ(at(13, 10), 128);  // distance 3: 3.5 - 3 = 0.5
    EXPECT_EQ(at(10, 7), 128);
    EXPECT_EQ(at(12, 12), 171);  // distance 2.83
    EXPECT_EQ(at(12, 10), 255);  // distance 2
    EXPECT_EQ(at(14, 10), 0);    // distance 4 is past 3.5
    EXPECT_EQ(at(0, 0), 100);

    // Only the rectangle is worked on; an empty rectangle leaves everything zero.
    AddTextHalo(coverage, w, h, 3.0, 9, 9, 11, 11, halo);
    EXPECT_EQ(at(11, 10), 255);
    EXPECT_EQ(at(12, 10), 0);
    AddTextHalo(coverage, w, h, 3.0, 15, 15, 12, 12, halo);
    for (auto v : halo) EXPECT_EQ(v, 0);
    // No ink at all: the halo is the coverage itself.
    std::vector<std::uint8_t> faint(w * h, 50);
    AddTextHalo(faint, w, h, 3.0, 0, 0, w - 1, h - 1, halo);
    for (auto v : halo) EXPECT_EQ(v, 50);
}

TEST(TextRaster, BlitBlendsHaloThenTextAndKeepsAlpha) {
    TextCoverage c;
    c.ok = true;
    c.x = 1;
    c.y = 0;
    c.width = 3;
    c.height = 1;
    c.coverage = {255, 0, 128};
    c.halo = {255, 255, 0};
    c.textColour = {1.0, 0.0, 0.0};
    c.haloColour = {0.0, 0.0, 1.0};
    std::vector<std::uint8_t> target = {9, 9, 9, 7, 9, 9, 9, 7, 9, 9, 9, 7, 9, 9, 9, 7};
    BlitCoverageRgba(c, target, 4, 1);
    const std::vector<std::uint8_t> expected = {
        9,
        9,
        9,
        7,  // outside the buffer
        255,
        0,
        0,
        7,  // text over halo
        0,
        0,
        255,
        7,  // halo only
        static_cast<std::uint8_t>(std::trunc((9 / 255.0 * (1 - 128 / 255.0) + 128 / 255.0) * 255 + 0.5)),
        static_cast<std::uint8_t>(std::trunc(9 / 255.0 * (1 - 128 / 255.0) * 255 + 0.5)),
        static_cast<std::uint8_t>(std::trunc(9 / 255.0 * (1 - 128 / 255.0) * 255 + 0.5)),
        7};
    EXPECT_EQ(target, expected);

    // Refusals: not ok, or a target array that is too small.
    std::vector<std::uint8_t> small(8, 9);
    BlitCoverageRgba(c, small, 4, 1);
    EXPECT_EQ(small, std::vector<std::uint8_t>(8, 9));
}

TEST(TextRaster, HugeRequestIsDrawnSmallerWithinTheLimit) {
    TextStyle style;
    style.text = ".";  // tiny ink: fitting its ink height makes the line very tall
    style.inkHeight = 0.7;
    const TextCoverage c = Render(style, 16384, 16384);
    ASSERT_TRUE(c.ok);
    EXPECT_TRUE(c.capped);
    EXPECT_LE(std::int64_t{c.width} * c.height, kMaxTextRasterPixels);

    // A halo no buffer within the limit can hold is refused; broken numbers do no harm.
    TextStyle wide;
    wide.text = "A";
    wide.haloPixels = 1e12;
    const TextCoverage refused = Render(wide, 400, 100);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.capped);
    TextStyle odd;
    odd.text = "A";
    odd.alignX = std::nan("");
    odd.haloPixels = std::nan("");
    odd.inkHeight = 1e300;
    const TextCoverage survived = Render(odd, 400, 100);
    EXPECT_LE(std::int64_t{survived.width} * survived.height, kMaxTextRasterPixels);
}

}  // namespace
}  // namespace common_ketra
