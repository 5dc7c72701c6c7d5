/*
 * Checks how one set of throw ratio, height to width ratio and shifts becomes camera intrinsics, a
 * picture window in tangents, a slide mapping and a culling window. The first test feeds a single
 * shifted projector through all four, so their results must agree with each other. The others
 * cover zero inputs and the solid angle of a rectangular window.
 */
#include "math/projector_camera.h"

#include <gtest/gtest.h>

#include <numbers>

namespace common_ketra {
namespace {

TEST(ProjectorCamera, IntrinsicsWindowAndSlide) {
    const CameraIntrinsics c = ProjectorCameraIntrinsics(2.0, 0.5625, 0.0, 0.25);
    // Focal length is the throw ratio times the 36 mm sensor width.
    EXPECT_DOUBLE_EQ(c.focal_mm, 72.0);
    EXPECT_DOUBLE_EQ(c.sensor_mm, 36.0);
    EXPECT_DOUBLE_EQ(c.offset_x_widths, 0.0);
    // The shift arrives in picture widths but is stored in heights: 0.25 / 0.5625.
    EXPECT_NEAR(c.offset_y_heights, 0.444444, 1e-6);

    const ImageWindow w = ProjectorImageWindow(2.0, 0.5625, 0.0, 0.25);
    EXPECT_DOUBLE_EQ(w.x0, -0.25);
    EXPECT_DOUBLE_EQ(w.x1, 0.25);
    // Centre 0.25 / 2 = 0.125, less the half height 0.140625.
    EXPECT_DOUBLE_EQ(w.y0, -0.015625);
    EXPECT_DOUBLE_EQ(w.y1, 0.265625);
    EXPECT_DOUBLE_EQ(w.tan_half_h, 0.25);
    EXPECT_DOUBLE_EQ(w.tan_half_v, 0.140625);

    const SlideMapping m = ProjectorSlideMapping(2.0, 0.5625, 0.0, 0.25);
    EXPECT_DOUBLE_EQ(m.norm_u, 0.5);
    EXPECT_DOUBLE_EQ(m.centre_u, 0.5);
    EXPECT_DOUBLE_EQ(m.norm_v, 0.28125);
    // 0.5 - 0.25 / 0.5625: the slide centre moves against the shift.
    EXPECT_NEAR(m.centre_v, 0.055556, 1e-6);
    // The picture window maps exactly onto the slide's 0..1.
    EXPECT_NEAR(w.x0 / m.norm_u + m.centre_u, 0.0, 1e-15);
    EXPECT_NEAR(w.x1 / m.norm_u + m.centre_u, 1.0, 1e-15);
    EXPECT_NEAR(w.y0 / m.norm_v + m.centre_v, 0.0, 1e-15);
    EXPECT_NEAR(w.y1 / m.norm_v + m.centre_v, 1.0, 1e-15);

    const ImageWindow cull = CameraCullWindow(c, 0.5625, 0.02);
    EXPECT_DOUBLE_EQ(cull.x0, -0.26);
    EXPECT_DOUBLE_EQ(cull.x1, 0.26);
    // The culling window stays symmetric about the axis, so it must reach the picture's farther
    // edge: 0.265625 plus 2% of the full height 0.28125.
    EXPECT_NEAR(cull.y0, -0.27125, 1e-12);
    EXPECT_NEAR(cull.y1, 0.27125, 1e-12);
    EXPECT_DOUBLE_EQ(cull.tan_half_h, 0.26);
}

TEST(ProjectorCamera, DegenerateInputs) {
    EXPECT_DOUBLE_EQ(ProjectorCameraIntrinsics(0.0, 0.5625, 0, 0).focal_mm, 36.0);
    // A ratio of 0 counts as 1 here, so the shift passes through unchanged.
    EXPECT_DOUBLE_EQ(ProjectorCameraIntrinsics(2.0, 0.0, 0, 0.3).offset_y_heights, 0.3);
    EXPECT_DOUBLE_EQ(ProjectorImageWindow(0.0, 0.5625, 0, 0).tan_half_h, 0.5);
    EXPECT_DOUBLE_EQ(ProjectorSlideMapping(0.0, 0.0, 0, 0).norm_u, 1.0);
    CameraIntrinsics zero_focal;
    zero_focal.focal_mm = 0.0;
    const ImageWindow wide = CameraCullWindow(zero_focal, 1.0, 0.0);
    // The focal length is floored at 1e-6, which keeps the window finite.
    EXPECT_DOUBLE_EQ(wide.x1, 0.5 * 36.0 / 1e-6);
}

TEST(ProjectorCamera, SolidAngle) {
    // Tangents of 1 on all sides span one face of a cube seen from its centre, a sixth of 4 pi.
    EXPECT_NEAR(RectangleSolidAngle(-1, 1, -1, 1), 2 * std::numbers::pi / 3, 1e-12);
    EXPECT_NEAR(RectangleSolidAngle(-0.25, 0.25, -0.140625, 0.140625), 0.135123, 1e-6);
    // Swapped bounds must not turn the angle negative.
    EXPECT_DOUBLE_EQ(RectangleSolidAngle(0.25, -0.25, -0.140625, 0.140625),
                     RectangleSolidAngle(-0.25, 0.25, -0.140625, 0.140625));
    EXPECT_EQ(RectangleSolidAngle(0.1, 0.1, -1, 1), 0.0);
}

}  // namespace
}  // namespace common_ketra
