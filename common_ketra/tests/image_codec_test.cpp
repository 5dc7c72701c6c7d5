#include "image/image_codec.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <fstream>

#include "image_test_support.h"

namespace common_ketra {
namespace {

TEST(ImageCodec, PngRoundTripKeepsPixelsAndAlpha) {
    RgbaImage image;
    image.width = 3;
    image.height = 2;
    image.channels = 4;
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
    const auto sink = [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(ctx);
        v->insert(v->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    };
    ASSERT_TRUE(stbi_write_jpg_to_func(sink, &jpeg, 16, 16, 3, rgb.data(), 95));
    const DecodedPicture d = DecodePictureBytes(jpeg.data(), jpeg.size());
    ASSERT_EQ(d.status, DecodeStatus::Ok);
    EXPECT_NEAR(d.image.pixels[0], 220, 4);
    EXPECT_EQ(d.image.pixels[3], 255);
}

TEST(ImageCodec, RefusesBrokenAndOversizedPictures) {
    const std::uint8_t junk[32] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    EXPECT_EQ(DecodePictureBytes(junk, sizeof junk).status, DecodeStatus::Undecodable);
    EXPECT_EQ(DecodePictureBytes(nullptr, 0).status, DecodeStatus::Unreadable);
    EXPECT_EQ(DecodePictureFile("/no/such/picture.png").status, DecodeStatus::Unreadable);

    // A header that claims 16000 x 9000 pixels is refused before any pixel is decoded.
    const std::uint8_t px[4] = {1, 2, 3, 4};
    std::vector<std::uint8_t> png = EncodePng(px, 1, 1, 4);
    ASSERT_GT(png.size(), 24u);
    const std::uint8_t size[8] = {0, 0, 0x3E, 0x80, 0, 0, 0x23, 0x28};
    std::copy(size, size + 8, png.begin() + 16);
    const DecodedPicture big = DecodePictureBytes(png.data(), png.size());
    EXPECT_EQ(big.status, DecodeStatus::TooLarge);
    EXPECT_EQ(big.fileWidth, 16000);
    EXPECT_EQ(big.fileHeight, 9000);
    EXPECT_TRUE(big.image.pixels.empty());
}

}  // namespace
}  // namespace common_ketra
