/*
 * Exercises the texture RAM disk against the host's in-memory file system: writing, reading back,
 * deleting, releasing and making it anew. The disk and the single failure line last for the whole
 * process, so the tests share them, and most release the disk first to start from a known state.
 * Failures are injected through host counters that refuse the next creations or file writes, and
 * the results are read from the captured output. A case that needs the failure line unused runs in
 * a process of its own.
 */
#include "texture_ram_disk.h"

#include <gtest/gtest.h>

#include "host/file_io.h"
#include "host/module.h"
#include "host/output.h"
#include "host/ram_disk.h"
#include "startup/plugin_main.h"

namespace cinema {
namespace {

// The alpha of 100 is neither empty nor full, so a file format that drops or fills alpha shows up
// in the round trip. The check is an EXPECT because a fatal ASSERT cannot be used in a function
// that returns a value.
BaseBitmap Swatch(Int32 r, Int32 g, Int32 b) {
    BaseBitmap bmp;
    EXPECT_EQ(bmp.Init(4, 4, 32), ImageResult::Ok);
    for (Int32 y = 0; y < 4; ++y) {
        for (Int32 x = 0; x < 4; ++x) {
            bmp.SetPixel(x, y, r, g, b);
            bmp.SetAlphaPixel(x, y, 100);
        }
    }
    return bmp;
}

// Calling rfind with position 0 can match only at the start of the line, so a line that holds the
// prefix further on is not counted.
std::vector<std::string> FailureLines() {
    std::vector<std::string> out;
    for (const auto& line : maxon::CapturedLines(maxon::OutputChannel::Application)) {
        if (line.rfind("[Projector] ", 0) == 0) out.push_back(line);
    }
    return out;
}

TEST(TextureRamDisk, WrittenTexturesRoundTripUntilRelease) {
    TextureRamDisk::Release();
    Filename saved;
    const BaseBitmap gobo = Swatch(10, 200, 30);
    ASSERT_TRUE(TextureRamDisk::WriteTexture(&gobo, "gobo_1.png", kImageFormatPng, saved));
    EXPECT_EQ(saved.Utf8(), std::string("ramdisk://") + kTextureRamDiskId + "/gobo_1.png");
    EXPECT_TRUE(TextureRamDisk::Exists("gobo_1.png"));
    EXPECT_FALSE(TextureRamDisk::Exists("gobo_2.png"));
    // The host loads the file from the location the write answered.
    BaseBitmap loaded;
    ASSERT_EQ(loaded.Init(saved), ImageResult::Ok);
    EXPECT_EQ(loaded.RgbBytes(), gobo.RgbBytes());
    EXPECT_EQ(loaded.GetAlphaPixel(2, 2), 100);

    // A second write reuses the same disk and root.
    Filename second;
    ASSERT_TRUE(TextureRamDisk::WriteTexture(&gobo, "gobo_2.tif", kImageFormatTiff, second));
    EXPECT_EQ(second.GetDirectory(), saved.GetDirectory());
    // Two files on the disk found by its fixed id prove that the second write did not make a disk
    // of its own.
    EXPECT_EQ(maxon::FindRamDisk(kTextureRamDiskId)->FileCount(), 2u);
    ASSERT_EQ(loaded.Init(second), ImageResult::Ok);
    EXPECT_EQ(loaded.AlphaBytes(), gobo.AlphaBytes());
    TextureRamDisk::Delete("gobo_2.tif");
    EXPECT_FALSE(TextureRamDisk::Exists("gobo_2.tif"));
    // Deleting a name that was never written has no result to check; the test only needs the call
    // to return.
    TextureRamDisk::Delete("never_written.png");

    // The end-of-activity message releases the disk; what was on it is gone.
    EXPECT_EQ(c4d_main(kActionMessage, reinterpret_cast<void*>(std::intptr_t(kMessageEndActivity)), nullptr,
                       nullptr),
              -1);
    EXPECT_EQ(maxon::FindRamDisk(kTextureRamDiskId), nullptr);
    EXPECT_EQ(loaded.Init(saved), ImageResult::NotExisting);
    // The next write makes it again.
    ASSERT_TRUE(TextureRamDisk::WriteTexture(&gobo, "gobo_3.png", kImageFormatPng, saved));
    EXPECT_FALSE(TextureRamDisk::Exists("gobo_1.png"));
    EXPECT_TRUE(TextureRamDisk::Exists("gobo_3.png"));
    TextureRamDisk::Release();
}

TEST(TextureRamDisk, EmptyNamesAndMissingBitmaps) {
    Filename saved("untouched");
    EXPECT_FALSE(TextureRamDisk::WriteTexture(nullptr, "x.png", kImageFormatPng, saved));
    // A failed write leaves the caller's location as it was, so the old text must still be there.
    EXPECT_EQ(saved.Utf8(), "untouched");
    EXPECT_FALSE(TextureRamDisk::Exists(""));
    TextureRamDisk::Delete("");
}

TEST(TextureRamDisk, FallsBackToAnAnonymousDisk) {
    TextureRamDisk::Release();
    // One refusal uses up the attempt under the fixed id; the next attempt succeeds, which is why
    // the authority differs while the file name is kept.
    maxon::FailNextRamDiskCreations(1);
    const auto url = TextureRamDisk::TextureUrl("a.png");
    ASSERT_TRUE(url);
    EXPECT_NE(url.GetValue().GetAuthority(), kTextureRamDiskId);
    EXPECT_EQ(url.GetValue().GetName(), "a.png");
    TextureRamDisk::Release();
}

TEST(TextureRamDisk, OnlyTheFirstFailureOfTheProcessIsLogged) {
    TextureRamDisk::Release();
    maxon::ClearCapturedOutput();
    const BaseBitmap tile = Swatch(1, 2, 3);
    Filename saved;
    // Two refusals cover both the named disk and the anonymous fallback, so no disk is left to
    // write to. This is the first logged failure of the process only as long as the earlier tests
    // log nothing.
    maxon::FailNextRamDiskCreations(2);
    EXPECT_FALSE(TextureRamDisk::WriteTexture(&tile, "t.png", kImageFormatPng, saved));
    EXPECT_FALSE(TextureRamDisk::Exists("t.png"));
    auto lines = FailureLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[Projector] texture RAM disk unavailable: the host refused to create a RAM disk");
    const auto all = maxon::CapturedOutput();
    EXPECT_NE(all.back().file.find("texture_ram_disk.cpp"), std::string::npos);
    // The disk is tried again: this time the save fails, and nothing more is logged.
    maxon::FailNextFileWrites(1);
    // The injected write failure is spent here, so the last write of this test can succeed on the
    // same disk.
    EXPECT_FALSE(TextureRamDisk::WriteTexture(&tile, "t.png", kImageFormatPng, saved));
    EXPECT_FALSE(TextureRamDisk::WriteTexture(&tile, "t.img", 4242, saved));
    EXPECT_EQ(FailureLines().size(), 1u);
    EXPECT_TRUE(TextureRamDisk::WriteTexture(&tile, "t.png", kImageFormatPng, saved));
    TextureRamDisk::Release();
}

// In a fresh process, so that no earlier failure has used up the one line.
TEST(TextureRamDiskDeathTest, AFailedSaveIsLoggedWithItsLocation) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child, where failed expectations would not reach the parent. Its
    // verdict is therefore folded into the exit code: 0 only if the write failed and exactly one
    // line with the expected location was logged.
    EXPECT_EXIT(
        {
            maxon::ClearCapturedOutput();
            const BaseBitmap tile = Swatch(1, 2, 3);
            Filename saved;
            maxon::FailNextFileWrites(1);
            const bool written = TextureRamDisk::WriteTexture(&tile, "t.png", kImageFormatPng, saved);
            const auto lines = FailureLines();
            const bool logged =
                lines.size() == 1 && lines[0] == std::string("[Projector] cannot write texture ramdisk://") +
                                                     kTextureRamDiskId + "/t.png";
            std::exit(!written && logged ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace cinema
