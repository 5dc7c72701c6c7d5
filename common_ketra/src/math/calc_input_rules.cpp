/*
 * Turns typed or switched values of the calculation block into consistent width, distance, throw
 * ratio, pixel size and illuminance. The functions share no state: each takes the current values
 * and returns the new ones, or writes them through its references, and the caller stores them.
 * Limits on lengths scale with the units per metre, those on pixel size, illuminance and ratio do
 * not. Result structs carry flags that tell whether, and in places which, values are to be taken
 * over.
 */
#include "math/calc_input_rules.h"

#include <cmath>

#include "math/optics_units.h"

namespace common_ketra {

ScreenWidthInputResult ApplyScreenWidthInput(const OpticsInput& input, int32_t mode, double distance,
                                             double requested_width, double current_width,
                                             double current_throw_ratio, double scene_distance) {
    const double floor = LengthFloor(input.units_per_metre);
    const double wanted = AtLeast(requested_width, 0.0);
    const double target = scene_distance > floor ? scene_distance
                                                 : NominalThrowDistance(current_width, current_throw_ratio,
                                                                        input.units_per_metre);
    const double width = ClampScreenWidthToThrow(input, mode, distance, wanted, target);
    ScreenWidthInputResult r;
    // Written as negated comparisons so that a NaN is refused too; the result then stays unapplied
    // with zero values.
    if (!(width > floor) || !(target > floor)) return r;
    r.applied = true;
    // The typed width is returned unclamped beside the width the lens allows, while the ratio
    // follows the clamped one: a target of 6 at width 3 gives 2.
    r.requested_width = wanted;
    r.screen_width = width;
    r.throw_ratio = target / width;
    return r;
}

double FloorCalcBlockInput(int32_t mode, double value, double units_per_metre) {
    const double u = EffectiveUnitsPerMetre(units_per_metre);
    switch (mode) {
        case 1:
            // With an effective 1000 units per metre, the smallest distance is 10 and the smallest
            // width 0.1.
            return AtLeast(value, 0.01 * u);
        case 2:
            return AtLeast(value, 0.001);
        case 3:
            return AtLeast(value, 0.1);
        default:
            return AtLeast(value, 1e-4 * u);
    }
}

double FloorThrowRatioInput(double throw_ratio) {
    return throw_ratio > 0.0 ? throw_ratio : 0.001;
}

double NormalizeCustomThrowRange(double& minimum, double& maximum) {
    // The minimum must be settled first because it is the floor of the maximum: -1 and 0.005 both
    // become 0.01.
    minimum = AtLeast(minimum, 0.01);
    maximum = AtLeast(maximum, minimum);
    return minimum;
}

double ClampThrowRatioToCustomRange(double throw_ratio, double minimum, double maximum) {
    // A NaN ratio fails this test as well and starts from the minimum.
    double tr = throw_ratio > 0.0 ? throw_ratio : minimum;
    if (tr > maximum) tr = maximum;
    if (tr < minimum) tr = minimum;
    return tr;
}

double PixelSizeAfterQuadPixelToggle(double pixel_mm, bool quad_pixel_on, bool model_has_quad_pixel,
                                     int32_t mode) {
    if (!model_has_quad_pixel || mode != 2) return pixel_mm;
    // Must run once per actual switch, since each call scales again: 2 mm becomes 1 mm when
    // switched on and 2 mm again when switched off.
    return quad_pixel_on ? pixel_mm * 0.5 : pixel_mm * 2.0;
}

double ScreenDistance(double measured_distance, double width, double throw_ratio, double floor) {
    return measured_distance > floor ? measured_distance : width * throw_ratio;
}

double NominalThrowDistance(double width, double throw_ratio, double units_per_metre) {
    return AtLeast(width, LengthFloor(units_per_metre)) * AtLeast(throw_ratio, 0.001);
}

HonourRequestResult HonourRequest(int32_t mode, double width, double distance, double pixel_mm, double lux,
                                  double typed_width, double typed_pixel_mm, double typed_lux,
                                  double units_per_metre) {
    HonourRequestResult r;
    r.applies = mode != 1;
    double new_width = width;
    switch (mode) {
        case 1:
            break;
        case 2:
            // Pixel size grows in proportion to the width: width 4 with 2 mm pixels and 1 mm typed
            // gives width 2. A current pixel size near zero leaves the width unchanged.
            if (pixel_mm > 0.001) new_width = typed_pixel_mm * width / pixel_mm;
            break;
        case 3:
            // Illuminance falls with the square of the width, hence the root: 400 lux at width 4
            // with 100 lux typed gives width 8.
            if (typed_lux > 0.001) new_width = width * std::sqrt(lux / typed_lux);
            break;
        default:
            new_width = typed_width;
            break;
    }
    double k = 1.0;
    double ratio = 0.0;
    // Without a usable current width there is no scale to derive: k stays 1, pixel size and
    // illuminance pass through unchanged, and the distance becomes 0.
    if (width > LengthFloor(units_per_metre)) {
        k = new_width / width;
        ratio = distance / width;
    }
    r.request_width = new_width;
    r.distance = new_width * ratio;
    r.pixel_mm = pixel_mm * k;
    // Doubling the width spreads the light over four times the area, so 400 lux becomes 100. The
    // test avoids dividing by a scale close to zero.
    r.lux = k > 0.001 ? lux / (k * k) : 0.0;
    return r;
}

TargetDistanceOptics OpticsFromTargetDistance(int32_t mode, double target_distance, double width,
                                              double throw_ratio, double units_per_metre) {
    TargetDistanceOptics r;
    const double floor = LengthFloor(units_per_metre);
    if (!(target_distance >= floor)) return r;
    const double w = AtLeast(width, floor);
    const double tr = AtLeast(throw_ratio, 0.001);
    // The flags name the fields to take over. A target of 6 with ratio 2 sets width 3 in distance
    // mode; with width 4 the other modes set ratio 1.5 and leave distance at 0.
    if (mode == 1) {
        r.screen_width = target_distance / tr;
        r.throw_ratio = tr;
        r.distance = target_distance;
        r.sets_width_and_distance = true;
    } else {
        r.screen_width = w;
        r.throw_ratio = target_distance / w;
        r.distance = 0.0;
        r.sets_throw_ratio = true;
    }
    r.valid = true;
    return r;
}

ThrowDistanceStep ThrowDistanceChange(double new_distance, double current_distance, bool relative,
                                      double units_per_metre) {
    const double u = EffectiveUnitsPerMetre(units_per_metre);
    const double tolerance = 1e-8 * u;
    ThrowDistanceStep step;
    step.distance = AtLeast(new_distance, 0.01 * u);
    // Compares the floored distance, so typing 0 while already at the floor is no change.
    const double difference = std::fabs(step.distance - current_distance);
    if (!relative) {
        step.changed = difference > tolerance;
        return step;
    }
    // Also protects the division below from a current distance near zero.
    if (current_distance < LengthFloor(u) || difference <= tolerance) return step;
    step.changed = true;
    // Positive when the projector moves closer: from 10 to 8 gives 0.2.
    step.relative_change = (current_distance - step.distance) / current_distance;
    return step;
}

}  // namespace common_ketra
