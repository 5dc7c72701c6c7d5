/*
 * Checks the small image builders and number helpers by exact pixels and tables of values, and the
 * rendered name band by where its ink falls. AllPixels compares a whole image with one colour,
 * while InkColumns finds the horizontal extent of the text. The text tests share the font bytes
 * from DejaVuFont and use bounds instead of exact pixels, because the glyph shapes come from the
 * font.
 */
#include "image/rgba_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "image_test_support.h"

namespace common_ketra {
namespace {

using testing::DejaVuFont;

// The colour must have as many entries as the image has channels. The size is checked first, so
// that the comparison below stays inside the pixel buffer. An image of zero size passes too.
bool AllPixels(const RgbaImage& image, std::vector<std::uint8_t> pixel) {
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * image.channels)
        return false;
    for (std::size_t i = 0; i < image.pixels.size(); i += image.channels)
        if (!std::equal(pixel.begin(), pixel.end(), image.pixels.begin() + i)) return false;
    return true;
}

TEST(RgbaImage, TilesHaveTheirFixedColours) {
    const RgbaImage fill = BuildScreenFillTileImage();
    EXPECT_EQ(fill.width, 4);
    EXPECT_EQ(fill.height, 4);
    EXPECT_TRUE(AllPixels(fill, {255, 255, 255, 77}));
    // Only a request for 3 channels gives 3; the other requests here, 0 and 1 among them, give 4.
    for (const auto& [requested, channels] :
         std::vector<std::pair<int, int>>{{1, 4}, {3, 3}, {4, 4}, {0, 4}}) {
        const RgbaImage tile = BuildIcSolidTileImage(requested);
        EXPECT_EQ(tile.width, 8);
        EXPECT_EQ(tile.channels, channels) << requested;
        EXPECT_TRUE(AllPixels(tile, channels == 3 ? std::vector<std::uint8_t>{38, 39, 47}
                                                  : std::vector<std::uint8_t>{38, 39, 47, 255}));
    }
    const RgbaImage empty;
    EXPECT_EQ(empty.channels, 4);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(RgbaImage, FractionToPercentTable) {
    // Fractions outside 0 to 1 are clamped. 0.125 is 12.5 percent and rounds up to 13, while 0.994
    // is 99.4 and rounds down to 99.
    const std::pair<double, int> cases[] = {{-0.2, 0}, {1.7, 100}, {0.125, 13},
                                            {0.5, 50}, {0.0, 0},   {0.994, 99}};
    for (const auto& [fraction, percent] : cases) EXPECT_EQ(FractionToPercent(fraction), percent) << fraction;
    // Stray numbers give a percent in range.
    EXPECT_EQ(FractionToPercent(std::nan("")), 0);
    EXPECT_EQ(FractionToPercent(-std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(FractionToPercent(std::numeric_limits<double>::infinity()), 100);
}

TEST(RgbaImage, PowerOfTwoEdgeTable) {
    // Sizes round up to a power of two between 8 and 4096: 9 gives 16, and 5000 gives the upper
    // limit although that is smaller than the request.
    const std::pair<int, int> cases[] = {{0, 8},       {1, 8},       {8, 8},       {9, 16},      {1000, 1024},
                                         {1024, 1024}, {1025, 2048}, {4096, 4096}, {5000, 4096}, {-3, 8}};
    for (const auto& [n, edge] : cases) EXPECT_EQ(PowerOfTwoEdge(n), edge) << n;
}

TEST(RgbaImage, BeamFadeRampUsesWholeHundredthsOfFade) {
    EXPECT_TRUE(BuildBeamFadeRampImage({}, 1.0).IsEmpty());
    const RgbaImage ramp = BuildBeamFadeRampImage({1.0, 0.5, 0.0, 1.0}, 1.0);
    ASSERT_EQ(ramp.width, 4);
    ASSERT_EQ(ramp.height, 4);
    // The index assumes rows of 4 pixels with 4 channels, as asserted just above.
    const auto alpha = [](const RgbaImage& im, int row, int col) {
        return int(im.pixels[(row * 4 + col) * 4 + 3]);
    };
    EXPECT_EQ(alpha(ramp, 0, 0), 255);
    // Each value fills one row: row 1 holds 0.5, and 0.5 * 255 + 0.5 = 128. Any column of the row
    // would do.
    EXPECT_EQ(alpha(ramp, 1, 3), 128);
    EXPECT_EQ(alpha(ramp, 2, 1), 0);
    EXPECT_EQ(ramp.pixels[0], 255);
    // 0.456 is used as 0.46.
    const RgbaImage faded = BuildBeamFadeRampImage({1.0}, 0.456);
    // This tells the rounded fade from the raw one: 0.46 gives 117.8 and so 117, whereas 0.456
    // would give 116.78 and so 116.
    EXPECT_EQ(alpha(faded, 0, 0), static_cast<int>(std::trunc(0.46 * 255 + 0.5)));
    EXPECT_EQ(alpha(BuildBeamFadeRampImage({1.0}, 7.0), 0, 0), 255);  // the fade is clamped
}

TEST(RgbaImage, WhiteIconFollowsTheMask) {
    // A missing mask, a mask without any ink and an icon of size zero all give an empty image.
    EXPECT_TRUE(BuildWhiteIconImage(nullptr, 4, 4, 4).IsEmpty());
    const std::vector<std::uint8_t> zeros(16, 0);
    EXPECT_TRUE(BuildWhiteIconImage(zeros.data(), 4, 4, 4).IsEmpty());
    EXPECT_TRUE(BuildWhiteIconImage(zeros.data(), 4, 4, 0).IsEmpty());

    std::vector<std::uint8_t> single(16, 0);
    // Index 5 is row 1, column 1 of a mask 4 wide. As the strongest value, 40 is raised to full
    // opacity.
    single[5] = 40;  // (1, 1)
    const RgbaImage one = BuildWhiteIconImage(single.data(), 4, 4, 4);
    ASSERT_EQ(one.width, 4);
    for (int p = 0; p < 16; ++p) {
        // The colour is white even where the pixel is transparent; only alpha carries the shape.
        EXPECT_EQ(one.pixels[p * 4], 255);
        EXPECT_EQ(one.pixels[p * 4 + 3], p == 5 ? 255 : 0) << p;
    }
    // A mask smaller than the icon: the one byte covers a box of pixels.
    const std::uint8_t dot = 90;
    const RgbaImage box = BuildWhiteIconImage(&dot, 1, 1, 3);
    EXPECT_TRUE(AllPixels(box, {255, 255, 255, 255}));
    // The strongest mean becomes opaque, the others scale with it.
    const std::uint8_t quad[4] = {0, 100, 200, 100};
    const RgbaImage half = BuildWhiteIconImage(quad, 2, 2, 2);
    EXPECT_EQ(half.pixels[3], 0);
    // Integer division: 25500 / 200 is 127.5 and is cut to 127.
    EXPECT_EQ(half.pixels[7], 100 * 255 / 200);
    EXPECT_EQ(half.pixels[11], 255);
}

TEST(RgbaImage, GreyToRgbCopiesAndFlipsRows) {
    GreyImage grey{2, 2, {10, 20, 30, 40}};
    const RgbaImage rgb = GreyToRgbImage(grey, 3, false);
    EXPECT_EQ(rgb.channels, 3);
    EXPECT_EQ(rgb.pixels, (std::vector<std::uint8_t>{10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40}));
    // Flipping swaps whole rows and leaves the order within a row, so 30, 40 comes before 10, 20.
    // The fourth channel is opaque.
    const RgbaImage flipped = GreyToRgbImage(grey, 4, true);
    EXPECT_EQ(flipped.channels, 4);
    EXPECT_EQ(flipped.pixels, (std::vector<std::uint8_t>{30, 30, 30, 255, 40, 40, 40, 255, 10, 10, 10, 255,
                                                         20, 20, 20, 255}));
    // With a single row there is nothing to swap, so both calls must agree.
    GreyImage row{3, 1, {1, 2, 3}};
    EXPECT_EQ(GreyToRgbImage(row, 4, true).pixels, GreyToRgbImage(row, 4, false).pixels);
    // Three by two needs six bytes and only three are given, so the result is empty.
    GreyImage shortBytes{3, 2, {1, 2, 3}};
    EXPECT_TRUE(GreyToRgbImage(shortBytes, 3, false).IsEmpty());
}

TEST(RgbaImage, SrgbExactDecoding) {
    // Inputs outside 0 to 1 are clamped before decoding.
    EXPECT_EQ(SRGBToLinearExact(-1.0), 0.0);
    EXPECT_EQ(SRGBToLinearExact(2.0), 1.0);
    // 0.04045 is the upper end of the linear part of the sRGB curve, where decoding is a plain
    // division by 12.92. The 0.5 below lies on the power part.
    EXPECT_DOUBLE_EQ(SRGBToLinearExact(0.04045), 0.04045 / 12.92);
    EXPECT_NEAR(SRGBToLinearExact(0.5), 0.2140, 5e-5);
    EXPECT_EQ(SRGBToLinearExactThunk(0.5), SRGBToLinearExact(0.5));
}

// Columns of a band that differ from the background.
std::pair<int, int> InkColumns(const RgbaImage& band, std::uint8_t bg) {
    // Only the first channel is compared, so bg is the red value of the background. A band without
    // ink returns -1 for both columns.
    int first = -1, last = -1;
    for (int c = 0; c < band.width; ++c)
        for (int r = 0; r < band.height; ++r)
            if (band.pixels[(r * band.width + c) * band.channels] != bg) {
                if (first < 0) first = c;
                last = c;
                break;
            }
    return {first, last};
}

TEST(RgbaImage, NameBandWritesTheNameInWhite) {
    const auto& font = DejaVuFont();
    const auto count = static_cast<std::int32_t>(font.size());
    // A band 7 pixels wide or 5 high is too small to be drawn and comes back empty.
    EXPECT_TRUE(RenderNameBandImage("A", 7, 20, 0, font.data(), count, 3, 1, 2, 3).IsEmpty());
    EXPECT_TRUE(RenderNameBandImage("A", 20, 5, 0, font.data(), count, 3, 1, 2, 3).IsEmpty());

    // Without a font the band is still made, filled with the background colour alone.
    const RgbaImage plain = RenderNameBandImage("Projector 01", 200, 30, 4, nullptr, 0, 4, 20, 30, 40);
    EXPECT_TRUE(AllPixels(plain, {20, 30, 40, 255}));

    const RgbaImage band = RenderNameBandImage("Projector 01", 240, 32, 6, font.data(), count, 3, 20, 30, 40);
    ASSERT_EQ(band.channels, 3);
    int white = 0;
    // Only fully white pixels count, so the blended edges of the letters do not help to reach the
    // limit.
    for (std::size_t i = 0; i < band.pixels.size(); i += 3)
        if (band.pixels[i] == 255 && band.pixels[i + 1] == 255 && band.pixels[i + 2] == 255) ++white;
    EXPECT_GT(white, 40);
    const auto [first, last] = InkColumns(band, 20);
    EXPECT_GE(first, 6);  // left-aligned in the text area after the margin
    EXPECT_LE(first, 6 + 4);
    EXPECT_LT(last, 240 - 6);

    // A margin larger than half the width still leaves a text area of 8 pixels, cut at the image edge.
    const RgbaImage squeezed = RenderNameBandImage("WWWW", 40, 30, 35, font.data(), count, 4, 0, 0, 0);
    const auto [sf, sl] = InkColumns(squeezed, 0);
    // The text area starts at column 35 of 40, so only five of its columns are visible. They may
    // hold no ink, and then there is no position to check.
    if (sf >= 0) {
        EXPECT_GE(sf, 35);
    }
    for (std::size_t i = 3; i < squeezed.pixels.size(); i += 4) EXPECT_EQ(squeezed.pixels[i], 255);
}

TEST(RgbaImage, NameBandKeepsTheEndOfALongNameTall) {
    const auto& font = DejaVuFont();
    const auto count = static_cast<std::int32_t>(font.size());
    const int height = 40;
    const TextCoverage fitted = FitNameBandText("A very long projector name at the back of the hall 12", 120,
                                                height, font.data(), count);
    ASSERT_TRUE(fitted.ok);
    int first = -1, last = -1;
    for (int r = 0; r < fitted.height; ++r)
        for (int c = 0; c < fitted.width; ++c)
            if (fitted.coverage[r * fitted.width + c] > 16) {
                if (first < 0) first = r;
                last = r;
                break;
            }
    // At height 40 the ink must span at least max(9, 2080 / 100) = 20 rows.
    EXPECT_GE(last - first + 1, std::max(9, height * 52 / 100));

    // One character that stays small is drawn as it is.
    const TextCoverage dot = FitNameBandText(".", 120, height, font.data(), count);
    EXPECT_TRUE(dot.ok);
}

}  // namespace
}  // namespace common_ketra
