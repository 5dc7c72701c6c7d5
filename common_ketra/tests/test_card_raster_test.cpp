/*
 * Pins down how a test card becomes colours, from parameters to finished bytes.
 * ResolveTestCardLayout turns parameters into a clamped layout, EvaluateCardPattern colours a
 * point from the pattern elements, and EvaluateTestCard adds text, pictures, greyscale and invert.
 * FillTestCardRows then writes rows of a region as bytes, and SampleTestCardArea averages over
 * large footprints. Most pattern tests switch on one element over black and probe points whose
 * colour can be worked out by hand. Points are in card pixels, with pixel centres at .5, and the
 * last argument of an evaluation is the filter width in pixels.
 */
#include "image/test_card_raster.h"
#include "image/test_card_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace common_ketra {
namespace {

// Gives a black card with the listed elements off, so a colour found by a test comes from what
// that test switches on. Stroke and marker sizes keep their defaults unless a test sets them.
TestCardLayout Bare(double w = 1920, double h = 1080) {
    TestCardLayout L;
    L.width = w;
    L.height = h;
    L.showBorder = L.showCentreCross = L.showCentreMarkers = L.showGrid = L.showEdgeMarkers =
        L.showDiagonals = L.showCornerMarkers = L.showRings = false;
    L.backgroundColour = {0.0, 0.0, 0.0};
    return L;
}

void ExpectRgb(const Rgb& got, const Rgb& want, double tol = 1e-9) {
    EXPECT_NEAR(got.r, want.r, tol);
    EXPECT_NEAR(got.g, want.g, tol);
    EXPECT_NEAR(got.b, want.b, tol);
}

// The four bytes are red, green, blue and alpha, with the colour already multiplied by alpha. A
// half transparent mid red is therefore {64, 0, 0, 128}, not {128, 0, 0, 128}.
std::shared_ptr<TestCardPicture> SolidPicture(int w, int h, std::array<std::uint8_t, 4> premultiplied) {
    auto pic = std::make_shared<TestCardPicture>();
    pic->width = w;
    pic->height = h;
    for (int i = 0; i < w * h; ++i)
        pic->pixels.insert(pic->pixels.end(), premultiplied.begin(), premultiplied.end());
    return pic;
}

TEST(TestCardRaster, LayoutClampsAndScales) {
    TestCardParams p;
    p.width = 0;
    p.height = -5;
    p.gridStep = 0;
    p.markerSize = 1;
    p.lineWidth = 0.1;
    p.markerOutline = -2;
    p.ringSpacing = -1;
    p.patternScale = 9;
    // Limits apply before the pattern scale, which is itself cut from 9 to 4. The line width of
    // 0.1 is first raised to 0.25 and then multiplied by 4, giving 1.0; a marker size of 1 becomes
    // 4 and then 16.
    const TestCardLayout L = ResolveTestCardLayout(p);
    EXPECT_EQ(L.width, 1);
    EXPECT_EQ(L.height, 1);
    EXPECT_DOUBLE_EQ(L.gridStep, 16);  // at least 4, times the scale clamped to 4
    EXPECT_DOUBLE_EQ(L.markerSize, 16);
    EXPECT_DOUBLE_EQ(L.lineWidth, 1.0);
    EXPECT_DOUBLE_EQ(L.markerOutline, 0);
    EXPECT_EQ(L.ringSpacing, 0);
    EXPECT_DOUBLE_EQ(L.ForViewport().lineWidth, 1.0);
    p.patternScale = 1;
    EXPECT_DOUBLE_EQ(ResolveTestCardLayout(p).ForViewport().lineWidth, 1.0);  // 0.25 raised to one pixel
    EXPECT_DOUBLE_EQ(ResolveTestCardLayout(p).lineWidth, 0.25);
}

TEST(TestCardRaster, OneByOneCardEvaluates) {
    TestCardParams p;
    p.width = p.height = 1;
    TestCardState state;
    state.layout = ResolveTestCardLayout(p);
    // On a card of one pixel the grid step and markers are far larger than the card, so elements
    // pile up on this point. The colour must still be finite and within 0 to 1.
    const Rgb c = EvaluateTestCard(state, state.layout, 0.5, 0.5, 0.75);
    for (double v : {c.r, c.g, c.b}) {
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
    }
}

TEST(TestCardRaster, CentreLinesSitOnPixelCentresOrEdges) {
    TestCardLayout L = Bare();
    L.showCentreCross = true;
    L.centreCrossColour = {1, 1, 1};
    // The row 100.5 is far from the horizontal centre line near 540, so only the vertical line can
    // colour these points.
    const auto at = [&](double x) { return EvaluateCardPattern(L, x, 100.5, 0.75).r; };
    for (double width : {1.0, 3.0}) {  // odd strokes: x = floor(960) + 0.5
        L.lineWidth = width;
        EXPECT_DOUBLE_EQ(at(960.5), 1.0) << width;
        // This is the first pixel centre outside the stroke: 959.5 for width 1 and 958.5 for width
        // 3. It lies half a pixel past the edge, while a filter of 0.75 reaches only 0.375, so
        // nothing may bleed into it.
        EXPECT_DOUBLE_EQ(at(960.5 - (width + 1) / 2), 0.0) << width;
    }
    L.lineWidth = 2.0;  // even: x = round(960) = 960, two pixels either side
    EXPECT_DOUBLE_EQ(at(959.5), 1.0);
    EXPECT_DOUBLE_EQ(at(960.5), 1.0);
    EXPECT_DOUBLE_EQ(at(958.5), 0.0);
    EXPECT_DOUBLE_EQ(at(961.5), 0.0);
}

TEST(TestCardRaster, GridPassesThroughTheCentre) {
    TestCardLayout L = Bare();
    L.showGrid = true;
    // Lines are counted outwards from the centre at (960.5, 540.5), not from the card's corner.
    // The columns are then 60.5, 160.5 and so on, and x = 110.5 is midway between two of them. The
    // row 300.3 is about 40 pixels from the nearest grid row.
    L.gridStep = 100;
    EXPECT_DOUBLE_EQ(EvaluateCardPattern(L, 60.5, 300.3, 0.75).r, 1.0);  // 960.5 - 900
    EXPECT_DOUBLE_EQ(EvaluateCardPattern(L, 110.5, 300.3, 0.75).r, 0.0);
    EXPECT_DOUBLE_EQ(EvaluateCardPattern(L, 110.5, 340.5, 0.75).r, 1.0);  // 540.5 - 200
}

TEST(TestCardRaster, RingsCycleRedGreenBlueAndStopPastTheCorners) {
    TestCardLayout L = Bare();
    L.showRings = true;
    L.gridStep = 100;
    L.ringSpacing = 1;  // every second grid step: 200 px apart
    const Rgb expected[] = {L.ringColour1, L.ringColour2, L.ringColour3, L.ringColour1};
    for (int i = 1; i <= 4; ++i)
        ExpectRgb(EvaluateCardPattern(L, 960 + 200.0 * i, 540, 0.75), expected[i - 1]);
    ExpectRgb(EvaluateCardPattern(L, 960 + 300, 540, 0.75), {0, 0, 0});
    // Spacing 0 puts a ring on every grid step. The radius of 300, empty a moment ago, now carries
    // ring 3 and so the third colour.
    L.ringSpacing = 0;
    ExpectRgb(EvaluateCardPattern(L, 960 + 300, 540, 0.75), L.ringColour3);
    // Half diagonal 1101.5 over 200 px: rings up to number 6; ring 7 at 1400 px is never drawn.
    L.ringSpacing = 1;
    // Both points, x = 2160 and x = 2360, are beyond the card's width of 1920. EvaluateCardPattern
    // does not cut the pattern at the card's edge, so the missing ring 7 is due to the ring count
    // alone.
    ExpectRgb(EvaluateCardPattern(L, 960 + 1200, 540, 0.75), L.ringColour3);
    ExpectRgb(EvaluateCardPattern(L, 960 + 1400, 540, 0.75), {0, 0, 0});
}

TEST(TestCardRaster, DiagonalsRunCornerToCorner) {
    TestCardLayout L = Bare(200, 100);
    L.showDiagonals = true;
    L.diagonalColour = {0, 0, 1};
    // The diagonals are y = x / 2 and y = 100 - x / 2, which cross at (100, 50). At x = 40 they
    // pass through 20 and 80, which leaves y = 50 well clear of both.
    ExpectRgb(EvaluateCardPattern(L, 100, 50, 0.75), {0, 0, 1});
    ExpectRgb(EvaluateCardPattern(L, 40, 20, 0.75), {0, 0, 1});  // top-left to bottom-right
    ExpectRgb(EvaluateCardPattern(L, 40, 80, 0.75), {0, 0, 1});  // bottom-left to top-right
    ExpectRgb(EvaluateCardPattern(L, 40, 50, 0.75), {0, 0, 0});
}

TEST(TestCardRaster, TriangleDistanceSigns) {
    // A right triangle with legs on the axes. The distance is negative inside, zero on an edge and
    // positive outside. (1, 1) is one unit from both legs, and (-3, -4) is nearest the corner at
    // the origin, at the 3-4-5 distance.
    const CardPoint a{0, 0}, b{10, 0}, c{0, 10};
    EXPECT_DOUBLE_EQ(TriangleSignedDistance({5, 0}, a, b, c), 0.0);
    EXPECT_DOUBLE_EQ(TriangleSignedDistance({1, 1}, a, b, c), -1.0);
    EXPECT_DOUBLE_EQ(TriangleSignedDistance({5, -3}, a, b, c), 3.0);
    EXPECT_DOUBLE_EQ(TriangleSignedDistance({-3, -4}, a, b, c), 5.0);  // nearest the corner
    // The winding does not matter.
    EXPECT_DOUBLE_EQ(TriangleSignedDistance({1, 1}, a, c, b), -1.0);
}

TEST(TestCardRaster, PointOnAMarkerEdgeIsHalfFilled) {
    TestCardLayout L = Bare();
    L.showCentreMarkers = true;
    L.markerSize = 60;
    L.markerOutline = 1;
    L.markerOutlineColour = {1, 1, 1};
    L.centreMarkerColour = {0, 0, 1};
    const double aa = 2.0;
    // Top marker: tip (960.5, 0), base from 940.5 to 980.5 at y = 60.
    const Rgb onBase = EvaluateCardPattern(L, 960.5, 60, aa);
    // Here 1 / 2 + 0.5 gives 1, so the outline fully covers the black. The marker's fill goes on
    // top of it at half strength, because the point lies exactly on the edge: white mixed half
    // with blue gives (0.5, 0.5, 1). Swapping the two blends would give plain white.
    const double outline = std::clamp(L.markerOutline / aa + 0.5, 0.0, 1.0);
    const Rgb afterOutline = BlendRgb({0, 0, 0}, {1, 1, 1}, outline);
    ExpectRgb(onBase, BlendRgb(afterOutline, {0, 0, 1}, 0.5));
    ExpectRgb(EvaluateCardPattern(L, 960.5, 30, aa), {0, 0, 1});  // inside
    ExpectRgb(EvaluateCardPattern(L, 900.5, 30, aa), {0, 0, 0});  // beside it
    // Left marker: tip (0, 540.5).
    ExpectRgb(EvaluateCardPattern(L, 30, 540.5, aa), {0, 0, 1});
}

TEST(TestCardRaster, EdgeAndCornerMarkersSitInTheBands) {
    TestCardLayout L = Bare();
    L.showEdgeMarkers = true;
    L.edgeMarkerColour = {1, 0, 1};
    L.gridStep = 100;
    L.markerSize = 60;                                               // edge markers are half as long: 30
    ExpectRgb(EvaluateCardPattern(L, 60.5, 10, 0.75), {1, 0, 1});    // grid column 60.5, top edge
    ExpectRgb(EvaluateCardPattern(L, 60.5, 1075, 0.75), {1, 0, 1});  // bottom edge
    ExpectRgb(EvaluateCardPattern(L, 60.5, 40, 0.75), {0, 0, 0});    // past the tip length
    ExpectRgb(EvaluateCardPattern(L, 5, 440.5, 0.75), {1, 0, 1});    // grid row on the left edge

    TestCardLayout C = Bare();
    C.showCornerMarkers = true;
    // Corner markers have no colour of their own in this layout; they take the one of the centre
    // markers.
    C.centreMarkerColour = {0, 1, 0};
    // A corner marker points towards the card's centre, so it follows a slope of 1080 / 1920. At x
    // = 8 that slope gives y = 4.5, close to the point probed, whereas (50, 2) hugs the top edge
    // and misses the marker.
    ExpectRgb(EvaluateCardPattern(C, 8, 5, 0.75), {0, 1, 0});  // along the corner's diagonal
    ExpectRgb(EvaluateCardPattern(C, 1912, 1075, 0.75), {0, 1, 0});
    ExpectRgb(EvaluateCardPattern(C, 50, 2, 0.75), {0, 0, 0});
}

TEST(TestCardRaster, BorderThenGreyscaleAndInvertComeLast) {
    TestCardState state;
    state.layout = Bare(100, 100);
    state.layout.showBorder = true;
    state.layout.borderColour = {1, 0, 1};
    ExpectRgb(EvaluateTestCard(state, state.layout, 0.5, 50, 0.75), {1, 0, 1});
    ExpectRgb(EvaluateTestCard(state, state.layout, 3, 50, 0.75), {0, 0, 0});
    // Invert acts on the finished colour, border included: magenta (1, 0, 1) turns into green (0,
    // 1, 0).
    state.invert = true;
    ExpectRgb(EvaluateTestCard(state, state.layout, 0.5, 50, 0.75), {0, 1, 0});
    state.invert = false;
    state.greyscale = true;
    // Greyscale weighs the channels with the Rec. 709 factors. Magenta has no green, so only the
    // red and blue weights add up, to 0.2848.
    const double luma = 0.2126 + 0.0722;
    ExpectRgb(EvaluateTestCard(state, state.layout, 0.5, 50, 0.75), {luma, luma, luma});
}

TEST(TestCardRaster, PicturesLieBetweenTextLayersFourAndFive) {
    TestCardState state;
    state.layout = Bare(100, 100);
    // A text layer of full coverage over the whole card.
    auto cov = std::make_shared<TextCoverage>();
    cov->ok = true;
    cov->width = cov->height = 100;
    cov->coverage.assign(100 * 100, 255);
    TestCardTextLayer text;
    text.active = true;
    text.coverage = cov;
    // The ink box is inclusive, so a buffer 100 pixels wide ends at 99.
    text.inkLeft = text.inkTop = 0;
    text.inkRight = text.inkBottom = 99;
    text.textColour = {0, 1, 0};
    state.textLayers.assign(8, TestCardTextLayer());
    TestCardPictureLayer pic;
    pic.active = true;
    pic.left = pic.top = 20;
    pic.width = pic.height = 40;
    pic.picture = SolidPicture(2, 2, {255, 0, 0, 255});
    state.pictureLayers = {pic};

    // Text and picture both cover (40, 40) completely, so the colour there tells which was drawn
    // last. Moving the same text from index 4 to 5 flips the result.
    state.textLayers[4] = text;
    ExpectRgb(EvaluateTestCard(state, state.layout, 40, 40, 0.75), {1, 0, 0});  // picture above line 4
    state.textLayers[4] = TestCardTextLayer();
    state.textLayers[5] = text;
    ExpectRgb(EvaluateTestCard(state, state.layout, 40, 40, 0.75), {0, 1, 0});  // line 5 above the picture
    // The picture's box spans 20 to 60, so this point shows the text with no picture beneath it.
    ExpectRgb(EvaluateTestCard(state, state.layout, 90, 90, 0.75), {0, 1, 0});
}

TEST(TestCardRaster, PictureBlendRemovesPremultiplicationAndCanLinearise) {
    TestCardState state;
    state.layout = Bare(100, 100);
    TestCardPictureLayer pic;
    pic.active = true;
    pic.left = pic.top = 0;
    pic.width = pic.height = 100;
    pic.picture = SolidPicture(4, 4, {64, 0, 0, 128});  // straight red 0.5 at alpha 128
    pic.opacity = 1.0;
    state.pictureLayers = {pic};
    // Dividing 64 by the alpha of 128 restores the straight red of 0.5, which is then blended over
    // black with weight 128 / 255, giving about 0.251.
    const double k = 128 / 255.0;
    ExpectRgb(EvaluateTestCard(state, state.layout, 50, 50, 0.75), {0.5 * k, 0, 0});
    state.linearPictures = true;
    // The sRGB curve has to be applied to the straight colour, before the alpha weight. That gives
    // 0.214 * 0.502, about 0.107; decoding the already weighted 0.251 would give only about 0.051.
    ExpectRgb(EvaluateTestCard(state, state.layout, 50, 50, 0.75), {SRGBToLinear(0.5) * k, 0, 0});
    // Transparent parts leave the card visible; outside the box nothing is drawn.
    state.pictureLayers[0].picture = SolidPicture(4, 4, {0, 0, 0, 0});
    ExpectRgb(EvaluateTestCard(state, state.layout, 50, 50, 0.75), {0, 0, 0});
}

TEST(TestCardRaster, StrayPointsAndSettingsDoNoHarm) {
    TestCardParams p;
    p.lineWidth = std::nan("");
    p.markerOutline = std::nan("");
    TestCardState state;
    state.layout = ResolveTestCardLayout(p);
    auto cov = std::make_shared<TextCoverage>();
    cov->ok = true;
    cov->width = cov->height = 4;
    cov->coverage.assign(16, 255);
    TestCardTextLayer text;
    text.active = true;
    text.coverage = cov;
    text.inkRight = text.inkBottom = 3;
    state.textLayers = {text};
    TestCardPictureLayer pic;
    pic.active = true;
    pic.width = pic.height = 10;
    pic.picture = SolidPicture(2, 2, {1, 2, 3, 255});
    state.pictureLayers = {pic};
    state.pictureLayerIndex = 0;
    const double nan = std::nan("");
    // The results are not compared; the calls only have to finish. The last point, (2, 2), is an
    // ordinary one that lands on both the text and the picture.
    for (const auto& [x, y] :
         std::vector<std::pair<double, double>>{{nan, 5}, {5, nan}, {1e300, -1e300}, {2, 2}})
        EvaluateTestCard(state, state.layout, x, y, 0.75);
    TestCardRegion region;
    region.width = region.height = 8;
    region.u1 = nan;
    // The bytes start at 7, so a 0 afterwards proves that black was written and the pixel was not
    // just skipped. With u1 not a number, no column has a usable position on the card.
    std::vector<std::uint8_t> px(8 * 8 * 3, 7);
    FillTestCardRows(state, region, 0, 8, px.data());
    EXPECT_EQ(px[0], 0);  // outside the card
    // Converting NaN or 1e300 to an integer is undefined in C++, so such coordinates must be
    // turned away before they become a buffer index.
    EXPECT_EQ(SampleCoverageBilinear(cov->coverage, 4, 4, 1e300, nan), 0.0);
}

TEST(TestCardRaster, CoverageSamplingIsBilinearWithZeroOutside) {
    // Two full pixels lie on one diagonal of a 2 by 2 buffer. Pixel centres are at 0.5 and 1.5, so
    // (0.5, 0.5) reads one pixel exactly, and (1, 1) averages all four to 0.5.
    const std::vector<std::uint8_t> buf = {255, 0, 0, 255};
    EXPECT_DOUBLE_EQ(SampleCoverageBilinear(buf, 2, 2, 0.5, 0.5), 1.0);
    EXPECT_DOUBLE_EQ(SampleCoverageBilinear(buf, 2, 2, 1.0, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(SampleCoverageBilinear(buf, 2, 2, 1.0, 1.0), 0.5);
    EXPECT_DOUBLE_EQ(SampleCoverageBilinear(buf, 2, 2, 0.0, 0.5), 0.5);  // half of the tap lies outside
    EXPECT_DOUBLE_EQ(SampleCoverageBilinear(buf, 2, 2, -5, 0.5), 0.0);
}

TEST(TestCardRaster, CoverageSamplingInsideAgreesWithTheBorderTaps) {
    // Interior points take a path without per-tap bounds; it must give the very bits of the bounded taps.
    const std::int32_t w = 5, h = 4;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(w) * h);
    // The factor 97 is odd, so the 20 bytes are all different and a tap read from the wrong cell
    // changes the result.
    for (std::size_t k = 0; k < buf.size(); ++k) buf[k] = static_cast<std::uint8_t>((k * 97 + 13) % 256);
    const auto bounded = [&](double dx, double dy) {
        const double fi = std::floor(dx - 0.5), fj = std::floor(dy - 0.5);
        const double fx = dx - 0.5 - fi, fy = dy - 0.5 - fj;
        const auto tap = [&](double c, double r) -> double {
            if (c < 0 || r < 0 || c >= w || r >= h) return 0.0;
            return buf[static_cast<std::size_t>(r) * w + static_cast<std::size_t>(c)] / 255.0;
        };
        // The comparison below is exact, and floating-point sums depend on their order. The order
        // of these factors and terms is therefore part of what the sampler must keep.
        return tap(fi, fj) * (1 - fx) * (1 - fy) + tap(fi + 1, fj) * fx * (1 - fy) +
               tap(fi, fj + 1) * (1 - fx) * fy + tap(fi + 1, fj + 1) * fx * fy;
    };
    // The scan starts and ends 0.75 outside the buffer, so it covers points with all taps outside,
    // taps on both sides of a border, and all taps inside.
    for (double dy = -0.75; dy <= h + 0.75; dy += 0.3125) {
        for (double dx = -0.75; dx <= w + 0.75; dx += 0.2875) {
            EXPECT_EQ(SampleCoverageBilinear(buf, w, h, dx, dy), bounded(dx, dy)) << dx << ", " << dy;
        }
    }
}

TEST(TestCardRaster, RoundingMatchesTheLibrary) {
    const double big = 4503599627370496.0;  // 2^52
    // These values break simple ways of rounding. Adding 0.5 to 0.49999999999999994, the largest
    // double below one half, already yields 1, though the answer is 0. From 2^52 upwards doubles
    // have no fraction left and must pass through unchanged.
    const double cases[] = {0.0,
                            -0.0,
                            0.3,
                            -0.3,
                            0.5,
                            -0.5,
                            0.49999999999999994,
                            1.5,
                            2.5,
                            -2.5,
                            1e15 + 0.5,
                            big - 0.5,
                            -(big - 0.5),
                            big,
                            1e300,
                            -7.75,
                            3.0,
                            std::nextafter(0.5, 1.0),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
    for (const double v : cases) {
        const double ours = card_steps::RoundHalfAway(v), library = std::round(v);
        EXPECT_EQ(ours, library) << v;
        // Equality treats 0.0 and -0.0 as the same, so the sign is checked apart: -0.3 must round
        // to -0.0.
        EXPECT_EQ(std::signbit(ours), std::signbit(library)) << v;
    }
    EXPECT_TRUE(std::isnan(card_steps::RoundHalfAway(std::numeric_limits<double>::quiet_NaN())));
}

TEST(TestCardRaster, AreaSamplingAveragesLargeFootprints) {
    TestCardState state;
    state.layout = Bare(200, 200);
    state.layout.showGrid = true;
    state.layout.gridStep = 20;
    // A footprint of 4 fits in one filter, so the area sample is a single evaluation at the point
    // itself.
    ExpectRgb(SampleTestCardArea(state, 57, 63, 4), EvaluateTestCard(state, state.layout, 57, 63, 4));
    // f = 20: three by three samples of step 20 / 3, each with a filter of 20 / 3.
    const double f = 20, t = f / 3;
    Rgb sum;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const Rgb c = EvaluateTestCard(state, state.layout, 57 - f / 2 + (j + 0.5) * t,
                                           63 - f / 2 + (i + 0.5) * t, t);
            sum = {sum.r + c.r / 9, sum.g + c.g / 9, sum.b + c.b / 9};
        }
    ExpectRgb(SampleTestCardArea(state, 57, 63, f), sum, 1e-12);
    const std::pair<double, double> clamps[] = {{0, 0.75}, {3, 3}, {100, 8}, {std::nan(""), 0.75}};
    for (const auto& [in, out] : clamps) EXPECT_DOUBLE_EQ(ClampCardFootprint(in), out);
}

TEST(TestCardRaster, RegionOutsideTheCardIsBlack) {
    TestCardParams params;
    TestCardState state;
    state.layout = ResolveTestCardLayout(params);
    // The gobo-style window (-0.25, 0)..(1.25, 1) on 300 columns: 50 black columns on each side.
    TestCardRegion region;
    region.width = 300;
    region.height = 20;
    region.sRGB = 1;
    region.u0 = -0.25;
    region.u1 = 1.25;
    std::vector<std::uint8_t> px(300 * 20 * 3, 7);
    // A column counts as inside by its centre. Each is 1.5 / 300 = 0.005 wide, so column 49 is at
    // u = -0.0025 and black, while column 50 is at 0.0025 and on the card.
    FillTestCardRows(state, region, 0, 20, px.data());
    const auto isBlack = [&](int r, int k) {
        const std::uint8_t* p = &px[(r * 300 + k) * 3];
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    };
    for (int r : {0, 10, 19}) {
        for (int k = 0; k < 50; ++k) EXPECT_TRUE(isBlack(r, k)) << k;
        for (int k = 250; k < 300; ++k) EXPECT_TRUE(isBlack(r, k)) << k;
        EXPECT_FALSE(isBlack(r, 50));
        EXPECT_FALSE(isBlack(r, 249));
    }
    // u0 = -0.5, u1 = 1.5 blacks the left and right quarters; four channels get an opaque alpha.
    region.u0 = -0.5;
    region.u1 = 1.5;
    region.width = 200;
    region.channels = 4;
    std::vector<std::uint8_t> rgba(200 * 20 * 4, 7);
    // The row range is half open, so only row 5 is filled. The pointer is to the start of the
    // whole image, not to the first row wanted, which lets separate row ranges share one buffer.
    FillTestCardRows(state, region, 5, 6, rgba.data());
    for (int k = 0; k < 200; ++k) {
        const std::uint8_t* p = &rgba[(5 * 200 + k) * 4];
        EXPECT_EQ(p[3], 255);
        EXPECT_EQ(p[0] == 0 && p[1] == 0 && p[2] == 0, k < 50 || k >= 150) << k;
    }
    EXPECT_EQ(rgba[0], 7);  // rows outside the range are untouched
    // Degenerate requests fill nothing.
    region.channels = 2;
    // Two channels are neither RGB nor RGBA, so the call must leave the buffer as it is.
    FillTestCardRows(state, region, 0, 20, rgba.data());
    EXPECT_EQ(rgba[0], 7);
    FillTestCardRows(state, region, 0, 20, nullptr);
}

TEST(TestCardRaster, RegionBytesAreLinearOrSrgbEncoded) {
    TestCardState state;
    state.layout = Bare(100, 100);
    state.layout.backgroundColour = {0.25, 0.5, 1.0};
    TestCardRegion region;
    region.width = region.height = 4;
    std::vector<std::uint8_t> px(4 * 4 * 3);
    FillTestCardRows(state, region, 0, 4, px.data());
    // Linear bytes are the value times 255, rounded: 63.75 becomes 64 and 127.5 becomes 128. With
    // sRGB set, 0.25 is first encoded to about 0.537, which gives 137. The card is one flat
    // colour, so the first pixel stands for the rest.
    EXPECT_EQ(px[0], 64);
    EXPECT_EQ(px[1], 128);
    EXPECT_EQ(px[2], 255);
    region.sRGB = 1;
    FillTestCardRows(state, region, 0, 4, px.data());
    EXPECT_EQ(px[0], 137);
    EXPECT_EQ(px[1], 188);
    EXPECT_EQ(px[2], 255);
}

TEST(TestCardRaster, SrgbTableLookups) {
    // Inputs outside 0 to 1 are held to the ends, and the ends are exact, so black and white
    // survive the conversion unchanged.
    EXPECT_EQ(SRGBToLinear(-1.0), 0.0);
    EXPECT_EQ(SRGBToLinear(2.0), 1.0);
    EXPECT_NEAR(SRGBToLinear(0.5), 0.2140, 1e-3);
    EXPECT_EQ(SRGBEncodeByte(0.0), 0);
    EXPECT_EQ(SRGBEncodeByte(1.0), 255);
}

TEST(TestCardRaster, GoboGeometry) {
    const struct {
        double side;
        int cardWidth;
        bool render;
        int edge;
    } edges[] = {{0.5, 1920, false, 960}, {0.01, 1920, true, 256}, {10, 4000, true, 8192},
                 {10, 4000, false, 2048}, {1.0, 4, true, 256},     {0.2, 1920, true, 384}};
    // The edge is the side times the card's width, held within limits that depend on the render
    // flag. 0.5 * 1920 = 960 passes as it is, 0.01 * 1920 = 19.2 is raised to 256, and 40000 is
    // cut to 8192 for a render or 2048 otherwise.
    for (const auto& e : edges) EXPECT_EQ(GoboEdge(e.side, e.cardWidth, e.render), e.edge) << e.side;
    EXPECT_EQ(GoboEdge(std::nan(""), 1920, true), 256);

    const GoboRecord gobo{0.5, 0.1, 0.2};
    // The side is a share of the card's width, so its height in v is the side divided by the
    // aspect: 0.2 + 0.5 / 2 = 0.45 further down. An aspect of zero or less counts as 1, which
    // avoids a division by zero and a flipped window.
    for (double aspect : {0.0, -2.0}) {
        const CardRect r = GoboWindow(gobo, aspect);
        EXPECT_DOUBLE_EQ(r.u1, 0.6);
        EXPECT_DOUBLE_EQ(r.v1, 0.7);
    }
    EXPECT_DOUBLE_EQ(GoboWindow(gobo, 2.0).v1, 0.45);
}

TEST(TestCardRaster, PreviewTextureSize) {
    // The argument is a power of two, so 10 stands for 1024. Values such as 0 and 15 fall back to
    // 4096.
    EXPECT_EQ(GLImageSizeLimit(10), 1024);
    EXPECT_EQ(GLImageSizeLimit(14), 16384);
    EXPECT_EQ(GLImageSizeLimit(0), 4096);
    EXPECT_EQ(GLImageSizeLimit(15), 4096);
    // The longer side is fitted to the limit and the other follows in proportion: 1080 * 1024 /
    // 1920 = 576. When the last flag is true, a card that already fits keeps its size.
    EXPECT_EQ(FitGLImageSize(1920, 1080, 1024, false), (ImageSize{1024, 576}));
    EXPECT_EQ(FitGLImageSize(1920, 1080, 4096, true), (ImageSize{1920, 1080}));
    EXPECT_EQ(FitGLImageSize(1920, 1080, 4096, false), (ImageSize{4096, 2304}));  // small cards are scaled up
    // In proportion the height would be 0.2 pixels; it is kept at 1 so that the texture is never
    // empty.
    EXPECT_EQ(FitGLImageSize(5000, 1, 1024, true), (ImageSize{1024, 1}));
}

}  // namespace
}  // namespace common_ketra
