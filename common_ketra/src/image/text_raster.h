// One line of UTF-8 text rasterised into an 8-bit coverage buffer with an optional halo, placed inside a
// target image, and its blend into 4-byte pixels. Fonts are TrueType files held in memory.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/rgb.h"

struct stbtt_fontinfo;

namespace common_ketra {

// Largest coverage buffer (pixels) one line may take; a larger request is drawn smaller and flagged.
inline constexpr std::int64_t kMaxTextRasterPixels = std::int64_t{1} << 26;

struct TextStyle {
    std::string text;         // UTF-8
    double size = 0.05;       // font pixel size as a fraction of the target width
    double inkHeight = 0.0;   // > 0: ink height as a fraction of the target height
    double haloScale = 0.0;   // > 0: halo radius as a fraction of the font pixel size, at most 64 px
    double alignX = 0.0;      // placement of the ink in the free space, 0 left .. 1 right
    double alignY = 0.0;      // 0 top .. 1 bottom
    double haloPixels = 0.0;  // halo radius in pixels when haloScale is not > 0
    double opacity = 1.0;     // not > 0 draws nothing
    Rgb textColour{1.0, 1.0, 1.0};
    Rgb haloColour{0.0, 0.0, 0.0};
};

struct TextCoverage {
    bool ok = false;                     // a buffer with ink was produced
    std::int32_t x = 0, y = 0;           // top-left of the buffer in the target (may be negative)
    std::int32_t width = 0, height = 0;  // buffer size
    std::vector<std::uint8_t> coverage;  // width x height, top row first
    std::vector<std::uint8_t> halo;      // same size, or empty without a halo
    Rgb textColour{1.0, 1.0, 1.0};
    Rgb haloColour{0.0, 0.0, 0.0};
    double opacity = 1.0;
    // The request would have exceeded kMaxTextRasterPixels and was rasterised at a smaller size.
    bool capped = false;
};

// Code points of a UTF-8 text: a sequence cut off by the end of the text ends the decoding, a broken
// sequence skips its lead byte only; overlong forms and ranges are not checked.
std::vector<std::uint32_t> DecodeTextCodePoints(std::string_view text);
// One step of that decoding from byte `at`: false where the decoding ends; else `at` moves on and `produced`
// tells whether a code point (`codePoint`) came out or a broken lead byte was skipped.
bool DecodeTextStep(std::string_view text, std::size_t& at, std::uint32_t& codePoint, bool& produced);

// Pen advance of the code points in pixels at the given scale, kerning included.
double MeasureText(const stbtt_fontinfo& font, const std::vector<std::uint32_t>& codePoints, double scale);

TextCoverage RenderTextCoverage(const TextStyle& style, std::int32_t targetWidth, std::int32_t targetHeight,
                                const std::uint8_t* fontBytes, std::int32_t fontByteCount);

// Fills `halo` (width x height bytes) with a disc of the given radius around the ink (coverage >= 128)
// inside the inclusive rectangle, by an exact Euclidean distance transform.
void AddTextHalo(const std::vector<std::uint8_t>& coverage, std::int32_t width, std::int32_t height,
                 double radius, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                 std::vector<std::uint8_t>& halo);

// Blends the halo, then the text, into 4-byte pixels (red, green, blue, alpha); alpha is left as it was.
void BlitCoverageRgba(const TextCoverage& text, std::span<std::uint8_t> target, std::int32_t targetWidth,
                      std::int32_t targetHeight);

}  // namespace common_ketra
