/*
 * Treats the projector as a pinhole camera: lengths in picture widths divided by the throw ratio
 * become tangents. The functions are pure; CameraCullWindow takes intrinsics such as
 * ProjectorCameraIntrinsics returns. A throw ratio or aspect that is not positive, NaN included,
 * counts as 1.
 */
#include "math/projector_camera.h"

#include <algorithm>
#include <cmath>

namespace common_ketra {

namespace {

double PositiveOrOne(double x) {
    return x > 0.0 ? x : 1.0;
}

}  // namespace

CameraIntrinsics ProjectorCameraIntrinsics(double throw_ratio, double aspect, double shift_h,
                                           double shift_v) {
    CameraIntrinsics c;
    c.sensor_mm = 36.0;
    c.focal_mm = throw_ratio > 0.0 ? 36.0 * throw_ratio : 36.0;
    c.offset_x_widths = shift_h;
    // Changes the unit from widths to heights: a shift of 0.28125 widths at aspect 0.5625 is 0.5
    // heights.
    c.offset_y_heights = aspect > 0.0 ? shift_v / aspect : shift_v;
    return c;
}

ImageWindow ProjectorImageWindow(double throw_ratio, double aspect, double shift_h, double shift_v) {
    const double t = PositiveOrOne(throw_ratio);
    const double a = PositiveOrOne(aspect);
    ImageWindow w;
    w.tan_half_h = 1.0 / (2.0 * t);
    w.tan_half_v = a / (2.0 * t);
    const double cx = shift_h / t;
    const double cy = shift_v / t;
    w.x0 = cx - w.tan_half_h;
    w.x1 = cx + w.tan_half_h;
    w.y0 = cy - w.tan_half_v;
    w.y1 = cy + w.tan_half_v;
    return w;
}

ImageWindow CameraCullWindow(const CameraIntrinsics& c, double aspect, double margin) {
    const double a = PositiveOrOne(aspect);
    const double width = c.sensor_mm / std::max(c.focal_mm, 1e-6);
    const double height = a * width;
    // The absolute offset widens both sides equally: width 1, offset 0.2 and margin 0.1 give 0.8
    // either way.
    const double hx = (std::fabs(c.offset_x_widths) + 0.5 + margin) * width;
    const double hy = (std::fabs(c.offset_y_heights) + 0.5 + margin) * height;
    return {-hx, hx, -hy, hy, hx, hy};
}

SlideMapping ProjectorSlideMapping(double throw_ratio, double aspect, double shift_h, double shift_v) {
    const double e = throw_ratio > 0.0 ? 1.0 / (2.0 * throw_ratio) : 0.5;
    const double a = PositiveOrOne(aspect);
    SlideMapping m;
    m.norm_u = std::max(1e-6, 2.0 * e);
    m.norm_v = std::max(1e-6, 2.0 * a * e);
    // Brings the shifted picture's centre, at tangent shift_h / t, to u = 0.5.
    m.centre_u = 0.5 - shift_h;
    m.centre_v = 0.5 - shift_v / a;
    return m;
}

double RectangleSolidAngle(double x0, double x1, double y0, double y1) {
    // Corner term of the integral; the square from -1 to 1 gives 4 x pi/6, one cube face.
    const auto f = [](double x, double y) { return std::atan(x * y / std::sqrt(1.0 + x * x + y * y)); };
    return std::fabs(f(x1, y1) - f(x0, y1) - f(x1, y0) + f(x0, y0));
}

}  // namespace common_ketra
