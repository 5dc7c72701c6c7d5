// The small rules the projector object applies to what the user types, drags or switches in the
// calculation block before the optics solver runs. Lengths in the caller's unit (units per metre U); the
// calculation mode index is 0 screen width, 1 distance, 2 pixel size, 3 illuminance.
#pragma once

#include <cstdint>

#include "math/optics_solver.h"

namespace common_ketra {

struct ScreenWidthInputResult {
    bool applied = false;
    double requested_width = 0.0;
    double screen_width = 0.0;
    double throw_ratio = 0.0;
};

struct HonourRequestResult {
    bool applies = false;
    double request_width = 0.0;
    double distance = 0.0;
    double pixel_mm = 0.0;
    double lux = 0.0;
};

struct TargetDistanceOptics {
    double screen_width = 0.0;
    double throw_ratio = 0.0;
    double distance = 0.0;
    bool sets_width_and_distance = false;
    bool sets_throw_ratio = false;
    bool valid = false;
};

struct ThrowDistanceStep {
    bool changed = false;
    double distance = 0.0;
    double relative_change = 0.0;
};

// A typed screen width (not below 0) clamped to the lens ranges at the scene distance, or at the nominal
// distance of the current width and throw ratio when the scene gives none.
ScreenWidthInputResult ApplyScreenWidthInput(const OpticsInput& input, int32_t mode, double distance,
                                             double requested_width, double current_width,
                                             double current_throw_ratio, double scene_distance);

// The typed value floored by mode: width 1e-4 m, distance 0.01 m (both times U), pixel size 0.001 mm,
// illuminance 0.1 lux; other modes floor as screen width.
double FloorCalcBlockInput(int32_t mode, double value, double units_per_metre);

// The ratio when above 0, else 0.001.
double FloorThrowRatioInput(double throw_ratio);

// minimum >= 0.01, maximum >= minimum (a NaN becomes the floor); returns the new minimum.
double NormalizeCustomThrowRange(double& minimum, double& maximum);

// A ratio not above 0 becomes the minimum; then at most the maximum and at least the minimum (the minimum
// wins when the range is reversed).
double ClampThrowRatioToCustomRange(double throw_ratio, double minimum, double maximum);

// In pixel size mode, for a model with quad-pixel drive: halved when switched on, doubled when off.
double PixelSizeAfterQuadPixelToggle(double pixel_mm, bool quad_pixel_on, bool model_has_quad_pixel,
                                     int32_t mode);

// The measured distance when above the floor, else width x throw ratio.
double ScreenDistance(double measured_distance, double width, double throw_ratio, double floor);

// max(width, 1e-5 m x U) x max(throw ratio, 0.001).
double NominalThrowDistance(double width, double throw_ratio, double units_per_metre);

// Honours the typed value of the mode at a constant throw ratio: the new width, and the distance, pixel
// size and illuminance that follow from it.
HonourRequestResult HonourRequest(int32_t mode, double width, double distance, double pixel_mm, double lux,
                                  double typed_width, double typed_pixel_mm, double typed_lux,
                                  double units_per_metre);

// A new target distance keeps the throw ratio (distance mode: the width follows) or the width (other
// modes: the throw ratio follows). Valid only for a distance of at least 1e-5 m x U.
TargetDistanceOptics OpticsFromTargetDistance(int32_t mode, double target_distance, double width,
                                              double throw_ratio, double units_per_metre);

// Whether a typed throw distance (at least 0.01 m x U) differs from the current one; with `relative`, also
// the relative change (current - new) / current.
ThrowDistanceStep ThrowDistanceChange(double new_distance, double current_distance, bool relative,
                                      double units_per_metre);

}  // namespace common_ketra
