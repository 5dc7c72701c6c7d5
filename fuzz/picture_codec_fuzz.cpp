// Any byte string as a picture file of the host's bitmaps: the TIFF decoder and the PNG and JPEG glue must
// refuse or decode without crashing, reading out of bounds or allocating beyond the pixel limit; a decoded
// picture holds exactly its pixels, and a decoded TIFF encodes and decodes again to the same pixels.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "../host/src/picture_codec.h"
#include "../host/src/tiff_codec.h"

namespace {

constexpr std::int32_t kMaxEdge = 4096;
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 22;

[[noreturn]] void Fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace cinema::detail;
    const std::span<const std::uint8_t> bytes(data, size);
    if (IsTiff(bytes)) {
        if (const auto tiff = DecodeTiff(bytes, kMaxPixels)) {
            if (std::int64_t{tiff->width} * tiff->height > kMaxPixels) Fault("a TIFF beyond the pixel limit");
            if (tiff->pixels.size() != static_cast<std::size_t>(tiff->width) * tiff->height * tiff->channels)
                Fault("a TIFF whose pixels do not fill it");
            const auto again = DecodeTiff(EncodeTiff(*tiff), kMaxPixels);
            if (!again || again->pixels != tiff->pixels || again->width != tiff->width)
                Fault("a decoded TIFF does not read back");
        }
    }
    RgbaPicture picture;
    if (ReadPngOrJpeg(bytes, kMaxEdge, kMaxPixels, picture) == PictureRead::Ok) {
        if (picture.width < 1 || picture.height < 1 || picture.width > kMaxEdge || picture.height > kMaxEdge)
            Fault("a picture outside the limits");
        if (picture.rgba.size() != static_cast<std::size_t>(picture.width) * picture.height * 4)
            Fault("a picture whose pixels do not fill it");
    }
    return 0;
}
