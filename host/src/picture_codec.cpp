/*
 * Decodes a PNG or JPEG held in memory into RGBA pixels of four bytes, picking the decoder by the
 * leading bytes. The size in the header is checked against the limits before the pixel buffer is
 * allocated, so a small file cannot claim a huge one. PNG goes through once; JPEG is run twice,
 * first for the size and then for the pixels. After a Broken result the picture may hold a size
 * and partial pixels, so it is meaningful only after Ok.
 */
#include "picture_codec.h"

#include <png.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <cstdio>

#include <csetjmp>
#include <cstring>

namespace cinema::detail {

namespace {

// The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32. max_edge must not be
// negative, as the cast would make it a huge limit.
bool Fits(std::uint32_t width, std::uint32_t height, std::int32_t max_edge, std::int64_t max_pixels) {
    return width > 0 && height > 0 && width <= static_cast<std::uint32_t>(max_edge) &&
           height <= static_cast<std::uint32_t>(max_edge) && std::int64_t{width} * height <= max_pixels;
}

PictureRead ReadPng(std::span<const std::uint8_t> bytes, std::int32_t max_edge, std::int64_t max_pixels,
                    RgbaPicture& picture) {
    // libpng's simplified reader: it keeps its error handling to itself.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return PictureRead::Broken;
    if (!Fits(image.width, image.height, max_edge, max_pixels)) {
        png_image_free(&image);
        return PictureRead::TooLarge;
    }
    picture.width = static_cast<std::int32_t>(image.width);
    picture.height = static_cast<std::int32_t>(image.height);
    // Read before the format is overwritten below, which would make each picture seem to have
    // alpha.
    picture.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    // The size follows from the format just set: 3 x 2 pixels take 24 bytes.
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) return PictureRead::Broken;
    return PictureRead::Ok;
}

// The manager must stay the first member, because StopJpeg casts libjpeg's pointer to it back to
// the whole struct.
struct JpegStop {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which would end the process.
void StopJpeg(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegStop*>(info->err)->jump, 1);
}

void QuietJpeg(j_common_ptr) {}

// A progressive file can repeat scans over the whole image, so their number is capped to bound the
// decoding time.
void StopAfterManyScans(j_common_ptr info) {
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > 500) StopJpeg(info);
}

// The header, or the pixels into a buffer the caller sized: libjpeg leaves by a jump on errors, so this
// frame holds no object with a destructor.
bool RunJpeg(std::span<const std::uint8_t> bytes, std::uint32_t* width, std::uint32_t* height,
             std::uint8_t* pixels) {
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info);
    JpegStop stop;
    info.err = jpeg_std_error(&stop.manager);
    stop.manager.error_exit = StopJpeg;
    stop.manager.output_message = QuietJpeg;
    jpeg_progress_mgr progress;
    progress.progress_monitor = StopAfterManyScans;
    if (setjmp(stop.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // Set after the create call, which clears the struct except for a few fields such as err.
    info.progress = &progress;
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (!pixels) {
        *width = info.image_width;
        *height = info.image_height;
        jpeg_destroy_decompress(&info);
        return true;
    }
    // The buffer was sized from the first run, so a different size here would write past it. CMYK
    // and YCCK are refused because libjpeg does not convert them to RGB.
    if (info.image_width != *width || info.image_height != *height || info.jpeg_color_space == JCS_CMYK ||
        info.jpeg_color_space == JCS_YCCK) {
        StopJpeg(reinterpret_cast<j_common_ptr>(&info));
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        // Rows are packed without padding: at a width of 100, row 2 starts at byte 800.
        JSAMPROW row = pixels + std::size_t{info.output_scanline} * *width * 4;
        if (jpeg_read_scanlines(&info, &row, 1) != 1) StopJpeg(reinterpret_cast<j_common_ptr>(&info));
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

PictureRead ReadJpeg(std::span<const std::uint8_t> bytes, std::int32_t max_edge, std::int64_t max_pixels,
                     RgbaPicture& picture) {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!RunJpeg(bytes, &width, &height, nullptr)) return PictureRead::Broken;
    if (!Fits(width, height, max_edge, max_pixels)) return PictureRead::TooLarge;
    picture.width = static_cast<std::int32_t>(width);
    picture.height = static_cast<std::int32_t>(height);
    picture.alpha = false;
    picture.rgba.assign(std::size_t{width} * height * 4, 0);
    return RunJpeg(bytes, &width, &height, picture.rgba.data()) ? PictureRead::Ok : PictureRead::Broken;
}

}  // namespace

PictureRead ReadPngOrJpeg(std::span<const std::uint8_t> bytes, std::int32_t max_edge, std::int64_t max_pixels,
                          RgbaPicture& picture) {
    static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= sizeof kPng && std::memcmp(bytes.data(), kPng, sizeof kPng) == 0)
        return ReadPng(bytes, max_edge, max_pixels, picture);
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return ReadJpeg(bytes, max_edge, max_pixels, picture);
    return PictureRead::NotPngOrJpeg;
}

}  // namespace cinema::detail
