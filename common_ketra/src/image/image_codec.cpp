#include "image/image_codec.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <system_error>

namespace common_ketra {

DecodedPicture DecodePictureBytes(const std::uint8_t* bytes, std::size_t count, std::int64_t maxPixels) {
    DecodedPicture out;
    if (!bytes || count == 0) return out;
    out.status = DecodeStatus::Undecodable;
    if (count > static_cast<std::size_t>(std::numeric_limits<int>::max())) return out;
    const int length = static_cast<int>(count);
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(bytes, length, &w, &h, &comp) || w < 1 || h < 1) return out;
    out.fileWidth = w;
    out.fileHeight = h;
    if (std::int64_t{w} * std::int64_t{h} > maxPixels) {
        out.status = DecodeStatus::TooLarge;
        return out;
    }
    stbi_uc* data = stbi_load_from_memory(bytes, length, &w, &h, &comp, 4);
    if (!data) return out;
    out.image.width = w;
    out.image.height = h;
    out.image.channels = 4;
    out.image.pixels.assign(data, data + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(data);
    out.status = DecodeStatus::Ok;
    return out;
}

DecodedPicture DecodePictureFile(const std::filesystem::path& path, std::int64_t maxPixels) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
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
        v->insert(v->end(), p, p + size);
    };
    if (!stbi_write_png_to_func(sink, &out, width, height, channels, pixels, width * channels)) out.clear();
    return out;
}

std::vector<std::uint8_t> EncodePng(const RgbaImage& image) {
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
    if (size <= 0) return bytes;
    in.seekg(0, std::ios::beg);
    bytes.resize(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) bytes.clear();
    return bytes;
}

}  // namespace common_ketra
