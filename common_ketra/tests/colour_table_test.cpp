/*
 * Checks how a colour table is sampled and how luma fragments are blended over an existing colour.
 * A fragment's value is placed within the range, the position picks a colour from the table, and
 * coverage and opacity decide how much of the old colour remains. The blend works in place on
 * three floats and answers whether it had anything to blend.
 */
#include "math/colour_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace common_ketra {
namespace {

// Blue, green and red lie at positions 0, 0.5 and 1, so the channel that lights up shows which
// part of the table was sampled.
const ColourTable kTable = {{0.0, 0.0, 1.0}, {0.0, 1.0, 0.0}, {1.0, 0.0, 0.0}};

TEST(ColourTable, SampleColourRamp) {
    for (const double p : {-3.0, 0.0, 0.4, 1.0, 7.0})
        EXPECT_EQ(SampleColourRamp({}, p), (RgbColour{0.5, 0.5, 0.5}));
    EXPECT_EQ(SampleColourRamp(kTable, -3.0), kTable[0]);
    EXPECT_EQ(SampleColourRamp(kTable, 0.0), kTable[0]);
    EXPECT_EQ(SampleColourRamp(kTable, 1.0), kTable[2]);
    EXPECT_EQ(SampleColourRamp(kTable, 7.0), kTable[2]);
    // NaN takes the last entry, which the zero-span case further down relies on.
    EXPECT_EQ(SampleColourRamp(kTable, std::numeric_limits<double>::quiet_NaN()), kTable[2]);
    // Position 0.75 over two intervals is 1.5, halfway between green and red.
    EXPECT_EQ(SampleColourRamp(kTable, 0.75), (RgbColour{0.5, 0.5, 0.0}));
    EXPECT_EQ(SampleColourRamp({{0.2, 0.3, 0.4}}, 0.6), (RgbColour{0.2, 0.3, 0.4}));
}

TEST(ColourTable, BlendCoverageAndOpacity) {
    float rgb[3] = {0.2f, 0.4f, 0.6f};
    // A coverage of 256 is a whole pixel, so these are two halves. The unlit one adds no colour
    // and lets the old one show: red becomes 0.5 x 0.2 + 0.5 = 0.6.
    const LumaFragment half[2] = {{0.0, 128.0f}, {100.0, 128.0f}};  // unlit half, red half
    EXPECT_TRUE(BlendLumaSamples(rgb, half, 2, kTable, 0.0, 100.0, 1.0f, false, false));
    EXPECT_FLOAT_EQ(rgb[0], 0.5f * 0.2f + 0.5f);
    EXPECT_FLOAT_EQ(rgb[1], 0.5f * 0.4f);
    EXPECT_FLOAT_EQ(rgb[2], 0.5f * 0.6f);

    float full[3] = {1.0f, 1.0f, 1.0f};
    const LumaFragment whole = {50.0, 256.0f};
    EXPECT_TRUE(BlendLumaSamples(full, &whole, 1, kTable, 0.0, 100.0, 0.8f, false, false));
    EXPECT_FLOAT_EQ(full[0], 0.2f);  // keeps a fifth of its old colour
    EXPECT_FLOAT_EQ(full[1], 0.2f + 0.8f);
    EXPECT_FLOAT_EQ(full[2], 0.2f);

    float kept[3] = {0.3f, 0.3f, 0.3f};
    // Opacity 0 leaves the colour as it was but still answers true, because a lit fragment was
    // there.
    EXPECT_TRUE(BlendLumaSamples(kept, &whole, 1, kTable, 0.0, 100.0, 0.0f, false, false));
    EXPECT_FLOAT_EQ(kept[0], 0.3f);
}

TEST(ColourTable, BlendSkipsAndUnlit) {
    float rgb[3] = {0.3f, 0.3f, 0.3f};
    // Fragments with zero or negative coverage are skipped even though their value is lit.
    const LumaFragment none[2] = {{100.0, 0.0f}, {100.0, -5.0f}};
    EXPECT_FALSE(BlendLumaSamples(rgb, none, 2, kTable, 0.0, 100.0, 1.0f, false, false));
    const LumaFragment dark[1] = {{0.0, 256.0f}};
    EXPECT_FALSE(BlendLumaSamples(rgb, dark, 1, kTable, 0.0, 100.0, 1.0f, false, false));
    // Null pointers and a count of 0 answer false even with show_unlit set, so the refusals come
    // from the arguments and not from the dark value.
    EXPECT_FALSE(BlendLumaSamples(nullptr, dark, 1, kTable, 0.0, 100.0, 1.0f, true, false));
    EXPECT_FALSE(BlendLumaSamples(rgb, nullptr, 1, kTable, 0.0, 100.0, 1.0f, true, false));
    EXPECT_FALSE(BlendLumaSamples(rgb, dark, 0, kTable, 0.0, 100.0, 1.0f, true, false));
    EXPECT_FLOAT_EQ(rgb[0], 0.3f);
    // With show_unlit a dark fragment takes the colour at position 0.
    EXPECT_TRUE(BlendLumaSamples(rgb, dark, 1, kTable, 0.0, 100.0, 1.0f, true, false));
    EXPECT_FLOAT_EQ(rgb[0], 0.0f);
    EXPECT_FLOAT_EQ(rgb[2], 1.0f);
}

TEST(ColourTable, BlendZeroSpanAndLinear) {
    // A span of 0: above range_min the last colour, below it the first, at it (NaN position) the last.
    const double values[3] = {10.1, 9.9, 10.0};
    // 0.1 / 0 is +infinity and -0.1 / 0 is -infinity, which clamp to red and blue; 0 / 0 is NaN.
    const float want_red[3] = {1.0f, 0.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        float rgb[3] = {0, 0, 0};
        const LumaFragment f = {values[i], 256.0f};
        EXPECT_TRUE(BlendLumaSamples(rgb, &f, 1, kTable, 10.0, 0.0, 1.0f, false, false));
        EXPECT_FLOAT_EQ(rgb[0], want_red[i]) << values[i];
    }
    // The linear output is a plain power: 0.5^2.2 = 0.2176. The piecewise sRGB curve would give
    // 0.2140, outside the tolerance. The negative channel ends at 0, not at the NaN that a power
    // of it would give.
    const ColourTable grey = {{0.5, 0.0, -0.2}};
    float rgb[3] = {0, 0, 0};
    const LumaFragment f = {1.0, 256.0f};
    EXPECT_TRUE(BlendLumaSamples(rgb, &f, 1, grey, 0.0, 1.0, 1.0f, false, true));
    EXPECT_NEAR(rgb[0], 0.2176f, 1e-4f);
    EXPECT_EQ(rgb[1], 0.0f);
    EXPECT_EQ(rgb[2], 0.0f);
}

}  // namespace
}  // namespace common_ketra
