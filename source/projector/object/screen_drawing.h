// The drawing operations a projector's viewport drawing and its overlays share: the library's rectangles
// brought into the drawing frame, a rig unit's cone, dashed lines, icons on a dark disc, and the flat
// screen-space fills, textures, frames and ticks of the overlays (screen pixels, y downwards).
#pragma once

#include <array>
#include <vector>

#include "host/base_draw.h"
#include "host/container.h"
#include "math/projected_rect.h"

namespace cinema {

class BaseBitmap;
class BaseObject;
struct HandleStripLayout;
struct TrGaugeLayout;

// The drawing frame's corners of a library rectangle: ProjectedCorners with x negated, in the order 1, 0,
// 3, 2.
std::array<Vector, 4> MirrorCornersToHost(const common_ketra::ProjectedRect& rect);
// A rig unit's cone corners in the drawing frame from its apex (StackUnitCone with x mirrored both ways).
std::array<Vector, 4> StackUnitConeOnObject(const Vector& apex, Float shift_h, Float shift_v,
                                            Float throw_ratio, Float aspect, Float distance,
                                            const std::array<Vector, 4>& shared, bool own);

// At most this many dashes along one edge; a longer run is drawn solid.
inline constexpr Int32 kMaxDashesPerEdge = 256;
// Dashes of length `dash` with equal gaps from p1 to p2 (n = floor(L / 1.8 dash + 0.5)); one solid line
// when n is 1 or less, the gap is not positive or n passes kMaxDashesPerEdge; nothing below 1e-4.
void DrawDashedLine(BaseDraw* view, const Vector& p1, const Vector& p2, Float dash);

// The icon of size s centred at (x, y) on a dark disc, turned by `angle` (radians); nothing without a
// bitmap. The object's matrix is set again afterwards.
void DrawIconAt(BaseDraw* view, BaseObject* object, const BaseBitmap* icon, Float x, Float y, Float size);
void DrawRotatedIconAt(BaseDraw* view, BaseObject* object, const BaseBitmap* icon, Float x, Float y,
                       Float size, Float angle);

// The throw ratio may be dragged on the viewport gauge (modes "SW" and "L"); false without a container.
bool IsViewportGaugeEditable(const BaseContainer* container);

// The laid-out gauge in screen pixels: background, ticks and the labels that keep clear of the last one
// drawn, "TR", the bars (the mounted lens's in full colour, fixed lenses as discs), the marker and the grip.
void DrawTrGauge(BaseDraw* view, const TrGaugeLayout& gauge, Int32 mounted_lens);

// Screen-space overlay parts.
void DrawPanelBackground(BaseDraw* view, Float x0, Float y0, Float x1, Float y1);
void FillScreenRect(BaseDraw* view, Float x0, Float y0, Float x1, Float y1, const Vector& colour);
void FillScreenPolygon(BaseDraw* view, const std::vector<Vector>& points, const Vector& colour);
void DrawGaugeTick(bool horizontal, BaseDraw* view, Float a, Float b, Float c);
void DrawScreenTexture(BaseDraw* view, const BaseBitmap* bitmap, Float x0, Float y0, Float x1, Float y1,
                       Float u, Float v, bool restore);
void DrawPanelFrame(BaseDraw* view, const HandleStripLayout& strip);
void DrawResizeGrip(BaseDraw* view, Float x, Float y);

}  // namespace cinema
