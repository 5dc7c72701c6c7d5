// Turns what a view recorded into a picture, for a person to look at: the document's polygon objects the
// editor shows (shaded from the camera, optional), then the draw log in order. Calls in a world frame are
// drawn in perspective through the view's camera with a depth buffer (the depth test, the matrix depth
// offset and the line depth offset honoured); screen calls are drawn over them; transparency becomes
// alpha; textures are sampled by their coordinates (nearest with DRAW_TEXTUREFLAGS::INTERPOLATION_NEAREST,
// else bilinear), their alpha channel used with DRAW_ALPHA::NORMAL. HUD texts are written last through a
// clip map, white on a translucent dark box.
#pragma once

#include "host/types.h"

namespace cinema {

class BaseBitmap;
class BaseDocument;
class BaseDraw;

struct ViewPaintOptions {
    bool geometry = true;
    Vector background{0.22, 0.22, 0.24};
    Vector geometry_colour{0.62, 0.62, 0.6};
    // A picture of the frame's size to paint over instead of the background (a render, say); another size
    // is ignored.
    const BaseBitmap* backdrop = nullptr;
    // Only the screen-space calls and HUD texts of the log (world calls are left out).
    bool screen_calls_only = false;
};

// A new 24-bit bitmap of the view's frame (the caller owns it); null when it cannot be made. `document` may
// be null (no geometry).
BaseBitmap* PaintView(const BaseDraw& view, const BaseDocument* document,
                      const ViewPaintOptions& options = ViewPaintOptions());

}  // namespace cinema
