// The batch run: its shared pieces (the test log's lines, the progress file, the vector formatter, PNG
// saving, the sampled picture hash and the closing line of the result file), the unit checks' lines, the
// switch forms through the command-line message, and the offline run's files.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/bitmap.h"
#include "host/document.h"
#include "host/fonts.h"
#include "host/jobs.h"
#include "host/module.h"
#include "host/output.h"
#include "json/host_handles.h"
#include "report/batch/fixture_scene.h"
#include "report/batch/progress_log.h"
#include "report/batch/report_batch.h"
#include "report/batch/unit_checks.h"
#include "report/rb_canvas.h"
#include "report/report_builder_command.h"
#include "report/test_log.h"
#include "report_venue_fixture.h"
#include "startup/plugin_messages.h"

namespace cinema {
namespace {

// Gives each test an empty folder of its own, named after the process and the test, so that tests
// can run side by side and can count the files they find.
class RbBatchFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("halyx-rb-batch-" + std::to_string(::getpid()) + "-" + info->name());
        // A folder left by a crashed run could carry the same process id; its files would upset
        // the checks that count or look for files.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Reads the bytes as they are, without newline translation. A file that cannot be opened reads
    // as an empty string, so a missing result fails the comparison that follows.
    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path dir_;
};

using BitmapPtr = BitmapHandle;

// A picture whose every pixel has its own colour: (x, y) is (10 x + 1, 10 y + 2, x + y).
BitmapPtr DistinctPicture(Int32 width, Int32 height) {
    BitmapPtr picture(BaseBitmap::Alloc());
    // An EXPECT because the function returns a value, where ASSERT does not compile.
    EXPECT_EQ(picture->Init(width, height), ImageResult::Ok);
    for (Int32 y = 0; y < height; ++y)
        for (Int32 x = 0; x < width; ++x) picture->SetPixel(x, y, 10 * x + 1, 10 * y + 2, x + y);
    return picture;
}

// The hash by hand over the named pixels, in order.
std::uint64_t HashOf(const std::vector<std::pair<Int32, Int32>>& pixels) {
    // The same start value that PictureHash returns for a picture without pixels.
    std::uint64_t h = 0x14650fb0739d0383ull;
    for (const auto& [x, y] : pixels) {
        // Packs red, green and blue into 24 bits. Pixel (3, 0) has the colour 31, 2, 3 and becomes
        // 0x1F0203.
        const std::uint64_t v =
            (std::uint64_t(10 * x + 1) << 16) | (std::uint64_t(10 * y + 2) << 8) | std::uint64_t(x + y);
        // Exclusive-or first, then the multiplication, which wraps at 64 bits. The outcome depends
        // on the order of the pixels, so the lists have to name them in the order the real hash
        // visits them.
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
    // Notes are indented by six spaces to line up with the text after PASS and FAIL. An empty note
    // still writes its six spaces and a newline.
    EXPECT_EQ(log.text, "PASS  first\n      a measurement\nFAIL  second\n      \n");
    // Four lines, one failure: neither the notes nor the passed check move the counter.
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
            // The old text is longer than the shortest new result, so a write that did not replace
            // the whole file would leave its tail behind.
            std::ofstream stale(file, std::ios::binary);
            stale << "an earlier, longer run's result that must not survive\n";
        }
        // An empty string means success; otherwise the string holds the reason.
        ASSERT_EQ(WriteResultFile(log, file), "");
        const std::string text = Read(file);
        // Writing also appends the closing lines to the log itself, which is why the log's text
        // and the whole file, ending included, are equal afterwards.
        EXPECT_EQ(text, log.text);
        ASSERT_GE(text.size(), c.tail.size());
        EXPECT_EQ(text.substr(text.size() - c.tail.size()), c.tail);
        // The result goes through a temporary file in the same folder, so one entry left means it
        // was moved into place.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1)
            << "no temporary file left";
    }
}

TEST_F(RbBatchFiles, ResultFileInAMissingFolderIsNotWrittenAndSaysWhy) {
    TestLog log;
    // The writer does not create the parent folder; the system's own message is handed back to the
    // caller.
    const std::string why = WriteResultFile(log, dir_ / "no-such-folder" / "report_test.txt");
    EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
}

// What an earlier run or someone else left at the names the batch writes is never written through: a stale
// temporary name that links to another file, a result or progress file that is a link.
TEST_F(RbBatchFiles, NoFileOfTheBatchIsWrittenThroughALinkLeftAtItsName) {
    const maxon::WallClockHeld held;  // its lines read the wall clock to the tenth of a second
    const std::filesystem::path victim = dir_ / "victim.txt";
    {
        std::ofstream out(victim, std::ios::binary);
        out << "keep me";
    }
    const std::filesystem::path result = dir_ / "report_test.txt";
    // The link sits at the temporary name, which is the result's name with .tmp added. Opening
    // that name without removing it first would overwrite the victim.
    std::filesystem::create_symlink(victim, dir_ / "report_test.txt.tmp");
    TestLog log;
    log.Check(true, "c");
    ASSERT_EQ(WriteResultFile(log, result), "");
    EXPECT_EQ(Read(victim), "keep me");
    // Had the link itself been moved into place, the result would now be a link to the victim.
    EXPECT_FALSE(std::filesystem::is_symlink(result));
    EXPECT_EQ(Read(result), "PASS  c\n\nALL PASSED\n");

    const std::filesystem::path progress = dir_ / "report_progress.txt";
    // Here the link stands at the progress file's final name, so starting the file has to replace
    // the link and not follow it.
    std::filesystem::create_symlink(victim, progress);
    const ProgressLog lines(progress);
    EXPECT_TRUE(lines.Line("loading"));
    EXPECT_TRUE(lines.Line("checking rig 1"));
    EXPECT_EQ(Read(victim), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(progress));
    // Both lines must be there: the file is made anew once, and the second line is appended to it.
    // The held clock keeps both at 0.0.
    EXPECT_EQ(Read(progress), "0.0 s  loading\n0.0 s  checking rig 1\n");
}

// A progress file is this run's: an earlier run's lines are gone, and copies of one log write one file.
TEST_F(RbBatchFiles, ProgressLinesCarryTheSecondsSinceTheStartInAFileOfTheirOwn) {
    const maxon::WallClockHeld held;  // its lines read the wall clock to the tenth of a second
    const std::filesystem::path file = dir_ / "report_progress.txt";
    {
        std::ofstream earlier(file, std::ios::binary);
        earlier << "9.9 s  earlier run\n";
    }
    // The second argument is the start time in milliseconds. Set 12340 ms back, it makes the lines
    // read 12.34 s, printed as 12.3.
    const ProgressLog log(file, GeGetMilliSeconds() - 12340.0);
    // The copy has to share the knowledge that the file was already started; if it started the
    // file again, the first line would be lost.
    const ProgressLog copy = log;
    log.Line("loading");
    copy.Line("checking rig 1");
    EXPECT_EQ(Read(file), "12.3 s  loading\n12.3 s  checking rig 1\n");
    // A log constructed anew on the same path belongs to a new run: its first line replaces what
    // was there, and its clock starts at zero.
    const ProgressLog at_once(file);
    at_once.Line("again");
    EXPECT_EQ(Read(file), "0.0 s  again\n");
}

TEST_F(RbBatchFiles, ProgressFollowsTheWallClock) {
    const maxon::WallClockHeld held;  // its lines read the wall clock to the tenth of a second
    const std::filesystem::path file = dir_ / "report_progress.txt";
    const ProgressLog log(file);
    // Moves the held clock 2000 ms forward, so the line must read exactly 2.0 s without the test
    // waiting.
    maxon::JumpWallClock(2000.0);
    log.Line("rendering");
    EXPECT_EQ(Read(file), "2.0 s  rendering\n");
}

TEST_F(RbBatchFiles, ProgressLineToAnUnwritablePlaceIsSkipped) {
    // Constructing the log does not fail. The line reports false, and the missing folder is not
    // made for it, as progress lines are no reason to stop a run.
    const ProgressLog log(dir_ / "missing" / "report_progress.txt");
    EXPECT_FALSE(log.Line("lost"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

TEST(RbFormatVector3, OneDecimalEachAndNoNegativeZero) {
    struct Case {
        Vector v;
        const char* text;
    };
    // The sign is judged after rounding: -0.04 rounds to zero and loses its minus, while -0.06
    // becomes -0.1 and keeps it.
    const Case cases[] = {
        {Vector(-600, 300, 4200), "-600.0 / 300.0 / 4200.0"},
        {Vector(0, 4.1, 0), "0.0 / 4.1 / 0.0"},
        {Vector(-0.04, 0, 0), "0.0 / 0.0 / 0.0"},
        {Vector(25.54, -0.06, 1.96), "25.5 / -0.1 / 2.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatVector3(c.v), c.text);
}

TEST(RbPictureHash, SamplesEveryThirdPixelOfEveryThirdRow) {
    // No picture and a picture without pixels both give the bare start value, so a caller can hash
    // without checking first.
    EXPECT_EQ(PictureHash(nullptr), 0x14650fb0739d0383ull);
    BitmapPtr empty(BaseBitmap::Alloc());
    EXPECT_EQ(PictureHash(empty.get()), 0x14650fb0739d0383ull);

    struct Case {
        Int32 width, height;
        std::vector<std::pair<Int32, Int32>> sampled;
    };
    // Samples lie at 0, 3, 6 and so on, along a row before the next row. A 3 x 3 picture has one
    // sample, since column 3 is already outside; 7 x 2 has three, all in row 0.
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
    // Neither (1, 1) nor (5, 4) has both coordinates divisible by 3, so repainting them leaves the
    // hash alone. Pixel (3, 3), changed below, is sampled.
    picture->SetPixel(1, 1, 255, 255, 255);
    picture->SetPixel(5, 4, 255, 255, 255);
    EXPECT_EQ(PictureHash(picture.get()), before);
    picture->SetPixel(3, 3, 0, 0, 200);
    EXPECT_NE(PictureHash(picture.get()), before);
}

// The share, among the pixels that show something with their right and lower neighbours, of those that
// differ from them by more than 8 grey levels in all; the black background counts for nothing.
TEST(RbPictureDetail, CountsThePixelsThatStandApartFromTheirNeighbours) {
    EXPECT_EQ(PictureDetail(nullptr), 0.0);
    // The differences to the right and lower neighbour are added, so 4 + 5 = 9 passes the limit of
    // 8. In the grey 5 x 5 field 4 x 4 = 16 pixels have both neighbours; the bright pixel, the one
    // left of it and the one above it differ, which gives 3/16. A single column has no pixel with
    // a right neighbour and yields 0. At a border with black the pixels do not count, so the edge
    // of a patch is no detail.
    const struct {
        const char* what;
        Int32 width, height;
        // A plain function pointer; the lambdas below convert to it because they capture nothing.
        Int32 (*grey)(Int32 x, Int32 y);
        double detail;
    } cases[] = {
        {"flat", 8, 6, [](Int32, Int32) { return 200; }, 0.0},
        {"a column of pixels", 1, 6, [](Int32, Int32 y) { return 50 + 50 * (y % 2); }, 0.0},
        {"stripes", 9, 5, [](Int32 x, Int32) { return 20 + 235 * (x % 2); }, 1.0},
        {"steps of 7 levels", 9, 5, [](Int32 x, Int32) { return 10 + 7 * x; }, 0.0},
        {"steps of 9 levels", 9, 5, [](Int32 x, Int32) { return 10 + 9 * x; }, 1.0},
        {"4 and 5 levels right and down", 9, 5, [](Int32 x, Int32 y) { return 10 + 4 * x + 5 * y; }, 1.0},
        {"one bright pixel in a grey field", 5, 5,
         [](Int32 x, Int32 y) { return x == 2 && y == 2 ? 255 : 40; }, 3.0 / 16.0},
        {"black", 6, 6, [](Int32, Int32) { return 0; }, 0.0},
        {"one bright pixel on black", 5, 5, [](Int32 x, Int32 y) { return x == 2 && y == 2 ? 255 : 0; }, 0.0},
        {"a flat patch on black", 10, 10, [](Int32 x, Int32 y) { return x > 2 && x < 7 && y > 2 ? 180 : 0; },
         0.0},
        // Stripes on the right half only: the black left half leaves the share as it is.
        {"stripes beside black", 12, 5, [](Int32 x, Int32) { return x < 6 ? 0 : 20 + 235 * (x % 2); }, 1.0},
    };
    for (const auto& c : cases) {
        BitmapPtr picture(BaseBitmap::Alloc());
        ASSERT_EQ(picture->Init(c.width, c.height, 24), ImageResult::Ok);
        for (Int32 y = 0; y < c.height; ++y) {
            for (Int32 x = 0; x < c.width; ++x)
                picture->SetPixel(x, y, c.grey(x, y), c.grey(x, y), c.grey(x, y));
        }
        EXPECT_DOUBLE_EQ(PictureDetail(picture.get()), c.detail) << c.what;
    }
}

TEST_F(RbBatchFiles, SavePngWritesAPictureThatLoadsBackAndRefusesNull) {
    const std::filesystem::path none = dir_ / "none.png";
    // A null picture is refused before a file is opened, so not even an empty file appears.
    EXPECT_FALSE(SavePng(nullptr, none));
    EXPECT_FALSE(std::filesystem::exists(none));

    BitmapPtr picture = DistinctPicture(5, 4);
    const std::filesystem::path file = dir_ / "probe_1.png";
    {
        // Something else already has the name: saving must replace it, or the load below would
        // fail.
        std::ofstream earlier(file, std::ios::binary);
        earlier << "not a picture";
    }
    ASSERT_TRUE(SavePng(picture.get(), file));
    BitmapPtr loaded(BaseBitmap::Alloc());
    ASSERT_EQ(loaded->Init(Filename(file.string())), ImageResult::Ok);
    EXPECT_EQ(loaded->GetBw(), 5);
    EXPECT_EQ(loaded->GetBh(), 4);
    // PNG is lossless, so the hashes must agree. The hash covers four samples of this 5 x 4
    // picture, and the size is checked separately above.
    EXPECT_EQ(PictureHash(loaded.get()), PictureHash(picture.get()));

    // A folder that does not exist makes the save fail; the caller has to create it first.
    EXPECT_FALSE(SavePng(picture.get(), dir_ / "missing" / "probe_2.png"));
}

// Width and height of a PNG file as the host loads it; zeros when it does not load.
std::pair<Int32, Int32> PngFileSizeOf(const std::filesystem::path& file) {
    BitmapPtr picture(BaseBitmap::Alloc());
    // Zeros match no expected size, so an unreadable file shows up as a plain mismatch.
    if (picture->Init(Filename(file.string())) != ImageResult::Ok) return {0, 0};
    return {picture->GetBw(), picture->GetBh()};
}

// The newline at the end adds no extra entry, but empty lines in between are kept: "a\n\nb\n"
// gives three lines. The line counts below rely on this.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The unit checks' own lines after the editor's, in order.
const std::vector<std::string> kUnitCheckLabels = {
    "RbFixed(12.5, 2) == 12.50",
    "RbFixed(-0.004, 2) == 0.00 (no negative zero)",
    "RbFixed rounds",
    "WinAnsi: e acute, en dash, times",
    "WinAnsi: minus sign folds to hyphen",
    "Helvetica metrics: 'Helvetica' at 10 pt",
    "RbWrap keeps every line inside the width",
    "RbWrap keeps hard breaks and empty lines",
    "Hero layout has three frames",
    "Hero main frame has its projector's shape (3840 x 2400)",
    "Hero small frame spans two columns",
    "a single frame 'from projector' has exactly the projector's shape",
    "a single 16:9 frame is exactly 16:9",
    "a machine the lens could not reach is printed in red",
    "and the table says underneath what the red means",
    "an expanded rig prints its note and a line per machine",
    "'Flag shifts out of lens range' off: no red, and no legend either",
    "a folded rig keeps the note that says it is several machines",
    "report loads back from the document",
    "every section and block survives the round trip",
    "new ids stay clear of the loaded ones",
};
// Has to follow the number of checks the editor writes. It is also the index of the first label
// above within the log.
constexpr std::size_t kEditorLines = 32;
// The last three labels above, which need a document to save into and load from.
constexpr std::size_t kRoundTripLines = 3;

TEST(RbUnitChecks, TheFixtureSceneWritesTheEditorsLinesThenEveryLabelInOrderAndPasses) {
    TestLog log;
    RunReportUnitChecks(log, MakeFixtureScene());
    const std::vector<std::string> lines = Lines(log.text);
    // An ASSERT, because the loops index the lines by these counts and would run past the end of a
    // shorter log.
    ASSERT_EQ(lines.size(), kEditorLines + kUnitCheckLabels.size()) << log.text;
    for (std::size_t i = 0; i < kEditorLines; ++i)
        EXPECT_EQ(lines[i].rfind("PASS  editor: ", 0), 0u) << lines[i];
    for (std::size_t i = 0; i < kUnitCheckLabels.size(); ++i)
        EXPECT_EQ(lines[kEditorLines + i], "PASS  " + kUnitCheckLabels[i]);
    EXPECT_EQ(log.failures, 0) << log.text;
}

TEST(RbUnitChecks, WithoutADocumentTheRoundTripWritesNothingAndTheRestRuns) {
    TestLog log;
    // Makes the next document allocation fail, the one the round trip asks for. The count is put
    // back to 0 right after the run, so a failure not used up cannot hit a later test.
    FailNextDocumentAllocations(1);
    RunReportUnitChecks(log, MakeFixtureScene());
    FailNextDocumentAllocations(0);
    const std::vector<std::string> lines = Lines(log.text);
    // 32 + 21 - 3 = 50 lines. The round trip is left out without a FAIL line, which the failure
    // count below confirms.
    ASSERT_EQ(lines.size(), kEditorLines + kUnitCheckLabels.size() - kRoundTripLines) << log.text;
    EXPECT_EQ(lines.back(), "PASS  a folded rig keeps the note that says it is several machines");
    EXPECT_EQ(log.failures, 0);
}

TEST(RbUnitChecks, SharedFixturesCarryTheRigAndTheRoundTripChanges) {
    const RbSceneData rig = LensRangeFixtureScene();
    // Sizes are asserted before the elements are indexed.
    ASSERT_EQ(rig.projectors.size(), 1u);
    ASSERT_EQ(rig.projectors[0].units.size(), 2u);
    EXPECT_EQ(rig.projectors[0].units[0], RbRigUnit{}) << "machine 1 keeps every field zero";
    EXPECT_TRUE(rig.projectors[0].units[1].shift_v_beyond_range);
    const RbSceneData fixture = MakeFixtureScene();
    const RbReport changed = RoundTripFixtureReport(fixture);
    const RbReport demo = RbDemoReport(fixture);
    // The round-trip report is the demo report with changes inside its sections; none is added or
    // removed, so the sections can be compared by index.
    ASSERT_EQ(changed.sections.size(), demo.sections.size());
    EXPECT_TRUE(changed.sections[1].flag);
    // The added table is appended, so it is the last block of the first section.
    const RbBlock& rigs = changed.sections[0].blocks.back();
    EXPECT_EQ(rigs.table_kind, kRbTableRigs);
    EXPECT_FALSE(rigs.expand_stacks);
    EXPECT_FALSE(rigs.flag_out_of_range);
    EXPECT_EQ(rigs.id, demo.next_id) << "the block takes the report's next id";
    // Taking an id must also move the counter on, or the next block would get the same one.
    EXPECT_EQ(changed.next_id, demo.next_id + 1);
}

TEST(RbBatchPhase, AnExceptionEndsThePhaseWithOneFailedLineAndTheRunGoesOn) {
    TestLog log;
    // What was logged before the throw stays, followed by one FAIL line that names the phase and
    // carries the exception's text.
    RunBatchPhase(log, "offline phase", [&log] {
        log.Check(true, "before");
        throw std::runtime_error("disk full");
    });
    // An int is not a std::exception and has no text to show, so the line says an unknown error.
    // It must be caught all the same.
    RunBatchPhase(log, "scene phase", [] { throw 7; });
    RunBatchPhase(log, "scene phase", [&log] { log.Check(true, "after"); });
    EXPECT_EQ(log.text,
              "PASS  before\n"
              "FAIL  batch: offline phase stopped: disk full\n"
              "FAIL  batch: scene phase stopped: an unknown error\n"
              "PASS  after\n");
    // One failure for each of the two phases that threw; the phase after them runs normally.
    EXPECT_EQ(log.failures, 2);
}

// The process-wide switches and exit code kept apart from the other tests; start-up is reached.
class RbBatchRun : public RbBatchFiles {
protected:
    void SetUp() override {
        RbBatchFiles::SetUp();
        // The switches come back by reference, so the old state is copied out before it is reset.
        saved_ = GetReportTestSwitches();
        GetReportTestSwitches() = {};
        // With start-up marked as reached, a request runs within the command-line message itself,
        // and the tests can look at the outcome as soon as SendCommandLine returns.
        GetReportTestSwitches().startupReached = true;
        saved_code_ = ProgramExitCode();
        SetProgramExitCode(0);
    }
    void TearDown() override {
        // Drops a batch function a test put in place. It may hold a reference to a local of that
        // test, which is gone by now.
        SetReportBatchForTesting({});
        GetReportTestSwitches() = saved_;
        SetProgramExitCode(saved_code_);
        RbBatchFiles::TearDown();
    }
    // Sends the arguments the way the host does. The pointers lead into the strings of args, so
    // they are valid for the length of this call.
    static void SendCommandLine(const std::vector<std::string>& args) {
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        CommandLineData data{static_cast<Int32>(argv.size()), argv.data()};
        PluginMessage(kMessageCommandLine, &data);
    }

    ReportTestSwitches saved_;
    int saved_code_ = 0;
};

TEST_F(RbBatchRun, SwitchFormsThatNameNoFolderRunNothing) {
    const std::string folder = (dir_ / "out").string();
    // The folder has to come from -qz_report_test: an empty value, a switch at the end with
    // nothing after it, or a scene and render switch on their own start nothing. The scene forms
    // carry the folder's path to show that it is not mistaken for the result folder.
    const std::vector<std::vector<std::string>> forms = {
        {},
        {"-qz_report_test="},
        {"-qz_report_test"},
        {"-qz_report_scene", folder, "-qz_report_render"},
        {"-qz_report_render", "-qz_report_test"},
        {"-qz_report_test=", "-qz_report_scene=" + folder},
    };
    for (const std::vector<std::string>& args : forms) {
        SendCommandLine(args);
        EXPECT_FALSE(std::filesystem::exists(folder)) << args.size();
        EXPECT_EQ(ProgramExitCode(), 0);
        // An incomplete switch must not leave half a request behind that a later message could
        // complete.
        EXPECT_TRUE(GetReportTestSwitches().testPath.empty());
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(RbBatchRun, BothFolderFormsReachTheBatchWithTheirSceneAndFlag) {
    struct Case {
        std::vector<std::string> args;
        std::string path, scene;
        bool render;
    };
    const Case cases[] = {
        {{"-qz_report_test", "out dir"}, "out dir", "", false},
        {{"-qz_report_test=out dir", "-qz_report_scene=hall.json"}, "out dir", "hall.json", false},
        {{"-qz_report_scene", "hall.json", "-qz_report_render", "-qz_report_test", "o"},
         "o",
         "hall.json",
         true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> runs;
        // Records the request in place of running it, so the cases test the parsing alone and
        // write no files.
        SetReportBatchForTesting([&runs](const std::string& path, const std::string& scene, bool render) {
            runs.push_back(path + "|" + scene + "|" + (render ? "render" : ""));
        });
        // Each case starts from empty switches; otherwise a scene or render flag of the case
        // before would show in the next.
        GetReportTestSwitches() = {};
        GetReportTestSwitches().startupReached = true;
        SendCommandLine(c.args);
        ASSERT_EQ(runs.size(), 1u) << c.path;
        EXPECT_EQ(runs[0], c.path + "|" + c.scene + "|" + (c.render ? "render" : ""));
        // A second message without arguments must not repeat the request, so the switches have to
        // be used up by the first run.
        SendCommandLine({});
        EXPECT_EQ(runs.size(), 1u) << "one request runs once";
    }
}

TEST_F(RbBatchRun, AFolderAloneRunsTheOfflinePhaseIntoItsFiles) {
    const std::filesystem::path folder = dir_ / "results";
    std::filesystem::create_directories(folder);
    // Both old files claim success. If the run stopped early and left them, a reader would take
    // the earlier pass for this one.
    for (const char* stale : {"report_test.txt", "dialog_test.txt"}) {
        std::ofstream out(folder / stale, std::ios::binary);
        out << "\nALL PASSED\n";
    }
    SendCommandLine({"-qz_report_test", folder.string()});
    EXPECT_EQ(ProgramExitCode(), 0);

    const std::string text = Read(folder / "report_test.txt");
    const std::vector<std::string> lines = Lines(text);
    // Strictly more lines than the unit checks write, so the index just past them, used below for
    // the font report, exists.
    ASSERT_GT(lines.size(), kEditorLines + kUnitCheckLabels.size()) << text;
    EXPECT_EQ(lines[kEditorLines], "PASS  " + kUnitCheckLabels.front());
    EXPECT_EQ(lines[kEditorLines + kUnitCheckLabels.size() - 1], "PASS  " + kUnitCheckLabels.back());
    // The canvas's font report follows, copied in as it is.
    EXPECT_EQ(lines[kEditorLines + kUnitCheckLabels.size()].rfind("font ", 0), 0u) << text;
    EXPECT_NE(text.find("  font list entries: "), std::string::npos);
    // The search moves forward from the last hit, so the four pictures and the lines of each must
    // come in this order and not merely be present.
    std::size_t at = 0;
    for (const char* name : {"default", "demo", "demo_scrolled", "demo_allvps"}) {
        const std::string n = name;
        for (const std::string& line : {"PASS  " + n + ".png written\n", "PASS  " + n + ".pdf written \n",
                                        "PASS  " + n + ".pdf well formed \n", "      " + n + ": "}) {
            const std::size_t found = text.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << text;
            at = found;
        }
        EXPECT_TRUE(std::filesystem::exists(folder / (n + ".png"))) << n;
        EXPECT_EQ(PngFileSizeOf(folder / (n + ".png")), (std::pair<Int32, Int32>(1332, 1212))) << n;
        EXPECT_EQ(PngFileSizeOf(folder / (n + "_page1.png")), (std::pair<Int32, Int32>(560, 792))) << n;
        // The second page picture is the same page at twice the scale: 2 x 560 = 1120 and 2 x 792
        // = 1584.
        EXPECT_EQ(PngFileSizeOf(folder / (n + "_page1@2x.png")), (std::pair<Int32, Int32>(1120, 1584))) << n;
        EXPECT_EQ(Read(folder / (n + ".pdf")).rfind("%PDF-1.4", 0), 0u) << n;
    }
    EXPECT_NE(text.find("      default: 1 page(s)\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("FAIL  "), std::string::npos) << text;
    // The last 13 characters: two newlines, the ten of ALL PASSED and the closing newline. The
    // first newline ends the last log line, the second makes the empty line.
    EXPECT_EQ(text.substr(text.size() - 13), "\n\nALL PASSED\n");
    // Without a scene the run makes no progress file, probe picture or scene report.
    EXPECT_FALSE(std::filesystem::exists(folder / "report_progress.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / "probe_1.png"));
    EXPECT_FALSE(std::filesystem::exists(folder / "scene.pdf"));
    EXPECT_FALSE(std::filesystem::exists(folder / "dialog_test.txt")) << "an earlier run's result is removed";
}

// A font list a test puts in place reaches the offline phase, which runs on threads of its own: the font
// report names the replaced list's face, not the machine's.
TEST_F(RbBatchRun, ATestsFontListReachesTheOfflinePhasesFontReport) {
    // Replaces the font list and puts it back when the test ends, by a failed assertion too. The
    // report's own font list is reset after the change and again after the restore, so that
    // neither state outlasts the other.
    struct ReplacedFonts {
        ReplacedFonts() {
            SetInstalledFontsForTest(
                {{"Arial", "Arial", "Regular",
                  "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", 0}});
            ResetRbInstalledFontsForTest();
        }
        ~ReplacedFonts() {
            ResetInstalledFontsForTest();
            ResetRbInstalledFontsForTest();
        }
    } fonts;
    const std::filesystem::path folder = dir_ / "results";
    // The folder does not exist yet; the batch creates it.
    RunReportBatch(folder.string(), "", false);
    const std::string text = Read(folder / "report_test.txt");
    EXPECT_NE(text.find("\nfont Ui: family 'arial' style 'regular' display 'arial' scale "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n  listed: 'arial' / 'regular'\n"), std::string::npos) << text;
    // The file behind the entry is a Liberation Sans face, but the report must go by the names in
    // the list, so this family may not appear.
    EXPECT_EQ(text.find("family 'liberation sans'"), std::string::npos) << text;
}

// A result folder that cannot be made: the console says which and why, and the program ends with 1.
TEST_F(RbBatchRun, AResultFolderThatCannotBeMadeSaysWhyAndEndsTheProgramWithOne) {
    // A plain file where a folder is wanted, both as the result folder itself and as its parent;
    // the two give different reasons.
    const std::filesystem::path blocker = dir_ / "a file";
    {
        std::ofstream out(blocker, std::ios::binary);
        out << "not a folder";
    }
    ASSERT_EQ(::mkfifo((dir_ / "a fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir_ / "nowhere", dir_ / "a dangling link");
    // The longest reasons separate a link at the folder's own name from one further up the path,
    // which has to be named as well. An empty reason matches whatever the system says; for that
    // row the length check below still demands some text.
    const struct {
        std::string folder;
        std::string why;
    } rows[] = {
        {(blocker / "results").string(), "Not a directory"},
        {blocker.string(), "it is not a folder"},
        {(dir_ / "a fifo").string(), "it is not a folder"},
        {"/proc/self/no-such-folder", ""},
        {(dir_ / "a dangling link").string(),
         "it is a link to a missing path (\"" + (dir_ / "nowhere").string() + "\")"},
        {(dir_ / "a dangling link" / "results").string(), "\"" + (dir_ / "a dangling link").string() +
                                                              "\" is a link to a missing path (\"" +
                                                              (dir_ / "nowhere").string() + "\")"},
    };
    for (const auto& row : rows) {
        // Reset for each row, or the 1 left by the row before would pass for this one's.
        SetProgramExitCode(0);
        maxon::ClearCapturedOutput();
        RunReportBatch(row.folder, "", false);
        EXPECT_EQ(ProgramExitCode(), 1) << row.folder;
        const std::vector<std::string> lines = maxon::CapturedLines(maxon::OutputChannel::Application);
        // Exactly one line: the run stops at the folder, so no result or failure count follows it.
        ASSERT_EQ(lines.size(), 1u) << row.folder;
        const std::string said = "Report batch: cannot make the result folder \"" + row.folder + "\": ";
        EXPECT_EQ(lines[0].rfind(said, 0), 0u) << lines[0];
        EXPECT_GT(lines[0].size(), said.size()) << lines[0];
        EXPECT_NE(lines[0].find(row.why), std::string::npos) << lines[0];
    }
    // The failed attempts must not have changed what stood in the way, nor created the path the
    // dangling link leads to.
    EXPECT_EQ(Read(blocker), "not a folder");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "nowhere"));
}

// A batch with a failed check names the count and the result file on the console.
TEST_F(RbBatchRun, AFailedBatchSaysHowManyChecksFailedAndWhereToRead) {
    const std::filesystem::path folder = dir_ / "results";
    maxon::ClearCapturedOutput();
    // A scene that cannot be loaded counts as one failed check, while the offline phase still runs
    // and passes, hence exactly 1 FAILURE(S) and exit code 1.
    RunReportBatch(folder.string(), (dir_ / "no-such-scene.json").string(), false);
    EXPECT_EQ(ProgramExitCode(), 1);
    const std::string text = Read(folder / "report_test.txt");
    EXPECT_NE(text.find("\n1 FAILURE(S)\n"), std::string::npos) << text;
    const std::vector<std::string> lines = maxon::CapturedLines(maxon::OutputChannel::Application);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Report batch: 1 FAILURE(S): see \"" + (folder / "report_test.txt").string() + "\""),
              lines.end())
        << ::testing::PrintToString(lines);
}

// With a scene given, the offline phase runs beside the scene phase: its lines still come first, exactly
// as a run without a scene writes them, and the scene's follow in their own order.
class RbBatchWithScene : public testing::ReportVenueTest {
protected:
    void SetUp() override {
        // The venue fixture is set up first and taken down last, around the exit code saved here.
        testing::ReportVenueTest::SetUp();
        saved_code_ = ProgramExitCode();
        SetProgramExitCode(0);
    }
    void TearDown() override {
        SetProgramExitCode(saved_code_);
        testing::ReportVenueTest::TearDown();
    }
    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    int saved_code_ = 0;
};

TEST_F(RbBatchWithScene, OfflineLinesComeFirstThenTheScenesInOrder) {
    const std::string hall = Venue("conference_hall.json").string();
    const std::filesystem::path alone = folder_.path() / "alone";
    const std::filesystem::path with_scene = folder_.path() / "scene";
    // The run without a scene is the reference. It has a folder of its own, so that neither run
    // removes or replaces the other's files.
    RunReportBatch(alone.string(), "", false);
    RunReportBatch(with_scene.string(), hall, false);
    EXPECT_EQ(ProgramExitCode(), 0);

    const std::string ending = "\nALL PASSED\n";
    const std::string offline = Read(alone / "report_test.txt");
    ASSERT_GT(offline.size(), ending.size());
    ASSERT_EQ(offline.substr(offline.size() - ending.size()), ending) << offline;
    // The closing lines are cut off, because in the run with a scene they come after the scene's
    // lines.
    const std::string offline_lines = offline.substr(0, offline.size() - ending.size());
    const std::string text = Read(with_scene / "report_test.txt");
    // A comparison byte for byte, so the offline lines may not contain anything that differs
    // between runs, such as the result folder or a time.
    ASSERT_EQ(text.rfind(offline_lines, 0), 0u) << text;

    // The scene phase's lines, from its first one on, with nothing of the offline phase among them.
    const std::vector<std::string> scene_lines = Lines(text.substr(offline_lines.size()));
    // Enough entries for the first two lines to be read by index and for the five searched for
    // below to have room.
    ASSERT_GE(scene_lines.size(), 6u) << text;
    EXPECT_EQ(scene_lines.front(), "PASS  scene loads: " + hall);
    EXPECT_EQ(scene_lines[1].rfind("      scene: 1 projector(s), ", 0), 0u) << scene_lines[1];
    // An index into the lines; each search starts at the previous hit, so the order is checked
    // along with the presence.
    std::size_t at = 0;
    for (const std::string& line :
         {std::string("PASS  P1: the rig has been built"),
          std::string("PASS  P1: one built machine per table line (2 built, 2 lines)"),
          std::string("PASS  scene.png written"), std::string("PASS  scene.pdf written "),
          std::string("PASS  scene.pdf well formed ")}) {
        const auto found =
            std::find(scene_lines.begin() + static_cast<std::ptrdiff_t>(at), scene_lines.end(), line);
        ASSERT_NE(found, scene_lines.end()) << line << "\n" << text;
        at = static_cast<std::size_t>(found - scene_lines.begin());
    }
    // The phases run at the same time but must not mix their output: names of the demo pictures or
    // editor checks here would mean that offline lines slipped in among the scene's.
    for (const std::string& line : scene_lines) {
        EXPECT_EQ(line.find("demo"), std::string::npos) << line;
        EXPECT_EQ(line.rfind("PASS  editor: ", 0), std::string::npos) << line;
    }
    EXPECT_EQ(text.substr(text.size() - 13), "\n\nALL PASSED\n");
    // One folder receives the files of both phases, the last demo pictures as well as the scene's
    // own.
    for (const char* name : {"demo_allvps.png", "demo_allvps_page1@2x.png", "scene.png", "scene.pdf"})
        EXPECT_TRUE(std::filesystem::exists(with_scene / name)) << name;
}

}  // namespace
}  // namespace cinema
