// Where a projector's picture lies in the projector's own frame (X right, Y up, the picture at negative Z):
// the picture at any distance, the fixed-size screen, corner points, a point of the image, the pictures at
// the two ends of a zoom range, and one unit's picture of a stacked rig. Metres; nothing here fails.
#pragma once

#include <array>

#include "math/vector3d.h"

namespace common_ketra {

struct ConeOptics {
    double throw_ratio = 1.0;   // throw distance / image width
    double aspect = 1.0;        // image height / image width
    double screen_width = 0.0;  // width of the reference image
    double shift_h = 0.0;       // fraction of the image width, positive to the right
    double shift_v = 0.0;       // fraction of the image width (not height), positive up
};

// A rectangle in the plane z = -distance.
struct ProjectedRect {
    double cx = 0.0;
    double cy = 0.0;
    double half_w = 0.0;
    double half_h = 0.0;
    double distance = 0.0;
};

// The picture at distance d; it is screen_width wide at throw_ratio x screen_width.
ProjectedRect ProjectedRectAt(const ConeOptics& optics, double d);
// The reference screen (fixed size) placed at distance d, centred where the picture is.
ProjectedRect ProjectedScreenAt(const ConeOptics& optics, double d);
// Top left, top right, bottom right, bottom left.
std::array<Vector3D, 4> ProjectedCorners(const ProjectedRect& rect);
// The image point (u, v) in -0.5..0.5 at distance d, in the cone frame given (forward points from the lens to
// the picture).
Vector3D ImagePoint(const Vector3D& apex, const Vector3D& right, const Vector3D& up, const Vector3D& forward,
                    const ConeOptics& optics, double d, double u, double v);
// The pictures at tr_min and tr_max: at distance d (hold_distance), or keeping the width (the projector
// moves).
std::array<ProjectedRect, 2> LensChangeFrames(const ConeOptics& optics, double tr_min, double tr_max,
                                              bool hold_distance, double d);
// The picture of one rig unit (lens at apex_local) on the plane z = -plane_distance; the shared corners when
// it does not fall short of them.
std::array<Vector3D, 4> StackUnitCone(const Vector3D& apex_local, double shift_h, double shift_v,
                                      double throw_ratio, double aspect, double plane_distance,
                                      const std::array<Vector3D, 4>& shared_corners, bool falls_short);

}  // namespace common_ketra
