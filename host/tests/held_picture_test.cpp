// Pictures held in memory on a RAM disk: made once, on first use, shared by every reader of pictures, and
// encoded only for readers of bytes; and the float levels through which lights and shaders read them.
#include "host/held_picture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "../src/picture_floats.h"
#include "host/file_io.h"

namespace cinema {
namespace {

// A width x height picture whose bytes count up from `seed`.
std::shared_ptr<PicturePixels> Counting(Int32 width, Int32 height, int seed) {
    auto p = std::make_shared<PicturePixels>();
    p->width = width;
    p->height = height;
    p->rgb.resize(3 * static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < p->rgb.size(); ++i) p->rgb[i] = static_cast<std::uint8_t>(seed + 7 * i);
    return p;
}

class HeldPictures : public ::testing::Test {
protected:
    void SetUp() override {
        disk_ = maxon::CreateRamDisk(String("held.pictures.test")).GetValue();
        ASSERT_NE(disk_, nullptr);
    }
    Filename File(const std::string& name) const {
        return disk_->GetRoot().GetValue().Append(name).ToFilename();
    }
    maxon::RamDiskRef disk_;
};

// The picture is made by its first reader only, once for every reader at once; bitmaps take its pixels, and
// a reader of bytes gets them encoded in the file's format, decoding to the same pixels.
TEST_F(HeldPictures, MadeOnFirstUseOnceAndReadAsPixelsOrBytes) {
    for (const Int32 format : {kImageFormatPng, kImageFormatTiff}) {
        SCOPED_TRACE(format);
        std::atomic<int> made{0};
        const auto source = Counting(37, 11, format % 251);
        auto picture = std::make_shared<const HeldPicture>(format, [&] {
            ++made;
            return std::shared_ptr<const PicturePixels>(source);
        });
        const Filename file = File("pictures/one.img");
        ASSERT_EQ(SaveHeldPicture(file, picture), ImageResult::Ok);
        EXPECT_TRUE(maxon::IoFileExists(maxon::Url::FromFilename(file)));
        EXPECT_EQ(FindHeldPicture(file), picture);
        EXPECT_EQ(made.load(), 0);
        EXPECT_FALSE(picture->IsMade());

        std::vector<std::thread> readers;
        std::vector<std::shared_ptr<const PicturePixels>> seen(8);
        for (std::size_t i = 0; i < seen.size(); ++i)
            readers.emplace_back([&, i] { seen[i] = FindHeldPicture(file)->Pixels(); });
        for (std::thread& t : readers) t.join();
        EXPECT_EQ(made.load(), 1);
        EXPECT_TRUE(picture->IsMade());
        for (const auto& p : seen) EXPECT_EQ(p, source);  // one buffer for all

        BaseBitmap bitmap;
        ASSERT_EQ(bitmap.Init(file), ImageResult::Ok);
        EXPECT_EQ(bitmap.GetBw(), 37);
        EXPECT_EQ(bitmap.GetBh(), 11);
        EXPECT_EQ(bitmap.RgbBytes(), source->rgb);
        const auto bytes = maxon::IoReadFile(maxon::Url::FromFilename(file));
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes.GetValue(), bitmap.Encode(format).GetValue());
        BaseBitmap decoded;
        ASSERT_EQ(decoded.InitFromBytes(bytes.GetValue()), ImageResult::Ok);
        EXPECT_EQ(decoded.RgbBytes(), source->rgb);
        EXPECT_EQ(made.load(), 1);

        // Deleting the file lets the picture go once its readers do.
        const std::weak_ptr<const HeldPicture> watch = picture;
        picture.reset();
        ASSERT_TRUE(maxon::IoDelete(maxon::Url::FromFilename(file)));
        EXPECT_TRUE(watch.expired());
        EXPECT_EQ(FindHeldPicture(file), nullptr);
    }
}

TEST_F(HeldPictures, PicturesThatCannotBeMadeOrHeldAreRefused) {
    // A maker that fails, or makes pixels that do not fill their size: the file exists but reads as nothing.
    for (auto pixels : {std::shared_ptr<PicturePixels>(), Counting(4, 4, 0)}) {
        if (pixels) pixels->rgb.pop_back();
        const Filename file = File("broken.png");
        ASSERT_EQ(
            SaveHeldPicture(file, std::make_shared<const HeldPicture>(
                                      kImageFormatPng,
                                      [pixels] { return std::shared_ptr<const PicturePixels>(pixels); })),
            ImageResult::Ok);
        BaseBitmap bitmap;
        EXPECT_EQ(bitmap.Init(file), ImageResult::FileStructure);
        EXPECT_FALSE(maxon::IoReadFile(maxon::Url::FromFilename(file)));
        FloatPicture floats;
        EXPECT_FALSE(LoadFloatPicture(file, true, floats));
    }
    const auto jpeg = std::make_shared<const HeldPicture>(kImageFormatJpeg, Counting(2, 2, 0));
    EXPECT_EQ(SaveHeldPicture(File("lossy.jpg"), jpeg), ImageResult::WrongType);
    EXPECT_EQ(SaveHeldPicture(File("none.png"), nullptr), ImageResult::WrongType);
    const auto good = std::make_shared<const HeldPicture>(kImageFormatPng, Counting(2, 2, 0));
    const std::filesystem::path on_disk = std::filesystem::temp_directory_path() / "halyx-held-picture.png";
    EXPECT_EQ(SaveHeldPicture(Filename::FromPath(on_disk), good), ImageResult::FileError);
    EXPECT_EQ(SaveHeldPicture(Filename("ramdisk://no.such.disk/a.png"), good), ImageResult::FileError);
    EXPECT_FALSE(std::filesystem::exists(on_disk));
}

// The table through which pictures become floats gives, for every byte value, exactly what the sRGB decode
// with std::pow gives (so within one level, and renders unchanged), and the stored value c / 255 as read.
TEST(PictureLevels, EveryByteValueAsTheDecodeGivesIt) {
    const std::array<float, 256>& linear = PictureLevels(true);
    const std::array<float, 256>& stored = PictureLevels(false);
    for (int b = 0; b < 256; ++b) {
        const double c = b / 255.0;
        const double decoded = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        EXPECT_EQ(linear[static_cast<std::size_t>(b)], static_cast<float>(decoded)) << b;
        EXPECT_EQ(stored[static_cast<std::size_t>(b)], static_cast<float>(c)) << b;
        // Encoded back to a byte, each level is its own byte value.
        const double v = linear[static_cast<std::size_t>(b)];
        const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
        EXPECT_LE(std::abs(std::lround(encoded * 255.0) - b), 1) << b;
    }
}

// A held picture lends its pixels to every float picture read from it; a file is decoded into a buffer of
// its own. Both read a texel through the levels.
TEST_F(HeldPictures, FloatPicturesShareAHeldPicturesPixels) {
    const auto source = Counting(16, 8, 3);
    const Filename file = File("shared.tif");
    ASSERT_EQ(SaveHeldPicture(file, std::make_shared<const HeldPicture>(kImageFormatTiff, source)),
              ImageResult::Ok);
    FloatPicture a, b;
    ASSERT_TRUE(LoadFloatPicture(file, true, a));
    ASSERT_TRUE(LoadFloatPicture(file, false, b));
    EXPECT_EQ(a.pixels, source);
    EXPECT_EQ(b.pixels, source);
    const std::uint8_t* texel = &source->rgb[3 * (2 * 16 + 5)];
    const FloatPicture::Texel t = a.At((5 + 0.5) / 16, (2 + 0.5) / 8);
    EXPECT_EQ(t.r, PictureLevels(true)[texel[0]]);
    EXPECT_EQ(t.g, PictureLevels(true)[texel[1]]);
    EXPECT_EQ(t.b, PictureLevels(true)[texel[2]]);
    EXPECT_EQ(b.At((5 + 0.5) / 16, (2 + 0.5) / 8).r, PictureLevels(false)[texel[0]]);

    const std::filesystem::path on_disk = std::filesystem::temp_directory_path() /
                                          ("halyx-float-picture-" + std::to_string(::getpid()) + ".png");
    BaseBitmap bitmap;
    ASSERT_EQ(bitmap.Init(16, 8, 24), ImageResult::Ok);
    for (Int32 y = 0; y < 8; ++y)
        bitmap.SetPixelRow(0, y, 16, &source->rgb[3 * 16 * static_cast<std::size_t>(y)]);
    ASSERT_EQ(bitmap.Save(Filename::FromPath(on_disk), kImageFormatPng), ImageResult::Ok);
    FloatPicture decoded;
    ASSERT_TRUE(LoadFloatPicture(Filename::FromPath(on_disk), true, decoded));
    EXPECT_NE(decoded.pixels, source);
    EXPECT_EQ(decoded.pixels->rgb, source->rgb);
    EXPECT_EQ(decoded.At((5 + 0.5) / 16, (2 + 0.5) / 8).r, t.r);
    std::filesystem::remove(on_disk);
}

}  // namespace
}  // namespace cinema
