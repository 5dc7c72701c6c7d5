// The line-art texture of a box-shaped projector body: an 8-bit grey picture in the layout of the box
// body's texture atlas, white with dark anti-aliased strokes (panels, vents, lens mount, seams, connectors,
// feet and a name plate).
#pragma once

#include <cstdint>
#include <vector>

#include "image/rgba_image.h"
#include "model/procedural_preset.h"

namespace common_ketra {

// The picture being painted; nothing is written outside the clip rectangle (right and bottom exclusive).
struct CasingCanvas {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> bytes;
    std::int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
};

// Drawing context of one face: face centimetres (x, y from its top-left corner) land on pixel
// ((x + originX) scale, (y + originY) scale).
struct CasingFacePainter {
    CasingCanvas* canvas = nullptr;
    double scale = 1.0;  // pixels per centimetre
    double originX = 0.0, originY = 0.0;
    double faceWidth = 0.0, faceHeight = 0.0;
    double lineScale = 1.0;
};

// The longest body side a casing texture is painted for, in metres: far beyond any casing, and small enough
// that every length of the atlas stays a finite number of pixels.
inline constexpr double kMaxCasingTextureSide = 1000.0;

// Body in metres; a lens diameter that is not a finite number > 0 means no lens. A 0 x 0 picture when a
// body side is not a finite number > 0 or is longer than kMaxCasingTextureSide, or maxEdge is 15 or less.
GreyImage PaintCasingTexture(const BodySpec& body, double lensDiameter, std::int32_t maxEdge, bool branded);

void CasingRoundedRectStroke(const CasingFacePainter& painter, double left, double top, double right,
                             double bottom, double lineWidth, double radius);
void CasingCircleStroke(const CasingFacePainter& painter, double cx, double cy, double radius,
                        double lineWidth);
// End points and width in pixels; semicircular caps.
void CasingSegmentStroke(CasingCanvas& canvas, double x0, double y0, double x1, double y1, double width);
void CasingVentGrille(const CasingFacePainter& painter, double x0, double y0, double x1, double y1);

}  // namespace common_ketra
