// PNG and JPEG decoding with the field's hardened codecs (libpng, libjpeg-turbo) into 8-bit RGBA. The
// picture's size is read and checked before any pixel is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace common_ketra {

enum class PictureKind { Unknown, Png, Jpeg };

// By the file's signature.
PictureKind PictureKindOf(const std::uint8_t* bytes, std::size_t count);

struct DecodedPixels {
    enum class Status { Ok, Undecodable, TooLarge } status = Status::Undecodable;
    std::int32_t width = 0, height = 0;  // as the file states them, also when refused as too large
    bool has_alpha = false;              // the file holds transparency (an alpha channel or a tRNS chunk)
    std::vector<std::uint8_t> rgba;  // width x height x 4, rows top first; 255 where the file has no alpha
};

// A picture of more than `max_pixels` pixels, or wider or higher than 2^24, is refused as too large.
DecodedPixels DecodePngPixels(const std::uint8_t* bytes, std::size_t count, std::int64_t max_pixels);
DecodedPixels DecodeJpegPixels(const std::uint8_t* bytes, std::size_t count, std::int64_t max_pixels);

}  // namespace common_ketra
