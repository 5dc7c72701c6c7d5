// The drawing steps of the test card, one function per element, shared by the evaluation at a point and by
// the region fill, which runs each step only over the spans of a row where the element can cover a pixel.
// Every step blends into `out` exactly as the evaluation at a point does; a step whose coverage is 0 leaves
// `out` as it is, which is what lets the fill skip it.
#pragma once

#include <algorithm>
#include <cmath>

#include "image/rgb.h"
#include "image/test_card_raster.h"

namespace common_ketra::card_steps {

// Card distances are far from overflow, so the plain root is enough (and much cheaper than hypot).
inline double Length(double x, double y) {
    return std::sqrt(x * x + y * y);
}

inline double Clamp01(double v) {
    return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0;
}  // NaN gives 0

// std::round (halves away from zero, the sign of a zero kept) without the library call it compiles to: the
// card evaluation rounds several times a sample. Beyond 2^52 every double is already whole.
inline double RoundHalfAway(double v) {
    if (!(std::fabs(v) < 4503599627370496.0)) return v;         // also NaN and the infinities
    double t = static_cast<double>(static_cast<long long>(v));  // towards zero, exact below 2^52
    const double rest = v - t;                                  // exact
    if (rest >= 0.5)
        t += 1.0;
    else if (rest <= -0.5)
        t -= 1.0;
    return std::copysign(t, v);
}

// A usable filter width: the evaluation divides by it.
inline double SafeFilter(double aa) {
    return aa > 1e-6 ? aa : 1e-6;
}

inline double LineCoverage(double width, double distance, double aa) {
    return Clamp01((width / 2.0 - distance) / aa + 0.5);
}

// The constants of the procedural pattern for one layout and filter width.
struct CardPattern {
    const TestCardLayout& L;
    double aa;      // usable filter width
    double cx, cy;  // card centre
    bool odd;       // (int) max(round(lineWidth), 1) is odd: lines sit on pixel centres

    CardPattern(const TestCardLayout& layout, double filter);
    // With `odd` already known for the layout.
    CardPattern(const TestCardLayout& layout, double filter, bool oddLines)
        : L(layout), aa(filter), cx(layout.width / 2.0), cy(layout.height / 2.0), odd(oddLines) {}

    double Snap(double p) const { return odd ? std::floor(p) + 0.5 : RoundHalfAway(p); }

    // Coverage of the nearest vertical grid line at x (of the nearest horizontal one when given y).
    double GridLine(double p, double centre) const {
        const double line = Snap(RoundHalfAway((p - centre) / L.gridStep) * L.gridStep + centre);
        return LineCoverage(L.lineWidth, std::fabs(p - line), aa);
    }
    // Coverage of the centre cross's vertical line at x (horizontal line when given y and cy).
    double CrossLine(double p, double centre) const {
        return LineCoverage(L.lineWidth, std::fabs(p - Snap(centre)), aa);
    }
    // The grid and the cross blend the larger of their two line coverages.
    void Grid(Rgb& out, double vertical, double horizontal) const {
        out = BlendRgb(out, L.gridColour, std::max(vertical, horizontal));
    }
    void Cross(Rgb& out, double vertical, double horizontal) const {
        out = BlendRgb(out, L.centreCrossColour, std::max(vertical, horizontal));
    }
    void Rings(Rgb& out, double x, double y) const;
    void Diagonals(Rgb& out, double x, double y) const;
    void EdgeMarkers(Rgb& out, double x, double y) const;
    void CentreMarkers(Rgb& out, double x, double y) const;
    void CornerMarkers(Rgb& out, double x, double y) const;

    bool GridOn() const { return L.showGrid && L.gridStep >= 1.0; }
    bool RingsOn() const { return L.showRings && L.gridStep >= 1.0; }
    bool EdgeMarkersOn() const { return L.showEdgeMarkers && L.gridStep >= 1.0; }
};

// Whether a text layer's taps at the card point can read its buffers at all: an active layer with a
// coverage, the point (dx, dy) from the buffer's corner within a pixel of its ink.
inline bool TextLayerReaches(const TestCardTextLayer& layer, double dx, double dy) {
    return layer.active && layer.coverage && dx >= layer.inkLeft - 1 && dy >= layer.inkTop - 1 &&
           dx <= layer.inkRight + 2 && dy <= layer.inkBottom + 2;
}
void DrawTextLayer(Rgb& out, const TestCardTextLayer& layer, double x, double y);
void DrawPictureLayer(Rgb& out, const TestCardPictureLayer& layer, bool linear, double x, double y);
void DrawBorder(Rgb& out, const TestCardLayout& L, double x, double y, double aa);
// The area sample of footprint f through `evaluate(x, y, aa)`: one evaluation up to 8 card pixels, else
// n x n evaluations (n up to 4) with a filter of at most 8, averaged.
template <typename Evaluate>
Rgb AreaSample(double x, double y, double f, const Evaluate& evaluate) {
    if (!(f > 8.0)) return evaluate(x, y, f);
    const int n = static_cast<int>(std::min(4.0, std::ceil(f / 8.0)));
    const double t = f / n;
    const double aa = std::min(8.0, t);
    Rgb sum;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const Rgb c = evaluate(x - f / 2 + (j + 0.5) * t, y - f / 2 + (i + 0.5) * t, aa);
            sum.r += c.r;
            sum.g += c.g;
            sum.b += c.b;
        }
    const double count = double(n) * n;
    return {sum.r / count, sum.g / count, sum.b / count};
}
// Greyscale, then invert, when the state asks for them.
Rgb FinishColour(const TestCardState& state, Rgb out);
// The 8-bit value of a channel: clamped, then through the sRGB table or scaled to 255.
std::uint8_t ChannelByte(double c, bool encode);

}  // namespace common_ketra::card_steps
