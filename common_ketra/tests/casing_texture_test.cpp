/*
 * Checks the painter of the casing's grey texture, from whole pictures down to single strokes. The
 * picture tests call PaintCasingTexture and look at sizes, at samples placed through the atlas
 * layout, or at the pixels that differ between two calls. The stroke tests draw on a white
 * CasingCanvas, mostly through a CasingFacePainter that maps face units to pixels, and read its
 * bytes by row * width + column. A byte of 255 is white and 0 is black.
 */
#include "image/casing_texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <thread>

#include "image/casing_glyphs.h"
#include "image/image_codec.h"
#include "util/atomic_file.h"
#include "image_test_support.h"
#include "model/box_body_mesh.h"

namespace common_ketra {
namespace {

BodySpec Body(double w, double h, double d, double ox = 0, double oy = 0) {
    BodySpec b;
    b.width = w;
    b.height = h;
    b.depth = d;
    b.offsetX = ox;
    b.offsetY = oy;
    return b;
}

// Rows are stored one after another without padding. There is no range check, so callers must keep
// x and y inside the picture.
int At(const GreyImage& im, int x, int y) {
    return im.bytes[static_cast<std::size_t>(y) * im.width + x];
}

TEST(CasingTexture, PictureSizes) {
    const GreyImage big = PaintCasingTexture(Body(0.8, 0.4, 1.1), 0.1, 2048, true);
    // The atlas is 198 units high, a body length of 0.01 being one unit, so 2048 px give about
    // 10.34 px per unit. The width of 2 + 80 + 2 + 110 + 2 = 196 units then makes 2027 px.
    EXPECT_EQ(big.width, 2027);
    EXPECT_EQ(big.height, 2048);
    EXPECT_EQ(big.bytes.size(), 2027u * 2048u);
    const GreyImage small = PaintCasingTexture(Body(0.1, 0.05, 0.1), 0.02, 2048, true);  // 40 px/cm at most
    // This atlas is 26 x 28 cm, and 40 px/cm gives 1040 x 1120, so the longer side stays below the
    // 2048 allowed.
    EXPECT_EQ(small.width, 1040);
    EXPECT_EQ(small.height, 1120);

    EXPECT_EQ(PaintCasingTexture(Body(0.8, 0.4, 1.1), 0.1, 15, true).width, 0);
    EXPECT_GT(PaintCasingTexture(Body(0.8, 0.4, 1.1), 0.1, 16, true).width, 0);
    // Sides beyond kMaxCasingTextureSide are refused before any of them becomes a pixel count.
    EXPECT_GT(PaintCasingTexture(Body(0.8, 0.4, kMaxCasingTextureSide), 0.1, 64, true).width, 0);
    // NaN needs its own case because every ordered comparison with it is false, so a test for "not
    // above zero" written as side <= 0 would let it through. Converting a double beyond the range
    // of int is undefined, which is why huge sides must be refused before the conversion.
    for (const BodySpec& bad : {Body(0, 0.4, 1.1), Body(0.8, -1, 1.1), Body(0.8, 0.4, std::nan("")),
                                Body(std::numeric_limits<double>::infinity(), 0.4, 1.1), Body(0.8, 0.4, 1e308),
                                Body(1e200, 1e200, 1e200), Body(0.8, 0.4, 1001.0)}) {
        const GreyImage none = PaintCasingTexture(bad, 0.1, 2048, true);
        EXPECT_EQ(none.width, 0);
        EXPECT_EQ(none.height, 0);
        EXPECT_TRUE(none.bytes.empty());
    }
}

TEST(CasingTexture, DefaultCasingPictures) {
    const GreyImage branded = PaintCasingTexture(Body(0.8, 0.4, 1.1), 0.16, 2048, true);
    ASSERT_TRUE(
        WriteFileAtomically(testing::TestOutputFile("casing_texture_default.png"), EncodePng(branded)));
    const GreyImage bent = PaintCasingTexture(Body(0.5, 0.3, 0.45, 0.12, -0.06), 0.1, 1024, false);
    ASSERT_TRUE(
        WriteFileAtomically(testing::TestOutputFile("casing_texture_offset_lens.png"), EncodePng(bent)));

    // Background white, face outlines dark: the front face's top-left corner lies at 2 atlas units.
    const double ppu = 2048 / 198.0;
    // The gutter of 2 units is about 20.7 px, so row 1 lies above the front face. In the next
    // check column 20 + 1 = 21 falls wholly within the outline, which runs from about 20.7 to
    // 23.7.
    EXPECT_EQ(At(branded, 1000, 1), 255);                            // the gutter
    EXPECT_LT(At(branded, static_cast<int>(2 * ppu) + 1, 300), 64);  // front outline, 3 px wide
}

// Darkness of the samples on a circle of the front face.
int DarkOnCircle(const GreyImage& im, double cx, double cy, double r) {
    int dark = 0;
    for (int k = 0; k < 48; ++k) {
        const double a = 2 * std::numbers::pi * k / 48;
        // Takes the darkest pixel of a 3 x 3 block, so that rounding the sample point to a whole
        // pixel does not miss a thin line. The circle must stay more than a pixel away from the
        // picture's border.
        int best = 255;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                best = std::min(best, At(im, static_cast<int>(cx + r * std::cos(a)) + dx,
                                         static_cast<int>(cy + r * std::sin(a)) + dy));
        dark += best < 128;
    }
    return dark;
}

TEST(CasingTexture, LensRingsOnlyWithALens) {
    const BodySpec body = Body(0.8, 0.4, 1.1);
    // A diameter of 0.16 is a radius of 8 cm, so the outer ring lies at 1.12 * 8 + 0.3 = 9.26 cm,
    // about 95.8 px. Sampling happens 1 px further in.
    const double ppu = 2048 / 198.0;
    // Front face centre: atlas (2 + 40, 2 + 20); the outer ring's radius 1.12 r + 0.3 cm.
    const double cx = 42 * ppu, cy = 22 * ppu, ring = (1.12 * 8 + 0.3) * ppu - 1;
    const GreyImage withLens = PaintCasingTexture(body, 0.16, 2048, true);
    EXPECT_EQ(DarkOnCircle(withLens, cx, cy, ring), 48);
    EXPECT_EQ(At(withLens, static_cast<int>(cx), static_cast<int>(cy)), 255);
    const GreyImage noLens = PaintCasingTexture(body, 0.0, 2048, true);
    // The bound is 40 rather than 0, which leaves room for other lines of the face that cross the
    // circle.
    EXPECT_LT(DarkOnCircle(noLens, cx, cy, ring), 40);
    // A NaN diameter must count as no lens, giving the same bytes as 0.
    EXPECT_EQ(noLens.bytes, PaintCasingTexture(body, std::nan(""), 2048, true).bytes);
}

TEST(CasingTexture, BrandOnlyInsideTheNamePlate) {
    const BodySpec body = Body(0.8, 0.4, 1.1);
    // The two calls differ in the brand flag alone, so each differing pixel belongs to the brand.
    const GreyImage branded = PaintCasingTexture(body, 0.16, 2048, true);
    const GreyImage plain = PaintCasingTexture(body, 0.16, 2048, false);
    // Top face: atlas x 2..82, y 86..196; the plate is 24 cm wide at most, around the face centre.
    const double ppu = 2048 / 198.0;
    // The word is 7.5 wide, so g = 0.84 * 24 / 7.5 = 2.688 cm, and the plate reaches 1.125 * g =
    // 3.02 cm above and below the face centre at (42, 141).
    const double plateL = 24.0, ww = CasingWordWidth(), g = 0.84 * plateL / ww;
    const double left = (2 + 40 - plateL / 2) * ppu, right = (2 + 40 + plateL / 2) * ppu;
    const double top = (86 + 55 - 1.125 * g) * ppu, bottom = (86 + 55 + 1.125 * g) * ppu;
    int differing = 0;
    for (int y = 0; y < branded.height; ++y)
        for (int x = 0; x < branded.width; ++x)
            if (At(branded, x, y) != At(plain, x, y)) {
                ++differing;
                EXPECT_TRUE(x > left && x < right && y > top && y < bottom) << x << "," << y;
                // The plate covers about 248 x 63 px, fewer than 16000 pixels. More than 20000
                // differences therefore mean thousands of failures already reported, and the scan
                // stops.
                if (differing > 20000) return;
            }
    // Without this check two identical pictures would pass.
    EXPECT_GT(differing, 500);
}

TEST(CasingTexture, GlyphTable) {
    EXPECT_DOUBLE_EQ(CasingWordWidth(), 5.3 + 10 * 0.22);
    std::set<char> distinct(kCasingBrandWord.begin(), kCasingBrandWord.end());
    EXPECT_EQ(distinct.size(), 10u);
    for (char c : distinct) {
        const CasingGlyph& g = CasingGlyphFor(c);
        EXPECT_GT(g.advance, 0.0);
        EXPECT_LE(g.advance, 0.8);
        EXPECT_FALSE(g.strokes.empty()) << c;
        // A point outside 0 to the advance would push the letter's stroke towards its neighbour;
        // 1e-9 allows for rounding.
        for (const auto& s : g.strokes)
            for (const auto& p : s) {
                EXPECT_GE(p.x, -1e-9) << c;
                EXPECT_LE(p.x, g.advance + 1e-9) << c;
                EXPECT_LE(p.y, 1.0) << c;
            }
    }
    // Characters without a glyph take up 0.3 and draw nothing. Lower-case 'h' is among them, so
    // letter case matters.
    for (char c : {'Z', ' ', 'h', '\0'}) {
        EXPECT_DOUBLE_EQ(CasingGlyphFor(c).advance, 0.3);
        EXPECT_TRUE(CasingGlyphFor(c).strokes.empty());
    }
    EXPECT_EQ(&CasingGlyphFor('H'), &CasingGlyphFor('H'));
}

CasingCanvas Blank(int w, int h) {
    CasingCanvas c;
    c.width = w;
    c.height = h;
    c.bytes.assign(w * h, 255);
    // Sets the right and bottom clip bounds to the full size; left and top keep the struct's
    // initial values.
    c.clipRight = w;
    c.clipBottom = h;
    return c;
}

TEST(CasingTexture, SegmentStrokeAntialiasesAndClips) {
    CasingCanvas c = Blank(12, 10);
    CasingSegmentStroke(c, 2, 5, 8, 5, 1.0);  // centre line on the edge between rows 4 and 5
    // Coverage is half the width plus 0.5 minus the distance to the pixel centre: 0.5 + 0.5 - 0.5
    // = 0.5 for rows 4 and 5, and 255 * 0.5 rounds to 128. Rows 3 and 6 are 1.5 away and get
    // nothing.
    EXPECT_EQ(c.bytes[4 * 12 + 5], 128);
    EXPECT_EQ(c.bytes[5 * 12 + 5], 128);
    EXPECT_EQ(c.bytes[3 * 12 + 5], 255);
    EXPECT_EQ(c.bytes[6 * 12 + 5], 255);
    CasingSegmentStroke(c, 2, 5.5, 8, 5.5, 1.0);  // on the pixel centres of row 5: full coverage
    EXPECT_EQ(c.bytes[5 * 12 + 5], 0);
    EXPECT_EQ(c.bytes[4 * 12 + 5], 128);  // only ever darkens

    CasingCanvas dot = Blank(10, 10);
    CasingSegmentStroke(dot, 4.5, 4.5, 4.5, 4.5, 2.0);  // no length: a round dot
    EXPECT_EQ(dot.bytes[4 * 10 + 4], 0);
    EXPECT_EQ(dot.bytes[4 * 10 + 6], 255);

    CasingCanvas clipped = Blank(10, 10);
    clipped.clipLeft = 5;
    CasingSegmentStroke(clipped, 0, 5.5, 10, 5.5, 1.0);
    // The left clip bound is inclusive: column 5 is painted and column 4 is not.
    EXPECT_EQ(clipped.bytes[5 * 10 + 4], 255);
    EXPECT_EQ(clipped.bytes[5 * 10 + 5], 0);
}

TEST(CasingTexture, RectangleOuterEdgeLiesOnTheGivenBox) {
    CasingCanvas c = Blank(20, 20);
    const CasingFacePainter p{&c, 1.0, 0.0, 0.0, 20.0, 20.0, 1.0};
    // The stroke is inset by half its width, so its centre line runs from 2.5 to 11.5 and it fills
    // exactly columns 2 and 11.
    CasingRoundedRectStroke(p, 2, 2, 12, 12, 1.0, 0.0);
    EXPECT_EQ(c.bytes[7 * 20 + 2], 0);  // the first column inside
    EXPECT_EQ(c.bytes[7 * 20 + 1], 255);
    EXPECT_EQ(c.bytes[7 * 20 + 3], 255);
    EXPECT_EQ(c.bytes[7 * 20 + 11], 0);
    EXPECT_EQ(c.bytes[2 * 20 + 7], 0);
    EXPECT_EQ(c.bytes[7 * 20 + 7], 255);  // hollow
    // A centre line that vanishes draws nothing.
    CasingCanvas none = Blank(20, 20);
    // The box is 0.5 wide and the stroke 1, so insetting both sides by 0.5 would put the left
    // centre line at 5.5, past the right one at 5.0. The circle's radius of 0.4 is likewise
    // smaller than half the stroke.
    CasingRoundedRectStroke({&none, 1.0, 0, 0, 20, 20, 1.0}, 5, 5, 5.5, 12, 1.0, 0.0);
    EXPECT_EQ(none.bytes, Blank(20, 20).bytes);
    CasingCircleStroke({&none, 1.0, 0, 0, 20, 20, 1.0}, 10, 10, 0.4, 1.0);
    EXPECT_EQ(none.bytes, Blank(20, 20).bytes);
}

// The row-band scan of the rectangle stroke must give what scanning every pixel gives.
TEST(CasingTexture, RectangleScanMatchesTheFullScan) {
    std::mt19937 rng(7);
    // The ranges include boxes that start left of or above the canvas, run past its far edges or
    // are thinner than their stroke.
    std::uniform_real_distribution<double> pos(-5, 60), len(0.5, 50), rad(0, 12), width(0.5, 4);
    for (int n = 0; n < 60; ++n) {
        const double l = pos(rng), t = pos(rng), r = l + len(rng), b = t + len(rng);
        const double lw = width(rng), radius = rad(rng), scale = 1.0 + n % 3;
        CasingCanvas fast = Blank(150, 150);
        const CasingFacePainter p{&fast, scale, 0.5, 0.25, 100, 100, 1.0};
        CasingRoundedRectStroke(p, l, t, r, b, lw, radius);
        CasingCanvas full = Blank(150, 150);
        const double o = lw / 2, x0 = (l + 0.5) * scale + o, y0 = (t + 0.25) * scale + o;
        const double x1 = (r + 0.5) * scale - o, y1 = (b + 0.25) * scale - o;
        const double rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
        // A box too thin for its stroke must leave both canvases blank.
        if (rx > 0 && ry > 0) {
            const double rho = std::clamp(radius * scale - o, 0.0, std::min(rx, ry));
            for (int j = 0; j < 150; ++j)
                for (int i = 0; i < 150; ++i) {
                    const double qx = std::fabs(i + 0.5 - (x0 + x1) / 2) - (rx - rho);
                    const double qy = std::fabs(j + 0.5 - (y0 + y1) / 2) - (ry - rho);
                    // Signed distance to the rounded centre line: negative inside, zero on the
                    // line, positive outside.
                    const double sd = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) +
                                      std::min(std::max(qx, qy), 0.0) - rho;
                    const double c = o + 0.5 - std::fabs(sd);
                    if (c > 0)
                        full.bytes[j * 150 + i] =
                            static_cast<std::uint8_t>(std::lround((1 - std::min(c, 1.0)) * 255));
                }
        }
        ASSERT_EQ(fast.bytes, full.bytes) << n;
    }
}

TEST(CasingTexture, VentGrilleNeedsRoom) {
    CasingCanvas c = Blank(200, 100);
    const CasingFacePainter p{&c, 10.0, 0, 0, 20, 10, 1.0};  // 10 px/cm: the unit is 1 cm
    // The sizes are differences of the coordinates: 3.9 - 1 = 2.9 is just under 3 units, and 2.7 -
    // 1 = 1.7 just under 1.8.
    CasingVentGrille(p, 1, 1, 3.9, 9);                       // narrower than 3 units
    CasingVentGrille(p, 1, 1, 15, 2.7);                      // lower than 1.8 units
    EXPECT_EQ(c.bytes, Blank(200, 100).bytes);
    CasingVentGrille(p, 1, 1, 15, 9);
    EXPECT_NE(c.bytes, Blank(200, 100).bytes);
    // Rows of pitch 0.9 cm, slots 0.55 cm high: floor((8 + 0.35) / 0.9) = 9 rows, lround(14 / 4.5) = 3
    // columns.
    int slotsInColumn = 0;
    // Counts changes from light to dark going down column 30, that is at x = 3 cm. It starts at
    // row 1 because each step also reads the row above.
    for (int y = 1; y < 99; ++y)
        if (c.bytes[y * 200 + 30] < 128 && c.bytes[(y - 1) * 200 + 30] >= 128) ++slotsInColumn;
    EXPECT_EQ(slotsInColumn, 2 * 9);  // each slot has a top and a bottom edge
}

TEST(CasingTexture, PaintsTheSameOnManyThreads) {
    const BodySpec body = Body(0.6, 0.3, 0.7, 0.05, 0.02);
    const GreyImage reference = PaintCasingTexture(body, 0.12, 512, true);
    std::vector<std::thread> threads;
    // Holds int rather than bool because std::vector<bool> packs its elements into shared words,
    // and threads writing neighbouring elements would then race.
    std::vector<int> same(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t] { same[t] = PaintCasingTexture(body, 0.12, 512, true).bytes == reference.bytes; });
    // The results may be read only after the joins, which order the threads' writes before the
    // loop below.
    for (auto& th : threads) th.join();
    for (int s : same) EXPECT_EQ(s, 1);
}

}  // namespace
}  // namespace common_ketra
