// The scene phase's probe renders and the hand-off to the report window, on the conference hall as the batch
// run loads it: the probe pictures and their notes, the test pattern's check, a render past its budget, the
// files named after the probe rows, and the window that opens on the scene, runs its test and is freed by
// the window holder once it has closed.
#include "report/batch/probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "batch_result_files.h"
#include "host/dialog.h"
#include "host/jobs.h"
#include "host/memory.h"
#include "host/polygon_object.h"
#include "json/host_handles.h"
#include "report/batch/scene_checks.h"
#include "report/rb_frame_renderer.h"
#include "report/report_builder_command.h"
#include "report/report_window_holder.h"
#include "report_venue_fixture.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;
using testing::Lines;
using testing::ProgressSteps;
using testing::ReadFile;

// The progress lines after the scene checks' own, without their time stamps.
std::vector<std::string> StepsAfterSceneRead(const fs::path& file) {
    std::vector<std::string> steps = ProgressSteps(file);
    const auto read = std::find_if(steps.begin(), steps.end(), [](const std::string& step) {
        return step.rfind("scene read: ", 0) == 0;
    });
    steps.erase(steps.begin(), read == steps.end() ? read : read + 1);
    return steps;
}

// The names of the probe pictures in the folder.
std::set<std::string> ProbeFiles(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("probe_", 0) == 0) names.insert(name);
    }
    return names;
}

using Picture = BitmapHandle;

Picture LoadPicture(const fs::path& file) {
    Picture picture(BaseBitmap::Alloc());
    if (picture->Init(Filename::FromPath(file)) != ImageResult::Ok) return nullptr;
    return picture;
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class RbProbesTest : public testing::ReportVenueTest {
protected:
    void SetUp() override {
        testing::ReportVenueTest::SetUp();
        RbResetTopViewLogForTesting();
    }
    void TearDown() override {
        SetProbeRendererForTesting({});
        CloseOpenDialogs();
        ReleaseHeldReportWindows();
        if (document_ && !IsOpenDocument(document_)) BaseDocument::Free(document_);
        testing::ReportVenueTest::TearDown();
    }

    // The scene as the batch run loads it; the log keeps the scene checks' lines.
    void Load(const fs::path& scene) {
        SceneCheckResult result = RunSceneChecks(Folder(), scene.string(), log_);
        ASSERT_NE(result.document, nullptr) << log_.text;
        document_ = result.document;
        scene_ = std::move(result.scene);
        progress_.emplace(*result.progress);
        checks_end_ = log_.text.size();
    }
    // The probe pictures copied into the test output folder, for a person to look at.
    void KeepForALook(const std::string& venue) const {
        const fs::path out = fs::path(HALYX_TEST_OUTPUT_DIR) / "report_probes" / venue;
        fs::create_directories(out);
        for (const std::string& name : ProbeFiles(Folder()))
            fs::copy_file(Folder() / name, out / name, fs::copy_options::overwrite_existing);
    }
    void Probe() { RunRenderProbes(document_, scene_, Folder(), log_, *progress_); }
    // The lines the probes and the window wrote into the log.
    std::vector<std::string> NewLines() const { return Lines(log_.text.substr(checks_end_)); }
    fs::path Folder() const { return folder_.path(); }

    // Ticks the host clock until the held windows are gone or `ticks` have passed.
    static void TickUntilFreed(int ticks) {
        for (int i = 0; i < ticks && HeldReportWindowCount() > 0; ++i) {
            maxon::AdvanceClock(kReportTickMs);
            maxon::RunDueTimers();
            maxon::RunMainThreadJobs();
        }
    }

    TestLog log_;
    BaseDocument* document_ = nullptr;
    RbSceneData scene_;
    std::optional<ProgressLog> progress_;
    std::size_t checks_end_ = 0;
};

TEST_F(RbProbesTest, TheHallsFirstProjectorIsRenderedFourWaysWithAndWithoutItsPattern) {
    Load(Venue("conference_hall.json"));
    Probe();
    EXPECT_EQ(ProbeFiles(Folder()),
              (std::set<std::string>{"probe_1.png", "probe_2.png", "probe_3.png", "probe_4.png",
                                     "probe_card.png", "probe_content.png", "probe_top.png"}));
    const std::vector<std::string> lines = NewLines();
    ASSERT_EQ(lines.size(), 6u) << log_.text;
    const char* names[] = {"standard renderer, content", "viewport renderer, content",
                           "standard renderer, test pattern", "viewport renderer, test pattern"};
    for (int n = 0; n < 4; ++n) {
        const std::string start = std::string("      probe ") + names[n] + ": picture in ";
        EXPECT_TRUE(StartsWith(lines[n], start)) << lines[n];
        EXPECT_TRUE(EndsWith(lines[n], " s")) << lines[n];
        EXPECT_NE(lines[n].find('.'), std::string::npos);
    }
    // The hall's one rig lights its wall alike with and without the pattern at Viewport quality; the
    // facade's first projector shows the difference (below).
    EXPECT_EQ(lines[4].substr(6), "renders: 'Show test pattern' changes the picture (card vs content)");
    EXPECT_FALSE(RbLastTopViewLog().empty());
    EXPECT_EQ(lines[5], "      probe top view: " + RbLastTopViewLog());

    const std::vector<std::string> steps = StepsAfterSceneRead(Folder() / "report_progress.txt");
    ASSERT_EQ(steps.size(), 12u);
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(steps[2 * n], std::string("probe ") + names[n] + " from P1");
        EXPECT_TRUE(StartsWith(steps[2 * n + 1], "  picture in ")) << steps[2 * n + 1];
    }
    EXPECT_EQ(steps[8], "probe test pattern on / off from P1");
    EXPECT_EQ(steps[9], "  two pictures");
    EXPECT_EQ(steps[10], "probe top view");
    EXPECT_EQ(steps[11], "  picture -- " + RbLastTopViewLog());

    // The pictures are the frame renderer's at the probe sizes.
    for (const auto& [name, width, height] :
         {std::tuple{"probe_1.png", 320, 200}, std::tuple{"probe_card.png", 320, 200},
          std::tuple{"probe_top.png", 480, 300}}) {
        const Picture picture = LoadPicture(Folder() / name);
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_EQ(picture->GetBw(), width) << name;
        EXPECT_EQ(picture->GetBh(), height) << name;
    }
    KeepForALook("conference_hall");
}

TEST_F(RbProbesTest, TheFacadesFirstProjectorShowsItsPatternSwitched) {
    // Settled as the host program opens it: the first projector's picture reaches the facade at Viewport
    // quality too.
    document_ = Open(Venue("outdoor_facade.json"));
    ASSERT_NE(document_, nullptr);
    scene_ = RbCaptureScene(document_);
    progress_.emplace(Folder() / "report_progress.txt");
    Probe();
    EXPECT_EQ(ProbeFiles(Folder()).size(), 7u);
    EXPECT_EQ(log_.failures, 0) << log_.text;
    EXPECT_NE(log_.text.find("PASS  renders: 'Show test pattern' changes the picture (card vs content)\n"),
              std::string::npos);
    const Picture card = LoadPicture(Folder() / "probe_card.png");
    const Picture content = LoadPicture(Folder() / "probe_content.png");
    ASSERT_NE(card, nullptr);
    ASSERT_NE(content, nullptr);
    EXPECT_NE(PictureHash(card.get()), PictureHash(content.get()));
    KeepForALook("outdoor_facade");
}

TEST_F(RbProbesTest, RendersPastTheirBudgetWriteNoPicture) {
    Load(Venue("conference_hall.json"));
    // The wall clock runs far past 45 s during every render.
    std::atomic<bool> done{false};
    std::thread jumper([&] {
        while (!done.load()) {
            maxon::JumpWallClock(46000.0);
            std::this_thread::yield();
        }
    });
    Probe();
    done = true;
    jumper.join();

    EXPECT_TRUE(ProbeFiles(Folder()).empty());
    const std::string stopped = "The render took longer than 45 s and was stopped.";
    const std::vector<std::string> lines = NewLines();
    ASSERT_EQ(lines.size(), 6u) << log_.text;
    for (int n = 0; n < 4; ++n) {
        EXPECT_NE(lines[n].find(": no picture in "), std::string::npos) << lines[n];
        EXPECT_TRUE(EndsWith(lines[n], " s (" + stopped + ")")) << lines[n];
    }
    EXPECT_EQ(lines[4],
              "FAIL  renders: 'Show test pattern' changes the picture (card vs content): the frame could "
              "not be rendered: " +
                  stopped);
    EXPECT_EQ(log_.failures, 1);

    const std::vector<std::string> steps = StepsAfterSceneRead(Folder() / "report_progress.txt");
    ASSERT_EQ(steps.size(), 12u);
    for (int n = 0; n < 4; ++n) {
        EXPECT_TRUE(StartsWith(steps[2 * n + 1], "  no picture in ")) << steps[2 * n + 1];
        EXPECT_TRUE(EndsWith(steps[2 * n + 1], " -- " + stopped)) << steps[2 * n + 1];
    }
    // Both renders of the pair wrote into the one message.
    EXPECT_TRUE(StartsWith(steps[9], "  missing picture -- " + stopped)) << steps[9];
    EXPECT_TRUE(StartsWith(steps[11], "  no picture -- ")) << steps[11];
    EXPECT_TRUE(EndsWith(steps[11], " -- " + stopped)) << steps[11];
}

// A stand-in for the frame renderer that answers each call by its number.
struct ScriptedRenderer {
    std::function<BaseBitmap*(int call, std::string& message)> answer;
    std::vector<std::string> calls;  // key, size, quality, engine, pattern and content keys of each call

    RbProbeRenderer Make() {
        return
            [this](BaseDocument*, const std::string& key, Int32 width, Int32 height, Int32 quality,
                   const std::vector<std::string>& pattern, std::string& message, double budget, Int32 engine,
                   const std::string& solo, const std::vector<std::string>& content) -> BaseBitmap* {
                calls.push_back(key + " " + std::to_string(width) + "x" + std::to_string(height) + " q" +
                                std::to_string(quality) + " e" + std::to_string(engine) + " budget " +
                                std::to_string(static_cast<int>(budget)) + " pattern " +
                                std::to_string(pattern.size()) + " content " +
                                std::to_string(content.size()) + (solo.empty() ? "" : " solo"));
                return answer(static_cast<int>(calls.size()), message);
            };
    }
};

BaseBitmap* Solid(Int32 grey) {
    BaseBitmap* picture = BaseBitmap::Alloc();
    picture->Init(8, 8);
    for (Int32 y = 0; y < 8; ++y)
        for (Int32 x = 0; x < 8; ++x) picture->SetPixel(x, y, grey, grey, grey);
    return picture;
}

TEST_F(RbProbesTest, ProbeFilesAreNamedAfterTheirRows) {
    Load(Venue("conference_hall.json"));
    ScriptedRenderer renderer;
    renderer.answer = [](int call, std::string& message) -> BaseBitmap* {
        if (call == 3) return Solid(40);
        message += "Render cancelled.";
        return nullptr;
    };
    SetProbeRendererForTesting(renderer.Make());
    Probe();
    EXPECT_EQ(ProbeFiles(Folder()), std::set<std::string>{"probe_3.png"});
    const std::string key = scene_.projectors[0].key;
    EXPECT_EQ(renderer.calls, (std::vector<std::string>{
                                  key + " 320x200 q1 e0 budget 45 pattern 0 content 0",
                                  key + " 320x200 q0 e-1 budget 45 pattern 0 content 0",
                                  key + " 320x200 q1 e0 budget 45 pattern 1 content 0",
                                  key + " 320x200 q0 e-1 budget 45 pattern 1 content 0",
                                  key + " 320x200 q0 e-1 budget 45 pattern 1 content 0",
                                  key + " 320x200 q0 e-1 budget 45 pattern 0 content 1",
                                  "top 480x300 q0 e-1 budget 45 pattern 0 content 0",
                              }));
    const std::vector<std::string> steps = StepsAfterSceneRead(Folder() / "report_progress.txt");
    ASSERT_EQ(steps.size(), 12u);
    EXPECT_EQ(steps[9], "  missing picture -- Render cancelled.Render cancelled.");
    EXPECT_EQ(steps[11], "  no picture --  -- Render cancelled.");
    const std::vector<std::string> lines = NewLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_TRUE(StartsWith(lines[1], "      probe viewport renderer, content: no picture in ")) << lines[1];
    EXPECT_TRUE(EndsWith(lines[1], " s (Render cancelled.)")) << lines[1];
    EXPECT_TRUE(StartsWith(lines[2], "      probe standard renderer, test pattern: picture in ")) << lines[2];
    EXPECT_TRUE(EndsWith(lines[2], " s")) << lines[2];
    EXPECT_EQ(lines[5], "      probe top view: ");
}

TEST_F(RbProbesTest, IdenticalCardAndContentFailTheCheck) {
    Load(Venue("conference_hall.json"));
    ScriptedRenderer renderer;
    renderer.answer = [](int, std::string&) { return Solid(90); };
    SetProbeRendererForTesting(renderer.Make());
    Probe();
    EXPECT_EQ(ProbeFiles(Folder()).size(), 7u);
    EXPECT_EQ(log_.failures, 1);
    EXPECT_NE(log_.text.find("FAIL  renders: 'Show test pattern' changes the picture (card vs content)\n"),
              std::string::npos);
}

// An object the renderer refuses: every probe note and the pattern check carry the renderer's words.
TEST_F(RbProbesTest, AnObjectTheRendererRefusesIsNamedInTheNotesAndTheCheck) {
    Load(Venue("conference_hall.json"));
    testing::InsertFarTriangle(document_, "Floor", Vector(0.0, 0.0, 5e15));
    Probe();
    const std::string said =
        "The render failed (code 20). Object \"Floor\": its point 0 lies beyond the shadow rays' reach (1e15 "
        "units from the origin).";
    const std::vector<std::string> lines = NewLines();
    ASSERT_EQ(lines.size(), 6u) << log_.text;
    for (int n = 0; n < 4; ++n) EXPECT_TRUE(EndsWith(lines[n], " s (" + said + ")")) << lines[n];
    EXPECT_EQ(
        lines[4],
        "FAIL  renders: 'Show test pattern' changes the picture (card vs content): the frame could not be "
        "rendered: " +
            said);
    EXPECT_TRUE(ProbeFiles(Folder()).empty());
}

TEST_F(RbProbesTest, TheWindowOpensOnTheHandedSceneAndRunsItsTest) {
    const maxon::WallClockHeld held;  // its lines read the wall clock to the tenth of a second
    Load(Venue("conference_hall.json"));
    ASSERT_TRUE(OpenWindowTest(document_, Folder(), log_, *progress_));
    EXPECT_EQ(NewLines(),
              (std::vector<std::string>{
                  "PASS  window: the Report Builder opens on the scene",
                  "      renders run in the window: see dialog_test.txt and dialog_progress.txt"}));
    EXPECT_EQ(StepsAfterSceneRead(Folder() / "report_progress.txt"),
              std::vector<std::string>{"opening the Report Builder window"});
    // The host owns the document now.
    EXPECT_TRUE(IsOpenDocument(document_));
    EXPECT_EQ(GetActiveDocument(), document_);

    ASSERT_EQ(HeldReportWindowCount(), 1u);
    auto* window = dynamic_cast<ReportBuilderDialog*>(FindOpenDialog(kReportBuilderCommandId));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->selfTestRunning);
    EXPECT_EQ(window->document, document_);
    EXPECT_EQ(window->testFolder, Folder());
    // Every frames block renders at Viewport, and the added all-VPs block's frames are queued too.
    ASSERT_FALSE(window->report.sections.empty());
    const RbBlock& added = window->report.sections.front().blocks.back();
    EXPECT_EQ(added.kind, kRbBlockAllViews);
    Int32 frames = 0;
    for (const RbSection& section : window->report.sections) {
        for (const RbBlock& block : section.blocks) {
            if (block.kind != kRbBlockFrames && block.kind != kRbBlockAllViews) continue;
            EXPECT_EQ(block.quality, 0) << block.id;
            EXPECT_EQ(window->renderCache.QueuedCount(block.id), block.FrameCount(window->scene)) << block.id;
            frames += block.FrameCount(window->scene);
        }
    }
    EXPECT_EQ(added.FrameCount(window->scene), 1);
    EXPECT_EQ(window->testFramesTotal, frames);
    EXPECT_EQ(window->renderCache.QueueSize(), frames);
    const std::vector<std::string> progress = Lines(ReadFile(Folder() / "dialog_progress.txt"));
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress[0], "0.0 s  window open on conference_hall.json, 1 projector(s)");
    EXPECT_EQ(progress[1].substr(progress[1].find(" s  ")),
              " s  " + std::to_string(frames) + " frame(s) queued");

    // The window renders on its timer, writes its result, closes, and the holder frees it.
    TickUntilFreed(frames * 4 + 200);
    EXPECT_EQ(HeldReportWindowCount(), 0u);
    EXPECT_EQ(FindOpenDialog(kReportBuilderCommandId), nullptr);
    const std::string result = ReadFile(Folder() / "dialog_test.txt");
    EXPECT_EQ(result.substr(result.size() - 13), "\n\nALL PASSED\n") << result;
    EXPECT_TRUE(fs::exists(Folder() / "dialog.pdf"));
}

TEST_F(RbProbesTest, ASceneWithoutProjectorsRendersNothingButOpensTheWindow) {
    const maxon::WallClockHeld held;  // its lines read the wall clock to the tenth of a second
    const fs::path file = Folder() / "empty_room.json";
    testing::WriteEmptyRoom(file);
    Load(file);
    const std::string before = ReadFile(Folder() / "report_progress.txt");
    Probe();
    EXPECT_TRUE(ProbeFiles(Folder()).empty());
    EXPECT_TRUE(NewLines().empty());
    EXPECT_EQ(ReadFile(Folder() / "report_progress.txt"), before);

    ASSERT_TRUE(OpenWindowTest(document_, Folder(), log_, *progress_));
    EXPECT_EQ(log_.failures, 0);
    auto* window = dynamic_cast<ReportBuilderDialog*>(FindOpenDialog(kReportBuilderCommandId));
    ASSERT_NE(window, nullptr);
    // The all-VPs block is added to the demo report and has no frame.
    const RbBlock& added = window->report.sections.front().blocks.back();
    EXPECT_EQ(added.kind, kRbBlockAllViews);
    EXPECT_EQ(added.FrameCount(window->scene), 0);
    EXPECT_EQ(Lines(ReadFile(Folder() / "dialog_progress.txt"))[0],
              "0.0 s  window open on empty_room.json, 0 projector(s)");
    TickUntilFreed(400);
    EXPECT_EQ(HeldReportWindowCount(), 0u);
    EXPECT_TRUE(fs::exists(Folder() / "dialog_test.txt"));
}

TEST_F(RbProbesTest, AWindowThatCannotBeMadeFailsItsCheckAndStillPointsToTheFiles) {
    Load(Venue("conference_hall.json"));
    FailNextMemoryAllocations(1);
    EXPECT_FALSE(OpenWindowTest(document_, Folder(), log_, *progress_));
    EXPECT_EQ(NewLines(),
              (std::vector<std::string>{
                  "FAIL  window: the Report Builder opens on the scene",
                  "      renders run in the window: see dialog_test.txt and dialog_progress.txt"}));
    EXPECT_EQ(log_.failures, 1);
    EXPECT_TRUE(IsOpenDocument(document_));
    EXPECT_EQ(HeldReportWindowCount(), 0u);
    EXPECT_FALSE(fs::exists(Folder() / "dialog_progress.txt"));
}

TEST_F(RbProbesTest, TheHolderFreesAWindowOnlyOnceItHasClosed) {
    ReportBuilderDialog* first = MakeHeldReportWindow();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->Open(DLG_TYPE::ASYNC, kReportBuilderCommandId, -1, -1, 400, 300));
    ReportBuilderDialog* never_opened = MakeHeldReportWindow();
    ASSERT_NE(never_opened, nullptr);
    EXPECT_EQ(HeldReportWindowCount(), 2u);
    // An open window stays through the sweeps; one that never opened goes at the first.
    TickUntilFreed(20);
    EXPECT_EQ(HeldReportWindowCount(), 1u);
    EXPECT_TRUE(first->IsOpen());
    first->CloseBox();
    TickUntilFreed(20);
    EXPECT_EQ(HeldReportWindowCount(), 0u);

    // The plugin's end closes and frees what is left.
    ReportBuilderDialog* last = MakeHeldReportWindow();
    ASSERT_TRUE(last->Open(DLG_TYPE::ASYNC, kReportBuilderCommandId, -1, -1, 400, 300));
    ReleaseHeldReportWindows();
    EXPECT_EQ(HeldReportWindowCount(), 0u);
    EXPECT_EQ(FindOpenDialog(kReportBuilderCommandId), nullptr);
    // The host refuses the memory: no window.
    FailNextMemoryAllocations(1);
    EXPECT_EQ(MakeHeldReportWindow(), nullptr);
    EXPECT_EQ(HeldReportWindowCount(), 0u);
}

}  // namespace
}  // namespace cinema
