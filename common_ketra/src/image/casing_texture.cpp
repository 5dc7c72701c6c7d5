/*
 * Draws line art for the six faces of a box body into one grey atlas image, dark strokes on white.
 * PaintCasingTexture sizes the canvas, then for each face sets the clip rectangle and a painter
 * that maps face coordinates to pixels, and calls that face's routine. These routines lay out
 * their details as fractions of the face and draw them through the shared stroke functions, which
 * end in Cover. Strokes only ever darken pixels, so their order does not change the picture, but
 * the clip must be set before a face is painted.
 */
#include "image/casing_texture.h"

#include <algorithm>
#include <cmath>

#include "image/casing_glyphs.h"
#include "model/box_body_mesh.h"

namespace common_ketra {

namespace {

bool PositiveFinite(double v) {
    return std::isfinite(v) && v > 0.0;
}

// Pixel index range [first, end) of the pixel centres within [lo, hi], limited to [clipLo, clipHi).
void PixelSpan(double lo, double hi, std::int32_t clipLo, std::int32_t clipHi, std::int32_t& first,
               std::int32_t& end) {
    // Pixel i has its centre at i + 0.5. For lo 2.2 and hi 5.7 this gives a = 2 and b = 6, so
    // pixels 2 to 5 are taken.
    const double a = std::ceil(lo - 0.5), b = std::floor(hi - 0.5) + 1.0;
    // The limits are compared as doubles before the cast, because converting a double outside the
    // int32 range is undefined.
    first = a > clipLo ? (a < clipHi ? static_cast<std::int32_t>(a) : clipHi) : clipLo;
    end = b < clipHi ? (b > clipLo ? static_cast<std::int32_t>(b) : clipLo) : clipHi;
    if (!(lo <= hi)) end = first;  // NaN bounds draw nothing
}

// Darkens one pixel by a stroke of half width `half` at `distance` from its centre line.
inline void Cover(CasingCanvas& canvas, std::int32_t i, std::int32_t j, double half, double distance) {
    // Coverage falls linearly over one pixel at the stroke's edge. With half 0.5, distance 0 gives
    // black, 0.5 gives grey 128 and 1.0 leaves the pixel alone. The negated test also drops a NaN
    // distance.
    const double c = half + 0.5 - distance;
    if (!(c > 0.0)) return;
    const auto v = static_cast<std::uint8_t>(std::lround((1.0 - std::min(c, 1.0)) * 255.0));
    std::uint8_t& px = canvas.bytes[static_cast<std::size_t>(j) * canvas.width + i];
    // Keeping the darker value stops crossing or touching strokes from adding up at their soft
    // edges. The indices are not checked here; callers take them from PixelSpan within the clip.
    if (v < px) px = v;
}

struct Pixel {
    double x, y;
};

// The origin is in face units and is added before scaling, so face point (0, 0) lands on the
// face's corner in the atlas.
Pixel ToPixel(const CasingFacePainter& p, double x, double y) {
    return {(x + p.originX) * p.scale, (y + p.originY) * p.scale};
}

// A circle with a cross inside, whose arms reach 0.6 of the radius. Segment strokes take pixels,
// so the ends are converted first and the width is lineScale.
void Screw(const CasingFacePainter& p, double x, double y, double radius) {
    CasingCircleStroke(p, x, y, radius, 1.0);
    const Pixel a = ToPixel(p, x - 0.6 * radius, y), b = ToPixel(p, x + 0.6 * radius, y);
    CasingSegmentStroke(*p.canvas, a.x, a.y, b.x, b.y, p.lineScale);
    const Pixel c = ToPixel(p, x, y - 0.6 * radius), d = ToPixel(p, x, y + 0.6 * radius);
    CasingSegmentStroke(*p.canvas, c.x, c.y, d.x, d.y, p.lineScale);
}

void Seam(const CasingFacePainter& p, double x0, double y0, double x1, double y1) {
    const Pixel a = ToPixel(p, x0, y0), b = ToPixel(p, x1, y1);
    CasingSegmentStroke(*p.canvas, a.x, a.y, b.x, b.y, p.lineScale);
}

// 3.5 % of the shorter side, held between 0.5 and 2: a face of 40 by 20 gets 0.7.
double PanelMargin(double fw, double fh) {
    return std::clamp(0.035 * std::min(fw, fh), 0.5, 2.0);
}

void PaintFront(const CasingFacePainter& p, const BodySpec& body, double lensDiameter, double m) {
    const double W = p.faceWidth, H = p.faceHeight;
    // Without a usable lens diameter the whole front becomes one grille.
    if (!PositiveFinite(lensDiameter)) {
        CasingVentGrille(p, m + 1.2, 0.16 * H, W - m - 1.2, 0.84 * H);
        return;
    }
    const double r = lensDiameter * 100.0 / 2.0;
    // Face y grows downwards, so a positive offsetY moves the lens up. The factor 100 matches the
    // one that turns body sizes into face sizes.
    const double cx = W / 2 + 100.0 * body.offsetX, cy = H / 2 - 100.0 * body.offsetY;
    const double B = 1.35 * r + 0.8, I = m + 0.4;
    // The square plate around the lens is cut off at the panel margin, so an off-centre or large
    // lens gives a narrower plate. A diameter of 0.1 gives r = 5 and B = 7.55.
    const double px0 = std::max(I, cx - B), px1 = std::min(W - I, cx + B);
    const double py0 = std::max(I, cy - B), py1 = std::min(H - I, cy + B);
    if (px1 - px0 > 1.0 && py1 - py0 > 1.0) {
        CasingRoundedRectStroke(p, px0, py0, px1, py1, 2.0, std::min(0.08 * B, 1.0));
        const double P = std::clamp(0.05 * B, 0.2, 0.45), Q = P + 0.5;
        // Corner screws need a plate wider and higher than 6 * Q, otherwise they would crowd each
        // other.
        if (px1 - px0 > 6 * Q && py1 - py0 > 6 * Q) {
            Screw(p, px0 + Q, py0 + Q, P);
            Screw(p, px1 - Q, py0 + Q, P);
            Screw(p, px0 + Q, py1 - Q, P);
            Screw(p, px1 - Q, py1 - Q, P);
        }
    }
    CasingCircleStroke(p, cx, cy, 1.12 * r + 0.3, 2.0);
    CasingCircleStroke(p, cx, cy, 1.04 * r + 0.1, 1.0);
    // The grilles fill what is left on either side of the plate. When the lens leaves too little
    // room the bounds come close or cross, and CasingVentGrille then draws nothing.
    CasingVentGrille(p, m + 1.2, 0.16 * H, std::min(W - m - 1.2, cx - B - 1.2), 0.84 * H);
    CasingVentGrille(p, std::max(m + 1.2, cx + B + 1.2), 0.16 * H, W - m - 1.2, 0.84 * H);
}

void PaintBack(const CasingFacePainter& p, double m) {
    const double W = p.faceWidth, H = p.faceHeight;
    const double c = std::min(0.16 * H, 4.0);
    CasingRoundedRectStroke(p, W - m - 1 - c, m + 1, W - m - 1, m + 1 + c, 1.0, 0.0);
    CasingVentGrille(p, 0.08 * W, 0.2 * H, 0.56 * W, 0.82 * H);
    // This grille starts at least 0.8 below the square in the upper right corner, whose lower edge
    // is at m + 1 + c. The screw sits in the gap between both grilles.
    CasingVentGrille(p, 0.62 * W, std::max(m + 1.8 + c, 0.2 * H), 0.92 * W, 0.82 * H);
    Screw(p, 0.59 * W, 0.9 * H, std::min(0.03 * H, 0.45));
}

void PaintRightSide(const CasingFacePainter& p, double m) {
    const double D = p.faceWidth, H = p.faceHeight;
    Seam(p, 0.07 * D, m, 0.07 * D, H - m);
    Seam(p, m, 0.86 * H, D - m, 0.86 * H);
    CasingVentGrille(p, 0.14 * D, 0.14 * H, 0.92 * D, 0.76 * H);
    const double screw = std::min(0.03 * H, 0.45);
    // The screw columns fall in the free strips beside the grille: 0.105 lies between the seam at
    // 0.07 and the grille at 0.14, and 0.955 lies beyond its end at 0.92.
    for (double x : {0.105 * D, 0.955 * D})
        for (double y : {0.2 * H, 0.78 * H}) Screw(p, x, y, screw);
}

void PaintLeftSide(const CasingFacePainter& p, double m) {
    const double D = p.faceWidth, H = p.faceHeight;
    // The upright seam mirrors the right side's: 0.93 here against 0.07 there.
    Seam(p, 0.93 * D, m, 0.93 * D, H - m);
    Seam(p, m, 0.86 * H, D - m, 0.86 * H);
    const double x0 = 0.1 * D, y0 = 0.18 * H, x1 = 0.88 * D, y1 = 0.8 * H;
    CasingRoundedRectStroke(p, x0, y0, x1, y1, 2.0, 0.3);
    const double pw = x1 - x0, ph = y1 - y0;
    // The square with the nine circles is limited by both panel width and height, so it fits on
    // flat and on tall bodies alike.
    const double S = std::min(0.28 * pw, 0.9 * ph);
    const double bx = x0 + 0.05 * ph, by = y0 + (ph - S) / 2;
    CasingRoundedRectStroke(p, bx, by, bx + S, by + S, 1.0, 0.0);
    for (double fy : {0.2, 0.5, 0.8})
        for (double fx : {0.2, 0.5, 0.8}) CasingCircleStroke(p, bx + fx * S, by + fy * S, 0.1 * S, 1.0);
    const double xs = bx + S + 0.04 * pw, xe = x1 - 0.04 * pw;
    // Slots are at least about 3.2 wide where room allows: a span of 14 gives 4 slots with a pitch
    // of 3.5. The lower limit of 1 keeps the division by n defined on very narrow panels.
    const int n = static_cast<int>(std::clamp(std::floor((xe - xs) / 3.2), 1.0, 8.0));
    const double pitch = (xe - xs) / n;
    for (int k = 0; k < n; ++k)
        CasingRoundedRectStroke(p, xs + k * pitch + 0.3, y0 + 0.12 * ph, xs + (k + 1) * pitch - 0.3,
                                y0 + 0.42 * ph, 1.0, 0.15);
    // The grille below ends where this rectangle begins, less a small gap, so the two share the
    // strip under the slots.
    const double inletLeft = xe - std::min(0.2 * pw, 4.0);
    CasingRoundedRectStroke(p, inletLeft, y0 + 0.58 * ph, xe, y0 + 0.9 * ph, 2.0, 0.2);
    CasingVentGrille(p, xs, y0 + 0.56 * ph, inletLeft - 0.04 * pw, y0 + 0.92 * ph);
    const double screw = std::min(0.03 * H, 0.45), out = std::min(0.02 * D, 1.2);
    for (double x : {x0 - out, x1 + out})
        for (double y : {y0 + 0.6, y1 - 0.6}) Screw(p, x, y, screw);
}

void PaintTop(const CasingFacePainter& p, double m, bool branded) {
    const double W = p.faceWidth, D = p.faceHeight;
    for (double y : {0.16 * D, 0.84 * D, 0.84 * D + 0.4}) Seam(p, m, y, W - m, y);
    const double ww = CasingWordWidth();
    // The last term limits the plate by depth: its height, 2.25 * g, then cannot exceed 0.42 * D.
    const double L = std::min({W / 2, 24.0, (D / 2) * ww / 2.25});
    // One glyph unit in face units, chosen so the word fills 84 % of the plate. With W = D = 40
    // and a word width of 7.5, L is 20 and g is 2.24, which makes the word 16.8 wide.
    const double g = 0.84 * L / ww;
    CasingRoundedRectStroke(p, W / 2 - L / 2, D / 2 - 1.125 * g, W / 2 + L / 2, D / 2 + 1.125 * g, 1.0,
                            0.2 * g);
    if (branded) {
        // Stroke width in pixels, 0.13 glyph units but never under one pixel, so small textures
        // keep legible lines.
        const double width = std::max(0.13 * g * p.scale, 1.0);
        double pen = -ww / 2;
        for (const char c : kCasingBrandWord) {
            const CasingGlyph& glyph = CasingGlyphFor(c);
            for (const auto& stroke : glyph.strokes) {
                if (stroke.size() < 2) continue;
                for (std::size_t k = 0; k + 1 < stroke.size(); ++k) {
                    // Both glyph axes are subtracted: letters advance towards smaller x and rise
                    // towards smaller y. The plate covers glyph heights from -0.45 to 1.8, so
                    // descenders at -0.28 stay inside it.
                    const Pixel a =
                        ToPixel(p, W / 2 - (stroke[k].x + pen) * g, D / 2 - (stroke[k].y - 0.675) * g);
                    const Pixel b = ToPixel(p, W / 2 - (stroke[k + 1].x + pen) * g,
                                            D / 2 - (stroke[k + 1].y - 0.675) * g);
                    CasingSegmentStroke(*p.canvas, a.x, a.y, b.x, b.y, width);
                }
            }
            // The 0.22 must equal the gap used by CasingWordWidth, or the word is no longer
            // centred on the plate.
            pen += glyph.advance + 0.22;
        }
    }
    for (double x : {0.08 * W, 0.08 * W + 1.6, 0.08 * W + 3.2})
        CasingRoundedRectStroke(p, x, 0.95 * D - 0.5, x + 0.9, 0.95 * D, 1.0, 0.0);
}

void PaintBottom(const CasingFacePainter& p) {
    const double W = p.faceWidth, D = p.faceHeight;
    const double m = PanelMargin(W, D);
    // Insets the circle centres so that their outer edge stays 0.8 inside the margin. For a 40 by
    // 40 face m is 1.4, F is 2.2 and k is 4.4.
    const double F = std::min(0.06 * std::min(W, D), 2.2), k = m + 0.8 + F;
    for (const auto& [x, y] : {std::pair{k, k}, {k, D - k}, {W - k, k}, {W - k, D - k}}) {
        CasingCircleStroke(p, x, y, F, 2.0);
        CasingCircleStroke(p, x, y, 0.6 * F, 1.0);
        CasingCircleStroke(p, x, y, 0.2 * F, 1.0);
    }
    const double h = std::min(0.03 * W, 1.5);
    for (double x : {0.27 * W, 0.73 * W})
        CasingRoundedRectStroke(p, x - h, 0.14 * D, x + h, 0.86 * D, 1.0, 0.4);
    CasingRoundedRectStroke(p, 0.38 * W, 0.36 * D, 0.62 * W, 0.64 * D, 1.0, 0.4);
    const double screw = std::min(0.02 * W, 0.45);
    for (double x : {0.4 * W, 0.6 * W})
        for (double y : {0.3 * D, 0.7 * D}) Screw(p, x, y, screw);
    CasingVentGrille(p, 0.36 * W, 0.72 * D, 0.64 * W, 0.84 * D);
}

}  // namespace

// Takes its end points and width in pixels, unlike the circle, rectangle and grille functions,
// which take face units.
void CasingSegmentStroke(CasingCanvas& canvas, double x0, double y0, double x1, double y1, double width) {
    const double half = width / 2.0;
    std::int32_t i0, i1, j0, j1;
    // The bounds grow by half the width plus one pixel, so the soft edge is not cut off.
    PixelSpan(std::min(x0, x1) - half - 1.0, std::max(x0, x1) + half + 1.0, canvas.clipLeft, canvas.clipRight,
              i0, i1);
    PixelSpan(std::min(y0, y1) - half - 1.0, std::max(y0, y1) + half + 1.0, canvas.clipTop, canvas.clipBottom,
              j0, j1);
    const double ex = x1 - x0, ey = y1 - y0, len2 = ex * ex + ey * ey;
    for (std::int32_t j = j0; j < j1; ++j) {
        const double py = j + 0.5 - y0;
        for (std::int32_t i = i0; i < i1; ++i) {
            const double px = i + 0.5 - x0;
            // Projects the pixel centre onto the segment and limits t to its ends, which gives
            // round caps. A zero-length segment keeps t at 0 and becomes a dot instead of dividing
            // by zero.
            const double t = len2 > 0.0 ? std::clamp((px * ex + py * ey) / len2, 0.0, 1.0) : 0.0;
            const double dx = px - t * ex, dy = py - t * ey;
            Cover(canvas, i, j, half, std::sqrt(dx * dx + dy * dy));
        }
    }
}

void CasingCircleStroke(const CasingFacePainter& p, double cx, double cy, double radius, double lineWidth) {
    const double f = p.lineScale * lineWidth / 2.0, R = radius * p.scale;
    // The radius is the outer edge and the stroke lies inside it. Radius 2 at scale 10 with a
    // one-pixel line gives R = 20 and a centre line at 19.5. A circle too small for its own line
    // is skipped.
    const double centre = R - f;
    if (!(centre > 0.0)) return;
    const Pixel c = ToPixel(p, cx, cy);
    CasingCanvas& canvas = *p.canvas;
    std::int32_t i0, i1, j0, j1;
    PixelSpan(c.x - R - 1.0, c.x + R + 1.0, canvas.clipLeft, canvas.clipRight, i0, i1);
    PixelSpan(c.y - R - 1.0, c.y + R + 1.0, canvas.clipTop, canvas.clipBottom, j0, j1);
    for (std::int32_t j = j0; j < j1; ++j) {
        const double dy = j + 0.5 - c.y;
        for (std::int32_t i = i0; i < i1; ++i) {
            const double dx = i + 0.5 - c.x;
            Cover(canvas, i, j, f, std::fabs(std::sqrt(dx * dx + dy * dy) - centre));
        }
    }
}

void CasingRoundedRectStroke(const CasingFacePainter& p, double left, double top, double right, double bottom,
                             double lineWidth, double radius) {
    const double o = p.lineScale * lineWidth / 2.0;
    const Pixel a = ToPixel(p, left, top), b = ToPixel(p, right, bottom);
    // Moves the centre line inwards by half the line width, so the stroke stays within the given
    // rectangle. Crossed or too narrow bounds leave no positive half size and draw nothing.
    const double x0 = a.x + o, y0 = a.y + o, x1 = b.x - o, y1 = b.y - o;
    const double rx = (x1 - x0) / 2.0, ry = (y1 - y0) / 2.0;
    if (!(rx > 0.0) || !(ry > 0.0)) return;
    // The corner radius also shrinks by half the line and cannot exceed the shorter half side,
    // where the ends become semicircles.
    const double rho = std::clamp(radius * p.scale - o, 0.0, std::min(rx, ry));
    const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
    const double band = o + rho + 2.0;
    CasingCanvas& canvas = *p.canvas;
    std::int32_t i0, i1, j0, j1;
    PixelSpan(x0 - o - 1.0, x1 + o + 1.0, canvas.clipLeft, canvas.clipRight, i0, i1);
    PixelSpan(y0 - o - 1.0, y1 + o + 1.0, canvas.clipTop, canvas.clipBottom, j0, j1);
    const auto plot = [&](std::int32_t i, std::int32_t j) {
        // Signed distance to a rounded rectangle, worked out in one quadrant by symmetry. With
        // half sizes 10 and 5 and square corners, a point 7 right of the centre has qx = -3 and qy
        // = -5, so sd is -3: inside, 3 pixels from the edge.
        const double qx = std::fabs(i + 0.5 - cx) - (rx - rho), qy = std::fabs(j + 0.5 - cy) - (ry - rho);
        const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
        const double sd = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - rho;
        Cover(canvas, i, j, o, std::fabs(sd));
    };
    // Columns near the left and right edges, for the rows away from the top and bottom edges.
    std::int32_t l0, l1, r0, r1;
    PixelSpan(x0 - band, x0 + band, i0, i1, l0, l1);
    PixelSpan(x1 - band, x1 + band, i0, i1, r0, r1);
    // On narrow rectangles the two column ranges overlap; starting the right one at l1 avoids
    // plotting the same pixels twice.
    r0 = std::max(r0, l1);
    for (std::int32_t j = j0; j < j1; ++j) {
        const double yc = j + 0.5;
        // Only rows near the top or bottom edge are scanned in full. The band includes the corner
        // radius, so curved corners always fall in these rows, and the empty interior of large
        // rectangles is skipped.
        if (std::fabs(yc - y0) <= band || std::fabs(yc - y1) <= band) {
            for (std::int32_t i = i0; i < i1; ++i) plot(i, j);
        } else {
            for (std::int32_t i = l0; i < l1; ++i) plot(i, j);
            for (std::int32_t i = r0; i < r1; ++i) plot(i, j);
        }
    }
}

void CasingVentGrille(const CasingFacePainter& p, double x0, double y0, double x1, double y1) {
    // The size unit is at least 1, and large enough that the row pitch of 0.9 * e spans five
    // pixels or more, so slots do not merge at low resolution.
    const double e = std::max(5.0 / (0.9 * p.scale), 1.0);
    // Too small an area draws nothing. Callers rely on this for leftover strips, and the negated
    // form also rejects crossed or NaN bounds.
    if (!(x1 - x0 >= 3 * e) || !(y1 - y0 >= 1.8 * e)) return;
    const double f = 0.9 * e, g = 0.55 * e;
    // Adding f - g accounts for the missing gap after the last row. With e = 1 and a height of 5
    // this gives 5.35 / 0.9, so 5 rows using 4.15, and top shifts them down by 0.425 to centre
    // them.
    const int rows = static_cast<int>(std::floor(((y1 - y0) + f - g) / f));
    const int cols = std::max(1, static_cast<int>(std::lround((x1 - x0) / (4.5 * e))));
    const double top = y0 + ((y1 - y0) - ((rows - 1) * f + g)) / 2;
    for (int r = 0; r < rows; ++r)
        for (int j = 0; j < cols; ++j)
            CasingRoundedRectStroke(p, x0 + (x1 - x0) * j / cols + 0.06 * e, top + r * f,
                                    x0 + (x1 - x0) * (j + 1) / cols - 0.06 * e, top + r * f + g, 1.0,
                                    0.08 * e);
}

GreyImage PaintCasingTexture(const BodySpec& body, double lensDiameter, std::int32_t maxEdge, bool branded) {
    GreyImage image;
    const auto side = [](double v) { return PositiveFinite(v) && v <= kMaxCasingTextureSide; };
    // Sizes that are not finite, not positive or above the limit, and a maxEdge of 15 or less,
    // return a default image without painting.
    if (!side(body.width) || !side(body.height) || !side(body.depth) || maxEdge <= 15) return image;
    const BoxAtlasLayout atlas = ComputeBoxAtlasLayout(body.width, body.height, body.depth);
    const double AW = atlas.width, AH = atlas.height;
    // Fits the atlas's longer side to maxEdge, but with at most 40 pixels per unit. An atlas of
    // 100 by 50 with maxEdge 2048 gives 20.48, so 2048 by 1024 pixels.
    const double ppu = std::min(maxEdge / std::max(AW, AH), 40.0);
    CasingCanvas canvas;
    canvas.width = std::max<std::int32_t>(static_cast<std::int32_t>(std::lround(AW * ppu)), 1);
    canvas.height = std::max<std::int32_t>(static_cast<std::int32_t>(std::lround(AH * ppu)), 1);
    canvas.bytes.assign(static_cast<std::size_t>(canvas.width) * canvas.height, 255);

    // Rounding the canvas to whole pixels can make the two scales differ slightly. Painting uses
    // the smaller one for both axes, which keeps circles round.
    const double sx = canvas.width / AW, sy = canvas.height / AH;
    const double s = std::min(sx, sy);
    // Lines are one pixel wide up to a longer edge of 2048 and grow with it beyond that: 4096
    // gives 2.
    const double lineScale = std::max(1.0, std::max(canvas.width, canvas.height) / 2048.0);
    const double W = body.width * 100.0, H = body.height * 100.0, D = body.depth * 100.0;
    // The order must match both atlas.faces and the switch below. The last two faces have the
    // body's depth as their height.
    const double faceSizes[6][2] = {{W, H}, {W, H}, {D, H}, {D, H}, {W, D}, {W, D}};

    for (int face = 0; face < 6; ++face) {
        const BoxAtlasRect& rect = atlas.faces[face];
        // Rounded outwards to whole pixels and kept inside the canvas, so partly covered border
        // pixels are painted and strokes cannot write outside the buffer.
        canvas.clipLeft = std::max(static_cast<std::int32_t>(std::floor(rect.x0 * sx)), 0);
        canvas.clipTop = std::max(static_cast<std::int32_t>(std::floor(rect.y0 * sy)), 0);
        canvas.clipRight = std::min(static_cast<std::int32_t>(std::ceil(rect.x1 * sx)), canvas.width);
        canvas.clipBottom = std::min(static_cast<std::int32_t>(std::ceil(rect.y1 * sy)), canvas.height);
        // Dividing by s cancels the multiplication in ToPixel, so the face's corner lands exactly
        // at rect.x0 * sx and rect.y0 * sy even when sx and sy differ.
        CasingFacePainter painter{
            &canvas,  s, rect.x0 * sx / s, rect.y0 * sy / s, faceSizes[face][0], faceSizes[face][1],
            lineScale};
        const double FW = painter.faceWidth, FH = painter.faceHeight;
        CasingRoundedRectStroke(painter, 0, 0, FW, FH, 3.0, 0.0);
        const double m = PanelMargin(FW, FH);
        CasingRoundedRectStroke(painter, m, m, FW - m, FH - m, 1.0, 0.6 * m);
        switch (face) {
            case 0:
                PaintFront(painter, body, lensDiameter, m);
                break;
            case 1:
                PaintBack(painter, m);
                break;
            case 2:
                PaintRightSide(painter, m);
                break;
            case 3:
                PaintLeftSide(painter, m);
                break;
            case 4:
                PaintTop(painter, m, branded);
                break;
            default:
                PaintBottom(painter);
                break;
        }
    }
    image.width = canvas.width;
    image.height = canvas.height;
    // The pixel buffer is moved rather than copied, so the canvas must not be painted on after
    // this.
    image.bytes = std::move(canvas.bytes);
    return image;
}

}  // namespace common_ketra
