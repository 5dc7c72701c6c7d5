// The batch's picture writer: pictures saved off the calling thread as they were when queued, every one on
// disk after Finish, and the checks it was given settled in their places in the log.
#include "report/batch/picture_writer.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "report/batch/progress_log.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;

class RbPictureWriter : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("halyx-rb-pictures-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A picture of one colour, with its number in the red channel.
    static BaseBitmap Flat(Int32 number, Int32 width = 40, Int32 height = 30) {
        BaseBitmap picture;
        EXPECT_EQ(picture.Init(width, height), ImageResult::Ok);
        for (Int32 y = 0; y < height; ++y)
            for (Int32 x = 0; x < width; ++x) picture.SetPixel(x, y, number, x, y);
        return picture;
    }
    static std::uint64_t HashOfFile(const fs::path& file) {
        BaseBitmap loaded;
        if (loaded.Init(Filename(file.string())) != ImageResult::Ok) return 0;
        return PictureHash(&loaded);
    }

    fs::path dir_;
};

// Pictures queued between other lines: each file holds the picture as it was when queued, even when the
// caller paints over it at once, and every check keeps its place.
TEST_F(RbPictureWriter, WritesEachPictureAsQueuedAndKeepsTheLinesInOrder) {
    TestLog log;
    BaseBitmap canvas = Flat(1);
    const std::uint64_t first = PictureHash(&canvas);
    {
        PictureWriter writer;
        log.Check(true, "before");
        writer.Save(&canvas, dir_ / "one.png", &log, "one.png written");
        canvas = Flat(2);
        log.Note("between");
        writer.Save(&canvas, dir_ / "two.png");
        writer.Save(&canvas, dir_ / "three.png", &log, "three.png written");
        canvas = Flat(3);
        writer.Finish();
        log.Check(true, "after");
    }
    EXPECT_EQ(log.failures, 0);
    EXPECT_EQ(log.text,
              "PASS  before\nPASS  one.png written\n      between\nPASS  three.png written\nPASS  after\n");
    EXPECT_EQ(HashOfFile(dir_ / "one.png"), first);
    const BaseBitmap second = Flat(2);
    EXPECT_NE(PictureHash(&second), first);
    EXPECT_EQ(HashOfFile(dir_ / "two.png"), PictureHash(&second));
    EXPECT_EQ(HashOfFile(dir_ / "three.png"), PictureHash(&second));
}

// A picture that cannot be written fails its own line and only that one, counted once, with the cause; a
// null picture fails at once; later lines stay as they were.
TEST_F(RbPictureWriter, AFailedSaveFailsItsLineInPlaceAndSaysWhy) {
    const fs::path full = dir_ / "full.png";  // a link to the device that is always full
    fs::create_symlink("/dev/full", full);
    for (const int jobs : {0, 1, kPictureWriterJobs}) {
        SCOPED_TRACE(jobs);
        TestLog log;
        const BaseBitmap picture = Flat(7);
        PictureWriter writer(jobs);
        writer.Save(&picture, dir_ / "kept.png", &log, "kept.png written");
        writer.Save(&picture, dir_ / "missing" / "lost.png", &log, "lost.png written");
        writer.Save(nullptr, dir_ / "none.png", &log, "none.png written");
        writer.Save(&picture, full, &log, "full.png written");
        EXPECT_EQ(log.failures, 1);  // the null picture, at once
        log.Note("pages: 3");
        writer.Finish();
        EXPECT_EQ(log.failures, 3);
        EXPECT_EQ(log.text,
                  "PASS  kept.png written\nFAIL  lost.png written (cannot create a file beside \"" +
                      (dir_ / "missing" / "lost.png").string() +
                      "\": No such file or directory)\nFAIL  none.png written (there is no picture)\n"
                      "FAIL  full.png written (cannot write \"" +
                      full.string() + "\": No space left on device)\n      pages: 3\n");
        EXPECT_TRUE(fs::exists(dir_ / "kept.png"));
        EXPECT_FALSE(fs::exists(dir_ / "none.png"));
        // Settled once: a second Finish counts nothing again.
        const std::string settled = log.text;
        writer.Finish();
        EXPECT_EQ(log.failures, 3);
        EXPECT_EQ(log.text, settled);
        fs::remove(dir_ / "kept.png");
    }
}

// More pictures than the queue may hold at once: the caller waits for room, nothing is lost; without
// threads each picture is on disk when Save returns.
TEST_F(RbPictureWriter, AFullQueueWaitsAndNoThreadsWritesAtOnce) {
    const BaseBitmap picture = Flat(9, 200, 100);
    {
        PictureWriter writer(2, 3 * 200 * 100 + 1);  // room for one picture
        for (int i = 0; i < 12; ++i) writer.Save(&picture, dir_ / ("p" + std::to_string(i) + ".png"));
    }  // the destructor finishes
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(HashOfFile(dir_ / ("p" + std::to_string(i) + ".png")), PictureHash(&picture)) << i;

    PictureWriter direct(0);
    direct.Save(&picture, dir_ / "direct.png");
    EXPECT_EQ(HashOfFile(dir_ / "direct.png"), PictureHash(&picture));
}

// Two threads saving at once, each into its own log: every picture on disk, and each failed save fails
// a line of its own thread's log only, with or without the writer's threads.
TEST_F(RbPictureWriter, SavesFromTwoThreadsKeepEachFailureInItsOwnLog) {
    for (const int jobs : {0, kPictureWriterJobs}) {
        SCOPED_TRACE(jobs);
        const fs::path folder = dir_ / std::to_string(jobs);
        fs::create_directories(folder);
        PictureWriter writer(jobs);
        TestLog logs[2];
        const auto save = [&](int side) {
            const BaseBitmap picture = Flat(side + 1);
            const std::string stem = side == 0 ? "a" : "b";
            for (int i = 0; i < 20; ++i) {
                const bool lost = side == 0 && (i == 7 || i == 13);  // into a folder that does not exist
                const fs::path file =
                    lost ? folder / "missing" / "lost.png" : folder / (stem + std::to_string(i) + ".png");
                writer.Save(&picture, file, &logs[side], stem + std::to_string(i));
                logs[side].Note("after " + std::to_string(i));
            }
        };
        {
            std::thread other(save, 1);
            save(0);
            other.join();
        }
        writer.Finish();
        EXPECT_EQ(logs[0].failures, 2);
        EXPECT_EQ(logs[1].failures, 0);
        const std::string why = " (cannot create a file beside \"" +
                                (folder / "missing" / "lost.png").string() + "\": No such file or directory)";
        for (int side = 0; side < 2; ++side) {
            std::string expected;
            const std::string stem = side == 0 ? "a" : "b";
            for (int i = 0; i < 20; ++i) {
                const bool lost = side == 0 && (i == 7 || i == 13);
                expected +=
                    (lost ? "FAIL  " : "PASS  ") + stem + std::to_string(i) + (lost ? why : "") + "\n";
                expected += "      after " + std::to_string(i) + "\n";
                if (lost) continue;
                const BaseBitmap picture = Flat(side + 1);
                EXPECT_EQ(HashOfFile(folder / (stem + std::to_string(i) + ".png")), PictureHash(&picture))
                    << stem << i;
            }
            EXPECT_EQ(logs[side].text, expected);
        }
    }
}

// Pictures of other sizes and channels one after another, copied into the memory of pictures saved
// before: each file has its own picture, whatever the writer's earlier pictures were.
TEST_F(RbPictureWriter, PicturesOfOtherShapesInTurnEachKeepTheirOwn) {
    struct Shape {
        Int32 width, height;
        bool alpha;
    };
    const Shape shapes[] = {
        {200, 100, false}, {10, 5, true}, {30, 300, false}, {200, 100, true}, {1, 1, false}};
    std::vector<BaseBitmap> pictures;
    for (int round = 0; round < 3; ++round) {
        for (const Shape& shape : shapes) {
            BaseBitmap picture = Flat(static_cast<Int32>(pictures.size()), shape.width, shape.height);
            if (shape.alpha) {
                picture.AddAlphaChannel();
                picture.SetAlphaPixel(0, 0, 17);
            }
            pictures.push_back(std::move(picture));
        }
    }
    {
        PictureWriter writer(1);
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            writer.Save(&pictures[i], dir_ / ("s" + std::to_string(i) + ".png"));
            if (i % 2 == 1) writer.Finish();  // the pictures saved so far go to the next copies
        }
    }
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        BaseBitmap loaded;
        ASSERT_EQ(loaded.Init(Filename((dir_ / ("s" + std::to_string(i) + ".png")).string())),
                  ImageResult::Ok)
            << i;
        EXPECT_EQ(loaded.GetBw(), pictures[i].GetBw()) << i;
        EXPECT_EQ(loaded.GetBh(), pictures[i].GetBh()) << i;
        EXPECT_EQ(loaded.RgbBytes(), pictures[i].RgbBytes()) << i;
        EXPECT_EQ(loaded.AlphaBytes(), pictures[i].AlphaBytes()) << i;
    }
}

}  // namespace
}  // namespace cinema
