// A rigging frame around a box: twelve square tubes with bevelled edges meeting in eight corner nodes.
#pragma once

#include "model/model_geometry.h"

namespace common_ketra {

struct TubeFrameResult {
    ModelGeometry mesh;
    double smooth_angle_deg = 40.0;
    bool ok = false;
};

// The frame of a width x height x depth box centred on the origin (metres) with tubes of `thickness`; a
// thickness outside (0, smallest side / 2) becomes a quarter of the smallest side. A side of at most 7
// thicknesses collapses its axis: the two corner nodes share their stub ends and no tube joins them. Without a
// collapsed axis the frame has 336 points and 352 faces. A side that is not > 0 gives ok false and no mesh.
TubeFrameResult BuildTubeFrameGeometry(double width, double height, double depth, double thickness);

}  // namespace common_ketra
