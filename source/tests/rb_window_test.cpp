// The "Installation Report" command and its switches, and the report window on the host clock: deferred
// layout and save, document switching, dropped pictures, closed documents, drawing scale and input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "halyx_build_paths.h"
#include "host/attribute_manager.h"
#include "host/dialog.h"
#include "host/events.h"
#include "host/input_events.h"
#include "host/jobs.h"
#include "host/module.h"
#include "host/output.h"
#include "host/plugins.h"
#include "host/popup_menu.h"
#include "host/user_area.h"
#include "plugin_root.h"
#include "report/batch/report_batch.h"
#include "report/report_builder_command.h"
#include "report_venue_fixture.h"
#include "report_window_fixture.h"
#include "scratch_folder.h"
#include "startup/plugin_main.h"
#include "startup/plugin_messages.h"

namespace cinema {
namespace {

// ---- the switches ----

// Keeps the process-wide switches and the batch of the tests apart: each test starts before start-up with
// no switch set, and every batch run is recorded.
class ReportSwitches : public ::testing::Test {
protected:
    // One recorded call of the batch, in call order, so a test can tell both how often the batch
    // ran and with which values.
    struct Run {
        std::string path, scene;
        bool render = false;
    };
    // The switches are copied before they are emptied, so TearDown can put back whatever the
    // process held. The recording hook replaces the real batch and captures this fixture, which
    // makes its removal in TearDown necessary.
    void SetUp() override {
        saved_ = GetReportTestSwitches();
        GetReportTestSwitches() = {};
        SetReportBatchForTesting([this](const std::string& path, const std::string& scene, bool render) {
            runs_.push_back({path, scene, render});
        });
    }
    // The hook goes first, because its lambda points at this fixture and must not be callable once
    // the fixture is gone.
    void TearDown() override {
        SetReportBatchForTesting({});
        GetReportTestSwitches() = saved_;
    }
    // The array holds arguments from index 0 on, with no program name in front. The pointers are
    // those of the caller's vector, whose elements are string literals in the calls here.
    static bool Parse(const std::vector<const char*>& args) {
        return ParseReportCommandLine(static_cast<Int32>(args.size()), args.data());
    }

    // Values the process held before the test, written back in TearDown.
    ReportTestSwitches saved_;
    std::vector<Run> runs_;
};

// Each row starts from empty switches and checks the return value together with all three stored
// values, so a switch that leaks into the wrong field shows up.
TEST_F(ReportSwitches, TheScanReadsExactSwitchesInOrder) {
    struct Case {
        const char* name;
        std::vector<const char*> args;
        // Expected return value. In these rows it is true exactly when a test path ends up stored;
        // a scene or the render switch alone gives false.
        bool result;
        std::string path, scene;
        bool render;
    };
    // A switch without "=" takes the following argument whatever it looks like. With
    // "-qz_report_test", "-qz_report_render" the path becomes "-qz_report_render" and render stays
    // false, because that argument was used up as a value. In the row with nulls, the null after
    // the test switch leaves it without a value, "/p" is then just another argument, and the
    // render switch behind it is still read.
    const std::vector<Case> cases = {
        {"empty value after =", {"-qz_report_test="}, false, "", "", false},
        {"value after =", {"-qz_report_test=/tmp/a"}, true, "/tmp/a", "", false},
        {"the next argument is the value, unexamined",
         {"-qz_report_test", "-qz_report_render"},
         true,
         "-qz_report_render",
         "",
         false},
        {"a scene value keeps its further =", {"-qz_report_scene=a=b"}, false, "", "a=b", false},
        {"scene as the next argument", {"-qz_report_scene", "hall"}, false, "", "hall", false},
        {"render", {"-qz_report_render"}, false, "", "", true},
        {"render with a value or other case is ignored",
         {"-qz_report_render=1", "-QZ_report_render", "-qz_report_renderx", "-qz_report_testx=/p"},
         false,
         "",
         "",
         false},
        {"the second test switch wins",
         {"-qz_report_test=/one", "-qz_report_test", "/two"},
         true,
         "/two",
         "",
         false},
        {"a trailing switch sets nothing",
         {"-qz_report_scene", "-qz_report_test"},
         false,
         "",
         "-qz_report_test",
         false},
        {"trailing test switch", {"-qz_report_test"}, false, "", "", false},
        {"nulls are skipped",
         {nullptr, "-qz_report_test", nullptr, "/p", "-qz_report_render"},
         false,
         "",
         "",
         true},
        {"a null never becomes a value", {"-qz_report_test", nullptr}, false, "", "", false},
        {"other arguments around",
         {"-open", "hall.json", "-qz_report_test=/p", "-nogui"},
         true,
         "/p",
         "",
         false},
    };
    // The switches are emptied for every row because parsing adds to what is stored; without this
    // a path from one row would turn the next row's false into true.
    for (const Case& c : cases) {
        GetReportTestSwitches() = {};
        EXPECT_EQ(Parse(c.args), c.result) << c.name;
        const ReportTestSwitches& s = GetReportTestSwitches();
        EXPECT_EQ(s.testPath, c.path) << c.name;
        EXPECT_EQ(s.sceneName, c.scene) << c.name;
        EXPECT_EQ(s.render, c.render) << c.name;
    }
    // The reset also clears startupReached, so even the rows that store a path only store it.
    EXPECT_TRUE(runs_.empty()) << "nothing runs before start-up";
}

// Several calls share one set of switches. A call overwrites just the values it names and leaves
// the others as earlier calls set them.
TEST_F(ReportSwitches, RenderIsNeverResetAndLaterValuesReplace) {
    EXPECT_TRUE(Parse({"-qz_report_render", "-qz_report_scene=one", "-qz_report_test=/a"}));
    // This call names no test path and still returns true, because "/a" from the first call is
    // stored: the result tells whether a path is held, not whether this call brought one.
    EXPECT_TRUE(Parse({"-qz_report_scene", "two"}));
    EXPECT_TRUE(GetReportTestSwitches().render);
    EXPECT_EQ(GetReportTestSwitches().sceneName, "two");
    // A null array reads nothing and keeps what was set.
    EXPECT_TRUE(ParseReportCommandLine(3, nullptr));
    // The count of 3 given with the null array is not used to read anything, and the true result
    // again comes from the stored path.
    EXPECT_EQ(GetReportTestSwitches().testPath, "/a");
}

// Follows one path through both ways of running it: stored and picked up by RunReportSelfTest, or
// run straight from the parser once startupReached is set. Emptying the path after a run is what
// keeps it from running a second time.
TEST_F(ReportSwitches, EachTestPathRunsTheBatchOnce) {
    // Before start-up the switches are only stored; the end of start-up runs the batch and empties the path.
    EXPECT_TRUE(Parse({"-qz_report_test=/tmp/t1", "-qz_report_scene=hall", "-qz_report_render"}));
    EXPECT_TRUE(runs_.empty());
    // This marks start-up as reached and then runs the stored path, with the scene and render
    // values that were parsed alongside it.
    RunReportSelfTest();
    ASSERT_EQ(runs_.size(), 1u);
    EXPECT_EQ(runs_[0].path, "/tmp/t1");
    EXPECT_EQ(runs_[0].scene, "hall");
    EXPECT_TRUE(runs_[0].render);
    EXPECT_TRUE(GetReportTestSwitches().startupReached);
    EXPECT_TRUE(GetReportTestSwitches().testPath.empty());
    // The path is empty by now, so a second call finds nothing to run.
    RunReportSelfTest();
    EXPECT_EQ(runs_.size(), 1u);

    // After start-up a message with a path runs it at once, one without a path runs nothing.
    EXPECT_FALSE(Parse({"-qz_report_render"}));
    EXPECT_EQ(runs_.size(), 1u);
    // The result is true although the path is already empty again when the call returns: here the
    // batch runs inside the parse.
    EXPECT_TRUE(Parse({"-qz_report_test", "/tmp/t2"}));
    ASSERT_EQ(runs_.size(), 2u);
    EXPECT_EQ(runs_[1].path, "/tmp/t2");
    EXPECT_TRUE(GetReportTestSwitches().testPath.empty());
}

// Sends the switches the way the host does, as a plugin message with a count and an array, instead
// of calling the parser directly.
TEST_F(ReportSwitches, TheCommandLineMessageReachesTheParser) {
    // Set by hand so that the message runs its path at once and the test needs no
    // RunReportSelfTest call.
    GetReportTestSwitches().startupReached = true;
    const std::vector<const char*> args = {"-qz_report_test", "/tmp/from message"};
    // The message data only points into args, so args has to live until PluginMessage returns. The
    // path contains a blank and must arrive whole, since it is one argument.
    CommandLineData data{static_cast<Int32>(args.size()), args.data()};
    PluginMessage(kMessageCommandLine, &data);
    ASSERT_EQ(runs_.size(), 1u);
    EXPECT_EQ(runs_[0].path, "/tmp/from message");
    // A message without data is passed over; the batch count stays at one.
    PluginMessage(kMessageCommandLine, nullptr);
    EXPECT_EQ(runs_.size(), 1u);
}

// ---- the command ----

TEST(ReportCommand, IsRegisteredLastWithItsIconAndOneWindow) {
    // The registry is process-wide. Emptying it means that the entry found below can only come
    // from the registration in this test.
    PluginRegistry::Instance().Clear();
    const Filename previous = GeGetPluginPath();
    // The plugin path is shared by the whole process too, so it is set before registration and the
    // previous one is put back at the end.
    SetPluginPath(Filename(HALYX_TEST_PLUGIN_ROOT));
    ASSERT_TRUE(RegisterReportBuilderCommand());
    const auto plugin = PluginRegistry::Instance().Find(PluginKind::Command, kReportBuilderCommandId);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->name.Utf8(), "Installation Report");
    EXPECT_EQ(plugin->flags, 0);
    EXPECT_TRUE(plugin->has_icon);
    EXPECT_EQ(plugin->help.Utf8(), kReportBuilderHelp);
    // The registry hands out the general command type. The cast proves that the registered object
    // is the report command and gives access to its window.
    auto* command = dynamic_cast<ReportBuilderCommand*>(plugin->command.get());
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetState(nullptr), CMD_ENABLED);

    // Executing again asks to open the same window object; none is made anew.
    ReportBuilderDialog* window = &command->Window();
    // The first Execute opens the window without blocking; the checks after it cover the title,
    // size, timer period and the editor area, which spans the full window width.
    EXPECT_TRUE(command->Execute(GetActiveDocument()));
    EXPECT_TRUE(window->IsOpen());
    EXPECT_TRUE(window->IsNonModal());
    EXPECT_EQ(window->GetTitle().Utf8(), "Installation Report");
    EXPECT_EQ(window->WindowSize().width, kReportWindowWidth);
    EXPECT_EQ(window->WindowSize().height, kReportWindowHeight);
    EXPECT_EQ(window->TimerPeriod(), kReportTickMs);
    EXPECT_EQ(window->GadgetRect(kReportEditorAreaId).width, kReportWindowWidth);
    EXPECT_TRUE(command->Execute(GetActiveDocument()));
    EXPECT_EQ(&command->Window(), window);
    // Two executions leave one entry in the host's list of open dialogs, and the lookup by command
    // id leads to the same object.
    EXPECT_EQ(OpenDialogs(), std::vector<GeDialog*>{window});
    EXPECT_EQ(FindOpenDialog(kReportBuilderCommandId), window);

    // The end of a host program run closes it; the layout brings it back.
    EXPECT_EQ(CloseOpenDialogs(), 1u);
    EXPECT_FALSE(window->IsOpen());
    // The size here differs from the default one, so a width of 900 shows that the layout data was
    // used and not the constants behind Execute.
    DialogLayoutData layout{kReportBuilderCommandId, 0, -1, -1, 900, 700};
    EXPECT_TRUE(RestoreCommandLayout(kReportBuilderCommandId, &layout));
    EXPECT_TRUE(window->IsOpen());
    EXPECT_EQ(window->WindowSize().width, 900);
    // The window is reached through the command that the registry holds, so it is closed before
    // the registry is emptied. Neither window nor command may be used after that.
    window->Close();
    PluginRegistry::Instance().Clear();
    SetPluginPath(previous);
    ResetDocuments();
}

// ---- the window on the host clock ----

using ReportWindow = testing::ReportWindowFixture;

// A change restarts two waits, a short one for the layout and a longer one for the save, and both
// are looked at only on the window's ticks. With the last key at 60 ms, the tick at 120 (60 ms
// later) is too early for the layout and the one at 160 (100 ms later) does it. The tick at 720
// (660 ms later) is too early for the save and the one at 760 (700 ms later) does it.
TEST_F(ReportWindow, ABurstOfChangesIsLaidOutOnceAndSavedOnce) {
    BaseDocument* document = NewDocument("hall.json");
    ASSERT_TRUE(OpenWindow());
    EXPECT_EQ(window_->document, document);
    EXPECT_EQ(window_->report.header.title, "Untitled installation report");

    // Three keys 30 ms apart, the window's ticks at 40, 80, 120, ... ms.
    const char* titles[] = {"A", "AB", "ABC"};
    // The title is written straight into the window's report, so ReportChanged has to be called
    // for the window to notice. The -1 names no single block.
    for (int key = 0; key < 3; ++key) {
        window_->report.header.title = titles[key];
        window_->ReportChanged(-1);
        Run(30);
    }
    // 90 ms: the third key was at 60 ms; the ticks at 80 and 120 are too early to lay out.
    Run(30);
    // The clock stands at 120 ms. Had the first key's time counted, the layout would be done by
    // now, so this also shows that later keys push it back.
    EXPECT_TRUE(window_->relayoutPending);
    EXPECT_FALSE(testing::PagesShow(window_->pages, "ABC"));
    Run(40);  // the tick at 160
    EXPECT_FALSE(window_->relayoutPending);
    EXPECT_TRUE(testing::PagesShow(window_->pages, "ABC"));
    EXPECT_TRUE(window_->dirty);

    RbReport saved;
    Run(720 - 160);  // the tick at 720 is 660 ms after the last key
    // A false result means that the document carries no report yet: the layout at 160 ms changed
    // the pages but wrote nothing.
    EXPECT_FALSE(RbLoadReport(document, saved));
    EXPECT_TRUE(window_->dirty);
    Run(40);  // 760
    EXPECT_FALSE(window_->dirty);
    ASSERT_TRUE(RbLoadReport(document, saved));
    EXPECT_EQ(saved.header.title, "ABC");
    // The document knows it holds unsaved work, so closing it asks to save.
    EXPECT_TRUE(document->GetChanged());
}

// Each of the two blocks gets both a finished picture and a new queue entry, so the test can see
// that a change drops the two kinds together for the named block and leaves the other block's
// alone.
TEST_F(ReportWindow, AChangeOfOneBlockDropsOnlyItsPicturesAndQueue) {
    NewDocument("hall.json");
    ASSERT_TRUE(OpenWindow());
    window_->report = ReportOf({kRbBlockFrames, kRbBlockFrames});
    // Block ids are the keys of the render cache; setting them to 5 and 6 lets the lookups below
    // name each block.
    window_->report.sections[0].blocks[0].id = 5;
    window_->report.sections[0].blocks[1].id = 6;
    window_->Action(2, 0);
    // One frame is rendered per 40 ms tick, so two ticks finish the single frame of each block.
    Run(80);
    RbRenderCache& cache = window_->renderCache;
    ASSERT_NE(cache.Find(5, 0), nullptr);
    ASSERT_NE(cache.Find(6, 0), nullptr);
    // Queueing again keeps the existing pictures, which leaves both blocks with a picture and a
    // waiting frame.
    window_->Action(2, 0);
    ASSERT_EQ(cache.QueueSize(), 2);

    // With -1 the change belongs to no block, so pictures and queue stay whole.
    window_->ReportChanged(-1);
    EXPECT_NE(cache.Find(5, 0), nullptr);
    EXPECT_EQ(cache.QueueSize(), 2);
    // With a block id just that block's picture and queue entry go, while the layout and save are
    // requested as for any other change.
    window_->ReportChanged(5);
    EXPECT_EQ(cache.Find(5, 0), nullptr);
    EXPECT_EQ(cache.QueuedCount(5), 0);
    EXPECT_NE(cache.Find(6, 0), nullptr);
    EXPECT_EQ(cache.QueuedCount(6), 1);
    EXPECT_TRUE(window_->relayoutPending);
    EXPECT_TRUE(window_->dirty);
}

// On a switch the window first writes its unsaved report into the old document and then loads from
// the new one. The reverse order would lose the edit or write it into the wrong document.
TEST_F(ReportWindow, SwitchingDocumentsSavesTheFirstAndShowsTheSecond) {
    BaseDocument* first = NewDocument("first.json");
    ASSERT_TRUE(OpenWindow());
    window_->report.header.title = "Edited in the first";
    window_->ReportChanged(-1);
    // Scrolled away from the start, so that the zeros checked after the switch prove a reset.
    window_->editorArea.editor.scroll = {300.0, 120.0};

    BaseDocument* second = NewDocument("second.json");
    // The second document gets a stored report of its own, which makes loading it distinguishable
    // from creating a new one.
    RbReport kept = RbNewReport(RbCaptureScene(second));
    kept.header.title = "The second's own";
    RbSaveReport(second, kept);

    // While the in-window test runs the window stays where it is.
    window_->selfTestRunning = true;
    // The core message is ignored while selfTestRunning is set, even though another document is
    // active; the in-window test would otherwise lose the report it works on.
    window_->CoreMessage(604, BaseContainer());
    EXPECT_EQ(window_->document, first);
    EXPECT_EQ(window_->report.header.title, "Edited in the first");
    window_->selfTestRunning = false;

    // Another core message does nothing; 604 switches.
    window_->CoreMessage(605, BaseContainer());
    EXPECT_EQ(window_->document, first);
    // The host clock has not moved since the edit, so the save into the first document comes from
    // the switch itself and not from the delayed save.
    window_->CoreMessage(604, BaseContainer());
    EXPECT_EQ(window_->document, second);
    EXPECT_EQ(window_->report.header.title, "The second's own");
    // The loaded report counts as unchanged, so showing a document does not cause a write into it.
    EXPECT_FALSE(window_->dirty);
    EXPECT_EQ(window_->editorArea.editor.scroll[0], 0.0);
    EXPECT_EQ(window_->editorArea.editor.scroll[1], 0.0);
    RbReport saved;
    ASSERT_TRUE(RbLoadReport(first, saved));
    EXPECT_EQ(saved.header.title, "Edited in the first");

    // A third document without a report shows a new one.
    NewDocument("third.json");
    // With no stored report the window builds a new, empty one. Nothing of the second document's
    // report may remain on view.
    window_->CoreMessage(604, BaseContainer());
    EXPECT_EQ(window_->report.header.title, "Untitled installation report");
    EXPECT_TRUE(window_->report.sections.empty());
}

// The window holds a queue, a pending layout and an unsaved change when its document is freed. All
// three must be dropped, because there is no document left to render from or write to, and the
// next one shown must not receive them.
TEST_F(ReportWindow, AClosedDocumentGetsNoWriteAndItsQueueIsDropped) {
    BaseDocument* shown = NewDocument("shown.json");
    ASSERT_TRUE(OpenWindow());
    window_->report = ReportOf({kRbBlockFrames, kRbBlockAllViews});
    window_->Action(2, 0);
    ASSERT_EQ(window_->renderCache.QueueSize(), 1);
    window_->ReportChanged(-1);

    // This document is made active explicitly further down, so the window spends some time with no
    // document at all.
    BaseDocument* next = NewDocument("next.json", false);
    // The pointer is already null when this returns, before any tick. The queue and the pending
    // layout are cleaned up on the tick that follows.
    KillDocument(shown);
    EXPECT_EQ(window_->document, nullptr) << "the window forgets a freed document";
    Run(40);
    EXPECT_EQ(window_->renderCache.QueueSize(), 0);
    EXPECT_EQ(window_->renderCache.Find(1 + 1, 0), nullptr);
    EXPECT_FALSE(window_->relayoutPending);

    SetActiveDocument(next);
    // The window had an unsaved change when its document went away; the switch must discard it and
    // not take it for a change to the next document.
    window_->CoreMessage(604, BaseContainer());
    EXPECT_FALSE(window_->dirty);
    EXPECT_EQ(window_->document, next);
    RbReport none;
    EXPECT_FALSE(RbLoadReport(next, none)) << "nothing was written into the next document";
    // Closing the window never fails and saves nothing more.
    EXPECT_FALSE(window_->AskClose());
}

// Follows failed renders to the status bar and into the list of kept messages, which is cut at its
// old end once it is full.
TEST_F(ReportWindow, RenderFailuresReachTheStatusBarAndAreKept) {
    NewDocument("hall.json");
    ASSERT_TRUE(OpenWindow());
    window_->editorArea.SetSize(16, 16);  // the repaints are not what is tried here
    window_->report = ReportOf({kRbBlockFrames});
    window_->report.sections[0].blocks[0].frame_layout = 2;  // three frames
    int renders = 0;
    window_->renderCache.SetRendererForTesting(
        [&](BaseDocument*, const RbFrameRequest&, std::string& message) {
            message = "Render " + std::to_string(++renders) + " failed.";
            return static_cast<BaseBitmap*>(nullptr);
        });
    window_->Action(2, 0);
    // One tick, one render. A failed frame leaves the queue like a finished one, so the remaining
    // two follow on the next ticks and the spinning then stops.
    Run(40);
    EXPECT_EQ(StatusText().Utf8(), "Installation report: Render 1 failed.");
    EXPECT_TRUE(StatusSpinning()) << "two frames still to come";
    Run(80);
    EXPECT_FALSE(StatusSpinning());
    // The block queued three frames before the loop and queues three in each of the 33 rounds
    // here, so 3 + 33 * 3 = 102 failures. Each round runs 120 ms, which is three ticks.
    for (int round = 1; round < 34; ++round) {
        window_->Action(2, 0);
        Run(120);
    }
    EXPECT_EQ(renders, 102);
    EXPECT_EQ(StatusText().Utf8(), "Installation report: Render 102 failed.");
    // The list ends with message 102 and begins with message 3, so 100 are kept and the two oldest
    // were dropped.
    ASSERT_EQ(window_->renderMessages.size(), kReportRenderMessagesKept);
    EXPECT_EQ(window_->renderMessages.front(), "Render 3 failed.");
    EXPECT_EQ(window_->renderMessages.back(), "Render 102 failed.");
}

// First checks the formula alone, then the same scale as the editor area takes it from the host's
// font.
TEST_F(ReportWindow, TheInterfaceFontSetsTheScale) {
    struct Case {
        Int32 zero_width;
        double scale;
    };
    // The scale is the width of "0" divided by 7, held between 0.8 and 3. A width of 14 gives 2.0,
    // 28 would give 4 and is cut to 3.0, 10 gives 10/7, and 2 would give about 0.29 and is raised
    // to 0.8. Zero needs no special result; it lands on the lower limit as well.
    for (const Case& c : {Case{7, 1.0}, Case{14, 2.0}, Case{28, 3.0}, Case{40, 3.0}, Case{1, 0.8},
                          Case{0, 0.8}, Case{2, 0.8}, Case{10, 10.0 / 7.0}}) {
        EXPECT_DOUBLE_EQ(RbInterfaceScale(c.zero_width), c.scale) << c.zero_width;
    }

    // Through the area: the font's "0" as the host measures it at heights a test sets.
    NewDocument("hall.json");
    ASSERT_TRUE(OpenWindow());
    RbEditorArea& area = window_->editorArea;
    ASSERT_TRUE(area.SetSize(800, 500));
    // An area without a size draws nothing but still takes the scale.
    ReportBuilderDialog unsized;
    // The font is set by height while the scale depends on the measured width, so the loop tries
    // heights in steps of 0.5 until "0" measures the wanted width. The font must be selected again
    // after each height change, before measuring.
    for (const Case& c : {Case{14, 2.0}, Case{28, 3.0}}) {
        bool found = false;
        for (double height = 4.0; height < 120.0 && !found; height += 0.5) {
            SetFontPixelHeightForTest(FONT_LABEL, height);
            area.DrawSetFont(FONT_LABEL);
            if (area.MeasureTextWidth("0") != c.zero_width) continue;
            found = true;
            area.RedrawArea();
            EXPECT_DOUBLE_EQ(area.scale, c.scale) << height;
            // This window was never opened and its area has no size. The draw call must still
            // update the scale without creating a bitmap, which is checked after the loop.
            unsized.editorArea.DrawMsg(0, 0, 0, 0, BaseContainer());
            EXPECT_DOUBLE_EQ(unsized.editorArea.scale, c.scale) << height;
        }
        // Without this check, a width that no height produces would skip the scale comparisons
        // unnoticed.
        EXPECT_TRUE(found) << c.zero_width;
    }
    EXPECT_EQ(unsized.editorArea.canvas.Bitmap(), nullptr);
    // The heights apply to the whole process and would change the layout seen by later tests.
    ResetFontPixelHeightsForTest();
}

// A fraction other than 0 decides alone; otherwise the value counts 120 to a step. Both are cut
// toward zero and limited to 3 steps either way: 480 alone gives 4 and is held to 3, 60 gives 0, a
// fraction of 1.9 gives 1, and a fraction of 2.0 wins over a value of 480.
TEST(ReportWindowInput, WheelStepsAreLimited) {
    struct Case {
        double fraction;
        Int32 value;
        Int32 steps;
    };
    for (const Case& c : {Case{0.0, 480, 3}, Case{0.0, -120, -1}, Case{0.0, 240, 2}, Case{0.0, 60, 0},
                          Case{2.0, 480, 2}, Case{-7.5, 0, -3}, Case{1.9, 0, 1}}) {
        EXPECT_EQ(RbWheelSteps(c.fraction, c.value), c.steps) << c.fraction << " " << c.value;
    }
}

// Sends host input events into the area and follows them to the report: an event is claimed with
// true when the editor uses it and left to the host with false.
TEST_F(ReportWindow, InputReachesTheEditor) {
    NewDocument("hall.json");
    ASSERT_TRUE(OpenWindow());
    window_->Action(0, 0);
    RbEditorArea& area = window_->editorArea;
    ASSERT_TRUE(area.SetSize(1320, 880));
    // The area is painted at its new size before the hit rectangles are read, so the coordinates
    // below fit what is shown.
    area.RedrawArea();
    RbEditor& editor = area.editor;
    // Keys while nothing is edited are the host's.
    EXPECT_FALSE(area.InputEvent(MakeKeyEvent('a', 0, "a")));
    EXPECT_FALSE(area.InputEvent(MakeKeyEvent(KEY_ENTER)));

    // A press on the title field starts an edit; keys then type into it.
    const RbHitArea* title = nullptr;
    // Looks up the title field among the areas the editor accepts presses in, so the test does not
    // depend on a fixed position in the layout.
    for (const RbHitArea& hit : editor.hits) {
        if (hit.kind == kRbHitTextField && hit.field.kind == kRbFieldTitle) title = &hit;
    }
    ASSERT_NE(title, nullptr);
    // The centre is copied out as plain coordinates before any input is sent; title points into
    // editor.hits and is not used after the press.
    const Int32 x = static_cast<Int32>(title->x + title->w / 2),
                y = static_cast<Int32>(title->y + title->h / 2);
    EXPECT_TRUE(area.InputEvent(MakeMouseEvent(x, y)));
    ASSERT_EQ(editor.edit_field.kind, kRbFieldTitle);
    const std::string before = window_->report.header.title;
    // The caret goes to the end first, so the "!" is appended wherever in the text the press put
    // the caret.
    EXPECT_TRUE(area.InputEvent(MakeKeyEvent(61831)));  // End
    EXPECT_TRUE(area.InputEvent(MakeKeyEvent('!', 0, "!")));
    EXPECT_EQ(window_->report.header.title, before + "!");
    EXPECT_TRUE(window_->dirty);
    // Closing ends the edit keeping the text, and saves it.
    EXPECT_FALSE(window_->AskClose());
    EXPECT_EQ(editor.edit_field.kind, kRbFieldNone);
    EXPECT_FALSE(window_->dirty);
    RbReport saved;
    ASSERT_TRUE(RbLoadReport(window_->document, saved));
    EXPECT_EQ(saved.header.title, before + "!");

    // The wheel scrolls the Edit view; other channels are not the window's.
    BaseContainer wheel = MakeMouseEvent(600, 500, false, 0, 100);
    // A negative wheel value moves the view forward, so the scroll position grows from 0.
    wheel.SetInt32(BFM_INPUT_VALUE, -480);
    EXPECT_TRUE(area.InputEvent(wheel));
    EXPECT_GT(editor.scroll[0], 0.0);
    EXPECT_FALSE(area.InputEvent(MakeMouseEvent(600, 500, false, 0, BFM_INPUT_MOUSERIGHT)));
}

// The window's menu call is checked against what the host recorded: the flags, the pointer
// position as the place, and no dialog handed along.
TEST_F(ReportWindow, MenusOpenAtThePointerWithTheWindowsFlags) {
    ClearShownPopupMenus();
    // The scripted answer stands for the user's choice, which lets the menu return without
    // waiting. ShowPopupMenu passes the chosen id back unchanged.
    ScriptPopupMenuAnswers({900001});
    BaseContainer menu;
    menu.SetString(900000, "First");
    menu.SetString(900001, "Second");
    EXPECT_EQ(window_->ShowPopupMenu(menu), 900001);
    const auto shown = ShownPopupMenus();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].flags, 584);
    EXPECT_EQ(shown[0].x, MOUSEPOS);
    EXPECT_EQ(shown[0].y, MOUSEPOS);
    EXPECT_FALSE(shown[0].has_dialog);
    ClearShownPopupMenus();
}

// The clock never advances here, so the delayed save cannot have run. The report gets into the
// file only because saving the document makes the window write its report first.
TEST_F(ReportWindow, SavingTheDocumentFirstTakesInTheReport) {
    common_ketra::testing::ScratchFolder folder;
    BaseDocument* document = NewDocument("hall.json");
    ASSERT_TRUE(OpenWindow());
    window_->report.header.title = "Saved with the scene";
    window_->ReportChanged(-1);
    const Filename file = Filename::FromPath(folder.path() / "hall.json");
    String error;
    ASSERT_TRUE(SaveDocument(document, file, &error)) << error.Utf8();
    EXPECT_FALSE(window_->dirty);
    // Loading gives a second, separate document, so the title read from it can only come from the
    // file. The test owns that document and frees it at the end.
    BaseDocument* loaded = LoadDocument(file, &error);
    ASSERT_NE(loaded, nullptr) << error.Utf8();
    RbReport saved;
    EXPECT_TRUE(RbLoadReport(loaded, saved));
    EXPECT_EQ(saved.header.title, "Saved with the scene");
    BaseDocument::Free(loaded);
}

// ---- the conference hall ----

class ReportWindowHall : public testing::ReportVenueTest {
protected:
    // The base fixture is set up first, since opening the venue relies on it. A missing venue ends
    // the test here and not in the middle of a window check.
    void SetUp() override {
        testing::ReportVenueTest::SetUp();
        ClearShownDialogs();
        document_ = Open(Venue("conference_hall.json"));
        ASSERT_NE(document_, nullptr);
    }
    // Dialogs left open are closed before the base fixture is torn down, as they refer to its
    // document.
    void TearDown() override {
        CloseOpenDialogs();
        testing::ReportVenueTest::TearDown();
    }
    // Ticks the open windows' timers until the window closes or `ticks` have passed.
    static void Tick(int ticks, const GeDialog& window) {
        // Each round moves the clock by one timer period, then runs the timers that became due,
        // then the jobs they left for the main thread. The loop stops as soon as the window closes
        // itself, so a generous tick count costs nothing.
        for (int i = 0; i < ticks && window.IsOpen(); ++i) {
            maxon::AdvanceClock(kReportTickMs);
            maxon::RunDueTimers();
            maxon::RunMainThreadJobs();
        }
    }
    // The bytes are read unchanged, since the tests compare exact line ends and cut fixed lengths
    // off the end. A file that cannot be opened reads as an empty string.
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Pictures for viewing go here and not into the test's scratch folder. An existing folder is
    // fine, and files from an earlier run are replaced.
    static std::filesystem::path OutputFolder() {
        const auto folder = std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / "report_window";
        std::filesystem::create_directories(folder);
        return folder;
    }

    BaseDocument* document_ = nullptr;
};

// Renders the frames of the hall document for real, one per tick, and then draws the window once
// in each of its two views.
TEST_F(ReportWindowHall, TheWindowShowsTheHallsRenderedFrames) {
    ReportBuilderDialog window;
    ASSERT_TRUE(window.Open(DLG_TYPE::ASYNC, kReportBuilderCommandId, -1, -1, kReportWindowWidth,
                            kReportWindowHeight));
    ASSERT_EQ(window.document, document_);
    window.Action(0, 0);
    window.Action(2, 0);
    // The number is read before the first tick, because the queue shrinks with every frame. The 10
    // ticks on top leave room for follow-up work.
    const Int32 frames = window.renderCache.QueueSize();
    ASSERT_GT(frames, 2);
    Tick(frames + 10, window);
    ASSERT_EQ(window.renderCache.QueueSize(), 0);
    // The streamed part is evaluated only if the check fails, which means there is at least one
    // message; front() is therefore never called on an empty list.
    EXPECT_TRUE(window.renderMessages.empty()) << window.renderMessages.front();
    EXPECT_FALSE(StatusSpinning());

    BaseBitmap picture;
    ASSERT_TRUE(window.DrawDialog(picture));
    EXPECT_EQ(picture.GetBw(), kReportWindowWidth);
    EXPECT_EQ(picture.GetBh(), kReportWindowHeight);
    EXPECT_EQ(
        picture.Save(Filename::FromPath(OutputFolder() / "window_conference_hall_edit.png"), kImageFormatPng),
        ImageResult::Ok);
    // The view is set directly on the editor, which repaints nothing, so Redraw is needed before
    // the window is drawn again.
    window.editorArea.editor.view = 1;
    window.editorArea.Redraw();
    ASSERT_TRUE(window.DrawDialog(picture));
    EXPECT_EQ(picture.Save(Filename::FromPath(OutputFolder() / "window_conference_hall_pages.png"),
                           kImageFormatPng),
              ImageResult::Ok);
    window.Close();
}

// Runs the whole in-window test on a real scene and compares the files it leaves: the result list,
// the progress log, the picture and the PDF.
TEST_F(ReportWindowHall, TheInWindowTestWritesItsFilesAndPasses) {
    const maxon::WallClockHeld held;  // its lines read the wall clock to the tenth of a second
    // Neither folder level exists yet, so the window test has to create both. The blank in the
    // name also tries the paths it builds.
    const std::filesystem::path folder = folder_.path() / "deep" / "test folder";
    ReportBuilderDialog window;
    ASSERT_TRUE(window.Open(DLG_TYPE::ASYNC, 0, -1, -1, kReportTestWindowWidth, kReportTestWindowHeight));
    // An error from before the test has to appear in the result and progress files without turning
    // the run into a failure.
    window.renderMessages.push_back("an earlier render failed");
    SetProgramExitCode(0);
    window.StartWindowTest(folder);
    ASSERT_TRUE(window.selfTestRunning);
    // Taken right after the start, while the queue is still full; the expected lines below are
    // built from it.
    const Int32 frames = window.testFramesTotal;
    EXPECT_EQ(frames, window.renderCache.QueueSize());
    EXPECT_FALSE(window.dirty) << "the test's demo report is not saved into the scene";
    // Switching documents while it runs leaves the window where it is.
    SetActiveDocument(BaseDocument::Alloc());
    EventAdd();
    ProcessEvents();
    EXPECT_EQ(window.document, document_);
    // The window closes itself when its test is finished, which ends the loop early. If it were
    // still open after the extra ticks, the next check would fail.
    Tick(frames + 10, window);
    EXPECT_FALSE(window.IsOpen());
    EXPECT_FALSE(window.selfTestRunning);
    EXPECT_EQ(ProgramExitCode(), 0);

    const std::string result = Read(folder / "dialog_test.txt");
    EXPECT_NE(result.find("PASS  window: frames were queued (" + std::to_string(frames) + ")\n"),
              std::string::npos)
        << result;
    EXPECT_NE(result.find("PASS  window: every frame produced a picture (" + std::to_string(frames) + "/" +
                          std::to_string(frames) + ")\n      render error: an earlier render failed\n"),
              std::string::npos)
        << result;
    // A card check for each frame that shows the projector's test pattern, first the hero's second frame.
    Int32 pattern_frames = 0;
    // The expected number of card checks is counted from the report the window object still holds
    // after closing, so it follows the demo report and is not a fixed number.
    for (const RbSection& section : window.report.sections) {
        for (const RbBlock& block : section.blocks) {
            for (Int32 i = 0; i < block.FrameCount(window.scene); ++i)
                pattern_frames += block.FrameShowsPattern(window.scene, i) ? 1 : 0;
        }
    }
    EXPECT_GE(pattern_frames, 3);
    std::size_t cards = 0;
    // Goes through every passed frame line and counts those that name the right projector and a
    // detail below 1. Stepping on by one character is enough to find the next line.
    for (std::size_t at = result.find("PASS  window: frame "); at != std::string::npos;
         at = result.find("PASS  window: frame ", at + 1)) {
        const std::string line = result.substr(at, result.find('\n', at) - at);
        cards += line.find(" (\"Stage rig\") shows its test card (detail 0.") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(cards, static_cast<std::size_t>(pattern_frames)) << result;
    EXPECT_NE(result.find("\nPASS  window: frame 2 of block 2 (\"Stage rig\") shows its test card (detail "),
              std::string::npos)
        << result;
    EXPECT_NE(result.find("PASS  window: painted to dialog.png\n"), std::string::npos) << result;
    EXPECT_NE(result.find("PASS  window: dialog.pdf written with its pictures \n"), std::string::npos)
        << result;
    // The last 13 characters are the blank line and the verdict, so nothing may follow the
    // verdict.
    EXPECT_EQ(result.substr(result.size() - 13), "\n\nALL PASSED\n") << result;
    const std::string progress = Read(folder / "dialog_progress.txt");
    // A match at position 0 is a test for the start of the file. The time reads 0.0 s because the
    // wall clock is held.
    EXPECT_EQ(progress.rfind("0.0 s  window open on conference_hall.json, ", 0), 0u) << progress;
    EXPECT_NE(progress.find(" s  " + std::to_string(frames) + " frame(s) queued\n"), std::string::npos);
    EXPECT_NE(progress.find("frame 1/" + std::to_string(frames) + " in "), std::string::npos);
    EXPECT_NE(progress.find(" -- last error: an earlier render failed"), std::string::npos);
    EXPECT_EQ(progress.substr(progress.size() - 5), "done\n");

    BaseBitmap picture;
    ASSERT_EQ(picture.Init(Filename::FromPath(folder / "dialog.png")), ImageResult::Ok);
    EXPECT_EQ(picture.GetBw(), kReportTestWindowWidth);
    EXPECT_EQ(picture.GetBh(), kReportTestWindowHeight);
    // The path is quoted for the shell because of the blank in the folder name. The qpdf program
    // has to be installed; if the shell cannot find it, the command's result is not 0 and this
    // check fails.
    EXPECT_EQ(
        std::system(("qpdf --check '" + (folder / "dialog.pdf").string() + "' > /dev/null 2>&1").c_str()), 0);
    // Copied out of the scratch folder so that the picture remains available after the test.
    std::filesystem::copy_file(folder / "dialog.png", OutputFolder() / "in_window_test.png",
                               std::filesystem::copy_options::overwrite_existing);
}

// A projector frame that shows no card, or that could not be rendered, fails its own check, which names the
// frame, its block and its projector; the program then ends with 1.
TEST_F(ReportWindowHall, AProjectorFrameWithoutItsCardFailsNamingItsFrameBlockAndProjector) {
    const std::filesystem::path folder = folder_.path() / "cards";
    ReportBuilderDialog window;
    ASSERT_TRUE(window.Open(DLG_TYPE::ASYNC, 0, -1, -1, kReportTestWindowWidth, kReportTestWindowHeight));
    // The hall's projector frames in render order: the first fails, the second is a flat field, the rest
    // are stripes; the other frames black.
    int projector_frames = 0;
    // The renderer decides by the order of projector frames, which works because frames are
    // rendered one after another in queue order.
    window.renderCache.SetRendererForTesting(
        [&](BaseDocument*, const RbFrameRequest& request, std::string& message) -> BaseBitmap* {
            const bool projector = request.source_key.rfind("proj:", 0) == 0;
            // Only projector frames advance the counter. All others get 0 and so fall through to a
            // plain bitmap.
            const int n = projector ? ++projector_frames : 0;
            if (n == 1) {
                message = "The render failed (code 20).";
                return nullptr;
            }
            BaseBitmap* bitmap = BaseBitmap::Alloc();
            bitmap->Init(request.width, request.height, 24);
            // For frames that are not a projector's the condition is false at once and the bitmap
            // stays as Init left it.
            for (Int32 y = 0; projector && y < request.height; ++y) {
                for (Int32 x = 0; x < request.width; ++x) {
                    // The second projector frame is one even grey and gives a detail of 0.000.
                    // Later ones alternate between 20 and 255 from column to column and give
                    // 1.000.
                    const Int32 grey = n == 2 ? 225 : 20 + 235 * (x % 2);
                    bitmap->SetPixel(x, y, grey, grey, grey);
                }
            }
            return bitmap;
        });
    SetProgramExitCode(0);
    window.StartWindowTest(folder);
    Tick(window.testFramesTotal + 10, window);
    ASSERT_FALSE(window.IsOpen());
    EXPECT_EQ(ProgramExitCode(), 1);
    // The exit code is shared by the process, so the expected 1 is cleared before the test goes
    // on; otherwise it would remain set for whatever runs next.
    SetProgramExitCode(0);
    const std::string result = Read(folder / "dialog_test.txt");
    // The first projector frame is the second frame of block 2, which is why the failed render is
    // reported there, the flat one as frame 3 and the first striped one as frame 1 of block 3.
    for (const char* line :
         {"\nFAIL  window: frame 2 of block 2 (\"Stage rig\") could not be rendered: The render failed (code "
          "20).\n",
          "\nFAIL  window: frame 3 of block 2 (\"Stage rig\") shows no test card (detail 0.000)\n",
          "\nPASS  window: frame 1 of block 3 (\"Stage rig\") shows its test card (detail 1.000)\n"}) {
        EXPECT_NE(result.find(line), std::string::npos) << line << "\n" << result;
    }
    // The frame without a picture also fails the picture check.
    EXPECT_EQ(result.substr(result.size() - 14), "\n3 FAILURE(S)\n") << result;
}

// Tries the end of the window test when there is nothing to render: it must finish on the next
// tick with one failure, and not wait for frames.
TEST_F(ReportWindowHall, WithoutQueuedFramesTheInWindowTestFailsOnce) {
    const std::filesystem::path folder = folder_.path() / "empty";
    ReportBuilderDialog window;
    ASSERT_TRUE(window.Open(DLG_TYPE::ASYNC, 0, -1, -1, kReportTestWindowWidth, kReportTestWindowHeight));
    SetProgramExitCode(0);
    window.StartWindowTest(folder);
    // The queue and both counters are emptied together after the start, so the tick finds a
    // consistent state with no frame left.
    window.renderCache.Clear();
    window.testFramesTotal = window.testFramesLeft = 0;
    Tick(1, window);
    EXPECT_FALSE(window.IsOpen());
    EXPECT_EQ(ProgramExitCode(), 1) << "the host program ends with the window test's failure";
    SetProgramExitCode(0);
    const std::string result = Read(folder / "dialog_test.txt");
    EXPECT_NE(result.find("FAIL  window: frames were queued (0)\n"), std::string::npos) << result;
    // Zero of zero counts as complete, so the missing queue is reported once and not a second time
    // by the picture check.
    EXPECT_NE(result.find("PASS  window: every frame produced a picture (0/0)\n"), std::string::npos)
        << result;
    EXPECT_EQ(result.substr(result.size() - 14), "\n1 FAILURE(S)\n") << result;
}

// Progress and result files left as links by someone else are never written through; a failed window test
// names its count and its result file on the console.
TEST_F(ReportWindowHall, TheInWindowTestWritesNoFileThroughALinkAndSaysItFailed) {
    const maxon::WallClockHeld held;  // its lines read the wall clock to the tenth of a second
    const std::filesystem::path folder = folder_.path() / "linked";
    std::filesystem::create_directories(folder);
    const std::filesystem::path victim = folder_.path() / "victim.txt";
    std::ofstream(victim, std::ios::binary) << "keep me";
    // Both links exist before the window test starts, so its very first write already meets one of
    // them.
    std::filesystem::create_symlink(victim, folder / "dialog_progress.txt");
    std::filesystem::create_symlink(victim, folder / "dialog_test.txt.tmp");
    ReportBuilderDialog window;
    ASSERT_TRUE(window.Open(DLG_TYPE::ASYNC, 0, -1, -1, kReportTestWindowWidth, kReportTestWindowHeight));
    SetProgramExitCode(0);
    // Output captured earlier is dropped, so the console line found below belongs to this run.
    maxon::ClearCapturedOutput();
    window.StartWindowTest(folder);
    window.renderCache.Clear();
    window.testFramesTotal = window.testFramesLeft = 0;
    Tick(1, window);
    EXPECT_EQ(ProgramExitCode(), 1);
    SetProgramExitCode(0);
    // Writing through either link would have replaced or extended these words.
    EXPECT_EQ(Read(victim), "keep me");
    // The link itself has been replaced by a regular file that holds the log, so the output is
    // still delivered.
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "dialog_progress.txt"));
    EXPECT_EQ(Read(folder / "dialog_progress.txt").rfind("0.0 s  window open on ", 0), 0u);
    const std::vector<std::string> lines = maxon::CapturedLines(maxon::OutputChannel::Application);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Installation report: the window test has 1 FAILURE(S): see " +
                            (folder / "dialog_test.txt").string()),
              lines.end())
        << ::testing::PrintToString(lines);
}

// Files of the window test that cannot be written say why: a full disk for the picture and the PDF, a
// folder in place of the progress file; a result file that cannot be written is named on the console with
// its cause.
TEST_F(ReportWindowHall, TheInWindowTestSaysWhyAFileWasNotWritten) {
    const std::filesystem::path folder = folder_.path() / "full";
    // The extra level makes dialog_progress.txt a folder with content, which cannot be replaced by
    // a file or removed as an empty folder.
    std::filesystem::create_directories(folder / "dialog_progress.txt" / "inside");
    // On Linux every write to /dev/full fails with "No space left on device", which gives a full
    // disk without filling one.
    for (const char* name : {"dialog.png", "dialog.pdf"})
        std::filesystem::create_symlink("/dev/full", folder / name);
    // A void lambda, because ASSERT_TRUE leaves the function it stands in by a plain return. Each
    // run gets its own window and clears the exit code and the captured output first.
    const auto run = [this](const std::filesystem::path& in) {
        ReportBuilderDialog window;
        ASSERT_TRUE(window.Open(DLG_TYPE::ASYNC, 0, -1, -1, kReportTestWindowWidth, kReportTestWindowHeight));
        // Plain bitmaps replace the real renders to keep the runs short. They show no test card,
        // so the exit code is 1 in both runs regardless of the files; the reasons are proved by
        // the texts below.
        window.renderCache.SetRendererForTesting(
            [](BaseDocument*, const RbFrameRequest& request, std::string&) {
                BaseBitmap* bitmap = BaseBitmap::Alloc();
                bitmap->Init(request.width, request.height, 24);
                return bitmap;
            });
        SetProgramExitCode(0);
        maxon::ClearCapturedOutput();
        window.StartWindowTest(in);
        Tick(window.testFramesTotal + 10, window);
        EXPECT_EQ(ProgramExitCode(), 1);
        SetProgramExitCode(0);
    };
    run(folder);
    const std::string result = Read(folder / "dialog_test.txt");
    const std::string full = "No space left on device)\n";
    // Each expected line carries the full path and the cause in brackets. The picture and the PDF
    // share the same ending, while the progress file is refused for being a folder.
    for (const std::string& line :
         {"FAIL  window: painted to dialog.png (cannot write \"" + (folder / "dialog.png").string() +
              "\": " + full,
          "FAIL  window: dialog.pdf written with its pictures The file could not "
          "be written. Is it open in another "
          "application? (cannot write \"" +
              (folder / "dialog.pdf").string() + "\": " + full,
          "FAIL  window: dialog_progress.txt could not be written (\"" +
              (folder / "dialog_progress.txt").string() + "\" is a folder, not a file to write)\n"}) {
        EXPECT_NE(result.find(line), std::string::npos) << line << "\n" << result;
    }

    const std::filesystem::path lost = folder_.path() / "lost";
    std::filesystem::create_directories(lost);
    // Only the result file is blocked in this folder, so the message expected below must come from
    // writing it.
    std::filesystem::create_symlink("/dev/full", lost / "dialog_test.txt");
    run(lost);
    const std::vector<std::string> lines = maxon::CapturedLines(maxon::OutputChannel::Application);
    const std::string said =
        "Installation report: the self test could not write dialog_test.txt: cannot write \"" +
        (lost / "dialog_test.txt").string() + "\": No space left on device";
    // The captured lines come from the second run alone, since the helper cleared them when it
    // started.
    EXPECT_NE(std::find(lines.begin(), lines.end(), said), lines.end()) << ::testing::PrintToString(lines);
}

}  // namespace
}  // namespace cinema
