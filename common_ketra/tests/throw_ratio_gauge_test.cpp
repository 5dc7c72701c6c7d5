#include "math/throw_ratio_gauge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace common_ketra {
namespace {

LensWindow Window(int32_t lens, double lo, double hi, int32_t fit = 0) {
    LensWindow w;
    w.lens_id = lens;
    w.tr_min = lo;
    w.tr_max = hi;
    w.fit = fit;
    return w;
}

TEST(GaugePredicates, CoverageMountingEditing) {
    for (const auto& [count, state] : {std::pair{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {7, 2}}) {
        EXPECT_EQ(CoverageState(count), state) << count;
    }
    EXPECT_STREQ(CoverageStateName(CoverageState(3)), "Several");
    EXPECT_STREQ(CoverageStateName(CoverageState(-1)), "None");
    EXPECT_TRUE(LensMounted(false, -1));
    EXPECT_TRUE(LensMounted(false, 3));
    EXPECT_FALSE(LensMounted(false, 0));
    EXPECT_TRUE(LensMounted(true, 0));

    EXPECT_TRUE(TrEditable(0, 0));
    EXPECT_FALSE(TrEditable(0, 1));
    EXPECT_TRUE(TrEditable(1, 0));
    EXPECT_TRUE(TrEditable(1, 1));
    for (const int32_t m : {2, 3, -1}) {
        EXPECT_FALSE(TrEditable(m, 0)) << m;
        EXPECT_FALSE(TrEditable(m, 1)) << m;
    }
    EXPECT_TRUE(TrEditable(1, 5));  // any other surface behaves as the gauge
    EXPECT_FALSE(TrEditable(2, 5));

    EXPECT_TRUE(GaugeTrChangeApplies(0, 1.5, 1.4));
    EXPECT_TRUE(GaugeTrChangeApplies(1, 1.5, 1.4));
    EXPECT_FALSE(GaugeTrChangeApplies(2, 1.5, 1.4));
    EXPECT_FALSE(GaugeTrChangeApplies(3, 1.5, 1.4));
    EXPECT_FALSE(GaugeTrChangeApplies(-1, 1.5, 1.4));
    EXPECT_FALSE(GaugeTrChangeApplies(0, 0.001, 1.4));
    EXPECT_FALSE(GaugeTrChangeApplies(0, 1.4 + 5e-10, 1.4));
    EXPECT_TRUE(GaugeTrChangeApplies(0, 1.4 + 2e-9, 1.4));
}

TEST(GaugeBarOrder, SharedKeysThenFitThenHighEnd) {
    EXPECT_TRUE(GaugeBarOrder({Window(1, 1, 2)}).empty());
    EXPECT_TRUE(GaugeBarOrder({}).empty());
    // 1.015 is within 2 % of 1.00 and shares its key; then fit, then tr_max decide.
    EXPECT_EQ(GaugeBarOrder({Window(1, 1.015, 2.0, 1), Window(2, 1.00, 3.0, 1), Window(3, 1.01, 1.5, 0)}),
              (std::vector<int32_t>{2, 0, 1}));
    // Equal key, fit and tr_max keep their index order; a window without tr_min sorts by tr_max.
    EXPECT_EQ(GaugeBarOrder({Window(1, 2.0, 2.5), Window(2, 0.0, 1.2), Window(3, 2.0, 2.5)}),
              (std::vector<int32_t>{1, 0, 2}));
    // A key compares with the values already assigned: 1.03 is not within 2 % of 1.00, but 1.045 is
    // within 2 % of 1.03 and takes it.
    EXPECT_EQ(GaugeBarOrder({Window(1, 1.045, 1.1, 0), Window(2, 1.0, 1.2), Window(3, 1.03, 1.05, 5)}),
              (std::vector<int32_t>{1, 0, 2}));
}

TEST(GaugeSnapThrowRatio, SnapsToFixedLensesWithinTheSnapDistance) {
    // Axis 0.5 to 5 over 300 pixels: 300 / ln 10, about 130.3 pixels per unit of ln.
    const std::vector<LensWindow> fixed = {Window(1, 1.0, 1.0), Window(2, 2.0, 3.0)};
    EXPECT_EQ(GaugeSnapThrowRatio(fixed, 1.04, 0.5, 5, 300, 6), 1.0);   // about 5.1 pixels away
    EXPECT_EQ(GaugeSnapThrowRatio(fixed, 1.05, 0.5, 5, 300, 6), 1.05);  // about 6.36 pixels
    EXPECT_EQ(GaugeSnapThrowRatio(fixed, 0.97, 0.5, 5, 300, 6), 1.0);
    // Inside another lens's zoom window: no snap target.
    EXPECT_EQ(GaugeSnapThrowRatio({Window(1, 1.0, 1.0), Window(2, 0.9, 1.3)}, 1.04, 0.5, 5, 300, 6), 1.04);
    // Two targets: the nearer one, whichever comes first.
    EXPECT_EQ(GaugeSnapThrowRatio({Window(1, 1.0, 1.0), Window(2, 0, 1.07)}, 1.03, 0.5, 5, 300, 6), 1.0);
    EXPECT_EQ(GaugeSnapThrowRatio({Window(2, 0, 1.07), Window(1, 1.0, 1.0)}, 1.05, 0.5, 5, 300, 6), 1.07);
    // Two fixed lenses on one value cover each other, so neither is a target.
    EXPECT_EQ(GaugeSnapThrowRatio({Window(1, 1.0, 1.0), Window(2, 1.0, 0)}, 1.03, 0.5, 5, 300, 6), 1.03);
    // Unusable arguments return the dragged value.
    EXPECT_EQ(GaugeSnapThrowRatio(fixed, 1.04, 0.5, 0.5, 300, 6), 1.04);
    EXPECT_EQ(GaugeSnapThrowRatio(fixed, 1.04, 0.5, 5, 0, 6), 1.04);
    EXPECT_EQ(GaugeSnapThrowRatio(fixed, 1.04, 0.5, 5, 300, 0), 1.04);
    EXPECT_EQ(GaugeSnapThrowRatio(fixed, -1.0, 0.5, 5, 300, 6), -1.0);
    EXPECT_EQ(GaugeSnapThrowRatio({}, 1.04, 0.5, 5, 300, 6), 1.04);
}

TEST(GaugeLensPick, ClickOnABar) {
    const LensWindow w = Window(3, 1.2, 1.8);
    const GaugePickResult inside = GaugeLensPick(w, 1.5, 3);
    EXPECT_FALSE(inside.move_tr);
    EXPECT_EQ(inside.tr, 0.0);
    EXPECT_FALSE(inside.switch_lens);

    const GaugePickResult outside = GaugeLensPick(w, 2.5, 3);
    EXPECT_TRUE(outside.move_tr);
    EXPECT_DOUBLE_EQ(outside.tr, std::sqrt(1.2 * 1.8));
    EXPECT_FALSE(outside.switch_lens);
    EXPECT_FALSE(outside.is_auto_switch);

    const GaugePickResult other = GaugeLensPick(w, 1.5, 4);
    EXPECT_TRUE(other.move_tr);
    EXPECT_DOUBLE_EQ(other.tr, std::sqrt(1.2 * 1.8));
    EXPECT_TRUE(other.switch_lens);
    EXPECT_TRUE(other.is_auto_switch);

    const GaugePickResult none = GaugeLensPick(Window(0, 1.2, 1.8), 2.5, 4);
    EXPECT_FALSE(none.move_tr || none.switch_lens || none.is_auto_switch);

    // A current ratio of 0 is raised to 0.001; a window without ends never covers.
    EXPECT_FALSE(GaugeLensPick(Window(3, 0.001, 0.001), 0.0, 3).move_tr);
    const GaugePickResult empty = GaugeLensPick(Window(3, 0, 0), 1.0, 3);
    EXPECT_TRUE(empty.move_tr);
    EXPECT_EQ(empty.tr, 0.0);
}

TEST(BuildGaugeBars, BarsAndAxis) {
    std::vector<LensWindow> five;
    for (int i = 0; i < 5; ++i) five.push_back(Window(10 + i, 1.0 + i, 1.5 + i));
    const GaugeBars capped = BuildGaugeBars(five, 11, 2.0, false, false, 0, 0, 2, false);
    ASSERT_EQ(capped.bands.size(), 2u);
    EXPECT_EQ(capped.bands[1].window_index, 1);
    EXPECT_TRUE(capped.bands[1].active);
    EXPECT_FALSE(capped.bands[0].active);
    EXPECT_EQ(capped.axis_min, 1.0);
    EXPECT_EQ(capped.axis_max, 2.5);
    EXPECT_EQ(BuildGaugeBars(five, 11, 2.0, false, false, 0, 0, 0, false).bands.size(), 5u);

    // Locked: only the active lens, showing its commercial range unless the formula range is used.
    LensWindow formula = Window(12, 1.3, 2.4);
    formula.commercial_min = 2.0;
    formula.commercial_max = 1.4;
    const std::vector<LensWindow> locked = {Window(11, 0.8, 1.0), formula, Window(13, 0, 0)};
    const GaugeBars commercial = BuildGaugeBars(locked, 12, 1.5, true, false, 0, 0, 0, false);
    ASSERT_EQ(commercial.bands.size(), 1u);
    EXPECT_EQ(commercial.bands[0].window_index, 1);
    EXPECT_EQ(commercial.bands[0].tr_min, 1.4);
    EXPECT_EQ(commercial.bands[0].tr_max, 2.0);
    const GaugeBars formulas = BuildGaugeBars(locked, 12, 1.5, true, false, 0, 0, 0, true);
    EXPECT_EQ(formulas.bands[0].tr_min, 1.3);
    EXPECT_EQ(formulas.bands[0].tr_max, 2.4);
    // Windows with neither end are skipped.
    EXPECT_EQ(BuildGaugeBars(locked, 13, 1.5, false, false, 0, 0, 0, false).bands.size(), 2u);

    // Fallbacks.
    GaugeBars none = BuildGaugeBars({}, 0, 1.5, false, false, 0, 0, 0, false);
    EXPECT_EQ(none.axis_min, 0.75);
    EXPECT_EQ(none.axis_max, 3.0);
    none = BuildGaugeBars({}, 0, 1.5, false, false, 2.0, 2.0, 0, false);
    EXPECT_EQ(none.axis_min, 0.75);
    EXPECT_EQ(none.axis_max, 3.0);
    none = BuildGaugeBars({}, 0, 1.5, false, false, 1.0, 2.0, 0, false);
    EXPECT_EQ(none.axis_min, 1.0);
    EXPECT_EQ(none.axis_max, 2.0);
    const GaugeBars single = BuildGaugeBars({Window(1, 1.5, 1.5)}, 1, 1.5, false, false, 1.2, 1.9, 0, false);
    EXPECT_EQ(single.bands.size(), 1u);
    EXPECT_EQ(single.axis_min, 1.2);
    EXPECT_EQ(single.axis_max, 1.9);
    const GaugeBars custom = BuildGaugeBars({}, 0, 1.5, false, true, 0.0005, 1.0, 0, false);
    EXPECT_EQ(custom.axis_min, 0.75);  // lo 0.75 (0.0005 is not above 0.001), hi 1.0, then tr
    EXPECT_EQ(custom.axis_max, 1.5);
    const GaugeBars custom2 = BuildGaugeBars({}, 0, 1.5, false, true, 1.0, 0.9, 0, false);
    EXPECT_EQ(custom2.axis_min, 1.0);
    EXPECT_EQ(custom2.axis_max, 3.0);

    const GaugeBars zero = BuildGaugeBars({}, 0, 0.0, false, false, 0, 0, 0, false);
    EXPECT_EQ(zero.tr, 0.001);
    EXPECT_DOUBLE_EQ(zero.axis_min, 0.0005);
    EXPECT_DOUBLE_EQ(zero.axis_max, 0.002);
    EXPECT_EQ(BuildGaugeBars({}, 0, NAN, false, false, 0, 0, 0, false).tr, 0.001);
    // The current ratio always lies on the axis, and the axis never collapses.
    const GaugeBars far = BuildGaugeBars(five, 10, 9.0, false, false, 0, 0, 0, false);
    EXPECT_EQ(far.axis_min, 1.0);
    EXPECT_EQ(far.axis_max, 9.0);
    const GaugeBars flat = BuildGaugeBars({}, 0, 1.5, false, true, 1.5, 1.5, 0, false);
    EXPECT_GT(flat.axis_max, flat.axis_min);
}

}  // namespace
}  // namespace common_ketra
