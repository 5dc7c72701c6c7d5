// The host's bitmap: 8-bit RGB pixels with an optional straight alpha channel; loads the common image file
// formats and saves PNG, JPEG and uncompressed TIFF, on the file system or on a RAM disk.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/result.h"
#include "host/string.h"
#include "host/types.h"

namespace cinema {

class BaseContainer;

enum class ImageResult : Int32 {
    Ok = 1,
    NotExisting = -1,
    WrongType = 2,
    OutOfMemory = 3,
    FileError = 4,
    FileStructure = 5,
    Misc = 6,
};

// Image saver identifiers of the host.
inline constexpr Int32 kImageFormatPng = 1023671;
inline constexpr Int32 kImageFormatJpeg = 1104;
inline constexpr Int32 kImageFormatTiff = 1100;
// Save settings: the JPEG quality (1 to 100, default 90).
inline constexpr Int32 kImageSettingJpegQuality = 10021;
// Save settings: PNG with fast compression (a bool, default false). The file is larger and its bytes differ
// from the default's, its pixels are the same; without it a picture saves to the same bytes every time.
inline constexpr Int32 kImageSettingPngFastCompression = 10022;

// Bitmaps beyond these sizes are refused as out of memory.
inline constexpr Int32 kMaxBitmapEdge = 32768;
inline constexpr Int64 kMaxBitmapPixels = Int64(1) << 28;

class BaseBitmap {
public:
    BaseBitmap() = default;

    // A new empty bitmap; null when the host refuses (see FailNextBitmapAllocations).
    static BaseBitmap* Alloc();
    static void Free(BaseBitmap*& bitmap);

    // A black bitmap of the size; depth 24 (RGB) or 32 (RGB with an alpha channel, opaque).
    ImageResult Init(Int32 width, Int32 height, Int32 depth = 24);
    // Decodes an image file; the frame argument is accepted for the host's signature (-1 = default).
    ImageResult Init(const Filename& name, Int32 frame = -1);
    // Decodes an image file held in memory.
    ImageResult InitFromBytes(std::span<const std::uint8_t> encoded);

    Int32 GetBw() const { return width_; }
    Int32 GetBh() const { return height_; }
    // Bits per pixel: 24, or 32 with an alpha channel; 0 before Init.
    Int32 GetBt() const { return width_ > 0 ? (has_alpha_ ? 32 : 24) : 0; }

    // Pixels outside the bitmap are ignored when set and read as black; values are clamped to 0..255.
    void SetPixel(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b);
    void GetPixel(Int32 x, Int32 y, Int32& r, Int32& g, Int32& b) const;

    // `count` pixels of row y from column x, three bytes (red, green, blue) each; pixels outside the bitmap
    // are skipped when written and read as black.
    void SetPixelRow(Int32 x, Int32 y, Int32 count, const std::uint8_t* rgb);
    void GetPixelRow(Int32 x, Int32 y, Int32 count, std::uint8_t* rgb) const;

    // Adds a straight alpha channel (all opaque); false before Init.
    bool AddAlphaChannel();
    bool HasAlphaChannel() const { return has_alpha_; }
    void RemoveAlphaChannel();
    void SetAlphaPixel(Int32 x, Int32 y, Int32 alpha);
    // 255 without an alpha channel.
    Int32 GetAlphaPixel(Int32 x, Int32 y) const;

    // A copy; null when the host refuses the allocation.
    BaseBitmap* GetClone() const;
    // Scales the whole bitmap into `target`'s size: intensity 256 keeps the brightness; with `sample` each
    // target pixel averages the source pixels it covers, else it takes the nearest one; `keep_proportions`
    // fits the picture into the target with its aspect and leaves the rest black.
    void ScaleIt(BaseBitmap* target, Int32 intensity, bool sample, bool keep_proportions) const;
    void CopyTo(BaseBitmap& target) const { target = *this; }

    // Encodes in the saver's format (PNG and TIFF keep the alpha channel, JPEG drops it).
    maxon::Result<std::vector<std::uint8_t>> Encode(Int32 format,
                                                    const BaseContainer* settings = nullptr) const;
    ImageResult Save(const Filename& name, Int32 format, const BaseContainer* settings = nullptr,
                     Int32 flags = 0) const;
    // Save with the reason of a failure ("cannot create a file beside ...: No such file or directory").
    maxon::Result<void> SaveFile(const Filename& name, Int32 format,
                                 const BaseContainer* settings = nullptr) const;

    // How often the bitmap's owner announced new pixels (BitmapChanged); a viewport texture made from the
    // bitmap is uploaded again when the count moves.
    UInt32 GetChangeCount() const { return changes_; }

    // Row-major RGB bytes and alpha bytes (empty without an alpha channel).
    const std::vector<std::uint8_t>& RgbBytes() const { return rgb_; }
    const std::vector<std::uint8_t>& AlphaBytes() const { return alpha_; }
    // The bytes of row y (0 <= y < height): three per pixel, and one alpha byte per pixel (null without an
    // alpha channel). For the host's drawing loops; they stay valid until the next Init.
    std::uint8_t* RgbRow(Int32 y) { return rgb_.data() + Index(0, y) * 3; }
    const std::uint8_t* RgbRow(Int32 y) const { return rgb_.data() + Index(0, y) * 3; }
    std::uint8_t* AlphaRow(Int32 y) { return has_alpha_ ? alpha_.data() + Index(0, y) : nullptr; }
    const std::uint8_t* AlphaRow(Int32 y) const { return has_alpha_ ? alpha_.data() + Index(0, y) : nullptr; }

private:
    bool Inside(Int32 x, Int32 y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    std::size_t Index(Int32 x, Int32 y) const { return static_cast<std::size_t>(y) * width_ + x; }

    Int32 width_ = 0;
    Int32 height_ = 0;
    bool has_alpha_ = false;
    std::vector<std::uint8_t> rgb_;
    std::vector<std::uint8_t> alpha_;
    UInt32 changes_ = 0;

    friend void BitmapChanged(BaseBitmap* bitmap);
};

// Announces that the bitmap's pixels were rewritten; null is ignored.
void BitmapChanged(BaseBitmap* bitmap);

// Failure injection: the next `count` calls of BaseBitmap::Alloc answer null.
void FailNextBitmapAllocations(int count);

}  // namespace cinema
