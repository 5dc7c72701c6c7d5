/*
 * Holds pictures as 8-bit RGB triples with an optional separate alpha plane, and reads, edits,
 * scales and encodes them. Loading by name takes an already held picture or passes the file's
 * bytes to InitFromBytes; both ways end in the Init that sizes the planes. Save and SaveFile share
 * Encode and differ in how they report a failure. Width, height, planes and the alpha flag have to
 * agree, because the pixel methods compute indices from them.
 */
#include "host/bitmap.h"

#include <stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>

#include "failure_injection.h"
#include "host/container.h"
#include "host/file_io.h"
#include "host/held_picture.h"
#include "picture_codec.h"
#include "png_writer.h"
#include "tiff_codec.h"

namespace cinema {

namespace {

std::atomic<int> g_fail_allocations{0};

// Saturates instead of wrapping: 300 becomes 255, where a plain cast would give 44.
std::uint8_t Clamp8(Int32 v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// Splits `count` interleaved pixels of `channels` bytes (3 or 4) into RGB bytes and, with an alpha channel
// given, its bytes; byte by byte, which compilers keep in registers where a copy call per pixel would not.
void SplitChannels(const std::uint8_t* pixels, int channels, std::size_t count, std::uint8_t* rgb,
                   std::uint8_t* alpha) {
    for (std::size_t i = 0; i < count; ++i, pixels += channels, rgb += 3) {
        rgb[0] = pixels[0];
        rgb[1] = pixels[1];
        rgb[2] = pixels[2];
        // Reads a fourth byte, so an alpha target may be passed only with four-channel pixels.
        if (alpha) alpha[i] = pixels[3];
    }
}

// Write callback for stb_image_write, with the output vector as context. The encoder may call it
// many times for one picture, so bytes are appended.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

// Gives an empty bitmap, or null on failure. The caller owns it and releases it with Free.
BaseBitmap* BaseBitmap::Alloc() {
    if (detail::TakeInjectedFailure(g_fail_allocations)) return nullptr;
    return new (std::nothrow) BaseBitmap();
}

// Null is accepted, and the caller's pointer is cleared so that it cannot be freed twice through
// that variable.
void BaseBitmap::Free(BaseBitmap*& bitmap) {
    delete bitmap;
    bitmap = nullptr;
}

ImageResult BaseBitmap::Init(Int32 width, Int32 height, Int32 depth) {
    if (width <= 0 || height <= 0 || (depth != 24 && depth != 32)) return ImageResult::WrongType;
    // The product is taken in 64 bits so that it cannot overflow before it is compared with the
    // limit.
    if (width > kMaxBitmapEdge || height > kMaxBitmapEdge || Int64(width) * height > kMaxBitmapPixels) {
        return ImageResult::OutOfMemory;
    }
    try {
        const std::size_t n = static_cast<std::size_t>(width) * height;
        // A new bitmap is black, and fully opaque when it has alpha.
        rgb_.assign(n * 3, 0);
        alpha_.clear();
        if (depth == 32) alpha_.assign(n, 255);
    } catch (const std::bad_alloc&) {
        *this = BaseBitmap();
        // One plane may have been resized before the other failed, so the bitmap was reset to
        // empty first.
        return ImageResult::OutOfMemory;
    }
    // Set only once the planes exist, so the sizes never promise more pixels than are stored.
    width_ = width;
    height_ = height;
    has_alpha_ = depth == 32;
    return ImageResult::Ok;
}

ImageResult BaseBitmap::Init(const Filename& name, Int32 frame) {
    const maxon::Url url = maxon::Url::FromFilename(name);
    if (!maxon::IoFileExists(url)) return ImageResult::NotExisting;
    if (const std::shared_ptr<const HeldPicture> held = FindHeldPicture(name)) {
        const std::shared_ptr<const PicturePixels> pixels = held->Pixels();
        if (!pixels) return ImageResult::FileStructure;
        // Init is called for its limit checks and to set the size; the held RGB plane then
        // replaces the black one.
        const ImageResult r = Init(pixels->width, pixels->height, 24);
        if (r == ImageResult::Ok) rgb_ = pixels->rgb;
        return r;
    }
    const auto bytes = maxon::IoReadFile(url);
    if (!bytes) return ImageResult::FileError;
    return InitFromBytes(bytes.GetValue());
}

// The format is told from the bytes, not from a file name: TIFF is tried first, anything else goes
// to the PNG and JPEG reader. Planes are touched only after decoding has succeeded, so broken data
// leaves the bitmap as it was.
ImageResult BaseBitmap::InitFromBytes(std::span<const std::uint8_t> encoded) {
    if (encoded.empty() || encoded.size() > static_cast<std::size_t>(INT32_MAX))
        return ImageResult::FileStructure;
    if (detail::IsTiff(encoded)) {
        auto tiff = detail::DecodeTiff(encoded, kMaxBitmapPixels);
        if (!tiff) return ImageResult::FileStructure;
        // The decoder was given only the pixel limit, so a long thin picture must still be checked
        // against the edge limit.
        if (tiff->width > kMaxBitmapEdge || tiff->height > kMaxBitmapEdge) return ImageResult::OutOfMemory;
        const bool alpha = tiff->channels == 4;
        const ImageResult r = Init(tiff->width, tiff->height, alpha ? 32 : 24);
        if (r != ImageResult::Ok) return r;
        SplitChannels(tiff->pixels.data(), tiff->channels,
                      static_cast<std::size_t>(tiff->width) * tiff->height, rgb_.data(),
                      alpha ? alpha_.data() : nullptr);
        return ImageResult::Ok;
    }
    detail::RgbaPicture picture;
    detail::PictureRead read = detail::PictureRead::Broken;
    try {
        read = detail::ReadPngOrJpeg(encoded, kMaxBitmapEdge, kMaxBitmapPixels, picture);
    } catch (const std::bad_alloc&) {
        return ImageResult::OutOfMemory;
    }
    switch (read) {
        case detail::PictureRead::Ok:
            break;
        case detail::PictureRead::TooLarge:
            return ImageResult::OutOfMemory;
        default:
            return ImageResult::FileStructure;
    }
    const ImageResult r = Init(picture.width, picture.height, picture.alpha ? 32 : 24);
    if (r != ImageResult::Ok) return r;
    // The reader delivers four bytes per pixel even for a picture without alpha; the fourth is
    // then dropped.
    SplitChannels(picture.rgba.data(), 4, static_cast<std::size_t>(picture.width) * picture.height,
                  rgb_.data(), picture.alpha ? alpha_.data() : nullptr);
    return ImageResult::Ok;
}

void BaseBitmap::SetPixel(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b) {
    if (!Inside(x, y)) return;
    const std::size_t i = Index(x, y) * 3;
    rgb_[i] = Clamp8(r);
    rgb_[i + 1] = Clamp8(g);
    rgb_[i + 2] = Clamp8(b);
}

void BaseBitmap::GetPixel(Int32 x, Int32 y, Int32& r, Int32& g, Int32& b) const {
    if (!Inside(x, y)) {
        r = g = b = 0;
        return;
    }
    const std::size_t i = Index(x, y) * 3;
    r = rgb_[i];
    g = rgb_[i + 1];
    b = rgb_[i + 2];
}

// Writes the part of the row that lies on the bitmap. With x -2, count 5 and width 10, first is 0
// and end is 3, so three pixels are copied starting at the third source pixel. Sums are 64-bit so
// that x + count cannot overflow.
void BaseBitmap::SetPixelRow(Int32 x, Int32 y, Int32 count, const std::uint8_t* rgb) {
    if (!rgb || y < 0 || y >= height_) return;
    const Int64 first = std::max<Int64>(x, 0), end = std::min<Int64>(Int64(x) + count, width_);
    if (first >= end) return;
    std::copy_n(rgb + (first - x) * 3, (end - first) * 3, &rgb_[Index(static_cast<Int32>(first), y) * 3]);
}

void BaseBitmap::GetPixelRow(Int32 x, Int32 y, Int32 count, std::uint8_t* rgb) const {
    if (!rgb || count <= 0) return;
    // Cleared in full first, so pixels off the bitmap read as black. With x 8, count 5 and width
    // 10, two pixels are copied and three stay zero.
    std::fill_n(rgb, std::size_t(count) * 3, std::uint8_t{0});
    if (y < 0 || y >= height_) return;
    const Int64 first = std::max<Int64>(x, 0), end = std::min<Int64>(Int64(x) + count, width_);
    if (first >= end) return;
    std::copy_n(&rgb_[Index(static_cast<Int32>(first), y) * 3], (end - first) * 3, rgb + (first - x) * 3);
}

// The pixel and row setters do not raise this counter themselves; ScaleIt raises it once on its
// target.
void BitmapChanged(BaseBitmap* bitmap) {
    if (bitmap) ++bitmap->changes_;
}

bool BaseBitmap::AddAlphaChannel() {
    if (width_ <= 0) return false;
    if (!has_alpha_) {
        // The new plane is opaque, so adding it does not change how the picture looks; an existing
        // plane is kept.
        alpha_.assign(static_cast<std::size_t>(width_) * height_, 255);
        has_alpha_ = true;
    }
    return true;
}

void BaseBitmap::RemoveAlphaChannel() {
    alpha_.clear();
    has_alpha_ = false;
}

void BaseBitmap::SetAlphaPixel(Int32 x, Int32 y, Int32 alpha) {
    if (has_alpha_ && Inside(x, y)) alpha_[Index(x, y)] = Clamp8(alpha);
}

Int32 BaseBitmap::GetAlphaPixel(Int32 x, Int32 y) const {
    if (!Inside(x, y)) return 0;
    // Without an alpha plane a pixel inside counts as opaque, while one outside always gives 0.
    return has_alpha_ ? alpha_[Index(x, y)] : 255;
}

BaseBitmap* BaseBitmap::GetClone() const {
    BaseBitmap* copy = Alloc();
    if (copy) *copy = *this;
    return copy;
}

// Scales the RGB plane to the target's existing size; the target's alpha is left alone. With
// sample set, each target pixel averages the source box it covers, otherwise it takes the box's
// upper left pixel. An intensity of 256 keeps the brightness and 128 halves it.
void BaseBitmap::ScaleIt(BaseBitmap* target, Int32 intensity, bool sample, bool keep_proportions) const {
    if (!target || target == this || width_ <= 0 || target->width_ <= 0) return;
    Int32 tw = target->width_, th = target->height_, ox = 0, oy = 0;
    if (keep_proportions) {
        // The smaller ratio fits the whole picture: 200 x 100 into 100 x 100 gives 0.5, a 100 x 50
        // image at y offset 25, and black bars above and below.
        const double s = std::min(double(tw) / width_, double(th) / height_);
        const Int32 fw = std::max(1, static_cast<Int32>(width_ * s + 0.5));
        const Int32 fh = std::max(1, static_cast<Int32>(height_ * s + 0.5));
        ox = (tw - fw) / 2;
        oy = (th - fh) / 2;
        tw = fw;
        th = fh;
        std::fill(target->rgb_.begin(), target->rgb_.end(), std::uint8_t{0});
    }
    const auto span = [](Int32 t, Int32 target_size, Int32 source_size, Int32& first, Int32& end) {
        first = static_cast<Int32>(Int64(t) * source_size / target_size);
        // Spans adjoin when shrinking: 10 pixels into 4 give 0 to 2, then 2 to 5. When enlarging,
        // the maximum keeps at least one source pixel, so the average never divides by zero.
        end = std::max(first + 1, static_cast<Int32>(Int64(t + 1) * source_size / target_size));
    };
    for (Int32 ty = 0; ty < th; ++ty) {
        Int32 y0 = 0, y1 = 0;
        span(ty, th, height_, y0, y1);
        if (!sample) y1 = y0 + 1;
        for (Int32 tx = 0; tx < tw; ++tx) {
            Int32 x0 = 0, x1 = 0;
            span(tx, tw, width_, x0, x1);
            if (!sample) x1 = x0 + 1;
            Int64 sum[3] = {0, 0, 0};
            for (Int32 y = y0; y < y1; ++y) {
                const std::uint8_t* p = &rgb_[Index(x0, y) * 3];
                for (Int32 x = x0; x < x1; ++x, p += 3) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            }
            const Int64 count = Int64(x1 - x0) * (y1 - y0);
            std::uint8_t* out = &target->rgb_[target->Index(ox + tx, oy + ty) * 3];
            for (int c = 0; c < 3; ++c) {
                // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 3. The
                // clamp catches intensities above 256.
                out[c] = Clamp8(static_cast<Int32>((sum[c] * intensity / 256 + count / 2) / count));
            }
        }
    }
    ++target->changes_;
}

maxon::Result<std::vector<std::uint8_t>> BaseBitmap::Encode(Int32 format,
                                                            const BaseContainer* settings) const {
    if (width_ <= 0) return maxon::Error("the bitmap is empty");
    std::vector<std::uint8_t> out;
    int ok = 0;
    if (format == kImageFormatPng) {
        const detail::PngCompression compression =
            settings && settings->GetBool(kImageSettingPngFastCompression, false)
                ? detail::PngCompression::Fast
                : detail::PngCompression::Default;
        out = detail::EncodePngPlanes(rgb_.data(), has_alpha_ ? alpha_.data() : nullptr, width_, height_,
                                      compression);
        ok = 1;
    } else if (format == kImageFormatTiff) {
        detail::TiffImage tiff;
        tiff.width = width_;
        tiff.height = height_;
        tiff.channels = has_alpha_ ? 4 : 3;
        if (has_alpha_) {
            // The TIFF writer takes interleaved pixels, so the two planes are woven into RGBA
            // here.
            tiff.pixels.resize(alpha_.size() * 4);
            for (std::size_t i = 0; i < alpha_.size(); ++i) {
                std::copy_n(&rgb_[i * 3], 3, &tiff.pixels[i * 4]);
                tiff.pixels[i * 4 + 3] = alpha_[i];
            }
        } else {
            tiff.pixels = rgb_;
        }
        out = detail::EncodeTiff(tiff);
        ok = 1;
    } else if (format == kImageFormatJpeg) {
        const Int32 quality =
            std::clamp(settings ? settings->GetInt32(kImageSettingJpegQuality, 90) : 90, 1, 100);
        // Only the three colour channels are passed, so a JPEG loses the bitmap's alpha.
        ok = stbi_write_jpg_to_func(AppendBytes, &out, width_, height_, 3, rgb_.data(), quality);
    } else {
        return maxon::Error("unsupported image format " + std::to_string(format));
    }
    // PNG and TIFF set ok without a test; for them an empty output is the sign of failure.
    if (!ok || out.empty()) return maxon::Error("image encoding failed");
    return out;
}

ImageResult BaseBitmap::Save(const Filename& name, Int32 format, const BaseContainer* settings,
                             Int32 flags) const {
    const auto encoded = Encode(format, settings);
    // The encoder's message is reduced to a code here: Misc for an empty bitmap, WrongType for
    // other encoding failures. SaveFile passes the message on instead.
    if (!encoded) return width_ <= 0 ? ImageResult::Misc : ImageResult::WrongType;
    if (!maxon::IoWriteFile(maxon::Url::FromFilename(name), encoded.GetValue()))
        return ImageResult::FileError;
    return ImageResult::Ok;
}

maxon::Result<void> BaseBitmap::SaveFile(const Filename& name, Int32 format,
                                         const BaseContainer* settings) const {
    const auto encoded = Encode(format, settings);
    if (!encoded) return encoded.GetError();
    return maxon::IoWriteFile(maxon::Url::FromFilename(name), encoded.GetValue());
}

void FailNextBitmapAllocations(int count) {
    g_fail_allocations = count;
}

}  // namespace cinema
