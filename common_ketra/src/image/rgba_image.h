// The plain in-memory image and the small generated images handed to the host as textures: tiles, the
// beam-fade ramp, the name band, white icons and the RGB form of a grey picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/text_raster.h"

namespace common_ketra {

struct RgbaImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t channels = 4;         // 3 (RGB) or 4 (RGBA)
    std::vector<std::uint8_t> pixels;  // width x height x channels, top row first

    bool IsEmpty() const { return width < 1 || height < 1 || pixels.empty(); }
};

struct GreyImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> bytes;  // one grey value per pixel, top row first
};

RgbaImage BuildScreenFillTileImage();
RgbaImage BuildIcSolidTileImage(std::int32_t channels);
// trunc(clamp(fraction, 0, 1) x 100 + 0.5); 0 for NaN.
std::int32_t FractionToPercent(double fraction);
RgbaImage BuildBeamFadeRampImage(const std::vector<double>& ramp, double fade);
std::int32_t PowerOfTwoEdge(std::int32_t n);

// The text coverage of a name band: the name, losing characters from the front while its ink stays lower
// than about half the band height (at most 128 of them), as RenderTextCoverage draws it. Its cost follows
// what the band shows: a name far wider than the band costs the glyphs within its width, and a walk over
// the name's metrics (name_band_text.cpp).
TextCoverage FitNameBandText(const std::string& name, std::int32_t textWidth, std::int32_t height,
                             const std::uint8_t* fontBytes, std::int32_t fontByteCount);
// Glyphs the name bands of the process have rasterised (tests of what a band costs).
std::int64_t NameBandGlyphsRasterised();
RgbaImage RenderNameBandImage(const std::string& name, std::int32_t width, std::int32_t height,
                              std::int32_t margin, const std::uint8_t* fontBytes, std::int32_t fontByteCount,
                              std::int32_t channels, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

RgbaImage BuildWhiteIconImage(const std::uint8_t* mask, std::int32_t maskWidth, std::int32_t maskHeight,
                              std::int32_t size);
RgbaImage GreyToRgbImage(const GreyImage& grey, std::int32_t channels, bool bottomRowFirst);

// sRGB decoding (IEC 61966-2-1) without a table.
double SRGBToLinearExact(double x);
// The same as a plain function pointer target for callers that take one.
double SRGBToLinearExactThunk(double x);

}  // namespace common_ketra
