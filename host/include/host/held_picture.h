// Pictures kept in memory on a RAM disk. A writer hands the host a picture by its pixels, or by a function
// that makes them on first use; every reader of pictures (bitmaps, lights, shaders) shares those pixels
// through counted references instead of decoding the file, and a reader of the file's bytes gets them encoded
// (PNG or TIFF, both lossless) when it asks.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "host/bitmap.h"
#include "host/ram_disk.h"
#include "host/string.h"
#include "host/types.h"

namespace cinema {

// RGB bytes of a picture, rows top first.
struct PicturePixels {
    Int32 width = 0;
    Int32 height = 0;
    std::vector<std::uint8_t> rgb;
};

class HeldPicture final : public maxon::RamDiskContent {
public:
    // Makes the pixels; null when they cannot be made.
    using Maker = std::function<std::shared_ptr<const PicturePixels>()>;

    // `format` is the form of the file's bytes: kImageFormatPng or kImageFormatTiff.
    HeldPicture(Int32 format, Maker maker);
    HeldPicture(Int32 format, std::shared_ptr<const PicturePixels> pixels);

    // The pixels, made by the first caller while later ones wait; null when they could not be made (and
    // then for good).
    std::shared_ptr<const PicturePixels> Pixels() const;
    Int32 GetFormat() const { return format_; }
    // Whether the pixels were made (or given) already.
    bool IsMade() const { return made_flag_.load(); }
    // The file's bytes; an error when the pixels could not be made.
    maxon::Result<std::vector<std::uint8_t>> Encode() const override;

private:
    Int32 format_;
    mutable std::once_flag made_;
    mutable std::atomic<bool> made_flag_{false};
    mutable Maker maker_;  // dropped once it ran
    mutable std::shared_ptr<const PicturePixels> pixels_;
};

// Writes the RAM-disk file at `name` (a "ramdisk://" location) holding the picture. WrongType for a null
// picture or a format other than PNG and TIFF, FileError when the location is on no live RAM disk.
ImageResult SaveHeldPicture(const Filename& name, std::shared_ptr<const HeldPicture> picture);

// The picture the file at `name` holds; null for a file of bytes, a missing file or another location.
std::shared_ptr<const HeldPicture> FindHeldPicture(const Filename& name);

}  // namespace cinema
