// Baseline TIFF of the host's bitmaps: uncompressed 8-bit RGB or RGBA (unassociated alpha), chunky pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cinema::detail {

struct TiffImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int channels = 3;                  // 3 or 4
    std::vector<std::uint8_t> pixels;  // row-major, `channels` bytes per pixel
};

std::vector<std::uint8_t> EncodeTiff(const TiffImage& image);
bool IsTiff(std::span<const std::uint8_t> bytes);
// Null when the file is not a TIFF of that kind or is malformed.
std::optional<TiffImage> DecodeTiff(std::span<const std::uint8_t> bytes, std::int64_t max_pixels);

}  // namespace cinema::detail
