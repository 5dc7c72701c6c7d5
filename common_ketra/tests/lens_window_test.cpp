/*
 * Pins down how a throw ratio is matched against the windows of projector lenses, and which range,
 * lens, menu and light loss follow from that. Windows built by one helper go through the cover
 * test first, then the count and the status drawn from it, and then the functions that work on
 * whole lists. An end of zero or below counts as missing, and a window with one end left acts as a
 * fixed lens. The tests share no state, so they can run in any order.
 */
#include "math/lens_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace common_ketra {
namespace {

// Gives the commercial range the same ends as the throw ratio window. A test in which the two must
// differ, or which needs formula ends, overwrites those fields afterwards.
LensWindow Window(int32_t lens, double lo, double hi) {
    LensWindow w;
    w.lens_id = lens;
    w.tr_min = lo;
    w.tr_max = hi;
    w.commercial_min = lo;
    w.commercial_max = hi;
    return w;
}

TEST(LensWindowCovers, ZoomFixedAndSingleEndWindows) {
    const LensWindow zoom = Window(1, 1.2, 1.8);
    EXPECT_FALSE(LensWindowCovers(zoom, 1.19));  // the tolerance does not widen a zoom window
    EXPECT_TRUE(LensWindowCovers(zoom, 1.2));
    EXPECT_TRUE(LensWindowCovers(zoom, 1.8));
    EXPECT_FALSE(LensWindowCovers(zoom, 1.81));

    // A fixed window covers within 2 % of its end. The exact ends 0.784 and 0.816 (1.96 and 2.04 below)
    // sit on the boundary, where double arithmetic decides either way (0.020000000000000018 > 0.02 for
    // 0.784), so the test stays just inside and just outside them.
    const LensWindow fixed = Window(2, 0.8, 0.8);
    // The tolerance is relative to the end: 0.7841 is 0.0159 away and 0.0159 / 0.8 is 1.99 %,
    // while 0.7839 gives 2.01 %.
    EXPECT_TRUE(LensWindowCovers(fixed, 0.7841));
    EXPECT_TRUE(LensWindowCovers(fixed, 0.8159));
    EXPECT_FALSE(LensWindowCovers(fixed, 0.7839));
    EXPECT_FALSE(LensWindowCovers(fixed, 0.8161));
    EXPECT_TRUE(LensWindowCovers(Window(2, 0.8, 0.8 + 1e-10), 0.81));  // narrower than 1e-9: fixed

    // The 0 is a missing end and must not be read as a range from 0 to 2.0. Only the positive end
    // counts, with 2 % of 2.0 = 0.04 on either side.
    const LensWindow tele_only = Window(3, 0.0, 2.0);
    EXPECT_TRUE(LensWindowCovers(tele_only, 1.9601));
    EXPECT_TRUE(LensWindowCovers(tele_only, 2.0399));
    EXPECT_FALSE(LensWindowCovers(tele_only, 1.9599));
    EXPECT_FALSE(LensWindowCovers(tele_only, 2.0401));
    const LensWindow wide_only = Window(3, 1.5, 0.0);
    EXPECT_TRUE(LensWindowCovers(wide_only, 1.52));
    // 1.6 is 0.1 / 1.5 = 6.7 % off the end, beyond the default 2 % but within the 10 % passed on
    // the next line.
    EXPECT_FALSE(LensWindowCovers(wide_only, 1.6));
    EXPECT_TRUE(LensWindowCovers(wide_only, 1.6, 0.1));  // the tolerance is the caller's

    // Without a positive end nothing is covered, not even a ratio equal to the negative ends.
    EXPECT_FALSE(LensWindowCovers(Window(4, 0, 0), 1.0));
    EXPECT_FALSE(LensWindowCovers(Window(4, -1, -1), -1.0));
}

TEST(CountLensesCovering, EmptyListIsDistinctFromNoCover) {
    // The two results must stay apart because StatusFromCoverCount reads -1 as feasible and 0 as
    // out of range.
    EXPECT_EQ(CountLensesCovering({}, 1.5), -1);
    const std::vector<LensWindow> w = {Window(1, 1.0, 1.5), Window(2, 1.4, 2.0), Window(3, 2.5, 2.5)};
    EXPECT_EQ(CountLensesCovering(w, 1.45), 2);
    EXPECT_EQ(CountLensesCovering(w, 1.2), 1);
    // 2.2 lies between the windows and is 12 % below the fixed 2.5, so no lens covers it; 2.52 is
    // only 0.8 % above.
    EXPECT_EQ(CountLensesCovering(w, 2.2), 0);
    EXPECT_EQ(CountLensesCovering(w, 2.52), 1);
}

// A true second argument wins over the other two. After that a false third argument gives 2, for a
// count of 3 as for 0, and only then does the count decide between 0 and 1.
TEST(StatusFromCoverCount, CustomProjectorsAreAlwaysFeasible) {
    EXPECT_EQ(StatusFromCoverCount(-1, false, true), 0);
    EXPECT_EQ(StatusFromCoverCount(0, false, true), 1);
    EXPECT_EQ(StatusFromCoverCount(3, false, true), 0);
    EXPECT_EQ(StatusFromCoverCount(3, false, false), 2);
    EXPECT_EQ(StatusFromCoverCount(0, false, false), 2);
    EXPECT_EQ(StatusFromCoverCount(0, true, false), 0);
    EXPECT_STREQ(FeasibilityStatusName(0), "Feasible");
    EXPECT_STREQ(FeasibilityStatusName(1), "OutOfRange");
    EXPECT_STREQ(FeasibilityStatusName(2), "Unknown");
}

// The envelope takes the smallest positive lower end and the largest positive upper end, which may
// come from different windows. It fails when either is missing or when they come out reversed.
TEST(ThrowRatioEnvelope, PositiveEndsOnly) {
    double lo = -7, hi = -7;
    EXPECT_FALSE(ThrowRatioEnvelope({}, lo, hi));
    EXPECT_FALSE(ThrowRatioEnvelope({Window(1, 0, 2.0)}, lo, hi));
    EXPECT_FALSE(ThrowRatioEnvelope({Window(1, 3.0, 0), Window(2, 0, 2.0)}, lo, hi));  // min above max
    // A failed call leaves the output alone, so lo still holds the -7 it started with.
    EXPECT_EQ(lo, -7);
    ASSERT_TRUE(ThrowRatioEnvelope({Window(1, 1.2, 1.8), Window(2, 0.9, 1.1), Window(3, 0, 2.5)}, lo, hi));
    EXPECT_EQ(lo, 0.9);
    EXPECT_EQ(hi, 2.5);
}

// The rows fix the order of sources. A custom range is used first if asked for; a locked lens uses
// its own window, or the custom range if that window is missing; otherwise the envelope of the
// list is taken, then the active window's commercial range. When no source is usable the result is
// 1 to 1 with trusted false.
TEST(ResolveThrowRatioRange, Cases) {
    const std::vector<LensWindow> span = {Window(1, 0.9, 1.4), Window(2, 1.5, 2.5)};
    struct Case {
        const char* what;
        std::vector<LensWindow> windows;
        int32_t active;
        bool locked, formula, custom;
        double cmin, cmax;
        ThrowRatioRange expected;
    };
    LensWindow formulas = Window(7, 1.0, 2.0);
    formulas.has_formulas = true;
    // Only the upper formula end is set, so the expected 1.0 to 2.2 pairs it with the window's own
    // 1.0.
    formulas.formula_max = 2.2;
    LensWindow tiny = Window(8, 0.005, 0.5);
    // With both ends missing there is no envelope, which forces the step to the commercial range.
    // Its ends are given in reverse, so the expected 1.1 to 1.3 also shows them being sorted.
    LensWindow no_ends = Window(9, 0, 0);
    no_ends.commercial_min = 1.3;
    no_ends.commercial_max = 1.1;
    const Case cases[] = {
        {"envelope whatever the active lens", span, 2, false, false, false, 0, 0, {0.9, 2.5, true}},
        {"active window without envelope", {no_ends}, 9, false, false, false, 0, 0, {1.1, 1.3, true}},
        {"no data", {}, 1, false, false, false, 5, 6, {1, 1, false}},
        {"locked, window missing: custom", span, 5, true, false, false, 0.8, 1.6, {0.8, 1.6, true}},
        {"locked, window missing, no custom", span, 5, true, false, false, 0, 0, {1, 1, false}},
        {"custom too small", span, 1, false, false, true, 0.0005, 0.5, {1, 1, false}},
        {"custom floored", span, 1, false, false, true, 0.005, 0.5, {0.01, 0.5, true}},
        {"custom reversed", span, 1, false, false, true, 2.0, 1.0, {1.0, 2.0, true}},
        {"locked commercial", span, 2, true, false, false, 0, 0, {1.5, 2.5, true}},
        {"locked commercial floored", {tiny}, 8, true, false, false, 0, 0, {0.01, 0.5, true}},
        {"locked formula ends", {formulas}, 7, true, true, false, 0, 0, {1.0, 2.2, true}},
        {"formula range without formulas", span, 1, true, true, false, 0, 0, {0.9, 1.4, true}},
        {"formulas not asked for", {formulas}, 7, true, false, false, 0, 0, {1.0, 2.0, true}},
    };
    for (const Case& c : cases) {
        const ThrowRatioRange r =
            ResolveThrowRatioRange(c.windows, c.active, c.locked, c.formula, c.custom, c.cmin, c.cmax);
        EXPECT_DOUBLE_EQ(r.tr_min, c.expected.tr_min) << c.what;
        EXPECT_DOUBLE_EQ(r.tr_max, c.expected.tr_max) << c.what;
        EXPECT_EQ(r.trusted, c.expected.trusted) << c.what;
    }
}

// The gap fallback runs only when no window matches and the current lens has no window in the
// list.
TEST(ChooseLensForThrowRatio, MatchesAndGapFallback) {
    const std::vector<LensWindow> w = {Window(1, 1.0, 1.5), Window(2, 2.0, 3.0)};
    LensChoice c = ChooseLensForThrowRatio(w, 1.7, 0);
    EXPECT_EQ(c.lens_id, 1);  // gap 0.2 against 0.3
    EXPECT_TRUE(c.from_gap_fallback);
    EXPECT_TRUE(c.switched);
    EXPECT_EQ(c.match_count, 0);

    c = ChooseLensForThrowRatio(w, 1.7, 2);  // the current lens has a window here: it stays
    EXPECT_EQ(c.lens_id, 2);
    EXPECT_FALSE(c.from_gap_fallback);
    EXPECT_FALSE(c.switched);

    // Having a window protects the current lens only while nothing matches: 2.5 lies in window 2
    // alone, so lens 1 is replaced.
    c = ChooseLensForThrowRatio(w, 2.5, 1);
    EXPECT_EQ(c.lens_id, 2);
    EXPECT_TRUE(c.switched);
    EXPECT_FALSE(c.from_gap_fallback);
    EXPECT_EQ(c.match_count, 1);

    // Equally far: the first window in list order.
    c = ChooseLensForThrowRatio({Window(5, 1.0, 1.5), Window(6, 2.0, 2.5)}, 1.75, 0);
    EXPECT_EQ(c.lens_id, 5);

    // Several matches: the current lens stays when it is among them, else the first match.
    const std::vector<LensWindow> overlap = {Window(1, 1.0, 2.0), Window(2, 1.5, 2.5), Window(3, 1.8, 1.8)};
    c = ChooseLensForThrowRatio(overlap, 1.8, 3);
    EXPECT_EQ(c.lens_id, 3);
    EXPECT_EQ(c.match_count, 3);
    EXPECT_FALSE(c.switched);
    c = ChooseLensForThrowRatio(overlap, 1.8, 9);
    EXPECT_EQ(c.lens_id, 1);
    EXPECT_TRUE(c.switched);

    // Nothing to choose from.
    EXPECT_EQ(ChooseLensForThrowRatio(w, 0.001, 4).lens_id, 4);
    EXPECT_EQ(ChooseLensForThrowRatio({}, 1.2, 4).lens_id, 4);
    c = ChooseLensForThrowRatio({Window(0, 1.0, 1.5)}, 3.0, 4);  // the nearest has no lens id
    EXPECT_EQ(c.lens_id, 4);
    EXPECT_FALSE(c.switched);
    c = ChooseLensForThrowRatio({Window(7, 0, 0)}, 3.0, 4);  // a window without ends is never nearest
    EXPECT_EQ(c.lens_id, 4);
    EXPECT_FALSE(c.from_gap_fallback);
}

// A lens is left out when its window misses the ratio, unless it is the current lens or has no
// window. The order and the duplicates of the id list are kept.
TEST(LensesOfferedInMenu, LeavesOutLensesThatMissTheThrowRatio) {
    const std::vector<LensWindow> w = {Window(1, 1.0, 1.5), Window(2, 2.0, 3.0), Window(3, 1.2, 1.3),
                                       Window(3, 2.4, 2.6)};
    const std::vector<int32_t> ids = {3, 2, 1, 4, 2};
    // Lens 1 ends at 1.5 and misses 2.5, but stays as the current lens; lens 4 has no window to
    // judge it by.
    EXPECT_EQ(LensesOfferedInMenu(ids, w, 2.5, 1, false), (std::vector<int32_t>{3, 2, 1, 4, 2}));
    EXPECT_EQ(LensesOfferedInMenu(ids, w, 2.1, 9, false), (std::vector<int32_t>{2, 4, 2}));
    EXPECT_EQ(LensesOfferedInMenu(ids, w, 1.25, 9, false),
              (std::vector<int32_t>{1, 4}));  // the later window of 3
    // The last flag turns the filter off, and so does a ratio as small as 0.001 on the next line.
    EXPECT_EQ(LensesOfferedInMenu(ids, w, 1.25, 9, true), ids);
    EXPECT_EQ(LensesOfferedInMenu(ids, w, 0.001, 9, false), ids);
}

// The ratio is clamped to the range and the losses are blended linearly: 1.5 is halfway from 1 to
// 2, so 10 + 0.5 * 10 = 15. Reversed range ends are sorted while the losses keep their places, so
// 0.5 still gives 10.
TEST(LensLightLossPercent, InterpolatesOverTheCommercialRange) {
    EXPECT_DOUBLE_EQ(LensLightLossPercent(10, 20, 1, 2, 1.5), 15);
    EXPECT_DOUBLE_EQ(LensLightLossPercent(10, 20, 1, 2, 0.5), 10);
    EXPECT_DOUBLE_EQ(LensLightLossPercent(10, 20, 1, 2, 3), 20);
    EXPECT_DOUBLE_EQ(LensLightLossPercent(10, 20, 2, 1, 1.5), 15);
    EXPECT_DOUBLE_EQ(LensLightLossPercent(10, 20, 2, 1, 0.5), 10);
    EXPECT_DOUBLE_EQ(LensLightLossPercent(10, 20, 2, 1, 3), 20);
    for (const double t : {0.5, 1.5, 3.0}) {
        EXPECT_EQ(LensLightLossPercent(-1, 20, 1, 2, t), 20);
        EXPECT_EQ(LensLightLossPercent(12, -1, 1, 2, t), 12);
        EXPECT_EQ(LensLightLossPercent(-1, -1, 1, 2, t), 0);
    }
    EXPECT_EQ(LensLightLossPercent(10, 20, 1.5, 1.5, 2.0), 10);  // no span: the wide loss
    EXPECT_EQ(LensLightLossPercent(10, -30, 1, 2, 3), 10);       // a negative loss is not given
}

// A single end is copied to both ends of the bar, and such a window counts as fixed. Without ends
// there is no span, and the window is not fixed either, although its two ends are equal.
TEST(LensWindow, BarSpanAndFixedLenses) {
    double lo = 0, hi = 0;
    ASSERT_TRUE(GaugeBarSpan(Window(1, 0, 2.0), lo, hi));
    EXPECT_EQ(lo, 2.0);
    EXPECT_EQ(hi, 2.0);
    EXPECT_TRUE(Window(1, 0, 2.0).IsFixed());
    ASSERT_TRUE(GaugeBarSpan(Window(1, 1.5, 0), lo, hi));
    EXPECT_EQ(lo, 1.5);
    EXPECT_EQ(hi, 1.5);
    EXPECT_FALSE(Window(1, 1.2, 1.8).IsFixed());
    EXPECT_TRUE(Window(1, 1.2, 1.2 + 1e-10).IsFixed());
    EXPECT_FALSE(GaugeBarSpan(Window(1, 0, 0), lo, hi));
    EXPECT_FALSE(Window(1, 0, 0).IsFixed());
}

}  // namespace
}  // namespace common_ketra
