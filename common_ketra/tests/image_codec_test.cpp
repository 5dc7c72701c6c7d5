/*
 * Checks that pictures decode from memory to four-channel pixels, and that unusable input is
 * answered with a status and no pixels. Test files are made on the spot: PNGs by the project's
 * encoder or libpng's writer, JPEGs by stb's writer. Valid files are compared with the samples
 * they were made from, exactly for PNG and within a tolerance for JPEG. Cut and altered copies are
 * held to a weaker rule about the size of the result.
 */
#include "image/image_codec.h"

#include <gtest/gtest.h>
#include <png.h>
#include <stb_image_write.h>

#include <cstring>
#include <fstream>
#include <random>

#include "image_test_support.h"

namespace common_ketra {
namespace {

TEST(ImageCodec, PngRoundTripKeepsPixelsAndAlpha) {
    RgbaImage image;
    image.width = 3;
    image.height = 2;
    image.channels = 4;
    // The third pixel is blue with an alpha of 0. Its colour must survive, so neither direction
    // may multiply colour by alpha or clear transparent pixels.
    image.pixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::vector<std::uint8_t> png = EncodePng(image);
    ASSERT_FALSE(png.empty());
    const DecodedPicture back = DecodePictureBytes(png.data(), png.size());
    ASSERT_EQ(back.status, DecodeStatus::Ok);
    EXPECT_EQ(back.image.width, 3);
    EXPECT_EQ(back.image.height, 2);
    EXPECT_EQ(back.image.pixels, image.pixels);

    // Three-channel and grey pictures decode with an opaque alpha.
    GreyImage grey{2, 1, {10, 200}};
    const std::vector<std::uint8_t> greyPng = EncodePng(grey);
    const DecodedPicture g = DecodePictureBytes(greyPng.data(), greyPng.size());
    ASSERT_EQ(g.status, DecodeStatus::Ok);
    EXPECT_EQ(g.image.pixels, (std::vector<std::uint8_t>{10, 10, 10, 255, 200, 200, 200, 255}));
}

TEST(ImageCodec, JpegDecodes) {
    std::vector<std::uint8_t> rgb(16 * 16 * 3, 0);
    for (std::size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 220;
    std::vector<std::uint8_t> jpeg;
    // stb calls the sink repeatedly with pieces of the file, so it has to append. The lambda
    // captures nothing, which lets it convert to the C function pointer that stb takes; the vector
    // travels through the context pointer.
    const auto sink = [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(ctx);
        v->insert(v->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    };
    ASSERT_TRUE(stbi_write_jpg_to_func(sink, &jpeg, 16, 16, 3, rgb.data(), 95));
    const DecodedPicture d = DecodePictureBytes(jpeg.data(), jpeg.size());
    ASSERT_EQ(d.status, DecodeStatus::Ok);
    // JPEG is lossy, so the red value may be off by a few steps. It has no alpha, so the decoder
    // must fill in 255.
    EXPECT_NEAR(d.image.pixels[0], 220, 4);
    EXPECT_EQ(d.image.pixels[3], 255);
}

TEST(ImageCodec, RefusesBrokenAndOversizedPictures) {
    // The bytes begin like a PNG signature but go wrong at the fifth. Bytes that are present but
    // make no picture are Undecodable; no bytes or no file at all is Unreadable.
    const std::uint8_t junk[32] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    EXPECT_EQ(DecodePictureBytes(junk, sizeof junk).status, DecodeStatus::Undecodable);
    EXPECT_EQ(DecodePictureBytes(nullptr, 0).status, DecodeStatus::Unreadable);
    EXPECT_EQ(DecodePictureFile("/no/such/picture.png").status, DecodeStatus::Unreadable);

    // A header that claims 16000 x 9000 pixels is refused before any pixel is decoded.
    const std::uint8_t px[4] = {1, 2, 3, 4};
    // The file holds one pixel and its header is changed to claim more. At four bytes a pixel the
    // claim means 576,000,000 bytes, so the size has to be checked before memory is taken. The
    // claimed size is still reported to the caller.
    const std::vector<std::uint8_t> png = testing::PngClaimingSize(EncodePng(px, 1, 1, 4), 16000, 9000);
    const DecodedPicture big = DecodePictureBytes(png.data(), png.size());
    EXPECT_EQ(big.status, DecodeStatus::TooLarge);
    EXPECT_EQ(big.fileWidth, 16000);
    EXPECT_EQ(big.fileHeight, 9000);
    EXPECT_TRUE(big.image.pixels.empty());
}

// A PNG written by libpng's own writer in one of its formats, from 8-bit (or 16-bit) samples.
std::vector<std::uint8_t> WritePng(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                                   const void* samples, const void* colormap = nullptr,
                                   std::uint32_t colormap_entries = 0) {
    png_image image;
    // libpng requires the structure to be zeroed and its version set before use; its writer
    // rejects it otherwise.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    image.colormap_entries = colormap_entries;
    png_alloc_size_t size = 0;
    // This is a macro that takes the structure itself, not its address. It does a trial write to
    // learn the size, and the second call then fills the buffer and sets size to the bytes
    // written. The first 0 keeps 16-bit samples from being reduced to 8 bits, and the second lets
    // libpng work out the row stride.
    EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, samples, 0, colormap));
    std::vector<std::uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, samples, 0, colormap));
    out.resize(size);
    return out;
}

TEST(ImageCodec, EveryPngFormatDecodesToRgba) {
    const std::uint8_t grey[2] = {10, 200};
    const std::uint8_t grey_alpha[4] = {10, 0, 200, 128};
    const std::uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
    const std::uint8_t rgba[8] = {1, 2, 3, 0, 4, 5, 6, 255};
    // The high bytes are easy to follow: 32768 is 0x8000 and gives 128, 257 is 0x0101 and gives 1.
    // Linear light converted to sRGB would give about 188 for the middle value, so the expected
    // 128 also shows that no gamma is applied.
    const std::uint16_t deep[6] = {0, 32768, 65535, 65535, 0, 257};
    const std::uint8_t palette[8] = {9, 8, 7, 255, 1, 2, 3, 0};
    // The indices run backwards, so the expected pixels come out in the opposite order to the
    // palette. A decoder that ignored the indices would fail.
    const std::uint8_t indices[2] = {1, 0};
    struct Row {
        const char* name;
        std::vector<std::uint8_t> file;
        std::vector<std::uint8_t> pixels;
    };
    const Row rows[] = {
        {"grey", WritePng(PNG_FORMAT_GRAY, 2, 1, grey), {10, 10, 10, 255, 200, 200, 200, 255}},
        {"grey and alpha", WritePng(PNG_FORMAT_GA, 2, 1, grey_alpha), {10, 10, 10, 0, 200, 200, 200, 128}},
        {"rgb", WritePng(PNG_FORMAT_RGB, 2, 1, rgb), {1, 2, 3, 255, 4, 5, 6, 255}},
        {"rgba", WritePng(PNG_FORMAT_RGBA, 2, 1, rgba), {1, 2, 3, 0, 4, 5, 6, 255}},
        // 16-bit samples keep their high byte.
        {"16-bit", WritePng(PNG_FORMAT_LINEAR_RGB, 2, 1, deep), {0, 128, 255, 255, 255, 0, 1, 255}},
        // A palette with transparency.
        {"palette",
         WritePng(PNG_FORMAT_RGBA_COLORMAP, 2, 1, indices, palette, 2),
         {1, 2, 3, 0, 9, 8, 7, 255}},
    };
    for (const Row& row : rows) {
        ASSERT_FALSE(row.file.empty()) << row.name;
        const DecodedPicture d = DecodePictureBytes(row.file.data(), row.file.size());
        ASSERT_EQ(d.status, DecodeStatus::Ok) << row.name;
        EXPECT_EQ(d.image.width, 2) << row.name;
        EXPECT_EQ(d.image.height, 1) << row.name;
        EXPECT_EQ(d.image.channels, 4) << row.name;
        EXPECT_EQ(d.image.pixels, row.pixels) << row.name;
    }
}

TEST(ImageCodec, OnlyPngAndJpegAreRead) {
    // A BMP of 1 x 1 pixel, which the codecs of the field's choice here do not read.
    const std::uint8_t bmp[58] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0,  0, 54, 0, 0, 0, 40,  0, 0, 0, 1, 0,
                                  0,   0,   1,  0, 0, 0, 1, 0, 24, 0, 0,  0, 0, 0, 4,   0, 0, 0, 0, 0,
                                  0,   0,   0,  0, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 255, 0, 0, 0};
    // The input is not empty, so the answer is Undecodable, the same as for junk bytes, and not
    // Unreadable.
    EXPECT_EQ(DecodePictureBytes(bmp, sizeof bmp).status, DecodeStatus::Undecodable);
}

// Cut and damaged files never crash the decoders: each answers a picture of the file's size or none.
TEST(ImageCodec, CutAndDamagedFilesAreRefusedOrDecodedWhole) {
    RgbaImage image;
    image.width = 24;
    image.height = 16;
    image.channels = 4;
    // The values wrap at 256. As 7 is odd, they pass through all 256 byte values before repeating,
    // in the alpha channel as well as the colours.
    for (int i = 0; i < 24 * 16 * 4; ++i) image.pixels.push_back(static_cast<std::uint8_t>(i * 7));
    std::vector<std::uint8_t> jpeg;
    const auto sink = [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(ctx);
        v->insert(v->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    };
    ASSERT_TRUE(stbi_write_jpg_to_func(sink, &jpeg, 24, 16, 4, image.pixels.data(), 90));
    // A fixed seed makes the same damage on each run, so a failure can be repeated.
    std::mt19937 rng(18);
    for (const std::vector<std::uint8_t>& file : {EncodePng(image), jpeg}) {
        std::vector<std::vector<std::uint8_t>> damaged;
        // Lengths go up in steps of 3 from 0 and stay below the full size, so the first piece is
        // an empty file and the whole file is not among them.
        for (std::size_t cut = 0; cut < file.size(); cut += 3)
            damaged.emplace_back(file.begin(), file.begin() + cut);
        for (int i = 0; i < 300; ++i) {
            std::vector<std::uint8_t> copy = file;
            // Between one and four bytes are overwritten: i = 7 gives four. A write may hit the
            // same place twice or put back the value that was there, so a copy can remain a good
            // picture. That is why Ok is accepted below.
            for (int k = 0; k < 1 + i % 4; ++k) copy[rng() % copy.size()] = static_cast<std::uint8_t>(rng());
            damaged.push_back(std::move(copy));
        }
        for (const auto& bytes : damaged) {
            const DecodedPicture d = DecodePictureBytes(bytes.data(), bytes.size());
            if (d.status == DecodeStatus::Ok) {
                // A damaged header may still decode with other dimensions, so the pixel count is
                // checked against the size the decoder reports, not against 24 x 16. Casting first
                // makes the product a size_t and keeps it from overflowing int.
                EXPECT_EQ(d.image.pixels.size(),
                          static_cast<std::size_t>(d.image.width) * d.image.height * 4);
            } else {
                EXPECT_TRUE(d.image.pixels.empty());
            }
        }
    }
}

}  // namespace
}  // namespace common_ketra
