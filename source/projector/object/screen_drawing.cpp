/*
 * Draws the flat parts of the projector's viewport display and converts shapes between the
 * library's frame and the drawing frame, which differ in the sign of x. The matrix, pen,
 * transparency and light list of the view are shared state that outlives a call. Some functions
 * set the screen matrix themselves, while the plain fills, ticks and textures draw in whatever
 * matrix the caller has set.
 */
#include "projector/object/screen_drawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/object.h"
#include "preferences.h"
#include "projector/object/shift_pad.h"

namespace cinema {

namespace {

constexpr Vector kBackground{0.05, 0.05, 0.07};
constexpr Vector kWhite{1.0, 1.0, 1.0};
constexpr Vector kFacing{0.0, 0.0, 1.0};

common_ketra::Vector3D MirroredToLibrary(const Vector& p) {
    return {-p.x, p.y, p.z};
}

void DrawScreenQuad(BaseDraw* view, const BaseBitmap* bitmap, const std::array<Vector, 4>& points,
                    const std::array<Vector, 4>& uvs, DRAW_ALPHA alpha) {
    const std::array<Vector, 4> colours{kWhite, kWhite, kWhite, kWhite};
    const std::array<Vector, 4> normals{kFacing, kFacing, kFacing, kFacing};
    view->DrawTexture(bitmap, points.data(), colours.data(), normals.data(), uvs.data(), 4, alpha,
                      DRAW_TEXTUREFLAGS::NONE);
}

}  // namespace

// Negating x reverses the sense in which the corners run, and taking them as 1, 0, 3, 2 reverses
// it again, so the outline keeps its turning direction.
std::array<Vector, 4> MirrorCornersToHost(const common_ketra::ProjectedRect& rect) {
    const std::array<common_ketra::Vector3D, 4> c = common_ketra::ProjectedCorners(rect);
    const auto mirrored = [&](int i) { return Vector(-c[i].x, c[i].y, c[i].z); };
    return {mirrored(1), mirrored(0), mirrored(3), mirrored(2)};
}

// Apex and shared corners go in mirrored and the result is mirrored back, with each corner keeping
// its index, unlike in MirrorCornersToHost.
std::array<Vector, 4> StackUnitConeOnObject(const Vector& apex, Float shift_h, Float shift_v,
                                            Float throw_ratio, Float aspect, Float distance,
                                            const std::array<Vector, 4>& shared, bool own) {
    const std::array<common_ketra::Vector3D, 4> in{MirroredToLibrary(shared[0]), MirroredToLibrary(shared[1]),
                                                   MirroredToLibrary(shared[2]),
                                                   MirroredToLibrary(shared[3])};
    const std::array<common_ketra::Vector3D, 4> out = common_ketra::StackUnitCone(
        MirroredToLibrary(apex), shift_h, shift_v, throw_ratio, aspect, distance, in, own);
    std::array<Vector, 4> corners;
    for (int i = 0; i < 4; ++i) corners[i] = Vector(-out[i].x, out[i].y, out[i].z);
    return corners;
}

void DrawDashedLine(BaseDraw* view, const Vector& p1, const Vector& p2, Float dash) {
    if (!view) return;
    const Vector d = p2 - p1;
    const Float length = d.GetLength();
    if (length < 1e-4) return;
    // A dash and its gap take about 1.8 dash lengths, and the gap is then adjusted so that the
    // last dash ends on p2. A length of 100 with dash 10 gives n = floor(6.06) = 6 and a gap of
    // (100 - 60) / 5 = 8.
    const Float n = std::floor(length / (1.8 * dash) + 0.5);
    const Float gap = n > 1.0 ? (length - n * dash) / (n - 1.0) : 0.0;
    // The negated comparisons also catch NaN: a dash of 0 makes n infinite and the gap NaN, which
    // ends in the solid line. The limit on n is tested before the cast to Int32.
    if (!(n > 1.0) || !(gap > 0.0) || n > kMaxDashesPerEdge) {
        view->DrawLine(p1, p2, 0);
        return;
    }
    const Vector u = d * (1.0 / length);
    for (Int32 k = 0; k < static_cast<Int32>(n); ++k) {
        const Float from = k * (dash + gap);
        view->DrawLine(p1 + u * from, p1 + u * (from + dash), 0);
    }
}

// The disc is drawn first so that the icon lies on top of it. With y pointing down, a positive
// angle turns the icon clockwise.
void DrawRotatedIconAt(BaseDraw* view, BaseObject* object, const BaseBitmap* icon, Float x, Float y,
                       Float size, Float angle) {
    if (!view || !icon) return;
    view->SetMatrix_Screen();
    constexpr Int32 kDiscPoints = 20;
    const Float radius = size / 2.0 + 4.0;
    std::array<Vector, kDiscPoints> disc;
    for (Int32 k = 0; k < kDiscPoints; ++k) {
        const Float a = 2.0 * std::numbers::pi * k / kDiscPoints;
        disc[k] = Vector(x + radius * std::cos(a), y + radius * std::sin(a), 0.0);
    }
    view->SetTransparency(-5);
    const std::array<Vector, 3> colours{kBackground, kBackground, kBackground};
    for (Int32 k = 1; k < kDiscPoints - 1; ++k) {
        const std::array<Vector, 3> triangle{disc[0], disc[k], disc[k + 1]};
        view->DrawPolygon(triangle.data(), colours.data(), false);
    }
    view->SetTransparency(0);
    const Float c = std::cos(angle), s = std::sin(angle), h = size / 2.0;
    const auto corner = [&](Float dx, Float dy) {
        return Vector(x + c * dx - s * dy, y + s * dx + c * dy, 0.0);
    };
    DrawScreenQuad(
        view, icon, {corner(-h, -h), corner(h, -h), corner(h, h), corner(-h, h)},
        {Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0), Vector(1.0, 1.0, 0.0), Vector(0.0, 1.0, 0.0)},
        DRAW_ALPHA::NORMAL);
    // Lets the caller go on drawing in object space; without an object a default Matrix is set
    // instead.
    view->SetMatrix_Matrix(object, object ? object->GetMg() : Matrix());
}

void DrawIconAt(BaseDraw* view, BaseObject* object, const BaseBitmap* icon, Float x, Float y, Float size) {
    DrawRotatedIconAt(view, object, icon, x, y, size, 0.0);
}

void FillScreenRect(BaseDraw* view, Float x0, Float y0, Float x1, Float y1, const Vector& colour) {
    if (!view) return;
    const std::array<Vector, 3> colours{colour, colour, colour};
    const std::array<Vector, 3> a{Vector(x0, y0, 0.0), Vector(x1, y0, 0.0), Vector(x1, y1, 0.0)};
    const std::array<Vector, 3> b{Vector(x0, y0, 0.0), Vector(x1, y1, 0.0), Vector(x0, y1, 0.0)};
    view->DrawPolygon(a.data(), colours.data(), false);
    view->DrawPolygon(b.data(), colours.data(), false);
}

void DrawPanelBackground(BaseDraw* view, Float x0, Float y0, Float x1, Float y1) {
    if (!view) return;
    const Float opacity = ProjectorPreferences::GetReal1012();
    if (opacity <= 0.0) return;
    view->SetMatrix_Screen();
    // Opacity becomes a rounded transparency from 0 to 255: 0.8 gives 51, passed as -51. Full
    // opacity gives 0, which the lower bound raises to 5.
    const Int32 transparency = static_cast<Int32>((1.0 - opacity) * 255.0 + 0.5);
    view->SetTransparency(-std::max(transparency, 5));
    FillScreenRect(view, x0, y0, x1, y1, kBackground);
    view->SetTransparency(0);
}

// The triangles fan out from points[0], which fills a convex outline exactly; a notch that hides
// part of the outline from that point would be painted over.
void FillScreenPolygon(BaseDraw* view, const std::vector<Vector>& points, const Vector& colour) {
    if (!view || points.size() < 3) return;
    const std::array<Vector, 3> colours{colour, colour, colour};
    for (std::size_t k = 1; k + 1 < points.size(); ++k) {
        const std::array<Vector, 3> triangle{points[0], points[k], points[k + 1]};
        view->DrawPolygon(triangle.data(), colours.data(), false);
    }
}

// The flag is the direction of the gauge, not of the tick: a is the position along the gauge and b
// to c the span across it, so a horizontal gauge gets vertical ticks.
void DrawGaugeTick(bool horizontal, BaseDraw* view, Float a, Float b, Float c) {
    if (!view) return;
    if (horizontal) {
        view->DrawLine(Vector(a, b, 0.0), Vector(a, c, 0.0), 0);
    } else {
        view->DrawLine(Vector(b, a, 0.0), Vector(c, a, 0.0), 0);
    }
}

// The far corner has texture coordinates (u, v), so u = 0.5 stretches the left half of the bitmap
// over the full width. Without restore the light list stays at -1 for what is drawn next.
void DrawScreenTexture(BaseDraw* view, const BaseBitmap* bitmap, Float x0, Float y0, Float x1, Float y1,
                       Float u, Float v, bool restore) {
    if (!view || !bitmap) return;
    view->SetLightList(-1);
    DrawScreenQuad(view, bitmap,
                   {Vector(x0, y0, 0.0), Vector(x1, y0, 0.0), Vector(x1, y1, 0.0), Vector(x0, y1, 0.0)},
                   {Vector(0.0, 0.0, 0.0), Vector(u, 0.0, 0.0), Vector(u, v, 0.0), Vector(0.0, v, 0.0)},
                   DRAW_ALPHA::NONE);
    if (restore) view->SetLightList(0);
}

void DrawPanelFrame(BaseDraw* view, const HandleStripLayout& strip) {
    if (!view) return;
    view->SetMatrix_Screen();
    view->SetPen(Vector(0.45, 0.45, 0.48));
    const Vector a(strip.frame_left, strip.frame_top, 0.0), b(strip.frame_right, strip.frame_top, 0.0);
    const Vector c(strip.frame_right, strip.frame_bottom, 0.0), d(strip.frame_left, strip.frame_bottom, 0.0);
    view->DrawLine(a, b, 0);
    view->DrawLine(b, c, 0);
    view->DrawLine(c, d, 0);
    view->DrawLine(d, a, 0);
}

// The point (x, y) is the lower right corner; the strokes grow away from it, the third running
// from (x - 9, y - 1) to (x - 1, y - 9).
void DrawResizeGrip(BaseDraw* view, Float x, Float y) {
    if (!view) return;
    view->SetMatrix_Screen();
    view->SetPen(Vector(0.45, 0.45, 0.5));
    for (Int32 j = 1; j <= 3; ++j)
        view->DrawLine(Vector(x - 3.0 * j, y - 1.0, 0.0), Vector(x - 1.0, y - 3.0 * j, 0.0), 0);
}

}  // namespace cinema
