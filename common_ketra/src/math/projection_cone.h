// Cones around the picture a lens throws, for the projection light's gobo and the projection gate box: a
// tilted cone aimed at the picture centre, the gate's scale and collar for a clearance, an untilted cone with
// its square gobo window, the gate box that encloses the beam and the gate clearance for a scene size.
// The fits work in a frame whose +Z runs from the lens to the picture (picture corners (shift_h +- 0.5,
// shift_v +- aspect / 2, throw_ratio)); results for the library's -Z frame have their Z negated. Shifts are
// fractions of the image width. Nothing here fails.
#pragma once

#include <array>

#include "math/matrix4x4.h"
#include "math/vector3d.h"

namespace common_ketra {

struct ConeFit {
    Vector3D right;
    Vector3D up;
    Vector3D forward;    // points at the picture centre
    double max_u = 0.0;  // tangent of the half angle along right
    double max_v = 0.0;  // tangent of the half angle along up
};

struct TiltedCone {
    Vector3D axis;
    Vector3D tilt_x;
    Vector3D tilt_y;
    Vector3D tilt_z;
    double max_u = 0.0;
    double max_v = 0.0;
};

struct CollarCornerSet {
    bool ok = false;  // false when a picture corner lies at or behind the fitted lens plane
    std::array<Vector3D, 4> corners;
};

struct GoboSquare {
    double cone_tangent = 0.0;
    double side = 0.0;  // picture widths, at the depth where the picture is one unit wide
    double u0 = 0.0;    // lower-left corner in the picture's texture coordinates (v from the bottom)
    double v0 = 0.0;
};

struct GateBoxFit {
    double scale = 0.0;
    double width = 0.0;
    double height = 0.0;
    double depth = 0.0;
    double offset_right = 0.0;
    double offset_up = 0.0;
};

// Columns right, up, forward and a zero position; the identity for a near-zero direction.
Matrix4x4 FrameFromDirectionAndRoll(const Vector3D& direction, const Vector3D& up_hint, double roll);
ConeFit FitConeCorners(double throw_ratio, double aspect, double shift_h, double shift_v, double margin,
                       double cap);
TiltedCone FitTiltedProjectionCone(double throw_ratio, double aspect, double shift_h, double shift_v,
                                   double margin, double cap);
// The factor that puts the nearest picture corner at depth `clearance` along the fitted axis.
double ProjectionGateScale(double throw_ratio, double aspect, double shift_h, double shift_v,
                           double clearance);
// The fitted cone widened by `widening`, cut at depth `clearance` along its axis, in the library's frame.
CollarCornerSet CollarCorners(double throw_ratio, double aspect, double shift_h, double shift_v,
                              double clearance, double widening);
double FitUntiltedConeTangent(double throw_ratio, double aspect, double shift_h, double shift_v,
                              double margin, double cap);
GoboSquare UntiltedGoboWindow(double throw_ratio, double aspect, double shift_h, double shift_v);
double OpenBoxCacheScale(double throw_ratio, double reach_factor);
GateBoxFit FitGateBoxToBeam(double throw_ratio, double aspect, double offset_h, double offset_v,
                            double reach_factor);
// One of the steps 0.02 x 1.15^k metres, from 0.02 to 0.25.
double ShadowGateClearanceFor(double scene_reach_m);

}  // namespace common_ketra
