// A box body of six quads whose UVs address one texture atlas (the casing painter paints the same layout).
#pragma once

#include "model/model_geometry.h"

namespace common_ketra {

// The atlas in units of one centimetre of the body (W, H, D = width, height, depth x 100): AW = W + max(D, W)
// + 6 wide and AH = 2H + D + 8 high, six face rectangles with a gutter of 2 units.
struct BoxAtlasRect {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
};

struct BoxAtlasLayout {
    double width = 0.0;   // AW
    double height = 0.0;  // AH
    // front, back, right side, left side, top, bottom
    BoxAtlasRect faces[6];
};

// Body size in metres.
BoxAtlasLayout ComputeBoxAtlasLayout(double width, double height, double depth);

// A box centred on the origin in x and y, from z = 0 (front) to z = -depth; 24 points, 24 UVs, 6 quads
// counter-clockwise seen from outside. Empty when a size is not a finite number > 0.
ModelGeometry BuildBoxBodyMesh(double width, double height, double depth);

}  // namespace common_ketra
