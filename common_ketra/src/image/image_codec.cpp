/*
 * Turns picture bytes into RGBA pixels and pixels into PNG bytes held in memory. A file passes a
 * size limit, is read whole and then takes the same route as bytes already in memory, where its
 * detected kind picks the PNG or JPEG decoder. Both image overloads of the encoder check their
 * buffer length and hand over to the raw-pointer one. Failures come back as a status or an empty
 * vector.
 */
#include "image/image_codec.h"

#include <stb_image_write.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>

#include "image/picture_decoders.h"

namespace common_ketra {

DecodedPicture DecodePictureBytes(const std::uint8_t* bytes, std::size_t count, std::int64_t maxPixels) {
    DecodedPicture out;
    if (!bytes || count == 0) return out;
    // From here an early return means the bytes were there but gave no picture; the default
    // Unreadable is left for null or empty input.
    out.status = DecodeStatus::Undecodable;
    DecodedPixels decoded;
    switch (PictureKindOf(bytes, count)) {
        case PictureKind::Png:
            decoded = DecodePngPixels(bytes, count, maxPixels);
            break;
        case PictureKind::Jpeg:
            decoded = DecodeJpegPixels(bytes, count, maxPixels);
            break;
        default:
            return out;
    }
    out.fileWidth = decoded.width;
    out.fileHeight = decoded.height;
    if (decoded.status == DecodedPixels::Status::TooLarge) {
        out.status = DecodeStatus::TooLarge;
        return out;
    }
    if (decoded.status != DecodedPixels::Status::Ok) return out;
    out.image.width = decoded.width;
    out.image.height = decoded.height;
    out.image.channels = 4;
    out.image.pixels = std::move(decoded.rgba);
    out.status = DecodeStatus::Ok;
    return out;
}

DecodedPicture DecodePictureFile(const std::filesystem::path& path, std::int64_t maxPixels) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // On an error file_size returns the largest value, so without the ec test a missing file would
    // count as too large instead of unreadable.
    if (!ec && size > kMaxPictureFileBytes) {
        DecodedPicture refused;
        refused.status = DecodeStatus::TooLarge;
        return refused;
    }
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    if (bytes.empty()) return {};
    return DecodePictureBytes(bytes.data(), bytes.size(), maxPixels);
}

std::vector<std::uint8_t> EncodePng(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                                    std::int32_t channels) {
    std::vector<std::uint8_t> out;
    if (!pixels || width < 1 || height < 1 || channels < 1 || channels > 4) return out;
    const auto sink = [](void* context, void* data, int size) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(context);
        const auto* p = static_cast<const std::uint8_t*>(data);
        // Appends, so the result is whole however many pieces the writer delivers.
        v->insert(v->end(), p, p + size);
    };
    // The stride is width * channels, so rows must be packed without padding: 10 RGB pixels take
    // 30 bytes.
    if (!stbi_write_png_to_func(sink, &out, width, height, channels, pixels, width * channels)) out.clear();
    return out;
}

std::vector<std::uint8_t> EncodePng(const RgbaImage& image) {
    // The encoder gets no buffer length, so a short buffer must stop here: 2 x 2 with 4 channels
    // needs 16 bytes.
    if (image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * image.channels)
        return {};
    return EncodePng(image.pixels.data(), image.width, image.height, image.channels);
}

std::vector<std::uint8_t> EncodePng(const GreyImage& image) {
    if (image.bytes.size() < static_cast<std::size_t>(image.width) * image.height) return {};
    return EncodePng(image.bytes.data(), image.width, image.height, 1);
}

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes;
    std::ifstream in(path, std::ios::binary);
    if (!in) return bytes;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // Also catches the -1 that tellg gives on failure.
    if (size <= 0) return bytes;
    in.seekg(0, std::ios::beg);
    bytes.resize(static_cast<std::size_t>(size));
    // A short read fails the stream, and the partial content is dropped.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) bytes.clear();
    return bytes;
}

}  // namespace common_ketra
