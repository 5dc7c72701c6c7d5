/*
 * Computes the colour of any point on the test card, in card pixels, so that a renderer can ask
 * for points in any order. ResolveTestCardLayout first clamps and scales the settings;
 * EvaluateCardPattern then paints the pattern, and EvaluateTestCard adds texts, pictures and
 * border before the final colour changes. Coverage is a soft ramp whose width, the filter,
 * TestCardRegionFilter picks from how many card pixels one output pixel spans. The state is passed
 * as const, and the lookup tables are built once on first use. The last functions work out gobo
 * windows and image sizes.
 */
#include "image/test_card_raster.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "image/test_card_steps.h"

namespace common_ketra {

using card_steps::Clamp01;
using card_steps::Length;
using card_steps::RoundHalfAway;

namespace {

// sRGB value to linear light at 1024 even steps. As a function-local static it is built once, even
// when several threads arrive first together.
const std::array<double, 1024>& DecodeTable() {
    static const std::array<double, 1024> table = [] {
        std::array<double, 1024> t{};
        for (int i = 0; i < 1024; ++i) {
            const double x = i / 1023.0;
            // The sRGB curve has a straight part near black, where the power curve would be too
            // flat; the two pieces meet at 0.04045.
            t[i] = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

// Linear light to an sRGB byte, the opposite direction. It has more steps than the decoding table
// because the curve is steep near black, where coarse steps would skip byte values.
const std::array<std::uint8_t, 4096>& EncodeTable() {
    static const std::array<std::uint8_t, 4096> table = [] {
        std::array<std::uint8_t, 4096> t{};
        for (int i = 0; i < 4096; ++i) {
            const double y = std::min(i / 4095.0, 1.0);
            const double v = y <= 0.0031308 ? 12.92 * y : 1.055 * std::pow(y, 1.0 / 2.4) - 0.055;
            // Adding 0.5 before the cut rounds to the nearest byte: 1.0 gives 255.5 and so 255,
            // with no overflow.
            t[i] = static_cast<std::uint8_t>(static_cast<int>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5));
        }
        return t;
    }();
    return table;
}

// b / 255.0 for every byte b: the same values as the division, without one per tap.
const std::array<double, 256>& ByteFractions() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int b = 0; b < 256; ++b) t[b] = b / 255.0;
        return t;
    }();
    return table;
}

}  // namespace

// Widens thin lines to one pixel in a copy, so the state's own layout keeps the width asked for.
// Line placement can change too, since CardPattern derives its odd or even rule from this width.
TestCardLayout TestCardLayout::ForViewport() const {
    TestCardLayout copy = *this;
    copy.lineWidth = std::max(copy.lineWidth, 1.0);
    return copy;
}

TestCardLayout ResolveTestCardLayout(const TestCardParams& p) {
    const double s = std::clamp(p.patternScale, 1, 4);
    TestCardLayout L;
    L.width = std::max(1, p.width);
    L.height = std::max(1, p.height);
    // The minimum is applied before the scale: 0.1 at scale 4 gives 0.25 x 4 = 1.0, not 0.4. Grid
    // step and marker size follow the same order.
    L.lineWidth = std::max(p.lineWidth, 0.25) * s;
    L.gridStep = std::max(p.gridStep, 4) * s;
    // Not scaled, because it counts grid steps and those already carry the scale.
    L.ringSpacing = std::max(p.ringSpacing, 0);
    L.markerSize = std::max(p.markerSize, 4) * s;
    L.markerOutline = std::max(p.markerOutline, 0.0) * s;
    L.showBorder = p.showBorder;
    L.showCentreCross = p.showCentreCross;
    L.showCentreMarkers = p.showCentreMarkers;
    L.showGrid = p.showGrid;
    L.showEdgeMarkers = p.showEdgeMarkers;
    L.showDiagonals = p.showDiagonals;
    L.showCornerMarkers = p.showCornerMarkers;
    L.showRings = p.showRings;
    L.backgroundColour = p.backgroundColour;
    L.borderColour = p.borderColour;
    L.centreCrossColour = p.centreCrossColour;
    L.gridColour = p.gridColour;
    L.centreMarkerColour = p.centreMarkerColour;
    L.markerOutlineColour = p.markerOutlineColour;
    L.edgeMarkerColour = p.edgeMarkerColour;
    L.diagonalColour = p.diagonalColour;
    L.ringColour1 = p.ringColour1;
    L.ringColour2 = p.ringColour2;
    L.ringColour3 = p.ringColour3;
    return L;
}

// Distance to the nearest side, negative inside the triangle. The corners may be given in either
// turning direction.
double TriangleSignedDistance(CardPoint p, CardPoint a, CardPoint b, CardPoint c) {
    const auto edge = [&](CardPoint s, CardPoint e, double& cross) {
        const double ex = e.x - s.x, ey = e.y - s.y;
        const double px = p.x - s.x, py = p.y - s.y;
        // Projects the point onto the side and holds it between the ends, so that beyond a corner
        // the distance is measured to the corner. The small floor avoids dividing by zero when two
        // corners coincide.
        const double t = std::clamp((px * ex + py * ey) / std::max(ex * ex + ey * ey, 1e-12), 0.0, 1.0);
        cross = ex * py - ey * px;
        return Length(px - t * ex, py - t * ey);
    };
    double c0, c1, c2;
    // The three calls also fill c0 to c2, so this line must come before the inside test that reads
    // them.
    const double d = std::min({edge(a, b, c0), edge(b, c, c1), edge(c, a, c2)});
    // Equal signs mean the point is on the same side of all three edges. Zero fits both cases, so
    // a point on the outline counts as inside at distance 0.
    const bool inside = (c0 >= 0 && c1 >= 0 && c2 >= 0) || (c0 <= 0 && c1 <= 0 && c2 <= 0);
    return inside ? -d : d;
}

namespace {

// The taps of a point (dx, dy) of a width x height buffer: the first one and the weights' fractions.
struct BilinearTaps {
    bool near = false;  // some tap may lie inside
    // Column and row of the first tap. They can be as low as -2 or as high as the width or height,
    // so users must check bounds before indexing.
    long long i = 0, j = 0;
    double fx = 0.0, fy = 0.0;
};

BilinearTaps TapsAt(std::int32_t width, std::int32_t height, double dx, double dy) {
    BilinearTaps t;
    // Every tap of a point this far out (or not a number) lies outside.
    if (width < 1 || height < 1 || !(dx > -1.0 && dy > -1.0 && dx < width + 1.0 && dy < height + 1.0))
        return t;
    // Pixel centres lie at half positions. For dx = 2.75 the first tap is pixel 2 with fraction
    // 0.25, giving weights of 0.75 for pixel 2 and 0.25 for pixel 3.
    const double fi = std::floor(dx - 0.5), fj = std::floor(dy - 0.5);
    t.near = true;
    t.fx = dx - 0.5 - fi;
    t.fy = dy - 0.5 - fj;
    t.i = static_cast<long long>(fi);
    t.j = static_cast<long long>(fj);
    return t;
}

double SampleTaps(const std::vector<std::uint8_t>& buffer, std::int32_t width, std::int32_t height,
                  const BilinearTaps& t) {
    // A buffer too short for its stated size reads as empty, which keeps the indexing below in
    // bounds.
    if (!t.near || buffer.size() < static_cast<std::size_t>(width) * height) return 0.0;
    const long long i = t.i, j = t.j;
    const double fx = t.fx, fy = t.fy;
    const std::array<double, 256>& fraction = ByteFractions();
    if (i >= 0 && j >= 0 && i + 1 < width && j + 1 < height) {
        // All four taps inside: no bounds test per tap.
        const std::uint8_t* row =
            buffer.data() + static_cast<std::size_t>(j) * width + static_cast<std::size_t>(i);
        const std::uint8_t* next = row + width;
        // Four taps of 0 sum to 0 (every weight is at least 0).
        if ((row[0] | row[1] | next[0] | next[1]) == 0) return 0.0;
        return fraction[row[0]] * (1 - fx) * (1 - fy) + fraction[row[1]] * fx * (1 - fy) +
               fraction[next[0]] * (1 - fx) * fy + fraction[next[1]] * fx * fy;
    }
    // Taps outside count as 0 but keep their weight, so coverage fades out at the border: at dx =
    // 0 the first column contributes half its value.
    const auto tap = [&](long long c, long long r) -> double {
        if (c < 0 || r < 0 || c >= width || r >= height) return 0.0;
        return fraction[buffer[static_cast<std::size_t>(r) * width + static_cast<std::size_t>(c)]];
    };
    return tap(i, j) * (1 - fx) * (1 - fy) + tap(i + 1, j) * fx * (1 - fy) + tap(i, j + 1) * (1 - fx) * fy +
           tap(i + 1, j + 1) * fx * fy;
}

}  // namespace

// For a single buffer; DrawTextLayer calls the two halves itself so that two buffers can share one
// set of taps.
double SampleCoverageBilinear(const std::vector<std::uint8_t>& buffer, std::int32_t width,
                              std::int32_t height, double dx, double dy) {
    return SampleTaps(buffer, width, height, TapsAt(width, height, dx, dy));
}

namespace card_steps {

namespace {

// Draws one triangle with its outline lying outside the edge. Both parts come from the same signed
// distance D.
void DrawMarker(Rgb& out, const TestCardLayout& L, CardPoint p, CardPoint a, CardPoint b, CardPoint c,
                const Rgb& fill, double aa) {
    const double D = TriangleSignedDistance(p, a, b, c);
    // Skips points the outline cannot reach. Its ramp ends at half a filter width beyond the
    // outline, so the limit leaves some room; a NaN distance is skipped too.
    if (!(D <= L.markerOutline + aa)) return;
    // The ramp is one filter width long and centred on the edge: D equal to the outline width
    // gives 0.5, half a filter further out gives 0.
    const double outline = Clamp01((L.markerOutline - D) / aa + 0.5);
    const double inside = Clamp01(0.5 - D / aa);
    // The outline also covers the interior, so the fill has to be blended after it.
    out = BlendRgb(out, L.markerOutlineColour, outline);
    out = BlendRgb(out, fill, inside);
}

}  // namespace

void DrawTextLayer(Rgb& out, const TestCardTextLayer& layer, double x, double y) {
    if (!layer.active || !layer.coverage) return;
    const TextCoverage& cov = *layer.coverage;
    const double dx = x - cov.x, dy = y - cov.y;
    if (!TextLayerReaches(layer, dx, dy)) return;
    // The coverage and the halo share their taps.
    const BilinearTaps taps = TapsAt(cov.width, cov.height, dx, dy);
    const double e = SampleTaps(cov.coverage, cov.width, cov.height, taps);
    // Under full glyph coverage the halo's weight would be 0, so its sampling is skipped.
    if (e < 1.0 && !cov.halo.empty()) {
        const double h = SampleTaps(cov.halo, cov.width, cov.height, taps);
        // The halo gives way to the glyph: h = 0.8, e = 0.25 and an opacity of 0.45 give 0.8 x
        // 0.75 x 0.45 = 0.27. It is blended before the text so that the text lies on top.
        out = BlendRgb(out, layer.haloColour, Clamp01(h * (1.0 - e) * layer.haloAlpha));
    }
    if (e > 0.0) out = BlendRgb(out, layer.textColour, Clamp01(e * layer.textAlpha));
}

// Samples the premultiplied picture at one card point and blends it over the colour so far. The
// picture is stretched to the layer's size, which need not match its pixel size.
void DrawPictureLayer(Rgb& out, const TestCardPictureLayer& layer, bool linear, double x, double y) {
    if (!layer.active || !layer.picture) return;
    const TestCardPicture& pic = *layer.picture;
    if (pic.width < 1 || pic.height < 1 || !(layer.width > 0.0) || !(layer.height > 0.0)) return;
    // The taps below index without checking the buffer's length, so a picture with too few bytes
    // is dropped here.
    if (pic.pixels.size() < static_cast<std::size_t>(pic.width) * pic.height * 4) return;
    const double dx = x - layer.left, dy = y - layer.top;
    if (!(dx >= -1 && dy >= -1 && dx <= layer.width + 1 && dy <= layer.height + 1)) return;
    // Maps the card position to source pixels, with centres at half positions. In a 230.4 wide
    // layer with 250 columns, dx = 115.2 gives 124.5, so columns 124 and 125 share the weight
    // equally.
    const double px = dx * pic.width / layer.width - 0.5;
    const double py = dy * pic.height / layer.height - 0.5;
    const double fi = std::floor(px), fj = std::floor(py);
    const double fx = px - fi, fy = py - fj;
    const long long i = static_cast<long long>(fi), j = static_cast<long long>(fj);
    double sr = 0.0, sg = 0.0, sb = 0.0, sa = 0.0;
    const long long cols[2] = {i, i + 1}, rows[2] = {j, j + 1};
    const double wx[2] = {1.0 - fx, fx}, wy[2] = {1.0 - fy, fy};
    for (int b = 0; b < 2; ++b) {
        if (rows[b] < 0 || rows[b] >= pic.height) continue;
        for (int a = 0; a < 2; ++a) {
            if (cols[a] < 0 || cols[a] >= pic.width) continue;
            const double w = wx[a] * wy[b];
            if (!(w > 0.0)) continue;
            const std::uint8_t* p =
                pic.pixels.data() + (static_cast<std::size_t>(rows[b]) * pic.width + cols[a]) * 4;
            sr += w * p[0];
            sg += w * p[1];
            sb += w * p[2];
            sa += w * p[3];
        }
    }
    // Without any alpha there is nothing to blend, and the division below would be by zero.
    if (!(sa > 0.0)) return;
    // Dividing by the summed alpha undoes the premultiplication and brings the byte range down to
    // 0..1 in one step.
    Rgb colour{sr / sa, sg / sa, sb / sa};
    // The curve is not linear, so it must be applied to the straight colour, after the division by
    // alpha.
    if (linear) colour = {SRGBToLinear(colour.r), SRGBToLinear(colour.g), SRGBToLinear(colour.b)};
    // Taps outside the picture add no alpha, which fades the picture's edges into the card.
    out = BlendRgb(out, colour, Clamp01(layer.opacity * sa / 255.0));
}

CardPattern::CardPattern(const TestCardLayout& layout, double filter)
    : L(layout), aa(filter), cx(layout.width / 2.0), cy(layout.height / 2.0) {
    // The rounded line width decides where lines are centred: an odd width such as 1 belongs on a
    // pixel centre, an even one such as 2 on a pixel boundary. A width that rounds to 0 counts as
    // 1.
    const double rounded = RoundHalfAway(layout.lineWidth);
    // max(round, 1) is odd; a width beyond 1e15 counts as 1e15, even.
    odd = !(rounded >= 1.0) || (rounded <= 1e15 && (static_cast<long long>(rounded) & 1) == 1);
}

void CardPattern::Rings(Rgb& out, double x, double y) const {
    const double q = L.gridStep * (L.ringSpacing + 1.0);
    const double r = Length(x - cx, y - cy);
    // Takes the ring nearest to the point: at radius 310 with rings 200 apart, 1.55 rounds to ring
    // 2 and the distance to it is 90.
    const double i = RoundHalfAway(r / q);
    // Most points lie between rings: the coverage first, the ring's count and colour only under a line.
    const double k = LineCoverage(L.lineWidth, std::fabs(r - i * q), aa);
    // Index 0 would be a dot at the centre and is left out. The upper bound covers the corners: on
    // 1920 x 1080 with rings 200 apart, half the diagonal is about 1101, so ring 6 is the last.
    if (k > 0.0 && i > 0 && i <= std::ceil(Length(cx, cy) / q)) {
        // The three colours repeat outwards: rings 1, 4 and 7 use the first.
        const long long which = (static_cast<long long>(i) - 1) % 3;
        const Rgb& colour = which == 0 ? L.ringColour1 : which == 1 ? L.ringColour2 : L.ringColour3;
        out = BlendRgb(out, colour, k);
    }
}

// Measures the distance to both corner-to-corner lines. The larger coverage is blended once, so
// the crossing is no denser than a single line.
void CardPattern::Diagonals(Rgb& out, double x, double y) const {
    const double W = L.width, H = L.height;
    // The minimum keeps the divisions below away from zero.
    const double len = std::max(1e-9, Length(W, H));
    const double d1 = std::fabs(W * y - H * x) / len;
    const double d2 = std::fabs(W * y + H * x - W * H) / len;
    out = BlendRgb(out, L.diagonalColour,
                   std::max(LineCoverage(L.lineWidth, d1, aa), LineCoverage(L.lineWidth, d2, aa)));
}

// Draws small triangles, tips on the card's edge, where grid lines meet it. Just the grid line
// nearest to the point is tested on each axis.
void CardPattern::EdgeMarkers(Rgb& out, double x, double y) const {
    const double W = L.width, H = L.height, g = L.gridStep;
    const CardPoint p{x, y};
    const double h = L.markerSize / 2.0;
    // The depth of the band along an edge that a marker, its outline and the soft ramp can reach;
    // points further in are skipped.
    const double b = L.markerOutline + h + aa;
    if (y < b || y > H - b) {
        // Grid lines are counted from the card's centre, not its left side: on 1920 with step 100,
        // x = 30 gives -9.3, rounded to -9, hence the line at 60.
        const double gc = RoundHalfAway((x - cx) / g) * g + cx;
        // Leaves out lines that fall on the card's corners or beyond it.
        if (0.5 < gc && gc < W - 0.5) {
            const double d = Snap(gc);
            if (y < b)
                DrawMarker(out, L, p, {d, 0}, {d - h / 3, h}, {d + h / 3, h}, L.edgeMarkerColour, aa);
            else
                DrawMarker(out, L, p, {d, H}, {d - h / 3, H - h}, {d + h / 3, H - h}, L.edgeMarkerColour, aa);
        }
    }
    if (x < b || x > W - b) {
        const double gr = RoundHalfAway((y - cy) / g) * g + cy;
        if (0.5 < gr && gr < H - 0.5) {
            const double e = Snap(gr);
            if (x < b)
                DrawMarker(out, L, p, {0, e}, {h, e - h / 3}, {h, e + h / 3}, L.edgeMarkerColour, aa);
            else
                DrawMarker(out, L, p, {W, e}, {W - h, e - h / 3}, {W - h, e + h / 3}, L.edgeMarkerColour, aa);
        }
    }
}

// One triangle in the middle of each side, twice as high as the edge markers. EvaluateCardPattern
// calls this later, so these cover the edge marker on the same spot.
void CardPattern::CentreMarkers(Rgb& out, double x, double y) const {
    const double W = L.width, H = L.height;
    const CardPoint p{x, y};
    const double h = L.markerSize;
    const double b = L.markerOutline + h + aa;
    // Follows the odd or even rule of the lines: on a width of 1920 the tip is at 960.5 for an odd
    // line and at 960 for an even one.
    const double mx = odd ? std::floor(cx) + 0.5 : RoundHalfAway(cx);
    const double my = odd ? std::floor(cy) + 0.5 : RoundHalfAway(cy);
    if (y < b)
        DrawMarker(out, L, p, {mx, 0}, {mx - h / 3, h}, {mx + h / 3, h}, L.centreMarkerColour, aa);
    else if (y > H - b)
        DrawMarker(out, L, p, {mx, H}, {mx - h / 3, H - h}, {mx + h / 3, H - h}, L.centreMarkerColour, aa);
    // Tested apart from the top and bottom pair, since a point near a corner of a small card can
    // touch a marker of each.
    if (x < b)
        DrawMarker(out, L, p, {0, my}, {h, my - h / 3}, {h, my + h / 3}, L.centreMarkerColour, aa);
    else if (x > W - b)
        DrawMarker(out, L, p, {W, my}, {W - h, my - h / 3}, {W - h, my + h / 3}, L.centreMarkerColour, aa);
}

// Draws a triangle with its tip in the nearest corner, pointing outwards along the line from the
// card's centre.
void CardPattern::CornerMarkers(Rgb& out, double x, double y) const {
    const double W = L.width, H = L.height;
    const double h = L.markerSize;
    const double b = L.markerOutline + h + aa;
    // A point must be near a side on both axes; this leaves four corner squares.
    if (!((x < b || x > W - b) && (y < b || y > H - b))) return;
    const CardPoint k{x < b ? 0.0 : W, y < b ? 0.0 : H};
    const double vx = k.x - cx, vy = k.y - cy;
    const double len = std::max(1e-9, Length(vx, vy));
    const double ux = vx / len, uy = vy / len;
    // The middle of the triangle's base, one marker height back from the corner towards the
    // centre. The base corners lie a third of that height to either side, at right angles to the
    // axis.
    const CardPoint m{k.x - h * ux, k.y - h * uy};
    const double nx = -uy * h / 3, ny = ux * h / 3;
    DrawMarker(out, L, {x, y}, k, {m.x + nx, m.y + ny}, {m.x - nx, m.y - ny}, L.centreMarkerColour, aa);
}

void DrawBorder(Rgb& out, const TestCardLayout& L, double x, double y, double aa) {
    // Distance to the nearest side of the card, negative outside it. With line width and filter
    // both 1, a distance of 0.5 is fully covered and a distance of 1 half covered.
    const double m = std::min({x, y, L.width - x, L.height - y});
    out = BlendRgb(out, L.borderColour, Clamp01((L.lineWidth - m) / aa + 0.5));
}

Rgb FinishColour(const TestCardState& state, Rgb out) {
    if (state.greyscale) {
        // The weights are the Rec. 709 luma factors; they sum to 1, so white and neutral greys
        // keep their value.
        const double luma = 0.2126 * out.r + 0.7152 * out.g + 0.0722 * out.b;
        out = {luma, luma, luma};
    }
    if (state.invert) out = {1.0 - out.r, 1.0 - out.g, 1.0 - out.b};
    return out;
}

std::uint8_t ChannelByte(double c, bool encode) {
    // Clamping comes first because the byte conversion would overflow for values outside 0..1.
    c = Clamp01(c);
    return encode ? SRGBEncodeByte(c) : static_cast<std::uint8_t>(static_cast<int>(c * 255.0 + 0.5));
}

}  // namespace card_steps

using card_steps::CardPattern;
using card_steps::DrawBorder;
using card_steps::DrawPictureLayer;
using card_steps::DrawTextLayer;
using card_steps::FinishColour;
using card_steps::SafeFilter;

// Paints from back to front, so each part covers those before it and the order of these calls
// decides what stays visible at crossings.
Rgb EvaluateCardPattern(const TestCardLayout& L, double x, double y, double aa) {
    const CardPattern pattern(L, SafeFilter(aa));
    Rgb out = L.backgroundColour;
    if (pattern.GridOn()) pattern.Grid(out, pattern.GridLine(x, pattern.cx), pattern.GridLine(y, pattern.cy));
    if (pattern.RingsOn()) pattern.Rings(out, x, y);
    if (L.showDiagonals) pattern.Diagonals(out, x, y);
    if (L.showCentreCross)
        pattern.Cross(out, pattern.CrossLine(x, pattern.cx), pattern.CrossLine(y, pattern.cy));
    if (pattern.EdgeMarkersOn()) pattern.EdgeMarkers(out, x, y);
    if (L.showCentreMarkers) pattern.CentreMarkers(out, x, y);
    if (L.showCornerMarkers) pattern.CornerMarkers(out, x, y);
    return out;
}

// The full card at one point: pattern, texts and pictures, border, then greyscale and inversion.
Rgb EvaluateTestCard(const TestCardState& state, const TestCardLayout& L, double x, double y, double aa) {
    aa = SafeFilter(aa);
    Rgb out = EvaluateCardPattern(L, x, y, aa);
    const std::int64_t n = static_cast<std::int64_t>(state.textLayers.size());
    const std::int64_t p = state.pictureLayerIndex;
    // Pictures go in just before the text layer with index p. With 8 texts, p = 3 puts them under
    // layer 3 and all later ones; p = 8 adds one more pass that draws pictures over every text. A
    // negative p draws no pictures.
    const std::int64_t end = std::max(n, p + 1);
    for (std::int64_t i = 0; i < end; ++i) {
        if (i == p)
            for (const TestCardPictureLayer& pic : state.pictureLayers)
                DrawPictureLayer(out, pic, state.linearPictures, x, y);
        if (i < n) DrawTextLayer(out, state.textLayers[static_cast<std::size_t>(i)], x, y);
    }
    // The border comes after texts and pictures, so neither can hide it.
    if (L.showBorder) DrawBorder(out, L, x, y, aa);
    return FinishColour(state, out);
}

// Uses the state's own layout, so the widened lines of a viewport region do not apply here.
Rgb SampleTestCardArea(const TestCardState& state, double x, double y, double f) {
    return card_steps::AreaSample(x, y, f, [&](double px, double py, double aa) {
        return EvaluateTestCard(state, state.layout, px, py, aa);
    });
}

RegionFilter TestCardRegionFilter(const TestCardState& state, const TestCardRegion& R) {
    const double W = state.layout.width, H = state.layout.height;
    // Card pixels per output pixel, taking the coarser axis: a 1920 card whose left half fills 480
    // output pixels gives 2. The absolute values allow for mirrored windows.
    const double d = std::max(W / R.width * std::fabs(R.u1 - R.u0), H / R.height * std::fabs(R.v1 - R.v0));
    RegionFilter f;
    if (R.viewportStyle == 1) {
        f.layout = state.layout.ForViewport();
        // Viewports get a softer filter of at least 2.5 together with the widened lines; other
        // regions go down to 0.75. Both stop at 8, so strong reduction does not widen the ramps
        // further.
        f.aa = std::min(8.0, std::max(2.5, d));
    } else {
        f.layout = state.layout;
        f.aa = d < 0.75 ? 0.75 : std::min(8.0, d);
    }
    if (!(f.aa > 0.0)) f.aa = 0.75;  // a NaN window
    return f;
}

double SRGBToLinear(double x) {
    // Picks the nearest entry by rounding: 1.0 gives 1023.5 and so index 1023, the last one.
    return DecodeTable()[static_cast<int>(Clamp01(x) * 1023.0 + 0.5)];
}

std::uint8_t SRGBEncodeByte(double linear) {
    // Picks the nearest of 4096 entries: 0.5 gives 2048, and 1.0 gives the last index, 4095.
    return EncodeTable()[static_cast<int>(Clamp01(linear) * 4095.0 + 0.5)];
}

CardRect GoboWindow(const GoboRecord& gobo, double aspect) {
    // A zero, negative or NaN aspect counts as 1, which makes both extents equal to side.
    const double a = aspect > 0.0 ? aspect : 1.0;
    return {gobo.u0, gobo.v0, gobo.u0 + gobo.side, gobo.v0 + gobo.side / a};
}

// The pixel edge for a gobo image: its share of the card's width, rounded up and held between 256
// and the limit. A side of 0.25 on 1920 gives 480; 0.1 would give 192 and is raised to 256.
std::int32_t GoboEdge(double side, std::int32_t cardWidth, bool forRender) {
    const double limit = forRender ? 8192.0 : 2048.0;
    const double wanted = std::ceil(side * std::max(16, cardWidth));
    if (!(wanted >= 256.0)) return 256;  // also a NaN side
    return static_cast<std::int32_t>(std::min(wanted, limit));
}

std::int32_t GLImageSizeLimit(std::int32_t exponent) {
    // The range check keeps the shift within 2 to 16384; any other exponent falls back to 4096.
    return exponent >= 1 && exponent <= 14 ? std::int32_t{1} << exponent : 4096;
}

ImageSize FitGLImageSize(std::int32_t width, std::int32_t height, std::int32_t limit, bool keep) {
    const std::int32_t longer = std::max(width, height);
    // With keep set, an image that already fits stays as it is. Otherwise the longer side is
    // brought to the limit, upwards too: 1000 x 500 with a limit of 4096 becomes 4096 x 2048.
    if (keep && longer <= limit) return {width, height};
    const double f = longer > 0 ? double(limit) / longer : 1.0;
    // A very thin image would round to zero on its short side, so each side is held at 1 or more.
    return {std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(width * f))),
            std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(height * f)))};
}

}  // namespace common_ketra
