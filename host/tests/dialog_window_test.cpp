// Non-modal windows: opening, the registry of open dialogs, timers, core messages, AskClose and layout
// restore.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/attribute_manager.h"
#include "host/dialog.h"
#include "host/dialog_script.h"
#include "host/events.h"
#include "host/jobs.h"
#include "host/plugins.h"
#include "host/user_area.h"

namespace cinema {
namespace {

// The host keeps one window per identifier, so tests that need two windows at once use both
// numbers.
constexpr Int32 kManagerId = 1069967;
constexpr Int32 kReportId = 1070268;
constexpr Int32 kArea = 1005;
constexpr Int32 kQuietArea = 1006;

// Counts the change messages that reach an area. A window holds two of these that differ in the
// flag they are attached with, so comparing their counts shows what the flag does.
class CountingArea : public GeUserArea {
public:
    bool CoreMessage(Int32 id, const BaseContainer& msg) override {
        if (id == EVMSG_CHANGE) ++changes;
        return true;
    }
    bool GetMinSize(Int32& width, Int32& height) override {
        // Two areas of this size, one above the other, give the smallest window of 120 x 160 that
        // the layout restore test expects.
        width = 120;
        height = 80;
        return true;
    }
    int changes = 0;
};

// A window with two areas, one attached for core messages; counts what the host calls.
class ManagerWindow : public GeDialog {
public:
    bool CreateLayout() override {
        // A count above one means that the window was built again, which is how tests tell a new
        // opening from bringing an open window forward.
        ++layouts;
        SetTitle("Manager");
        AddUserArea(kArea, BFH_SCALEFIT | BFV_SCALEFIT);
        AttachUserArea(area, kArea, USERAREAFLAGS_COREMESSAGE);
        AddUserArea(kQuietArea, BFH_SCALEFIT);
        AttachUserArea(quiet, kQuietArea, 0);
        return true;
    }
    bool InitValues() override {
        ++inits;
        // The period has to be set on the object before Open, since this is the only place that
        // starts the timer.
        if (timer_ms > 0) SetTimer(timer_ms);
        return true;
    }
    bool CoreMessage(Int32 id, const BaseContainer& msg) override {
        if (id == EVMSG_CHANGE) ++changes;
        return true;
    }
    void Timer(const BaseContainer&) override {
        ++ticks;
        // Stops the timer from inside its own tick, so the host has to cope with a timer that ends
        // while it is being served.
        if (stop_after > 0 && ticks == stop_after) SetTimer(0);
    }
    bool AskClose() override {
        ++asked;
        // True means that the window wants to stay open, not that it agrees to close.
        return keep_open;
    }

    CountingArea area;
    CountingArea quiet;
    Int32 timer_ms = 0;
    // 0 lets the timer run on without a limit.
    int stop_after = 0;
    int layouts = 0, inits = 0, changes = 0, ticks = 0, asked = 0;
    bool keep_open = false;
};

class DialogWindow : public ::testing::Test {
protected:
    // Clock jobs, scripts and events are shared by the whole process, so each test begins by
    // emptying them.
    void SetUp() override {
        maxon::ResetJobsAndTimers();
        ResetDialogScripts();
        ProcessEvents();  // forget the events of earlier tests
    }
    void TearDown() override {
        // Windows go first, while the jobs and timers they may still use are in place.
        CloseOpenDialogs();
        maxon::ResetJobsAndTimers();
        PluginRegistry::Instance().Clear();
    }
    // Moves the host clock on in steps of 10 ms, firing the due timers at each.
    static void Advance(Int64 milliseconds) {
        // Both periods used with longer runs, 40 and 140, are multiples of 10, so each tick falls
        // on the end of a step. The last step is cut to what remains: 139 ms are thirteen steps of
        // 10 and one of 9, which stays short of 140.
        for (Int64 done = 0; done < milliseconds; done += 10) {
            maxon::AdvanceClock(std::min<Int64>(10, milliseconds - done));
            maxon::RunDueTimers();
            // Jobs come after the timers, so work that a timer passes to the main thread is done
            // within the same step.
            maxon::RunMainThreadJobs();
        }
    }
};

TEST_F(DialogWindow, NonModalOpenReturnsAtOnceAndKeepsOneWindowPerIdentifier) {
    ManagerWindow manager;
    ScriptDialog(kManagerId, {DialogStep{}});  // a close step: a non-modal open does not run it
    ASSERT_TRUE(manager.Open(DLG_TYPE::ASYNC, kManagerId, -1, -1, 500, 560));
    EXPECT_TRUE(manager.IsOpen());
    EXPECT_TRUE(manager.IsNonModal());
    EXPECT_EQ(manager.WindowSize(), (LayoutSize{500, 560}));
    // The queued step is untouched. Steps of a non-modal window wait for RunOpenDialogScripts.
    EXPECT_EQ(PendingDialogSteps(), 1u);
    // The registry lists the windows from back to front: a newly opened or raised one stands last.
    EXPECT_EQ(OpenDialogs(), std::vector<GeDialog*>{&manager});
    EXPECT_EQ(FindOpenDialog(kManagerId), &manager);

    ManagerWindow report;
    ASSERT_TRUE(report.Open(DLG_TYPE::ASYNC, kReportId, -1, -1, 1320, 880));
    EXPECT_EQ(OpenDialogs(), (std::vector<GeDialog*>{&manager, &report}));

    // Opening again brings the open window forward without building it again.
    EXPECT_TRUE(manager.Open(DLG_TYPE::ASYNC, kManagerId, -1, -1, 500, 560));
    EXPECT_EQ(manager.layouts, 1);
    EXPECT_EQ(manager.inits, 1);
    EXPECT_EQ(OpenDialogs(), (std::vector<GeDialog*>{&report, &manager}));
    // Another dialog of the same identifier: the open window comes forward, no second one opens.
    ManagerWindow second;
    // The answer is true because a window with this identifier is showing, although this object
    // did not open. A caller that needs to know about its own object has to ask IsOpen.
    EXPECT_TRUE(second.Open(DLG_TYPE::ASYNC, kReportId, -1, -1, 1320, 880));
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.layouts, 0);
    EXPECT_EQ(OpenDialogs(), (std::vector<GeDialog*>{&manager, &report}));
    // A modal open of an open window is refused.
    EXPECT_FALSE(manager.Open(DLG_TYPE::MODAL, kManagerId));

    EXPECT_TRUE(report.Close());
    EXPECT_FALSE(report.IsOpen());
    // Closing a second time answers false, as there is nothing left to close.
    EXPECT_FALSE(report.Close());
    EXPECT_EQ(FindOpenDialog(kReportId), nullptr);
    // Closed, it opens anew.
    ASSERT_TRUE(report.Open(DLG_TYPE::ASYNC, kReportId, -1, -1, 1320, 880));
    EXPECT_EQ(report.layouts, 2);
    {
        // This window is not closed explicitly. Its destruction at the end of the block has to
        // remove it, or the registry would keep a pointer to a dead object.
        ManagerWindow gone;
        ASSERT_TRUE(gone.Open(DLG_TYPE::ASYNC, 77, -1, -1, 0, 0));
        EXPECT_EQ(OpenDialogs().size(), 3u);
    }
    // A destroyed window leaves the registry.
    EXPECT_EQ(OpenDialogs(), (std::vector<GeDialog*>{&manager, &report}));
}

TEST_F(DialogWindow, TimersTickWithTheHostClock) {
    // The rows sit on the edges: 139 of 140 ms give no tick and 140 give one. 700 ms hold five
    // periods of 140, and 200 ms hold five of 40.
    const struct {
        Int32 period;
        Int64 elapsed;
        int ticks;
    } cases[] = {{140, 139, 0}, {140, 140, 1}, {140, 700, 5}, {40, 200, 5}, {40, 30, 0}};
    for (const auto& c : cases) {
        maxon::ResetJobsAndTimers();
        ManagerWindow manager;
        manager.timer_ms = c.period;
        ASSERT_TRUE(manager.Open(DLG_TYPE::ASYNC, kManagerId));
        EXPECT_EQ(manager.TimerPeriod(), c.period);
        Advance(c.elapsed);
        EXPECT_EQ(manager.ticks, c.ticks) << c.period << " ms over " << c.elapsed << " ms";
        manager.Close();
    }
}

TEST_F(DialogWindow, ATimerStopsAtZeroAndWhenTheWindowCloses) {
    ManagerWindow stopping;
    stopping.timer_ms = 40;
    stopping.stop_after = 2;
    ASSERT_TRUE(stopping.Open(DLG_TYPE::ASYNC, kManagerId));
    ManagerWindow closing;
    closing.timer_ms = 40;
    ASSERT_TRUE(closing.Open(DLG_TYPE::ASYNC, kReportId));
    // After 80 ms both windows have ticked twice. One then stops through its own limit and the
    // other by being closed, so the further 400 ms must add nothing to either count.
    Advance(80);
    closing.Close();
    Advance(400);
    EXPECT_EQ(stopping.ticks, 2);
    EXPECT_EQ(stopping.TimerPeriod(), 0);
    EXPECT_EQ(closing.ticks, 2);
    EXPECT_EQ(maxon::PendingTimers(), 0u);
    // A timer set before the window opens does nothing.
    ManagerWindow shut;
    // The later 50 ms would hold five ticks of this period if the call had started a timer on the
    // closed window.
    shut.SetTimer(10);
    Advance(50);
    EXPECT_EQ(shut.ticks, 0);
    // A window destroyed with its timer running leaves nothing to fire.
    {
        ManagerWindow short_lived;
        short_lived.timer_ms = 10;
        ASSERT_TRUE(short_lived.Open(DLG_TYPE::ASYNC, 78));
    }
    // There is nothing left to compare here. A timer still registered would call into the
    // destroyed window.
    Advance(50);
}

TEST_F(DialogWindow, ChangeMessagesGoOncePerEventTurnToDialogsAndCoreMessageAreas) {
    ManagerWindow manager;
    ManagerWindow report;
    ManagerWindow closed;
    ASSERT_TRUE(manager.Open(DLG_TYPE::ASYNC, kManagerId));
    ASSERT_TRUE(report.Open(DLG_TYPE::ASYNC, kReportId));
    ASSERT_TRUE(closed.Open(DLG_TYPE::ASYNC, 79));
    // Opened and closed before the events, to show that having been open once is not enough to be
    // told.
    closed.Close();
    EXPECT_FALSE(ProcessEvents());  // no event since the last turn
    // Three additions before a turn are merged: the first turn reports that it had something to
    // do, the second finds nothing, and each listener counts one.
    EventAdd();
    EventAdd();
    EventAdd();
    EXPECT_TRUE(ProcessEvents());
    EXPECT_FALSE(ProcessEvents());
    for (const ManagerWindow* w : {&manager, &report}) {
        EXPECT_EQ(w->changes, 1);
        EXPECT_EQ(w->area.changes, 1);
        EXPECT_EQ(w->quiet.changes, 0);  // attached without the core-message flag
    }
    EXPECT_EQ(closed.changes, 0);
    EventAdd();
    EXPECT_TRUE(ProcessEvents());
    EXPECT_EQ(manager.changes, 2);
    EXPECT_EQ(report.area.changes, 2);
}

// A window that closes another from its change message: the closed one hears nothing more.
class ClosingWindow : public ManagerWindow {
public:
    // The base class counts the message before the other window is closed, so this window's own
    // count stays correct.
    bool CoreMessage(Int32 id, const BaseContainer& msg) override {
        ManagerWindow::CoreMessage(id, msg);
        if (other) other->Close();
        return true;
    }
    GeDialog* other = nullptr;
};

TEST_F(DialogWindow, AWindowClosedDuringAnEventTurnHearsNoMore) {
    ClosingWindow first;
    ManagerWindow second;
    first.other = &second;
    // The order of opening matters. The first window has to hear the message before the second,
    // otherwise the second would already have counted it when it is closed.
    ASSERT_TRUE(first.Open(DLG_TYPE::ASYNC, kManagerId));
    ASSERT_TRUE(second.Open(DLG_TYPE::ASYNC, kReportId));
    EventAdd();
    EXPECT_TRUE(ProcessEvents());
    EXPECT_EQ(first.changes, 1);
    EXPECT_EQ(second.changes, 0);
    // The area belongs to the closed window and was attached for core messages, so it has to fall
    // silent too.
    EXPECT_EQ(second.area.changes, 0);
}

TEST_F(DialogWindow, TheCloseBoxAsksAskClose) {
    for (const bool keep : {true, false}) {
        ManagerWindow manager;
        manager.keep_open = keep;
        ASSERT_TRUE(manager.Open(DLG_TYPE::ASYNC, kManagerId));
        // The result says whether the window closed, which is the opposite of what AskClose
        // returned.
        EXPECT_EQ(manager.CloseBox(), !keep) << keep;
        EXPECT_EQ(manager.asked, 1);
        EXPECT_EQ(manager.IsOpen(), keep);
        EXPECT_EQ(FindOpenDialog(kManagerId) != nullptr, keep);
        manager.Close();
    }
}

TEST_F(DialogWindow, TheEndOfARunAsksEveryWindowAndClosesIt) {
    ManagerWindow keeping;
    keeping.keep_open = true;
    ManagerWindow willing;
    ASSERT_TRUE(keeping.Open(DLG_TYPE::ASYNC, kManagerId));
    ASSERT_TRUE(willing.Open(DLG_TYPE::ASYNC, kReportId));
    // At the end of a run each window is asked, but the answer does not hold it open. The count
    // includes the one that wanted to stay, and a second call finds none.
    EXPECT_EQ(CloseOpenDialogs(), 2u);
    EXPECT_EQ(keeping.asked, 1);
    EXPECT_EQ(willing.asked, 1);
    EXPECT_FALSE(keeping.IsOpen());
    EXPECT_FALSE(willing.IsOpen());
    EXPECT_TRUE(OpenDialogs().empty());
    EXPECT_EQ(CloseOpenDialogs(), 0u);
}

TEST_F(DialogWindow, ScriptedStepsOfOpenWindowsRunAndTheWindowsStayOpen) {
    ManagerWindow manager;
    ManagerWindow report;
    ASSERT_TRUE(manager.Open(DLG_TYPE::ASYNC, kManagerId));
    ASSERT_TRUE(report.Open(DLG_TYPE::ASYNC, kReportId));
    DialogStep close;
    close.kind = DialogStepKind::Close;
    DialogStep command;
    command.kind = DialogStepKind::Command;
    command.gadget = kArea;
    // Each identifier has a queue of its own, so the close step for the report cannot reach the
    // manager, whichever script is queued first.
    ScriptDialog(kReportId, {command, close});
    ScriptDialog(kManagerId, {command});
    RunOpenDialogScripts();
    // A close step works like the close box: it goes through AskClose, which is counted here.
    EXPECT_EQ(report.asked, 1);
    EXPECT_FALSE(report.IsOpen());
    EXPECT_TRUE(manager.IsOpen());
    EXPECT_EQ(PendingDialogSteps(), 0u);
    EXPECT_TRUE(DialogScriptFailure().empty());
    // A step that cannot be done fails the script and drops the rest; the window closes.
    DialogStep missing;
    missing.kind = DialogStepKind::Command;
    missing.gadget = 4242;
    // No gadget has this number. The close step behind it is dropped, so the window closes because
    // of the failure and not because of that step.
    ScriptDialog(kManagerId, {missing, close});
    RunOpenDialogScripts();
    EXPECT_NE(DialogScriptFailure().find("4242"), std::string::npos);
    EXPECT_EQ(PendingDialogSteps(), 0u);
    EXPECT_FALSE(manager.IsOpen());
    // Without steps a window stays open.
    ResetDialogScripts();
    ASSERT_TRUE(report.Open(DLG_TYPE::ASYNC, kReportId));
    RunOpenDialogScripts();
    EXPECT_TRUE(report.IsOpen());
}

// A command that reopens its window from the saved layout.
class WindowCommand : public CommandData {
public:
    // Only a reference is kept, so the window has to exist for as long as the command may be
    // executed.
    explicit WindowCommand(ManagerWindow& window) : window_(window) {}
    bool Execute(BaseDocument*) override {
        return window_.Open(DLG_TYPE::ASYNC, kManagerId, -1, -1, 500, 560);
    }
    // Passes the saved layout through unread and names the dialog and sub-identifier 0 that it
    // wants. The window compares these with the saved ones.
    bool RestoreLayout(void* secret) override { return window_.RestoreLayout(kManagerId, 0, secret); }

private:
    ManagerWindow& window_;
};

TEST_F(DialogWindow, LayoutRestoreReopensTheWindowByIdentifierAndSubIdentifier) {
    ManagerWindow manager;
    ASSERT_TRUE(
        RegisterCommandPlugin(kManagerId, "Manager", 0, nullptr, String(), new WindowCommand(manager)));
    // In the first row both identifiers match and the saved 700 x 600 is used. In the others one
    // of them differs, so the window still opens, but at its minimum size.
    const struct {
        DialogLayoutData layout;
        LayoutSize size;
    } cases[] = {
        {{kManagerId, 0, 10, 20, 700, 600}, {700, 600}},
        // Another sub-identifier or dialog: the saved size is not this window's.
        {{kManagerId, 1, 10, 20, 700, 600}, {120, 160}},
        {{kReportId, 0, 10, 20, 700, 600}, {120, 160}},
    };
    for (const auto& c : cases) {
        // The call takes a pointer that may be written through, so each round works on its own
        // copy of the constant row.
        DialogLayoutData layout = c.layout;
        ASSERT_TRUE(RestoreCommandLayout(kManagerId, &layout));
        EXPECT_TRUE(manager.IsOpen());
        EXPECT_TRUE(manager.IsNonModal());
        EXPECT_EQ(manager.GetSubId(), 0);
        // Without the saved size, the minimum: two areas of 120 x 80, one above the other.
        EXPECT_EQ(manager.WindowSize(), c.size);
        // Open already: answered true, not built again.
        const int layouts = manager.layouts;
        EXPECT_TRUE(RestoreCommandLayout(kManagerId, &layout));
        EXPECT_EQ(manager.layouts, layouts);
        manager.Close();
    }
    // Without any saved layout the command still opens its window.
    EXPECT_TRUE(RestoreCommandLayout(kManagerId, nullptr));
    EXPECT_FALSE(RestoreCommandLayout(kReportId, nullptr));  // no such command
}

TEST_F(DialogWindow, TheMenusOfferTheCommandsThatAreNotHidden) {
    ManagerWindow unused;
    ASSERT_TRUE(RegisterCommandPlugin(3, "Shown", 0, nullptr, String(), new CommandData));
    ASSERT_TRUE(RegisterCommandPlugin(1, "Hidden", PLUGINFLAG_HIDE, nullptr, String(), new CommandData));
    ASSERT_TRUE(RegisterCommandPlugin(2, "Also shown", 8, nullptr, String(), new CommandData));
    ASSERT_TRUE(RegisterToolPlugin(4, "A tool", 0, nullptr, String(), new ToolData));
    std::vector<Int32> ids;
    for (const RegisteredPlugin& p : MenuCommands()) ids.push_back(p.id);
    // The order is that of registration, not of the numbers. 1 is left out by its hide flag and 4
    // because it is a tool, while the flag value 8 on 2 does not hide it.
    EXPECT_EQ(ids, (std::vector<Int32>{3, 2}));
}

}  // namespace
}  // namespace cinema
