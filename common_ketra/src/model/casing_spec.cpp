/*
 * Brings casing sizes into buildable ranges and turns them into a lens position, exit point and
 * light direction. SanitizeCasingSpec and ClampCustomCasingSpec edit the specs in place;
 * ResolveCasingLensFrame only reads them and expects sizes and rotation that are already in range.
 * All three hold the lens diameter and offsets against the same front face, so their limits have
 * to agree.
 */
#include "model/casing_spec.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace common_ketra {
namespace {

// Clamps v to +-limit; NaN stays NaN.
double ClampSymmetric(double v, double limit) { return v < -limit ? -limit : v > limit ? limit : v; }

}  // namespace

void SanitizeCasingSpec(BodySpec& body, LensSpec& lens) {
    const std::int32_t type = lens.type;
    body.width = std::max(body.width, 0.01);
    body.height = std::max(body.height, 0.01);
    body.depth = std::max(body.depth, 0.01);
    lens.type = std::clamp(type, 0, 2);
    // Needs the body sizes raised above first. On a front face of 0.8 x 0.4 a diameter of 0.5
    // becomes 0.4.
    lens.diameter = std::max(0.01, std::min(lens.diameter, std::max(0.01, std::min(body.width, body.height))));
    lens.l1 = std::max(lens.l1, type == 1 ? 0.0 : 0.001);
    lens.l2 = std::max(lens.l2, 0.001);
    // Uses the diameter just limited: at 0.4, l2 is at least 0.401, so the returning arm clears
    // the first one.
    if (type >= 2) lens.l2 = std::max(lens.l2, lens.diameter + 0.001);
    lens.l3 = std::max(lens.l3, 0.001);
    // ResolveCasingLensFrame clamps the angle instead of folding it, so an unfolded -90 would end
    // as 0 there, not as 270.
    lens.rotationDeg = FoldDegrees(lens.rotationDeg);
}

void ClampCustomCasingSpec(BodySpec& body, LensSpec& lens) {
    const double d = lens.diameter > 0.0 ? lens.diameter : 0.1;
    const double w = body.width > 0.0 ? body.width : 0.8;
    const double h = body.height > 0.0 ? body.height : 0.4;
    lens.diameter = std::max(0.01, std::min(d, std::max(0.01, std::min(w, h))));
    // The limit is the room left beside the lens, so the diameter has to be final: width 0.8 and
    // diameter 0.16 allow 0.32 either way.
    body.offsetX = ClampSymmetric(body.offsetX, std::max(0.0, (w - lens.diameter) / 2.0));
    body.offsetY = ClampSymmetric(body.offsetY, std::max(0.0, (h - lens.diameter) / 2.0));
    if (lens.type == 1) lens.l1 = std::max(lens.l1, 1e-5);
    // With diameter 0.16, offsetY 0.1 and l2 0.2 the sum 0.26 is too long for the arm, so l2
    // becomes 0.261.
    if (lens.type == 2 && lens.diameter + std::abs(body.offsetY) >= lens.l2) {
        lens.l2 = lens.diameter + std::abs(body.offsetY) + 0.001;
    }
}

CasingLensFrame ResolveCasingLensFrame(const BodySpec& body, const LensSpec& lens) {
    CasingLensFrame frame;
    // Clamped again because SanitizeCasingSpec leaves the offsets as they are.
    frame.cx = ClampSymmetric(body.offsetX, std::max(0.0, (body.width - lens.diameter) / 2.0));
    frame.cy = ClampSymmetric(body.offsetY, std::max(0.0, (body.height - lens.diameter) / 2.0));
    // At rotation 0 this is -90 degrees, so (c, -s) is (0, 1), up. At 90 it is -180 degrees and
    // (c, -s) is (-1, 0), towards -x.
    const double a = -std::clamp(lens.rotationDeg, 0.0, 360.0) * std::numbers::pi / 180.0 - std::numbers::pi / 2.0;
    const double c = std::cos(a), s = std::sin(a);
    frame.roll_rad = a;
    frame.l1_eff = lens.type == 1 ? lens.diameter / 2.0 + lens.l1 : lens.l1;
    if (lens.type == 2) {
        // The light goes out by l1, across by l2 and back by l3. An l3 longer than l1 puts the
        // exit behind the front face: 0.15 - 0.2 = -0.05.
        frame.lens_exit = {frame.cx + lens.l2 * c, frame.cy - lens.l2 * s, lens.l1 - lens.l3};
        frame.proj_dir = {0.0, 0.0, -1.0};
    } else if (lens.type == 1) {
        const double reach = lens.diameter + lens.l2;
        frame.lens_exit = {frame.cx + reach * c, frame.cy - reach * s, lens.diameter / 2.0 + lens.l1};
        frame.proj_dir = {c, -s, 0.0};
    } else {
        frame.lens_exit = {frame.cx, frame.cy, lens.l1};
        frame.proj_dir = {0.0, 0.0, 1.0};
    }
    frame.lens_origin = {frame.cx, frame.cy, 0.0};
    frame.lens_axis_x = {c, -s, 0.0};
    // At right angles to lens_axis_x, with the sign that makes x cross y equal lens_axis_z, so the
    // frame stays right-handed.
    frame.lens_axis_y = {-s, -c, 0.0};
    frame.lens_axis_z = {0.0, 0.0, -1.0};
    return frame;
}

}  // namespace common_ketra
