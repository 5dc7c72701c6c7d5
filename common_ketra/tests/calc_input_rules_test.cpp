/*
 * Checks the rules that turn typed numbers into usable optics: floors, clamping to a throw range,
 * and working out width, distance, pixel size and illuminance from each other. Most of it rests on
 * throw ratio = distance / width. Floors set in metres are scaled by the units per metre passed
 * in, so 0.01 m is 1.0 at 100 units. The final test adds lens ranges taken from relation records.
 */
#include "math/calc_input_rules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace common_ketra {
namespace {

TEST(FloorCalcBlockInput, FloorsByModeAndUnit) {
    struct Case {
        int32_t mode;
        double value;
        double units;
        double floored;
    };
    // The floors of modes 0 and 1 are lengths: 1e-4 and 0.01 at 1 unit per metre, a hundred times
    // that at 100. Units of -5 count as 1, modes 7 and -1 act as mode 0, and NaN gives the floor.
    for (const Case c :
         {Case{0, 0.0, 100, 0.01}, Case{0, 0.0, 1, 1e-4}, Case{0, 2.5, 100, 2.5}, Case{1, 0.3, 100, 1.0},
          Case{1, 0.0, 1, 0.01}, Case{1, 0.0, -5, 0.01}, Case{2, 0.0, 100, 0.001}, Case{2, 0.5, 100, 0.5},
          Case{3, 0.05, 100, 0.1}, Case{3, 80, 1, 80}, Case{7, 0.0, 100, 0.01}, Case{-1, 0.0, 1, 1e-4},
          Case{1, NAN, 100, 1.0}}) {
        EXPECT_DOUBLE_EQ(FloorCalcBlockInput(c.mode, c.value, c.units), c.floored)
            << c.mode << " " << c.value << " " << c.units;
    }
}

TEST(CustomThrowRange, NormalisingAndClamping) {
    double lo = 0.005, hi = 0.002;
    // Returns the minimum, raised to at least 0.01, and writes the maximum back through hi, which
    // does not stay below it: 0.002 ends at 0.01 here, and 1.0 ends at 2.0 below.
    EXPECT_EQ(NormalizeCustomThrowRange(lo, hi), 0.01);
    EXPECT_EQ(hi, 0.01);
    lo = 2.0;
    hi = 1.0;
    EXPECT_EQ(NormalizeCustomThrowRange(lo, hi), 2.0);
    EXPECT_EQ(hi, 2.0);
    lo = NAN;
    hi = 3.0;
    EXPECT_EQ(NormalizeCustomThrowRange(lo, hi), 0.01);
    EXPECT_EQ(hi, 3.0);

    EXPECT_EQ(ClampThrowRatioToCustomRange(1.5, 1.0, 2.0), 1.5);
    EXPECT_EQ(ClampThrowRatioToCustomRange(2.5, 1.0, 2.0), 2.0);
    EXPECT_EQ(ClampThrowRatioToCustomRange(0.5, 1.0, 2.0), 1.0);
    EXPECT_EQ(ClampThrowRatioToCustomRange(0.0, 1.2, 2.0), 1.2);
    EXPECT_EQ(ClampThrowRatioToCustomRange(-1.0, 1.2, 2.0), 1.2);
    EXPECT_EQ(ClampThrowRatioToCustomRange(NAN, 1.2, 2.0), 1.2);
    EXPECT_EQ(ClampThrowRatioToCustomRange(1.5, 3.0, 2.0), 3.0);  // reversed: the minimum wins
    EXPECT_EQ(FloorThrowRatioInput(0.0), 0.001);
    EXPECT_EQ(FloorThrowRatioInput(-2.0), 0.001);
    EXPECT_EQ(FloorThrowRatioInput(1.7), 1.7);
}

TEST(PixelSizeAfterQuadPixelToggle, OnlyInPixelModeWithTheDrive) {
    // Switching on halves the size and switching off doubles it, provided the third argument is
    // true and the fourth is 2; in the other rows the size comes back unchanged.
    EXPECT_EQ(PixelSizeAfterQuadPixelToggle(2.0, true, true, 2), 1.0);
    EXPECT_EQ(PixelSizeAfterQuadPixelToggle(2.0, false, true, 2), 4.0);
    EXPECT_EQ(PixelSizeAfterQuadPixelToggle(2.0, true, false, 2), 2.0);
    EXPECT_EQ(PixelSizeAfterQuadPixelToggle(2.0, true, true, 0), 2.0);
    EXPECT_EQ(PixelSizeAfterQuadPixelToggle(2.0, false, true, 3), 2.0);
}

TEST(DistanceHelpers, ScreenAndNominalDistance) {
    EXPECT_EQ(ScreenDistance(500, 300, 1.5, 0.001), 500);
    // A distance must be above the last argument to be used; at 0.001 it gives way to width x
    // ratio, 300 x 1.5 = 450.
    EXPECT_EQ(ScreenDistance(0.001, 300, 1.5, 0.001), 450);
    EXPECT_EQ(ScreenDistance(0, 300, 1.5, 0.001), 450);
    // A width of 0 counts as 1e-5 m and a ratio of 0 as 0.001; units of 0 count as 1.
    EXPECT_DOUBLE_EQ(NominalThrowDistance(0, 0, 100), 1e-5 * 100 * 0.001);
    EXPECT_DOUBLE_EQ(NominalThrowDistance(0, 0, 1), 1e-5 * 0.001);
    EXPECT_DOUBLE_EQ(NominalThrowDistance(0, 0, 0), 1e-5 * 0.001);
    EXPECT_DOUBLE_EQ(NominalThrowDistance(300, 1.5, 100), 450);
}

TEST(HonourRequest, TypedValueAtAConstantThrowRatio) {
    // Width 200, distance 300 (throw ratio 1.5), pixel 1.0 mm, 500 lux; units cm.
    const HonourRequestResult width = HonourRequest(0, 200, 300, 1.0, 500, 400, 0, 0, 100);
    EXPECT_TRUE(width.applies);
    EXPECT_DOUBLE_EQ(width.request_width, 400);
    EXPECT_DOUBLE_EQ(width.distance, 600);
    EXPECT_DOUBLE_EQ(width.pixel_mm, 2.0);
    EXPECT_DOUBLE_EQ(width.lux, 125);

    const HonourRequestResult pixel = HonourRequest(2, 200, 300, 1.0, 500, 0, 0.5, 0, 100);
    EXPECT_DOUBLE_EQ(pixel.request_width, 100);
    EXPECT_DOUBLE_EQ(pixel.distance, 150);
    EXPECT_DOUBLE_EQ(pixel.pixel_mm, 0.5);
    EXPECT_DOUBLE_EQ(pixel.lux, 2000);

    // Illuminance goes with the inverse square of the width, so 2000 lux in place of 500 needs the
    // width times sqrt(500 / 2000) = 0.5.
    const HonourRequestResult lux = HonourRequest(3, 200, 300, 1.0, 500, 0, 0, 2000, 100);
    EXPECT_DOUBLE_EQ(lux.request_width, 100);
    EXPECT_DOUBLE_EQ(lux.lux, 2000);

    const HonourRequestResult distance = HonourRequest(1, 200, 300, 1.0, 500, 999, 9, 9, 100);
    EXPECT_FALSE(distance.applies);
    EXPECT_DOUBLE_EQ(distance.request_width, 200);
    EXPECT_DOUBLE_EQ(distance.distance, 300);

    // No usable current pixel size or typed illuminance: the width stays.
    EXPECT_DOUBLE_EQ(HonourRequest(2, 200, 300, 0.0005, 500, 0, 0.5, 0, 100).request_width, 200);
    EXPECT_DOUBLE_EQ(HonourRequest(3, 200, 300, 1.0, 500, 0, 0, 0.0005, 100).request_width, 200);

    // A width at or below the length floor: distance 0, pixel size and illuminance unchanged.
    const HonourRequestResult tiny = HonourRequest(0, 0.001, 300, 1.0, 500, 400, 0, 0, 100);
    EXPECT_EQ(tiny.distance, 0.0);
    EXPECT_EQ(tiny.pixel_mm, 1.0);
    EXPECT_EQ(tiny.lux, 500);
    // A new width that shrinks to almost nothing gives no illuminance.
    EXPECT_EQ(HonourRequest(0, 200, 300, 1.0, 500, 0.1, 0, 0, 100).lux, 0.0);
}

TEST(OpticsFromTargetDistance, KeepsTheRatioOrTheWidth) {
    // Mode 1 holds the throw ratio and finds the width, 600 / 1.5 = 400; mode 0 below holds the
    // width and finds the ratio, 600 / 200 = 3. The two sets_ flags tell which values were worked
    // out, and in mode 0 distance stays 0.
    const TargetDistanceOptics d = OpticsFromTargetDistance(1, 600, 200, 1.5, 100);
    EXPECT_TRUE(d.valid);
    EXPECT_TRUE(d.sets_width_and_distance);
    EXPECT_FALSE(d.sets_throw_ratio);
    EXPECT_DOUBLE_EQ(d.screen_width, 400);
    EXPECT_DOUBLE_EQ(d.throw_ratio, 1.5);
    EXPECT_DOUBLE_EQ(d.distance, 600);

    const TargetDistanceOptics w = OpticsFromTargetDistance(0, 600, 200, 1.5, 100);
    EXPECT_TRUE(w.valid);
    EXPECT_TRUE(w.sets_throw_ratio);
    EXPECT_FALSE(w.sets_width_and_distance);
    EXPECT_DOUBLE_EQ(w.screen_width, 200);
    EXPECT_DOUBLE_EQ(w.throw_ratio, 3.0);
    EXPECT_EQ(w.distance, 0.0);

    // A ratio of 0 is divided as 0.001; in the next line a width of 0 is likewise raised to 1e-5
    // m, 0.001 at 100 units.
    EXPECT_DOUBLE_EQ(OpticsFromTargetDistance(1, 600, 200, 0, 100).screen_width, 600 / 0.001);
    EXPECT_DOUBLE_EQ(OpticsFromTargetDistance(2, 6, 0, 1.5, 100).throw_ratio, 6 / 0.001);
    EXPECT_TRUE(OpticsFromTargetDistance(0, 0.001, 200, 1.5, 100).valid);  // exactly the floor
    EXPECT_FALSE(OpticsFromTargetDistance(0, 0.0009, 200, 1.5, 100).valid);
    EXPECT_FALSE(OpticsFromTargetDistance(1, 0.000009, 200, 1.5, 1).valid);
}

TEST(ThrowDistanceChange, FloorToleranceAndRelativeChange) {
    EXPECT_DOUBLE_EQ(ThrowDistanceChange(0, 300, false, 100).distance, 1.0);
    EXPECT_DOUBLE_EQ(ThrowDistanceChange(0, 3, false, 1).distance, 0.01);
    EXPECT_TRUE(ThrowDistanceChange(0, 300, false, 100).changed);
    EXPECT_FALSE(ThrowDistanceChange(300 + 1e-7, 300, false, 100).changed);  // within 1e-8 m x 100
    EXPECT_TRUE(ThrowDistanceChange(300 + 2e-6, 300, false, 100).changed);

    const ThrowDistanceStep rel = ThrowDistanceChange(200, 400, true, 100);
    EXPECT_TRUE(rel.changed);
    EXPECT_DOUBLE_EQ(rel.relative_change, 0.5);
    EXPECT_DOUBLE_EQ(rel.distance, 200);
    // Without a usable current distance there is no relative change to give, so changed is false
    // although 200 is far from 0.0005.
    const ThrowDistanceStep none = ThrowDistanceChange(200, 0.0005, true, 100);  // current below the floor
    EXPECT_FALSE(none.changed);
    EXPECT_EQ(none.relative_change, 0.0);
    EXPECT_DOUBLE_EQ(none.distance, 200);
    EXPECT_FALSE(ThrowDistanceChange(400, 400, true, 100).changed);
}

}  // namespace
}  // namespace common_ketra

namespace common_ketra {
namespace {

RelationRecord InputRelation(int32_t lens, double lo, double hi) {
    RelationRecord r;
    r.IdProjector = 1;
    r.IdLens = lens;
    r.CommercialRatioMin = lo;
    r.CommercialRatioMax = hi;
    return r;
}

TEST(ApplyScreenWidthInput, ClampsToTheLensRangesAtTheTargetDistance) {
    OpticsInput in;
    in.relations = {InputRelation(10, 1.2, 2.0), InputRelation(12, 3.0, 5.0)};
    in.id_projector = 1;
    in.db_mode = in.has_db_data = true;
    in.built_lens_id = in.selected_lens_id = 10;
    in.units_per_metre = 100;

    // At distance 500 a width of 200 asks for a ratio of 2.5, between the ranges 1.2 to 2.0 and
    // 3.0 to 5.0. The ratio goes to the upper end of lens 10, a millionth part inside it, and the
    // width becomes about 250.00025.
    const ScreenWidthInputResult scene = ApplyScreenWidthInput(in, 0, 0, 200, 300, 1.5, 500);
    EXPECT_TRUE(scene.applied);
    EXPECT_EQ(scene.requested_width, 200);
    EXPECT_DOUBLE_EQ(scene.screen_width, 500 / (2.0 * 0.999999));  // out of the gap between the lenses
    EXPECT_DOUBLE_EQ(scene.throw_ratio, 2.0 * 0.999999);

    // Without a scene distance the target is the nominal distance of the current width and ratio.
    const ScreenWidthInputResult nominal = ApplyScreenWidthInput(in, 0, 0, 250, 300, 1.5, 0);
    EXPECT_TRUE(nominal.applied);
    EXPECT_DOUBLE_EQ(nominal.screen_width, 250);
    EXPECT_DOUBLE_EQ(nominal.throw_ratio, 450.0 / 250);
    in.lens_locked = true;  // locked lens 10: 1.2 to 2.0 at 450 cm allows 225 to 375
    // A width of 100 would need a ratio of 4.5, which lens 12 offers, but the lock leaves only
    // lens 10. The width is exactly 450 / 2.0 here, without the small inset seen above.
    EXPECT_DOUBLE_EQ(ApplyScreenWidthInput(in, 0, 0, 100, 300, 1.5, 0).screen_width, 225);

    // A negative width is reported as a request of 0, not as typed; applied must be checked before
    // the zeros are used.
    const ScreenWidthInputResult negative = ApplyScreenWidthInput(in, 0, 0, -5, 300, 1.5, 500);
    EXPECT_FALSE(negative.applied);
    EXPECT_EQ(negative.requested_width, 0.0);
    EXPECT_EQ(negative.screen_width, 0.0);
    EXPECT_EQ(negative.throw_ratio, 0.0);
}

}  // namespace
}  // namespace common_ketra
