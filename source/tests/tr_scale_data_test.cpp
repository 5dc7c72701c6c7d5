/*
 * Checks how lens windows become the bands, axis and ratio of a throw ratio scale, and where a
 * ratio lands on the gauge. The built data is compared with the input windows and with the bars of
 * the shared gauge builder, so that both stay in step. The position tests set up a small layout by
 * hand, with a logarithmic range of 1 to 4 that gives round pixel values.
 */
#include "projector/optics/tr_scale_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "lens_windows_fixture.h"
#include "math/throw_ratio_gauge.h"

namespace cinema {
namespace {

using common_ketra::LensWindow;

using testing::Window;

TEST(TrScaleData, BarsFromTheGaugeRules) {
    std::vector<LensWindow> windows;
    for (int i = 0; i < 30; ++i) windows.push_back(Window(100 + i, 0.5 + 0.1 * i, 0.7 + 0.1 * i));
    // Limits of 0, -1 and 30 all end at 24 bands, the same as asking for 24, although 30 windows
    // are on offer.
    for (const std::int32_t max_bars : {0, 30, -1, 24}) {
        TrScaleData datum;
        BuildTrScaleData(windows, 101, 1.0, false, false, 0, 0, max_bars, datum, nullptr, true);
        EXPECT_EQ(datum.band_count, 24) << max_bars;
    }
    // The datum and the index list start with old contents to show what a build replaces: the
    // three sevens give way to 0, 1, 2, while the editable flag and the label survive.
    TrScaleData datum;
    datum.editable = 1;
    std::strcpy(datum.label, "kept");
    std::vector<std::int32_t> indices = {7, 7, 7};
    BuildTrScaleData(windows, 101, 1.0, false, false, 0, 0, 3, datum, &indices, true);
    EXPECT_EQ(datum.band_count, 3);
    EXPECT_EQ(indices, (std::vector<std::int32_t>{0, 1, 2}));
    // The windows are numbered from 100, so the active number 101 is the second one and only its
    // band is flagged.
    EXPECT_EQ(datum.bands[1].flag, 1);
    EXPECT_EQ(datum.bands[0].flag, 0);
    EXPECT_EQ(datum.bands[2].low, windows[2].tr_min);
    EXPECT_EQ(datum.bands[2].high, windows[2].tr_max);
    EXPECT_EQ(datum.bands[3].red, 1.0);  // untouched slots stay white
    EXPECT_EQ(datum.editable, 1);
    EXPECT_STREQ(datum.label, "kept");

    const common_ketra::GaugeBars bars =
        common_ketra::BuildGaugeBars(windows, 101, 1.0, false, false, 0, 0, 3, true);
    EXPECT_EQ(datum.axis_min, bars.axis_min);
    EXPECT_EQ(datum.axis_max, bars.axis_max);
    EXPECT_EQ(datum.throw_ratio, bars.tr);
}

TEST(TrScaleData, NoWindowsTakeTheFallbackAxis) {
    TrScaleData datum;
    BuildTrScaleData({}, 0, 1.5, false, false, 0, 0, 24, datum, nullptr, false);
    EXPECT_EQ(datum.band_count, 0);
    // With no windows the axis runs from half to twice the ratio: 1.5 gives 0.75 to 3.0.
    EXPECT_EQ(datum.axis_min, 0.75);
    EXPECT_EQ(datum.axis_max, 3.0);
    // A ratio below the floor is raised to 0.001.
    BuildTrScaleData({}, 0, 0.0, false, true, 0.5, 2.0, 24, datum, nullptr, false);
    EXPECT_EQ(datum.throw_ratio, 0.001);
}

TEST(TrScaleData, ColoursOfWindows) {
    // Two windows with the same range must share a colour even though only the first is the active
    // one; being active shows in the flag, not in the colour.
    const std::vector<LensWindow> twins = {Window(1, 0.8, 1.2), Window(2, 0.8, 1.2)};
    TrScaleData datum;
    BuildTrScaleData(twins, 1, 1.0, false, false, 0, 0, 24, datum, nullptr, true);
    ASSERT_EQ(datum.band_count, 2);
    EXPECT_EQ(datum.bands[0].red, datum.bands[1].red);
    EXPECT_EQ(datum.bands[0].green, datum.bands[1].green);
    EXPECT_EQ(datum.bands[0].blue, datum.bands[1].blue);
    const common_ketra::RgbColour c = LensWindowSpectralColour(0.8, 1.2);
    EXPECT_EQ(datum.bands[0].red, c.r);
    EXPECT_NEAR(c.r, 0.2436, 5e-5);
    EXPECT_NEAR(c.g, 0.7282, 5e-5);
    EXPECT_NEAR(c.b, 0.809, 5e-5);
    const common_ketra::RgbColour mid = LensWindowSpectralColour(1.5, 3.0);
    EXPECT_NEAR(mid.r, 0.45, 1e-12);
    EXPECT_NEAR(mid.g, 0.8, 1e-12);
}

TEST(TrScaleData, LogPositions) {
    TrGaugeLayout vertical;
    vertical.range_lo = 1.0;
    vertical.range_hi = 4.0;
    // The track is left 10, top 100, right 20, bottom 300. A vertical gauge grows upwards: ratio 2
    // is log 2 / log 4 = 0.5 of the range, so 300 - 0.5 * 200 = 200, and ratio 8 is 1.5 of it,
    // which gives 0.
    vertical.track = {10, 100, 20, 300};
    EXPECT_DOUBLE_EQ(TrGaugeLogPosition(vertical, 1.0), 300.0);
    EXPECT_DOUBLE_EQ(TrGaugeLogPosition(vertical, 2.0), 200.0);
    EXPECT_DOUBLE_EQ(TrGaugeLogPosition(vertical, 8.0), 0.0);  // beyond the end, not clamped

    TrGaugeLayout horizontal = vertical;
    horizontal.horizontal = true;
    // Sideways the same half way point is 10 + 0.5 * 10 = 15, and 16, at twice the range, lands on
    // 30.
    EXPECT_DOUBLE_EQ(TrGaugeLogPosition(horizontal, 2.0), 15.0);
    EXPECT_DOUBLE_EQ(TrGaugeLogPosition(horizontal, 16.0), 30.0);
    // A ratio of 0 or less counts as 1e-6.
    EXPECT_DOUBLE_EQ(TrGaugeLogPosition(horizontal, 0.0), TrGaugeLogPosition(horizontal, 1e-6));
    EXPECT_DOUBLE_EQ(TrGaugeLogPosition(horizontal, -3.0), 10.0 + 10.0 * std::log(1e-6) / std::log(4.0));

    // An empty or reversed axis gives its start.
    TrGaugeLayout flat = horizontal;
    // Equal ends make the logarithmic span zero, which cannot be divided by, so the left edge 10
    // is returned. The reversed range of 5 to 1 below gives the bottom edge, 300, for a vertical
    // gauge.
    flat.range_hi = 1.0;
    EXPECT_EQ(TrGaugeLogPosition(flat, 3.0), 10.0);
    flat.range_lo = 5.0;
    flat.horizontal = false;
    EXPECT_EQ(TrGaugeLogPosition(flat, 3.0), 300.0);
}

}  // namespace
}  // namespace cinema
