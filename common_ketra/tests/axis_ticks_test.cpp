/*
 * Pins the ticks of logarithmic and even axes against lists written by hand, together with the
 * step and the decimals that go with them. The first two tests take each kind of axis on its own;
 * the last checks the scale that picks between them by span and adds the two ends of the span to
 * the ticks. One helper compares the lists, with a tolerance of 1e-12.
 */
#include "math/axis_ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace common_ketra {
namespace {

void ExpectTicks(const std::vector<double>& got, const std::vector<double>& want) {
    // On a size mismatch this ends the helper alone, before got[i] could read past its end.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << i;
}

TEST(LogAxisTicks, MultipliersWithinTolerance) {
    ExpectTicks(LogAxisTicks(0.5, 20), {0.5, 0.7, 1, 2, 3, 5, 7, 10, 20});
    ExpectTicks(LogAxisTicks(1, 10), {1, 2, 3, 5, 7, 10});
    ExpectTicks(LogAxisTicks(0.2995, 0.7007), {0.3, 0.5, 0.7});  // 0.1 % tolerance at both ends
    ExpectTicks(LogAxisTicks(0.31, 0.69), {0.5});
    EXPECT_TRUE(LogAxisTicks(0, 5).empty());
    EXPECT_TRUE(LogAxisTicks(5, 5).empty());
    EXPECT_TRUE(LogAxisTicks(5, 1).empty());
    EXPECT_TRUE(LogAxisTicks(1, std::numeric_limits<double>::infinity()).empty());
    EXPECT_TRUE(LogAxisTicks(std::nan(""), 5).empty());
}

TEST(EvenAxisTicks, NiceStepsInsideTheSpan) {
    // The raw step is an eighth of the span, 1.5 / 8 = 0.1875, taken up to 0.2; the ends 1.0 and
    // 2.5 are not ticks.
    const AxisTicks t = EvenAxisTicks(1.0, 2.5);
    EXPECT_DOUBLE_EQ(t.step, 0.2);
    EXPECT_EQ(t.decimals, 1);
    ExpectTicks(t.ticks, {1.2, 1.4, 1.6, 1.8, 2.0, 2.2, 2.4});

    const AxisTicks small = EvenAxisTicks(1.0, 1.3);  // raw 0.0375: step 0.05, two decimals
    EXPECT_DOUBLE_EQ(small.step, 0.05);
    EXPECT_EQ(small.decimals, 2);
    ExpectTicks(small.ticks, {1.05, 1.1, 1.15, 1.2, 1.25});

    const AxisTicks big = EvenAxisTicks(10, 90);  // raw 10: factor 1
    EXPECT_DOUBLE_EQ(big.step, 10);
    EXPECT_EQ(big.decimals, 1);
    ExpectTicks(big.ticks, {20, 30, 40, 50, 60, 70, 80});

    for (const AxisTicks& none : {EvenAxisTicks(2, 1), EvenAxisTicks(0, 1), EvenAxisTicks(1, 1)}) {
        EXPECT_TRUE(none.ticks.empty());
        EXPECT_EQ(none.step, 0.0);
        EXPECT_EQ(none.decimals, 0);
    }
    // Beyond 2^53 steps from zero the walk still ends.
    EXPECT_LE(EvenAxisTicks(1e17, 1e17 + 64).ticks.size(), 32u);
}

TEST(TrScaleGraduation, NarrowSpansAreEvenWideSpansLogarithmic) {
    const AxisTicks narrow = TrScaleGraduation(1.0, 2.5);
    ExpectTicks(narrow.ticks, {1.0, 1.2, 1.4, 1.6, 1.8, 2.0, 2.2, 2.4, 2.5});
    EXPECT_DOUBLE_EQ(narrow.step, 0.2);
    EXPECT_EQ(narrow.decimals, 1);

    const AxisTicks wide = TrScaleGraduation(1, 10);
    // Both ends are added even where a tick already stands there, so 1 and 10 come twice.
    ExpectTicks(wide.ticks, {1, 1, 2, 3, 5, 7, 10, 10});
    EXPECT_EQ(wide.step, 0.0);
    EXPECT_EQ(wide.decimals, 0);

    const AxisTicks reversed = TrScaleGraduation(3, 1);
    ExpectTicks(reversed.ticks, {1, 3});
    EXPECT_EQ(reversed.step, 0.0);
}

}  // namespace
}  // namespace common_ketra
