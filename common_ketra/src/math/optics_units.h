// The length unit of the optics code: callers work in their own unit, given as units per metre (the
// projector object passes 100, centimetres); every floor and tolerance is stated in metres and scales with
// it.
#pragma once

namespace common_ketra {

// A scale that is not above 0 (or not a number) counts as 1: metres.
inline double EffectiveUnitsPerMetre(double units_per_metre) {
    return units_per_metre > 0.0 ? units_per_metre : 1.0;
}

// The length floor: 1e-5 m.
inline double LengthFloor(double units_per_metre) {
    return 1e-5 * EffectiveUnitsPerMetre(units_per_metre);
}

// The screen-width floor: 1e-4 m.
inline double WidthFloor(double units_per_metre) {
    return 1e-4 * EffectiveUnitsPerMetre(units_per_metre);
}

// `value` when it is above `floor`, else `floor` (a NaN becomes the floor).
inline double AtLeast(double value, double floor) {
    return value > floor ? value : floor;
}

// `value` when it is below `ceiling`, else `ceiling` (a NaN becomes the ceiling).
inline double AtMost(double value, double ceiling) {
    return value < ceiling ? value : ceiling;
}

}  // namespace common_ketra
