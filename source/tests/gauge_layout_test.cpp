/*
 * Checks the geometry of the throw-ratio gauge drawn over a canvas: its panel, track, bars, ticks
 * and marker, in vertical and horizontal form. Most layouts are made with the clip map allocation
 * failing, which forces fixed text sizes and so gives exact expected numbers. Each test holds a
 * PreferencesScope while it lays out, because orientation, bar thickness and position come from
 * the preferences. Positions along the track are logarithmic, with the smallest ratio at the
 * bottom of a vertical gauge.
 */
#include "projector/optics/gauge_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/clip_map.h"
#include "lens_windows_fixture.h"
#include "preferences_scope.h"
#include "projector/optics/tr_scale_data.h"

namespace cinema {
namespace {

using common_ketra::LensWindow;
using testing::PreferencesScope;

using testing::Window;

void ExpectRect(const GaugeRect& r, double x0, double y0, double x1, double y1) {
    EXPECT_NEAR(r.x0, x0, 5e-4);
    EXPECT_NEAR(r.y0, y0, 5e-4);
    EXPECT_NEAR(r.x1, x1, 5e-4);
    EXPECT_NEAR(r.y1, y1, 5e-4);
}

// Laid out without a clip map (7 pixels a character, 13 high), with the default preferences.
TrGaugeLayout LayoutWithoutClipMap(const std::vector<LensWindow>& windows, double tr,
                                   std::int32_t right = 1600, std::int32_t bottom = 900, double held_lo = 0.0,
                                   double held_hi = 0.0) {
    TrGaugeLayout layout;
    // Makes the next clip map allocation fail, so the layout takes its fallback text sizes instead
    // of the host's font.
    FailNextClipMapAllocations(1);
    LayoutTrGauge(windows, tr, true, 0, 0, right, bottom, held_lo, held_hi, layout);
    // Clears a failure the layout may not have used up, which would otherwise hit a later
    // allocation in another test.
    FailNextClipMapAllocations(0);
    return layout;
}

// The two ranges leave a gap from 1.2 to 1.5 and together span 0.8 to 3.0, the axis used in most
// tests.
const std::vector<LensWindow> kTwoLenses = {Window(11, 0.8, 1.2), Window(12, 1.5, 3.0)};

TEST(GaugeLayout, TheWorkedLayout) {
    const PreferencesScope defaults;
    const TrGaugeLayout g = LayoutWithoutClipMap(kTwoLenses, 1.0);
    ASSERT_TRUE(g.valid);
    EXPECT_FALSE(g.horizontal);
    EXPECT_EQ(g.range_lo, 0.8);
    EXPECT_EQ(g.range_hi, 3.0);
    EXPECT_EQ(g.ticks, (std::vector<double>{1.0, 2.0, 3.0}));
    ASSERT_EQ(g.tick_labels.size(), 3u);
    EXPECT_EQ(g.tick_labels[0].Utf8(), "1.00");
    EXPECT_EQ(g.tick_labels[2].Utf8(), "3.00");
    // Four characters of 7 pixels each.
    EXPECT_EQ(g.tick_label_widths, (std::vector<double>{28.0, 28.0, 28.0}));
    EXPECT_EQ(g.bar_thickness, 4.0);
    EXPECT_EQ(g.bar_spacing, 1.0);
    EXPECT_EQ(g.label_height, 13.0);
    // The panel ends 12 pixels short of the right edge (1600 - 12 = 1588) and is centred in
    // height: (32.5 + 867.5) / 2 = 450.
    ExpectRect(g.panel, 1535, 32.5, 1588, 867.5);
    ExpectRect(g.grip, 1579, 858.5, 1588, 867.5);
    // The length is 0.9 x 900 = 810, and the width is two bars and one gap: 4 + 1 + 4 = 9.
    ExpectRect(g.track, 1576, 54.5, 1585, 864.5);
    EXPECT_EQ(g.tick_label_pos, 1538.0);
    EXPECT_EQ(g.title_x, 1538.0);
    EXPECT_EQ(g.title_y, 35.5);
    ASSERT_EQ(g.slots.size(), 2u);
    // The top edge is the log position of 1.2: 864.5 - 810 x ln(1.2 / 0.8) / ln(3.0 / 0.8) =
    // 616.022. The bottom edge is the start of the range.
    ExpectRect(g.slots[0].rect, 1576, 616.022, 1580, 864.5);
    ExpectRect(g.slots[1].rect, 1581, 54.5, 1585, 479.275);
    EXPECT_EQ(g.slots[0].lens_id, 11);
    EXPECT_EQ(g.slots[1].tr_max, 3.0);
    // The same formula for the current ratio 1.0: 864.5 - 810 x ln(1.25) / ln(3.75) = 727.753.
    EXPECT_NEAR(g.pos, 727.753, 5e-4);
    EXPECT_EQ(g.windows.size(), 2u);
    // The marker and the log position agree.
    EXPECT_DOUBLE_EQ(g.pos, TrGaugeLogPosition(g, 1.0));
}

TEST(GaugeLayout, NoGaugeForOneWindowOrASmallCanvas) {
    const PreferencesScope defaults;
    // Starts from a filled, valid layout, so the checks that follow prove that a refused layout
    // clears what an earlier call left in the same object.
    TrGaugeLayout one = LayoutWithoutClipMap(kTwoLenses, 1.0);
    LayoutTrGauge({Window(11, 0.8, 1.2)}, 1.0, false, 0, 0, 1600, 900, 0, 0, one);
    EXPECT_FALSE(one.valid);
    EXPECT_FALSE(one.editable);
    EXPECT_TRUE(one.slots.empty() && one.windows.empty() && one.ticks.empty() && one.tick_labels.empty() &&
                one.tick_label_widths.empty());
    EXPECT_EQ(one.panel, GaugeRect{});
    EXPECT_EQ(one.bar_spacing, 2.0);

    const TrGaugeLayout low = LayoutWithoutClipMap(kTwoLenses, 1.0, 1600, 119);
    EXPECT_FALSE(low.valid);
    // Unlike the single-window case, a canvas below 120 pixels in either direction leaves the
    // windows in place; just the gauge is refused.
    EXPECT_EQ(low.windows.size(), 2u);
    EXPECT_FALSE(LayoutWithoutClipMap(kTwoLenses, 1.0, 119, 900).valid);
    EXPECT_TRUE(LayoutWithoutClipMap(kTwoLenses, 1.0, 120, 120).valid);

    // No positive bound anywhere: no range.
    EXPECT_FALSE(LayoutWithoutClipMap({Window(1, 0, 0), Window(2, 0, 0)}, 1.0).valid);
}

TEST(GaugeLayout, FixedLensesAndWindowsWithoutBounds) {
    const PreferencesScope defaults;
    const TrGaugeLayout g = LayoutWithoutClipMap({Window(11, 0.8, 1.2), Window(13, 1.0, 1.0)}, 1.0);
    ASSERT_TRUE(g.valid);
    ASSERT_EQ(g.slots.size(), 2u);
    int fixed = 0;
    // Searches for the fixed slot instead of assuming which index it has.
    for (const GaugeSlot& s : g.slots) {
        if (!s.fixed) continue;
        ++fixed;
        // Equal bounds would give a bar of no length, so a fixed lens gets a mark 16 across the
        // track and 3 along it, centred on its ratio.
        EXPECT_EQ(s.rect.x1 - s.rect.x0, 16.0);
        EXPECT_NEAR(s.rect.y1 - s.rect.y0, 3.0, 1e-9);
        EXPECT_NEAR((s.rect.y0 + s.rect.y1) / 2.0, TrGaugeLogPosition(g, 1.0), 1e-9);
    }
    EXPECT_EQ(fixed, 1);
    // One fixed mark, one gap and one ordinary bar side by side: 21 pixels.
    EXPECT_EQ(g.track.x1 - g.track.x0, 16.0 + 1.0 + 4.0);

    // A window without any bound draws nothing but keeps its place in the stack.
    const TrGaugeLayout gap =
        LayoutWithoutClipMap({Window(11, 0.8, 1.2), Window(0, 0, 0), Window(12, 1.5, 3.0)}, 1.0);
    ASSERT_TRUE(gap.valid);
    EXPECT_EQ(gap.slots.size(), 2u);
    // Three bars and two gaps, 14 pixels, although just two slots were made. Slot indices
    // therefore don't have to match window indices.
    EXPECT_EQ(gap.track.x1 - gap.track.x0, 3 * 4.0 + 2 * 1.0);
}

TEST(GaugeLayout, HeldRangesAndTheMarker) {
    const PreferencesScope defaults;
    const TrGaugeLayout held = LayoutWithoutClipMap(kTwoLenses, 1.0, 1600, 900, 0.5, 5.0);
    EXPECT_EQ(held.range_lo, 0.5);
    EXPECT_EQ(held.range_hi, 5.0);
    // A held range counts when both ends are positive. With a zero lower end the upper 5.0 is
    // dropped too, and the range comes from the windows again.
    const TrGaugeLayout ignored = LayoutWithoutClipMap(kTwoLenses, 1.0, 1600, 900, 0.0, 5.0);
    EXPECT_EQ(ignored.range_lo, 0.8);
    EXPECT_EQ(ignored.range_hi, 3.0);
    // Outside the range the marker stays at the nearer end of the track (the bottom for small ratios).
    EXPECT_EQ(LayoutWithoutClipMap(kTwoLenses, 0.1).pos, ignored.track.y1);
    EXPECT_EQ(LayoutWithoutClipMap(kTwoLenses, 30.0).pos, ignored.track.y0);
}

TEST(GaugeLayout, TextMeasurement) {
    const PreferencesScope defaults;
    const std::vector<LensWindow> far = {Window(1, 5.0, 8.0), Window(2, 10.0, 20.0)};
    const TrGaugeLayout fixed = LayoutWithoutClipMap(far, 6.0);
    ASSERT_TRUE(fixed.valid);
    // Above 10 the labels drop to one decimal, so "10.0" keeps to four characters and the fallback
    // width stays at 28.
    ASSERT_EQ(fixed.ticks, (std::vector<double>{5.0, 7.0, 10.0, 20.0}));
    EXPECT_EQ(fixed.tick_labels[2].Utf8(), "10.0");
    EXPECT_EQ(fixed.tick_label_widths[2], 28.0);
    EXPECT_EQ(fixed.label_height, 13.0);

    // With the host's clip map the widths and the line height are its own.
    TrGaugeLayout measured;
    LayoutTrGauge(far, 6.0, true, 0, 0, 1600, 900, 0, 0, measured);
    ASSERT_TRUE(measured.valid);
    GeClipMap* map = GeClipMap::Alloc();
    ASSERT_NE(map, nullptr);
    // One pixel is enough, as the map is used for measuring text and nothing is drawn on it.
    ASSERT_EQ(map->Init(1, 1, 32), ImageResult::Ok);
    map->BeginDraw();
    EXPECT_EQ(measured.tick_label_widths[2], map->TextWidth(String("10.0")));
    // The line height has a floor of 10 pixels, whatever the host's font reports.
    EXPECT_EQ(measured.label_height, std::max<double>(map->TextHeight(), 10.0));
    map->EndDraw();
    GeClipMap::Free(map);
}

TEST(GaugeLayout, HorizontalGaugesAndStoredPositions) {
    const PreferencesScope horizontal({{kPrefGaugeOrientation, 1.0}, {kPrefGaugeBarThickness, 6.0}});
    const TrGaugeLayout g = LayoutWithoutClipMap(kTwoLenses, 1.0);
    ASSERT_TRUE(g.valid);
    EXPECT_TRUE(g.horizontal);
    // The gap depends on the thickness: 2 pixels for bars of 6 here, 1 pixel for bars of 4 in the
    // worked layout.
    EXPECT_EQ(g.bar_spacing, 2.0);
    // Title 14 wide: C = (26, 13); bars 6 + 2 + 6; w = 0.9 x 1600.
    const double w = 1440.0, sum = 14.0;
    const double sx = 26.0 + 6.0 + w, sy = 13.0 + 10.0 + sum + 6.0;
    // Centred across and 12 pixels above the bottom edge: sx = 1472 gives px = 64, and sy = 43
    // gives py = 845.
    const double px = (1600.0 - sx) / 2.0, py = 900.0 - 12.0 - sy;
    ExpectRect(g.panel, px, py, px + sx, py + sy);
    ExpectRect(g.track, px + 3 + 26, py + 3, px + 3 + 26 + w, py + 3 + sum);
    EXPECT_EQ(g.tick_label_pos, py + 3 + sum + 10.0);
    // The title is centred on the bars, at 845 + 3 + 0.5 = 848.5, but may not rise above one pixel
    // inside the panel, at 846.
    EXPECT_EQ(g.title_y, std::max(py + 3 + (sum - 13.0) / 2.0, py + 1.0));
    // Bars run along x, stacked in y from the track's top.
    EXPECT_EQ(g.slots[0].rect.y0, g.track.y0);
    // One bar and one gap further down: 6 + 2 = 8.
    EXPECT_EQ(g.slots[1].rect.y0, g.track.y0 + 8.0);
    EXPECT_EQ(g.slots[0].rect.x0, g.track.x0);
    EXPECT_DOUBLE_EQ(g.pos, TrGaugeLogPosition(g, 1.0));

    // A stored position puts the panel's corner at the fractions, kept inside the canvas.
    const PreferencesScope placed({{kPrefGaugePositionX, 0.25}, {kPrefGaugePositionY, 0.99}});
    const TrGaugeLayout p = LayoutWithoutClipMap(kTwoLenses, 1.0);
    // 0.25 x 1600 = 400, used as it stands.
    EXPECT_EQ(p.panel.x0, 400.0);
    // 0.99 x 900 = 891 would push the panel past the lower edge, so it is moved up until 2 pixels
    // remain below it.
    EXPECT_EQ(p.panel.y1, 900.0 - 2.0);
}

}  // namespace
}  // namespace cinema
