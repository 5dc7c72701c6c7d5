/*
 * Checks how a gradient turns its knots into colours, and how it behaves as a value held in
 * GeData. Colours are read through the render data a gradient prepares, so interpolation and knot
 * order are tested on the path that sampling takes. Editing is checked by knot index and count.
 * The last test follows two GeData copies from sharing one gradient to holding different ones.
 */
#include "host/gradient.h"

#include <gtest/gtest.h>

namespace cinema {
namespace {

// White at 0.2 falls to black at 0.6, a span of 0.4. The bias goes to the first knot, which
// governs the span after it.
Gradient TwoKnots(Int32 interpolation, Float bias = 0.5) {
    Gradient g;
    g.InsertKnot({Vector(1.0, 1.0, 1.0), 1.0, 0.2, bias, 0, interpolation});
    g.InsertKnot({Vector(0.0, 0.0, 0.0), 1.0, 0.6, 0.5, 1, interpolation});
    return g;
}

// The knots are grey, so one channel stands for the colour.
Float Sample(const Gradient& g, Float pos) {
    return g.PrepareRenderData({})->CalcGradientPixel(pos).x;
}

TEST(Gradient, SamplesBetweenAndBeyondKnots) {
    struct Case {
        Int32 interpolation;
        Float bias;
        Float pos;
        Float expected;
    };
    // Position 0.3 lies a quarter into the span: smooth blends 3 * 0.0625 - 2 * 0.015625 =
    // 0.15625, leaving 0.84375. At 0.4, half way, ease in has blended 0.25 and ease out 0.75.
    const Case cases[] = {
        {kGradientInterpolationLinear, 0.5, 0.0, 1.0},
        {kGradientInterpolationLinear, 0.5, 0.2, 1.0},
        {kGradientInterpolationLinear, 0.5, 0.4, 0.5},
        {kGradientInterpolationLinear, 0.5, 0.5, 0.25},
        {kGradientInterpolationLinear, 0.5, 0.9, 0.0},
        {kGradientInterpolationStep, 0.5, 0.59, 1.0},
        {kGradientInterpolationSmooth, 0.5, 0.4, 0.5},
        {kGradientInterpolationSmooth, 0.5, 0.3, 0.84375},
        {kGradientInterpolationEaseIn, 0.5, 0.4, 0.75},
        {kGradientInterpolationEaseOut, 0.5, 0.4, 0.25},
        // The bias moves the half-way point: at 0.25 of the span the blend is one half.
        {kGradientInterpolationLinear, 0.25, 0.3, 0.5},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Sample(TwoKnots(c.interpolation, c.bias), c.pos), c.expected, 1e-12)
            << c.interpolation << " " << c.bias << " " << c.pos;
    }
}

TEST(Gradient, KnotOrderBrightnessAndEmpty) {
    Gradient g;
    EXPECT_EQ(g.PrepareRenderData({})->CalcGradientPixel(0.5), Vector());
    g.InsertKnot({Vector(1.0, 0.5, 0.0), 0.5, 0.8, 0.5, 0, kGradientInterpolationLinear});
    // A lone knot colours positions before it too, scaled by its brightness of 0.5.
    EXPECT_EQ(g.PrepareRenderData({})->CalcGradientPixel(0.1), Vector(0.5, 0.25, 0.0));
    // Knots inserted out of position order sample by position.
    g.InsertKnot({Vector(0.0, 0.0, 1.0), 1.0, 0.0, 0.5, 1, kGradientInterpolationLinear});
    // The stored list keeps insertion order; sorting by position shows up in sampling alone.
    EXPECT_EQ(g.GetKnot(0).pos, 0.8);
    EXPECT_EQ(g.PrepareRenderData({})->CalcGradientPixel(0.0), Vector(0.0, 0.0, 1.0));
    EXPECT_EQ(g.PrepareRenderData({})->CalcGradientPixel(1.0), Vector(0.5, 0.25, 0.0));
    EXPECT_TRUE(g.RemoveKnot(1));
    EXPECT_FALSE(g.RemoveKnot(1));
    g.FlushKnots();
    EXPECT_EQ(g.GetKnotCount(), 0);
    // The armed failure is used up by one call, so the next preparation succeeds.
    FailNextGradientPreparations(1);
    EXPECT_EQ(g.PrepareRenderData({}), nullptr);
    EXPECT_NE(g.PrepareRenderData({}), nullptr);
}

TEST(Gradient, ValuesInGeDataCopyOnWrite) {
    GeData a = MakeGradientData(TwoKnots(kGradientInterpolationLinear));
    GeData b = a;
    ASSERT_NE(GetGradient(b), nullptr);
    EXPECT_EQ(GetGradient(a), GetGradient(b));
    // Write access detaches b from the gradient it shares, so the flush leaves a with its two
    // knots.
    Gradient* writable = GetWritableGradient(b);
    ASSERT_NE(writable, nullptr);
    writable->FlushKnots();
    EXPECT_EQ(GetGradient(a)->GetKnotCount(), 2);
    EXPECT_EQ(GetGradient(b)->GetKnotCount(), 0);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == MakeGradientData(TwoKnots(kGradientInterpolationLinear)));
    EXPECT_EQ(GetGradient(GeData(1.0)), nullptr);
    GeData number(1.0);
    EXPECT_EQ(GetWritableGradient(number), nullptr);
}

}  // namespace
}  // namespace cinema
