/*
 * Checks the colour functions for throw ratios and lens windows, and the knots and value range of
 * the luma gradient. A throw ratio becomes a colour on a logarithmic ramp; a lens window is first
 * reduced to one middle ratio, coloured by that ramp, then dimmed and faded by its state. Expected
 * values are worked out from the ramp's stops, so a change to a stop or a factor has to be made
 * here as well.
 */
#include "math/colour_ramps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace common_ketra {
namespace {

// The tolerance absorbs rounding from the logarithm and the interpolation; it is far too small to
// hide a changed stop.
void ExpectColour(const RgbColour& c, double r, double g, double b) {
    EXPECT_NEAR(c.r, r, 1e-12);
    EXPECT_NEAR(c.g, g, 1e-12);
    EXPECT_NEAR(c.b, b, 1e-12);
}

// The ramp runs from 0.3 to 15, a factor of 50, so 0.3 x 50^t lies at position t. Ratios outside
// it, zero and negative ones included, take the end colours.
TEST(ThrowRatioSpectralColor, StopsAndClamping) {
    for (const double tr : {0.3, 0.1, 0.0, -2.0}) ExpectColour(ThrowRatioSpectralColor(tr), 0.26, 0.45, 0.95);
    for (const double tr : {15.0, 100.0}) ExpectColour(ThrowRatioSpectralColor(tr), 0.9, 0.3, 0.3);
    // The square root of 50 is 50^0.5, which lands exactly on the middle stop.
    ExpectColour(ThrowRatioSpectralColor(0.3 * std::sqrt(50.0)), 0.45, 0.8, 0.45);
    // Halfway between the stops at 0.28 and 0.5.
    ExpectColour(ThrowRatioSpectralColor(0.3 * std::pow(50.0, 0.39)), (0.22 + 0.45) / 2, (0.72 + 0.8) / 2,
                 (0.85 + 0.45) / 2);
    // Position 0.86 is halfway between the stops at 0.72 and 1.
    ExpectColour(ThrowRatioSpectralColor(0.3 * std::pow(50.0, 0.86)), (0.95 + 0.9) / 2, (0.68 + 0.3) / 2,
                 (0.28 + 0.3) / 2);
}

// For 0.5 and 2.0 the middle is sqrt(0.5 x 2.0) = 1. With one positive bound that bound is the
// answer; with none, the second argument comes back as it is.
TEST(LensWindowMidTr, GeometricMeanOrThePositiveBound) {
    EXPECT_DOUBLE_EQ(LensWindowMidTr(0.5, 2.0), 1.0);
    EXPECT_EQ(LensWindowMidTr(0, 2.0), 2.0);
    EXPECT_EQ(LensWindowMidTr(0.8, 0), 0.8);
    EXPECT_EQ(LensWindowMidTr(0, -1), -1);
}

TEST(LensWindowBandColour, SaturationAndFade) {
    const RgbColour c = ThrowRatioSpectralColor(LensWindowMidTr(1.2, 1.8));
    ExpectColour(LensWindowBandColour(1.2, 1.8, true, false, 0.0), c.r, c.g, c.b);
    // With both flags false the colour is scaled by 0.45, and with only the second flag set by
    // 0.8. A full fade then moves it 35 % of the way to white.
    ExpectColour(LensWindowBandColour(1.2, 1.8, false, false, 0.0), 0.45 * c.r, 0.45 * c.g, 0.45 * c.b);
    ExpectColour(LensWindowBandColour(1.2, 1.8, false, true, 0.0), 0.8 * c.r, 0.8 * c.g, 0.8 * c.b);
    ExpectColour(LensWindowBandColour(1.2, 1.8, true, false, 1.0), c.r + 0.35 * (1 - c.r),
                 c.g + 0.35 * (1 - c.g), c.b + 0.35 * (1 - c.b));
    // The fade is clamped to 0..1.
    EXPECT_EQ(LensWindowBandColour(1.2, 1.8, false, false, 5.0),
              LensWindowBandColour(1.2, 1.8, false, false, 1.0));
    EXPECT_EQ(LensWindowBandColour(1.2, 1.8, false, false, -1.0),
              LensWindowBandColour(1.2, 1.8, false, false, 0.0));
    // Not current, fade 0.5: k = 0.45 + 0.55 x 0.3.
    const double k = 0.45 + 0.55 * 0.6 * 0.5;
    // Half a fade gives k = 0.615 and a mix of 0.35 x 0.5 = 0.175 towards white, applied after the
    // scaling by k.
    ExpectColour(LensWindowBandColour(1.2, 1.8, false, false, 0.5), k * c.r + 0.175 * (1 - k * c.r),
                 k * c.g + 0.175 * (1 - k * c.g), k * c.b + 0.175 * (1 - k * c.b));
}

TEST(LumaDefaultGradient, FiveByteKnots) {
    const std::vector<LumaKnot> knots = LumaDefaultGradient();
    ASSERT_EQ(knots.size(), 5u);
    EXPECT_EQ(knots[0].position, 0.0);
    EXPECT_EQ(knots[0].r, 74 / 255.0);
    EXPECT_EQ(knots[1].b, 58 / 255.0);
    EXPECT_EQ(knots[2].position, 0.5);
    EXPECT_EQ(knots[3].g, 176 / 255.0);
    EXPECT_EQ(knots[4].position, 1.0);
    EXPECT_EQ(knots[4].b, 221 / 255.0);
}

// In automatic mode a positive first argument replaces the upper limit; at 0 the given limits
// stay. A reversed span such as 2000 to 1000 becomes one unit wide, 2000 to 2001, while a NaN
// upper limit passes through.
TEST(LumaRange, AutoRangeAndDegenerateSpans) {
    EXPECT_EQ(LumaRange(500, 0, 1000, true), std::make_pair(0.0, 500.0));
    EXPECT_EQ(LumaRange(0, 0, 1000, true), std::make_pair(0.0, 1000.0));
    EXPECT_EQ(LumaRange(500, 2000, 1000, false), std::make_pair(2000.0, 2001.0));
    EXPECT_EQ(LumaRange(500, 0, 1000, false), std::make_pair(0.0, 1000.0));
    EXPECT_TRUE(std::isnan(LumaRange(0, 0, std::nan(""), false).second));
}

}  // namespace
}  // namespace common_ketra
