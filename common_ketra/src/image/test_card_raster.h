// The numbered test card as a function from a card point (card pixels, y down) to a colour: the resolved
// layout, the procedural pattern, the text and picture layers on top, area sampling, the 8-bit region fill,
// the two sRGB tables and the gobo texture geometry.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/rgb.h"
#include "image/test_card_params.h"
#include "image/text_raster.h"

namespace common_ketra {

struct TestCardLayout {
    double width = 1920.0;
    double height = 1080.0;
    double lineWidth = 1.0;
    double gridStep = 100.0;
    std::int32_t ringSpacing = 1;
    double markerSize = 60.0;
    double markerOutline = 1.0;
    bool showBorder = true;
    bool showCentreCross = true;
    bool showCentreMarkers = true;
    bool showGrid = true;
    bool showEdgeMarkers = true;
    bool showDiagonals = true;
    bool showCornerMarkers = true;
    bool showRings = true;
    Rgb backgroundColour{0.25, 0.25, 0.25};
    Rgb borderColour{1.0, 0.0, 1.0};
    Rgb centreCrossColour{1.0, 0.0, 1.0};
    Rgb gridColour{1.0, 1.0, 1.0};
    Rgb centreMarkerColour{0.0, 0.0, 1.0};
    Rgb markerOutlineColour{1.0, 1.0, 1.0};
    Rgb edgeMarkerColour{1.0, 0.0, 1.0};
    Rgb diagonalColour{0.0, 0.0, 1.0};
    Rgb ringColour1{1.0, 0.0, 0.0};
    Rgb ringColour2{0.0, 1.0, 0.0};
    Rgb ringColour3{0.0, 0.0, 1.0};

    // A copy whose lines are at least one pixel wide.
    TestCardLayout ForViewport() const;
};

struct TestCardTextLayer {
    bool active = false;
    std::shared_ptr<const TextCoverage> coverage;
    std::int32_t inkLeft = 0, inkTop = 0, inkRight = -1, inkBottom = -1;
    Rgb textColour{1.0, 1.0, 1.0};
    Rgb haloColour{0.0, 0.0, 0.0};
    double textAlpha = 1.0;
    double haloAlpha = 1.0;
};

// A decoded and reduced picture; colour bytes premultiplied by alpha / 255.
struct TestCardPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width x height x 4, rows top first
};

struct TestCardPictureLayer {
    bool active = false;
    double left = 0.0, top = 0.0;
    double width = 0.0, height = 0.0;  // placed size in card pixels
    std::shared_ptr<const TestCardPicture> picture;
    double opacity = 1.0;
};

struct TestCardState {
    TestCardLayout layout;
    bool greyscale = false;
    bool invert = false;
    bool linearPictures = false;
    std::vector<TestCardTextLayer> textLayers;
    std::vector<TestCardPictureLayer> pictureLayers;
    std::int64_t pictureLayerIndex = 5;
};

struct TestCardRegion {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t viewportStyle = 0;  // 1: lines of at least one pixel and a wider filter
    std::int32_t sRGB = 0;           // 1: encode the output to sRGB
    double u0 = 0.0, v0 = 0.0, u1 = 1.0, v1 = 1.0;
    std::int32_t channels = 3;  // 3 RGB or 4 RGBA; other counts fill nothing
};

struct CardPoint {
    double x = 0.0, y = 0.0;
};

TestCardLayout ResolveTestCardLayout(const TestCardParams& params);

// Signed distance to a triangle's edges, negative inside.
double TriangleSignedDistance(CardPoint p, CardPoint a, CardPoint b, CardPoint c);
double SampleCoverageBilinear(const std::vector<std::uint8_t>& buffer, std::int32_t width,
                              std::int32_t height, double dx, double dy);

Rgb EvaluateCardPattern(const TestCardLayout& layout, double x, double y, double aa);
Rgb EvaluateTestCard(const TestCardState& state, const TestCardLayout& patternLayout, double x, double y,
                     double aa);
Rgb SampleTestCardArea(const TestCardState& state, double x, double y, double footprint);
// The footprint clamped to 0.75..8 card pixels (not a number: 0.75).
inline double ClampCardFootprint(double footprint) {
    if (!(footprint >= 0.75)) return 0.75;
    return 8.0 < footprint ? 8.0 : footprint;
}

// The pattern layout and filter width of a region fill: the viewport variant of the state's layout and a
// filter of 2.5 to 8 card pixels with viewportStyle 1, else the state's layout and 0.75 to 8.
struct RegionFilter {
    TestCardLayout layout;
    double aa = 0.75;
};
RegionFilter TestCardRegionFilter(const TestCardState& state, const TestCardRegion& region);

// Fills rows [firstRow, endRow) of the region; rows are contiguous with a stride of width x channels. Every
// pixel gets the bytes of EvaluateTestCard at its card point: each row starts as the background and only
// the spans where an element can cover a pixel are evaluated, element by element. Disjoint row ranges may
// be filled by different threads at once.
void FillTestCardRows(const TestCardState& state, const TestCardRegion& region, std::int32_t firstRow,
                      std::int32_t endRow, std::uint8_t* pixels);

double SRGBToLinear(double x);
// Byte of the sRGB encoding of a linear value through the 4096-entry table.
std::uint8_t SRGBEncodeByte(double linear);

struct GoboRecord {
    double side = 1.0;
    double u0 = 0.0;
    double v0 = 0.0;
};

struct CardRect {
    double u0 = 0.0, v0 = 0.0, u1 = 1.0, v1 = 1.0;
};

CardRect GoboWindow(const GoboRecord& gobo, double aspect);
std::int32_t GoboEdge(double side, std::int32_t cardWidth, bool forRender);

// Longer side of the preview texture for a size exponent: 2^exponent for 1..14, else 4096.
std::int32_t GLImageSizeLimit(std::int32_t exponent);
struct ImageSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const ImageSize& o) const = default;
};
// Keeps the size when `keep` is set and it fits the limit; otherwise scales the longer side to the limit.
ImageSize FitGLImageSize(std::int32_t width, std::int32_t height, std::int32_t limit, bool keep);

}  // namespace common_ketra
