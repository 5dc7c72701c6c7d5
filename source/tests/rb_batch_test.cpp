// The batch run's shared pieces: the test log's lines, the progress file, the vector formatter, PNG saving,
// the sampled picture hash and the closing line of the result file.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/bitmap.h"
#include "host/jobs.h"
#include "report/batch/progress_log.h"
#include "report/test_log.h"

namespace cinema {
namespace {

class RbBatchFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("halyx-rb-batch-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path dir_;
};

struct BitmapFree {
    void operator()(BaseBitmap* b) const { BaseBitmap::Free(b); }
};
using BitmapPtr = std::unique_ptr<BaseBitmap, BitmapFree>;

// A picture whose every pixel has its own colour: (x, y) is (10 x + 1, 10 y + 2, x + y).
BitmapPtr DistinctPicture(Int32 width, Int32 height) {
    BitmapPtr picture(BaseBitmap::Alloc());
    EXPECT_EQ(picture->Init(width, height), ImageResult::Ok);
    for (Int32 y = 0; y < height; ++y)
        for (Int32 x = 0; x < width; ++x) picture->SetPixel(x, y, 10 * x + 1, 10 * y + 2, x + y);
    return picture;
}

// The hash by hand over the named pixels, in order.
std::uint64_t HashOf(const std::vector<std::pair<Int32, Int32>>& pixels) {
    std::uint64_t h = 0x14650fb0739d0383ull;
    for (const auto& [x, y] : pixels) {
        const std::uint64_t v =
            (std::uint64_t(10 * x + 1) << 16) | (std::uint64_t(10 * y + 2) << 8) | std::uint64_t(x + y);
        h = (h ^ v) * 0x100000001b3ull;
    }
    return h;
}

TEST(RbTestLog, ChecksAndNotesWriteTheirLinesAndOnlyFailuresCount) {
    TestLog log;
    log.Check(true, "first");
    log.Note("a measurement");
    log.Check(false, "second");
    log.Note("");
    EXPECT_EQ(log.text, "PASS  first\n      a measurement\nFAIL  second\n      \n");
    EXPECT_EQ(log.failures, 1);
}

TEST_F(RbBatchFiles, ResultFileEndsWithAnEmptyLineAndTheOutcome) {
    struct Case {
        std::vector<bool> checks;
        std::string tail;
    };
    const Case cases[] = {
        {{true, true}, "PASS  c\n\nALL PASSED\n"},
        {{true, false}, "FAIL  c\n\n1 FAILURE(S)\n"},
        {{false, false, false}, "FAIL  c\n\n3 FAILURE(S)\n"},
    };
    for (const Case& c : cases) {
        TestLog log;
        for (bool ok : c.checks) log.Check(ok, "c");
        const std::filesystem::path file = dir_ / "report_test.txt";
        {
            std::ofstream stale(file, std::ios::binary);
            stale << "an earlier, longer run's result that must not survive\n";
        }
        ASSERT_TRUE(WriteResultFile(log, file));
        const std::string text = Read(file);
        EXPECT_EQ(text, log.text);
        ASSERT_GE(text.size(), c.tail.size());
        EXPECT_EQ(text.substr(text.size() - c.tail.size()), c.tail);
        EXPECT_FALSE(std::filesystem::exists(dir_ / "report_test.txt.tmp"));
    }
}

TEST_F(RbBatchFiles, ResultFileInAMissingFolderIsNotWritten) {
    TestLog log;
    EXPECT_FALSE(WriteResultFile(log, dir_ / "no-such-folder" / "report_test.txt"));
}

TEST_F(RbBatchFiles, ProgressLinesCarryTheSecondsSinceTheStartAndAppend) {
    const std::filesystem::path file = dir_ / "report_progress.txt";
    {
        std::ofstream earlier(file, std::ios::binary);
        earlier << "9.9 s  earlier run\n";
    }
    const ProgressLog at_once(file);
    at_once.Line("loading");
    const ProgressLog later(file, GeGetMilliSeconds() - 12340.0);
    later.Line("checking rig 1");
    EXPECT_EQ(Read(file), "9.9 s  earlier run\n0.0 s  loading\n12.3 s  checking rig 1\n");
}

TEST_F(RbBatchFiles, ProgressFollowsTheWallClock) {
    const std::filesystem::path file = dir_ / "report_progress.txt";
    const ProgressLog log(file);
    maxon::JumpWallClock(2000.0);
    log.Line("rendering");
    EXPECT_EQ(Read(file), "2.0 s  rendering\n");
}

TEST_F(RbBatchFiles, ProgressLineToAnUnwritablePlaceIsSkipped) {
    const ProgressLog log(dir_ / "missing" / "report_progress.txt");
    log.Line("lost");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

TEST(RbFormatVector3, OneDecimalEachAndNoNegativeZero) {
    struct Case {
        Vector v;
        const char* text;
    };
    const Case cases[] = {
        {Vector(-600, 300, 4200), "-600.0 / 300.0 / 4200.0"},
        {Vector(0, 4.1, 0), "0.0 / 4.1 / 0.0"},
        {Vector(-0.04, 0, 0), "0.0 / 0.0 / 0.0"},
        {Vector(25.54, -0.06, 1.96), "25.5 / -0.1 / 2.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatVector3(c.v), c.text);
}

TEST(RbPictureHash, SamplesEveryThirdPixelOfEveryThirdRow) {
    EXPECT_EQ(PictureHash(nullptr), 0x14650fb0739d0383ull);
    BitmapPtr empty(BaseBitmap::Alloc());
    EXPECT_EQ(PictureHash(empty.get()), 0x14650fb0739d0383ull);

    struct Case {
        Int32 width, height;
        std::vector<std::pair<Int32, Int32>> sampled;
    };
    const Case cases[] = {
        {1, 1, {{0, 0}}},
        {3, 3, {{0, 0}}},
        {4, 4, {{0, 0}, {3, 0}, {0, 3}, {3, 3}}},
        {7, 2, {{0, 0}, {3, 0}, {6, 0}}},
    };
    for (const Case& c : cases) {
        BitmapPtr picture = DistinctPicture(c.width, c.height);
        EXPECT_EQ(PictureHash(picture.get()), HashOf(c.sampled)) << c.width << " x " << c.height;
    }
}

TEST(RbPictureHash, PixelsBetweenSamplesDoNotCountAndSampledOnesDo) {
    BitmapPtr picture = DistinctPicture(6, 6);
    const std::uint64_t before = PictureHash(picture.get());
    picture->SetPixel(1, 1, 255, 255, 255);
    picture->SetPixel(5, 4, 255, 255, 255);
    EXPECT_EQ(PictureHash(picture.get()), before);
    picture->SetPixel(3, 3, 0, 0, 200);
    EXPECT_NE(PictureHash(picture.get()), before);
}

TEST_F(RbBatchFiles, SavePngWritesAPictureThatLoadsBackAndRefusesNull) {
    const std::filesystem::path none = dir_ / "none.png";
    EXPECT_FALSE(SavePng(nullptr, none));
    EXPECT_FALSE(std::filesystem::exists(none));

    BitmapPtr picture = DistinctPicture(5, 4);
    const std::filesystem::path file = dir_ / "probe_1.png";
    {
        std::ofstream earlier(file, std::ios::binary);
        earlier << "not a picture";
    }
    ASSERT_TRUE(SavePng(picture.get(), file));
    BitmapPtr loaded(BaseBitmap::Alloc());
    ASSERT_EQ(loaded->Init(Filename(file.string())), ImageResult::Ok);
    EXPECT_EQ(loaded->GetBw(), 5);
    EXPECT_EQ(loaded->GetBh(), 4);
    EXPECT_EQ(PictureHash(loaded.get()), PictureHash(picture.get()));

    EXPECT_FALSE(SavePng(picture.get(), dir_ / "missing" / "probe_2.png"));
}

}  // namespace
}  // namespace cinema
