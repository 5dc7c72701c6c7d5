// The clip map's blending of a colour over runs of bytes: each byte d takes (s x a + d x (255 - a) + 127)
// / 255 rounded down for its alpha a (0 to 255) and colour byte s, exactly as pixel by pixel, in vector
// kernels picked once by what the processor offers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace cinema::detail {

// x / 255 rounded down, exact for 0 <= x < 65535 (every sum of two byte products plus 127).
inline std::uint32_t Div255(std::uint32_t x) {
    return (x + 1 + (x >> 8)) >> 8;
}

inline std::uint8_t BlendByte(std::uint32_t s, std::uint32_t d, std::uint32_t a) {
    return static_cast<std::uint8_t>(Div255(s * a + d * (255 - a) + 127));
}

// The colour bytes of a run: byte i of a run takes bytes[i % 3], so a run of RGB pixels starts on red; a
// run of one repeated byte (an alpha plane blended toward 255) has three equal bytes. `biased` holds the
// same bytes less 128, as signed bytes.
struct BlendColour {
    static constexpr std::size_t kSize = 40;  // a vector of 32 read from any of the first three bytes on
    alignas(64) std::uint8_t bytes[kSize];
    alignas(64) std::uint8_t biased[kSize];
};
BlendColour MakeBlendColour(std::uint8_t r, std::uint8_t g, std::uint8_t b);
// All bytes 255: an alpha plane's colour (a + a_old x (255 - a) / 255 is (255 x a + a_old x (255 - a)) /
// 255).
const BlendColour& OpaqueBytes();

// Blends `count` bytes of `dst` toward the colour at the alphas `alpha`.
using BlendBytes = void (*)(std::uint8_t* dst, const std::uint8_t* alpha, const BlendColour& colour,
                            std::size_t count);

// Every run a kernel blends starts on the colour's first byte.
// Paints `count` pixels of an RGB row (3 bytes a pixel) and its alpha row at the alphas `coverage`, one
// per pixel, toward the colour and toward alpha 255. `padded`: the coverage holds zeros, and both rows may
// be read and written, up to the next multiple of kCoveragePadding pixels.
inline constexpr std::size_t kCoveragePadding = 32;
using BlendCoverage = void (*)(std::uint8_t* rgb, std::uint8_t* alpha, const std::uint8_t* coverage,
                               std::size_t count, const BlendColour& colour, bool padded);
// The same, leaving the coverage it read zero (up to the padding's end when `padded`).
using BlendClearingCoverage = void (*)(std::uint8_t* rgb, std::uint8_t* alpha, std::uint8_t* coverage,
                                       std::size_t count, const BlendColour& colour, bool padded);

// Rows of a box, each `count` pixels: row k of each plane starts `k x` its step after the first.
struct CoverageRows {
    std::uint8_t* rgb;
    std::size_t rgb_step;
    std::uint8_t* alpha;
    std::size_t alpha_step;
    std::uint8_t* coverage;
    std::size_t coverage_step;
    std::size_t count;
    std::size_t rows;
};
// The clearing blend of every row of the box, in one call.
using BlendClearingRows = void (*)(const CoverageRows& box, const BlendColour& colour, bool padded);

struct BlendKernel {
    const char* name;
    BlendBytes bytes;
    BlendCoverage coverage;
    BlendClearingCoverage clearing;
    BlendClearingRows clearing_rows;
};

// The fastest kernel this processor runs.
const BlendKernel& ActiveBlendKernel();
// Every kernel this processor runs, the plain scalar one first (for tests).
std::span<const BlendKernel> AvailableBlendKernels();

}  // namespace cinema::detail
