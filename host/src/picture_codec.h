// The host's readers of PNG (libpng) and JPEG (libjpeg-turbo) files into 8-bit RGBA, used by its bitmaps.
// The size a file states is checked before any pixel is decoded.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace cinema::detail {

struct RgbaPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool alpha = false;              // the file holds transparency
    std::vector<std::uint8_t> rgba;  // width x height x 4, rows top first
};

enum class PictureRead { Ok, NotPngOrJpeg, TooLarge, Broken };

PictureRead ReadPngOrJpeg(std::span<const std::uint8_t> bytes, std::int32_t max_edge, std::int64_t max_pixels,
                          RgbaPicture& picture);

}  // namespace cinema::detail
