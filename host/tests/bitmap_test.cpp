/*
 * Tests bitmaps from the outside: pixel and alpha access, encoding and decoding, and loading and
 * saving on disk and on a RAM disk. The round trips build a picture, send it through Save and Init
 * or Encode and InitFromBytes, and compare it byte for byte with ExpectSamePixels; JPEG alone gets
 * a tolerance. Decoder tests build or damage byte arrays in memory, so that each expected
 * ImageResult belongs to a known defect. Tests that write real files do so below TempFolder, each
 * in its own subfolder. The FailNext calls arm a failure for what comes next, so they must stay
 * directly before the call they are meant to hit.
 */
#include "host/bitmap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/container.h"
#include "host/file_io.h"
#include "host/ram_disk.h"

namespace cinema {
namespace {

// Folders under one temporary folder of this process, removed when the process ends.
std::filesystem::path TempFolder(const char* name) {
    // Being a static local, the root is set up on the first call and shared by all later ones; its
    // destructor runs at normal process exit. The process id in the name keeps test runs that go
    // on side by side apart.
    static const struct Root {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("halyx-bitmap-" + std::to_string(getpid()));
        ~Root() {
            // The overload taking an error code reports failure without throwing; an exception
            // leaving this destructor would end the process.
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } root;
    const auto dir = root.path / name;
    // An existing folder is no error here, so a test may ask for the same name again, as the
    // lossless loop does.
    std::filesystem::create_directories(dir);
    return dir;
}

// Makes a 5 x 3 picture in which no two pixels share a colour, so swapped rows, columns or
// channels show up. Pixel (4, 2) is 200, 200, 7 with alpha 240. At 24 bits the alpha writes have
// no effect, which InitPixelsAndAlpha checks.
BaseBitmap Pattern(bool alpha) {
    BaseBitmap bmp;
    EXPECT_EQ(bmp.Init(5, 3, alpha ? 32 : 24), ImageResult::Ok);
    for (Int32 y = 0; y < 3; ++y) {
        for (Int32 x = 0; x < 5; ++x) {
            bmp.SetPixel(x, y, 50 * x, 100 * y, 7);
            bmp.SetAlphaPixel(x, y, 60 * x);
        }
    }
    return bmp;
}

// The sizes come first because equal byte arrays could belong to pictures of different shape. A
// failed ASSERT leaves only this helper; the calling test goes on.
void ExpectSamePixels(const BaseBitmap& a, const BaseBitmap& b) {
    ASSERT_EQ(a.GetBw(), b.GetBw());
    ASSERT_EQ(a.GetBh(), b.GetBh());
    EXPECT_EQ(a.RgbBytes(), b.RgbBytes());
    EXPECT_EQ(a.AlphaBytes(), b.AlphaBytes());
}

TEST(BaseBitmap, InitPixelsAndAlpha) {
    BaseBitmap bmp;
    EXPECT_EQ(bmp.GetBt(), 0);
    EXPECT_EQ(bmp.Init(0, 4), ImageResult::WrongType);
    EXPECT_EQ(bmp.Init(4, 4, 16), ImageResult::WrongType);
    EXPECT_EQ(bmp.Init(kMaxBitmapEdge + 1, 1), ImageResult::OutOfMemory);
    // 400 million pixels, 1.2 billion bytes at three bytes each: the refusal has to arrive as a
    // result value.
    EXPECT_EQ(bmp.Init(20000, 20000), ImageResult::OutOfMemory);
    ASSERT_EQ(bmp.Init(4, 2), ImageResult::Ok);
    EXPECT_EQ(bmp.GetBt(), 24);
    // Channel values are clamped, not wrapped: 300 becomes 255 and -5 becomes 0.
    bmp.SetPixel(3, 1, 300, -5, 128);
    bmp.SetPixel(4, 1, 1, 1, 1);  // outside: ignored
    Int32 r, g, b;
    bmp.GetPixel(3, 1, r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 128);
    // Reading outside the picture sets all three outputs to black. They still hold 255, 0 and 128
    // from the read before, so outputs left untouched would fail the sum.
    bmp.GetPixel(-1, 0, r, g, b);
    EXPECT_EQ(r + g + b, 0);
    // Without an alpha channel every pixel is opaque and alpha writes are ignored.
    bmp.SetAlphaPixel(0, 0, 10);
    EXPECT_EQ(bmp.GetAlphaPixel(0, 0), 255);
    ASSERT_TRUE(bmp.AddAlphaChannel());
    EXPECT_EQ(bmp.GetBt(), 32);
    // The new channel starts opaque; the 10 written before it existed must not reappear.
    EXPECT_EQ(bmp.GetAlphaPixel(0, 0), 255);
    bmp.SetAlphaPixel(0, 0, 10);
    EXPECT_EQ(bmp.GetAlphaPixel(0, 0), 10);
    EXPECT_FALSE(BaseBitmap().AddAlphaChannel());
}

TEST(BaseBitmap, LosslessRoundTripsOnDiskAndRamDisk) {
    for (const Int32 format : {kImageFormatPng, kImageFormatTiff}) {
        for (bool alpha : {false, true}) {
            const BaseBitmap original = Pattern(alpha);
            // The name has no extension, so loading cannot rely on one to tell PNG from TIFF.
            const auto path = TempFolder("lossless") / (std::to_string(format) + (alpha ? "rgba" : "rgb"));
            ASSERT_EQ(original.Save(Filename::FromPath(path), format), ImageResult::Ok);
            BaseBitmap loaded;
            ASSERT_EQ(loaded.Init(Filename::FromPath(path)), ImageResult::Ok) << format;
            EXPECT_EQ(loaded.HasAlphaChannel(), alpha) << format;
            ExpectSamePixels(original, loaded);
        }
    }
    auto disk = maxon::CreateRamDisk("bitmap-test");
    ASSERT_TRUE(disk);
    // Nothing here creates the folder "a" first, yet the save below must succeed.
    const maxon::Url url = disk.GetValue()->GetRoot().GetValue().Append("a/b.png");
    const BaseBitmap original = Pattern(true);
    ASSERT_EQ(original.Save(url.ToFilename(), kImageFormatPng), ImageResult::Ok);
    BaseBitmap loaded;
    ASSERT_EQ(loaded.Init(url.ToFilename()), ImageResult::Ok);
    ExpectSamePixels(original, loaded);
}

// The fast PNG compression: a file of other bytes that loads back to the same pixels, alpha included; the
// default, asked for or not, keeps its bytes.
TEST(BaseBitmap, FastPngCompressionKeepsThePixelsAndLeavesTheDefaultBytes) {
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "rgba" : "rgb");
        BaseBitmap picture;
        ASSERT_EQ(picture.Init(300, 200, alpha ? 32 : 24), ImageResult::Ok);
        for (Int32 y = 0; y < 200; ++y) {
            for (Int32 x = 0; x < 300; ++x) {
                const bool panel = x > 60 && x < 240 && y > 40;
                // A flat panel lies on gradients, with blue varying everywhere. Red is clamped
                // right of column 255, while alpha wraps: column 299 gets 299 % 256 = 43. The
                // content matters, as the two compression settings must give different bytes for
                // it.
                picture.SetPixel(x, y, panel ? 230 : x, panel ? 225 : y, (x * y) % 251);
                picture.SetAlphaPixel(x, y, panel ? 255 : x % 256);
            }
        }
        BaseContainer fast;
        fast.SetBool(kImageSettingPngFastCompression, true);
        BaseContainer default_asked;
        default_asked.SetBool(kImageSettingPngFastCompression, false);
        const auto plain = picture.Encode(kImageFormatPng);
        const auto quick = picture.Encode(kImageFormatPng, &fast);
        // Setting the option to false must equal passing no settings at all.
        const auto asked = picture.Encode(kImageFormatPng, &default_asked);
        ASSERT_TRUE(plain && quick && asked);
        EXPECT_EQ(asked.GetValue(), plain.GetValue());
        EXPECT_NE(quick.GetValue(), plain.GetValue());

        const auto path = TempFolder("fast_png") / (alpha ? "rgba.png" : "rgb.png");
        ASSERT_EQ(picture.Save(Filename::FromPath(path), kImageFormatPng, &fast), ImageResult::Ok);
        BaseBitmap loaded;
        ASSERT_EQ(loaded.Init(Filename::FromPath(path)), ImageResult::Ok);
        EXPECT_EQ(loaded.HasAlphaChannel(), alpha);
        ExpectSamePixels(picture, loaded);
    }
}

TEST(BaseBitmap, JpegKeepsColoursApproximately) {
    BaseBitmap bmp;
    // The picture has an alpha channel but JPEG cannot store one, so the decoded copy must come
    // back without it.
    ASSERT_EQ(bmp.Init(32, 32, 32), ImageResult::Ok);
    for (Int32 y = 0; y < 32; ++y) {
        for (Int32 x = 0; x < 32; ++x) bmp.SetPixel(x, y, 200, 120, 40);
    }
    BaseContainer settings;
    settings.SetInt32(kImageSettingJpegQuality, 90);
    const auto bytes = bmp.Encode(kImageFormatJpeg, &settings);
    ASSERT_TRUE(bytes);
    // Must be an ASSERT, since the next lines index into the bytes. FF D8 is the marker that opens
    // a JPEG stream.
    ASSERT_GT(bytes.GetValue().size(), 2u);
    EXPECT_EQ(bytes.GetValue()[0], 0xFF);
    EXPECT_EQ(bytes.GetValue()[1], 0xD8);
    BaseBitmap decoded;
    ASSERT_EQ(decoded.InitFromBytes(bytes.GetValue()), ImageResult::Ok);
    EXPECT_FALSE(decoded.HasAlphaChannel());
    Int32 r, g, b;
    decoded.GetPixel(16, 16, r, g, b);
    EXPECT_NEAR(r, 200, 4);
    EXPECT_NEAR(g, 120, 4);
    EXPECT_NEAR(b, 40, 4);
}

// A big-endian TIFF in two strips, as other programs write them.
TEST(BaseBitmap, ReadsBigEndianStripedTiff) {
    std::vector<std::uint8_t> f = {'M', 'M', 0, 42, 0, 0, 0, 8};
    const auto u16 = [&](std::uint32_t v) {
        f.push_back(std::uint8_t(v >> 8));
        f.push_back(std::uint8_t(v));
    };
    const auto u32 = [&](std::uint32_t v) {
        u16(v >> 16);
        u16(v & 0xFFFF);
    };
    const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        u16(tag);
        u16(type);
        u32(count);
        // A single short is stored in the first two bytes of the four-byte value field. The value
        // 2 is thus 00 02 00 00; written through u32 it would be 00 00 00 02 and read as 0.
        if (type == 3 && count == 1) {
            u16(value);
            u16(0);
        } else {
            u32(value);
        }
    };
    // 2 x 2 RGB, one row per strip; directory of 9 entries at 8, arrays and pixels after it.
    const std::uint32_t after = 8 + 2 + 9 * 12 + 4;
    // `after` is 8 + 2 + 108 + 4 = 122. The three shorts take 122 to 127, the two strip offsets
    // 128 to 135, and the strips start at 136 (after + 14) and 142 (after + 20). Adding an entry
    // moves all of these. Entries must stay in ascending tag order, as TIFF asks.
    u16(9);
    entry(256, 3, 1, 2);
    entry(257, 3, 1, 2);
    entry(258, 3, 3, after);  // bits per sample: 3 shorts at `after`
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 2);
    entry(273, 4, 2, after + 6);  // strip offsets: 2 longs
    entry(277, 3, 1, 3);
    entry(278, 3, 1, 1);
    // Two shorts fill the four-byte field exactly, so they are stored in place and not behind an
    // offset. Each is 6: two pixels of three bytes.
    entry(279, 3, 2, (6 << 16) | 6);  // strip byte counts: 2 shorts in place
    // A zero offset to the next directory ends the chain.
    u32(0);
    u16(8), u16(8), u16(8);
    u32(after + 14);
    u32(after + 20);
    for (std::uint8_t v : {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}) f.push_back(v);
    BaseBitmap bmp;
    ASSERT_EQ(bmp.InitFromBytes(f), ImageResult::Ok);
    ASSERT_EQ(bmp.GetBw(), 2);
    Int32 r, g, b;
    // Pixel (1, 1) is the second half of the second strip, so this fails if only the first strip
    // offset is followed.
    bmp.GetPixel(1, 1, r, g, b);
    EXPECT_EQ(r, 100);
    EXPECT_EQ(b, 120);
    // Cut short, the strips no longer fit the file.
    f.resize(f.size() - 3);
    // The file shrinks from 148 to 145 bytes, leaving 3 of the second strip's 6.
    EXPECT_EQ(bmp.InitFromBytes(f), ImageResult::FileStructure);
}

// Pictures from outside: PNG through libpng, JPEG through libjpeg-turbo, the size checked before decoding.
TEST(BaseBitmap, DecodesPngAndJpegAndRefusesTheRest) {
    const BaseBitmap pattern = Pattern(true);
    auto png = pattern.Encode(kImageFormatPng);
    ASSERT_TRUE(png);
    std::vector<std::uint8_t> bytes = png.GetValue();
    BaseBitmap bmp;
    ASSERT_EQ(bmp.InitFromBytes(bytes), ImageResult::Ok);
    EXPECT_TRUE(bmp.HasAlphaChannel());
    ExpectSamePixels(pattern, bmp);

    // A PNG header claiming 40000 x 30000 pixels (with its checksum) is refused unread.
    const std::uint8_t size[8] = {0, 0, 0x9C, 0x40, 0, 0, 0x75, 0x30};
    // Width and height sit at byte 16, after the 8-byte signature and the header chunk's 4-byte
    // length and 4-byte type.
    std::copy(size, size + 8, bytes.begin() + 16);
    std::uint32_t crc = 0xFFFFFFFFu;
    // The checksum covers the chunk's type and its 13 data bytes, 12 to 28, and is stored
    // big-endian from byte 29. It has to be right, or the file could be refused for a bad checksum
    // and the size limit would go untested.
    for (std::size_t i = 12; i < 29; ++i) {
        crc ^= bytes[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    EXPECT_EQ(bmp.InitFromBytes(bytes), ImageResult::OutOfMemory);

    // Cut files are refused, or decoded whole when only what follows the pixels is cut; other formats are
    // refused.
    const std::vector<std::uint8_t> whole = png.GetValue();
    for (std::size_t cut = 1; cut < whole.size(); cut += 5) {
        const ImageResult r = bmp.InitFromBytes(std::span(whole.data(), cut));
        if (r == ImageResult::Ok) {
            ExpectSamePixels(pattern, bmp);
        } else {
            EXPECT_EQ(r, ImageResult::FileStructure) << cut;
        }
    }
    const auto jpeg = pattern.Encode(kImageFormatJpeg);
    ASSERT_TRUE(jpeg);
    // A decoder may fill in what a cut JPEG lacks, so Ok is accepted and the pixels are not
    // compared. The longest span is 197 bytes, so the encoded file must not be shorter than that.
    for (std::size_t cut = 1; cut < 200; cut += 7) {
        const ImageResult r = bmp.InitFromBytes(std::span(jpeg.GetValue().data(), cut));
        EXPECT_TRUE(r == ImageResult::FileStructure || r == ImageResult::Ok) << cut;
    }
    const std::uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0,   0, 0, ',', 0,
                                0,   0,   0,   1,   0,   1,   0, 0, 2, 2, 'D', 1, 0, ';'};
    EXPECT_EQ(bmp.InitFromBytes(gif), ImageResult::FileStructure);
}

TEST(BaseBitmap, LoadAndSaveFailures) {
    BaseBitmap bmp;
    const auto folder = TempFolder("failures");
    EXPECT_EQ(bmp.Init(Filename::FromPath(folder / "missing.png")), ImageResult::NotExisting);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the load.
    std::ofstream(folder / "broken.png") << "not an image";
    EXPECT_EQ(bmp.Init(Filename::FromPath(folder / "broken.png")), ImageResult::FileStructure);
    // After both failed loads the bitmap is still empty.
    EXPECT_EQ(bmp.GetBw(), 0);

    const BaseBitmap pattern = Pattern(false);
    EXPECT_EQ(pattern.Save(Filename::FromPath(folder / "x.img"), 4242), ImageResult::WrongType);
    EXPECT_EQ(BaseBitmap().Save(Filename::FromPath(folder / "empty.png"), kImageFormatPng),
              ImageResult::Misc);
    // A refused write leaves the earlier file whole.
    const auto kept = folder / "kept.png";
    ASSERT_EQ(pattern.Save(Filename::FromPath(kept), kImageFormatPng), ImageResult::Ok);
    const auto size = std::filesystem::file_size(kept);
    maxon::FailNextFileWrites(1);
    // This picture has alpha and the kept one has not, so a replaced file would be likely to
    // differ in size.
    EXPECT_EQ(Pattern(true).Save(Filename::FromPath(kept), kImageFormatPng), ImageResult::FileError);
    EXPECT_EQ(std::filesystem::file_size(kept), size);
    // Only broken.png and kept.png may be there. The count also catches a partial or temporary
    // file left behind by any of the three refused saves.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);

    // One armed failure hits one allocation: the first Alloc gives null and the next succeeds.
    FailNextBitmapAllocations(1);
    EXPECT_EQ(BaseBitmap::Alloc(), nullptr);
    BaseBitmap* ok = BaseBitmap::Alloc();
    ASSERT_NE(ok, nullptr);
    BaseBitmap::Free(ok);
    // Free takes the pointer by reference and sets it to null.
    EXPECT_EQ(ok, nullptr);
}

}  // namespace
}  // namespace cinema
