// The camera that sees exactly a projector's picture: its intrinsics, the picture's window in tangent space
// (a direction (x, y, -1) of the projector frame has tangent coordinates (x, y)), the camera's culling
// window, the texture mapping of a slide thrown through the lens, and the solid angle of a window. Shifts are
// fractions of the image width, positive right and up.
#pragma once

namespace common_ketra {

struct CameraIntrinsics {
    double focal_mm = 36.0;
    double sensor_mm = 36.0;        // sensor width
    double offset_x_widths = 0.0;   // horizontal film offset in picture widths
    double offset_y_heights = 0.0;  // vertical film offset in picture heights
};

struct ImageWindow {
    double x0 = 0.0;
    double x1 = 0.0;
    double y0 = 0.0;
    double y1 = 0.0;
    double tan_half_h = 0.0;
    double tan_half_v = 0.0;
};

// A point of tangent coordinates (x, y) lies at the slide position u = x / norm_u + centre_u,
// v = y / norm_v + centre_v; the picture maps onto u and v from 0 to 1.
struct SlideMapping {
    double norm_u = 1.0;
    double centre_u = 0.5;
    double norm_v = 1.0;
    double centre_v = 0.5;
};

CameraIntrinsics ProjectorCameraIntrinsics(double throw_ratio, double aspect, double shift_h, double shift_v);
ImageWindow ProjectorImageWindow(double throw_ratio, double aspect, double shift_h, double shift_v);
// Symmetric about the camera axis: the shifted picture plus `margin` picture widths (heights) on every side.
ImageWindow CameraCullWindow(const CameraIntrinsics& intrinsics, double aspect, double margin);
SlideMapping ProjectorSlideMapping(double throw_ratio, double aspect, double shift_h, double shift_v);
// Steradians covered by [x0, x1] x [y0, y1] on the plane at unit distance; the bounds may come in any order.
double RectangleSolidAngle(double x0, double x1, double y0, double y1);

}  // namespace common_ketra
