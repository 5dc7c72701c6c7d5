// Reading PNG and JPEG pictures (libpng and libjpeg-turbo; other formats are not read) and writing PNG files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "image/rgba_image.h"

namespace common_ketra {

// Largest picture (pixels) a decode accepts; larger files are refused before their pixels are decoded.
inline constexpr std::int64_t kMaxDecodedPicturePixels = std::int64_t{1} << 27;

// Largest picture file read at all.
inline constexpr std::uintmax_t kMaxPictureFileBytes = std::uintmax_t{1} << 30;

enum class DecodeStatus { Ok, Unreadable, Undecodable, TooLarge };

struct DecodedPicture {
    DecodeStatus status = DecodeStatus::Unreadable;
    RgbaImage image;                             // 4 channels, straight alpha (255 where the file has none)
    std::int32_t fileWidth = 0, fileHeight = 0;  // as the file states them, also when refused as too large
};

DecodedPicture DecodePictureFile(const std::filesystem::path& path,
                                 std::int64_t maxPixels = kMaxDecodedPicturePixels);
DecodedPicture DecodePictureBytes(const std::uint8_t* bytes, std::size_t count,
                                  std::int64_t maxPixels = kMaxDecodedPicturePixels);

// PNG bytes of 1 (grey), 3 (RGB) or 4 (RGBA) channel pixels, rows top first; empty on failure.
std::vector<std::uint8_t> EncodePng(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                                    std::int32_t channels);
std::vector<std::uint8_t> EncodePng(const RgbaImage& image);
std::vector<std::uint8_t> EncodePng(const GreyImage& image);

// Reads a whole file; empty when it cannot be opened, is empty or cannot be read.
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path);

}  // namespace common_ketra
