/*
 * Exercises the host services around the plugins: output, main-thread jobs, timers and clocks, the
 * plugin registry, config flags, scripted dialogs, file names and the freeing of documents. Much
 * of this state belongs to the process, so the tests clear or restore it, or compare with a value
 * read beforehand. Jobs and timers are queued first and then driven by hand: AdvanceClock moves
 * the time, RunDueTimers and RunMainThreadJobs do the pending work, and RunUntilIdle carries on
 * until no timer is left. Calls starting with Fail make a chosen later call fail, so that refusals
 * can be tested too.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "host/config.h"
#include "host/dialogs.h"
#include "host/document.h"
#include "host/jobs.h"
#include "host/module.h"
#include "host/output.h"
#include "host/plugins.h"
#include "host/thread.h"

namespace {

TEST(Output, PlaceholdersAndChannels) {
    maxon::ClearCapturedOutput();
    // Each @ takes the next argument in order. In a text without arguments, as in the third call,
    // the @ stays as it is.
    maxon::DiagnosticOutput("[Projector] database ready (@, @ change(s))", std::string("2026.11"), 3);
    maxon::ApplicationOutput("value @ and @ and @", 0.5, true, "x");
    maxon::ApplicationOutput("no arguments @");
    EXPECT_EQ(maxon::CapturedLines(maxon::OutputChannel::Diagnostic),
              std::vector<std::string>{"[Projector] database ready (2026.11, 3 change(s))"});
    EXPECT_EQ(maxon::CapturedLines(maxon::OutputChannel::Application),
              (std::vector<std::string>{"value 0.5 and true and x", "no arguments @"}));
    const auto all = maxon::CapturedOutput();
    ASSERT_EQ(all.size(), 3u);
    // Each captured line carries the source position of its call. The line number is only checked
    // to be positive, so edits above do not break the test.
    EXPECT_NE(all[1].file.find("services_test.cpp"), std::string::npos);
    EXPECT_GT(all[1].line, 0);
}

TEST(Output, ControlCharactersReachTheConsoleWrittenOut) {
    const struct {
        // Some literals are split after an escape because \x takes in every hex digit that
        // follows: \xae directly before dcba would be read as one escape. A text with a NUL inside
        // needs the explicit length, or it would end there.
        std::string text;
        std::string printed;
    } rows[] = {
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x1b[2J\x07\x7f", "\\x1b[2J\\x07\\x7f"},
        {"\t\r\n", "\\t\\r\\n"},
        {"\xc2\x9b\xc2\x80 \xc2\xa0\xc3\xa9", "\\u009b\\u0080 \xc2\xa0\xc3\xa9"},  // C1 only
        {"\xff\xc2", "\\xff\\xc2"},                             // bytes of no UTF-8 character are written out
        {"a\x9b[2Jb\xe2\x80", "a\\x9b[2Jb\\xe2\\x80"},          // a lone C1 byte, a cut sequence
        {"\xc0\xaf\xed\xa0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},  // overlong, surrogate
        {"abc\xe2\x80\xae"
         "dcba",
         "abc\\u202edcba"},  // right-to-left override
        {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad", "\\u202a\\u202b\\u202c\\u202d"},
        {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "\\u2066\\u2067\\u2068\\u2069"},
        {"\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\u200e\\u200f\\u061c"},
        {"\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5 \xf0\x9f\x8e\xa5",
         "\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5 \xf0\x9f\x8e\xa5"},
        // Line and paragraph separators, and format characters that show nothing.
        {"a\xe2\x80\xa8"
         "b\xe2\x80\xa9"
         "c",
         "a\\u2028b\\u2029c"},
        {"\xe2\x80\x8b\xef\xbb\xbf\xc2\xad", "\\u200b\\ufeff\\u00ad"},
        {"\xef\xbf\xb9\xef\xbf\xba\xef\xbf\xbb\xef\xbf\xbc", "\\ufff9\\ufffa\\ufffb\xef\xbf\xbc"},
        {"x\xf3\xa0\x80\x81y\xf3\xa0\x80\xa0", "x\\U000e0001y\xf3\xa0\x80\xa0"},
        {"plain \"text\" \\ 1.5", "plain \"text\" \\ 1.5"},
    };
    // Several rows hold neighbours of escaped characters that must pass unchanged, such as U+00A0,
    // U+200D, U+202F, U+2065 and U+FFFC, so an escaped range that is one too wide fails here.
    for (const auto& row : rows) EXPECT_EQ(maxon::PrintableText(row.text), row.printed);
    // The console gets each line of a text escaped and the whole of it, a NUL included.
    maxon::SetOutputEcho(true);
    testing::internal::CaptureStdout();
    // The length of 33 takes in the NUL: 21 characters up to the closing quote, the newline, and
    // 11 of the second line. The newline still breaks the line on the console, although
    // PrintableText on its own would write it as \n.
    maxon::ApplicationOutput("@", std::string("Projector \"A\0B\x1b]0;x\x07\"\nsecond line", 33));
    maxon::EchoLine("[dialog] \x1b[31mred");
    const std::string printed = testing::internal::GetCapturedStdout();
    // The echo setting outlasts the test, so it is switched off again.
    maxon::SetOutputEcho(false);
    EXPECT_EQ(printed, "Projector \"A\\x00B\\x1b]0;x\\x07\"\nsecond line\n[dialog] \\x1b[31mred\n");
}

TEST(Jobs, MainThreadQueueRunsInOrder) {
    maxon::ResetJobsAndTimers();
    maxon::SetMainThread();
    EXPECT_TRUE(maxon::IsMainThread());
    // Starts as true so that only the thread's own answer can make it false; the join makes the
    // write visible before the check.
    bool other_is_main = true;
    std::thread([&] { other_is_main = maxon::IsMainThread(); }).join();
    EXPECT_FALSE(other_is_main);

    std::vector<int> order;
    ASSERT_TRUE(maxon::ExecuteOnMainThread([&] {
        order.push_back(1);
        // Queued while the queue is already running, so it goes behind job 2 and still runs within
        // the same RunMainThreadJobs call. That gives the order 1, 2, 3 and a count of 3.
        maxon::ExecuteOnMainThread([&] { order.push_back(3); });
    }));
    ASSERT_TRUE(maxon::ExecuteOnMainThread([&] { order.push_back(2); }));
    // Uses up one refusal: the next call returns false and its job is dropped, so 99 never shows
    // up in the order.
    maxon::FailNextMainThreadJobs(1);
    EXPECT_FALSE(maxon::ExecuteOnMainThread([&] { order.push_back(99); }));
    EXPECT_EQ(maxon::RunMainThreadJobs(), 3u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(Jobs, OneShotTimersOnTheDrivenClock) {
    maxon::ResetJobsAndTimers();
    int fired = 0;
    // Delays are given in seconds while the clock counts milliseconds, so 0.12 is due at start +
    // 120.
    maxon::TimerRef keep = maxon::AddOneShotTimer(0.12, 0.012, [&] { ++fired; });
    // Adds 100 instead of 1, so a cancelled timer that fired all the same would show in the total.
    // It would also make NextTimerDue give start + 50.
    maxon::TimerRef dropped = maxon::AddOneShotTimer(0.05, 0.01, [&] { fired += 100; });
    ASSERT_TRUE(keep && dropped);
    dropped.reset();  // releasing the last reference cancels the timer
    const auto start = maxon::ClockMilliseconds();
    EXPECT_EQ(maxon::NextTimerDue(), start + 120);
    maxon::AdvanceClock(119);
    EXPECT_EQ(maxon::RunDueTimers(), 0u);
    maxon::AdvanceClock(1);
    EXPECT_EQ(maxon::RunDueTimers(), 1u);
    // The count is read only after the main-thread queue has run, so the check holds whether a due
    // timer calls its function directly or through a job.
    maxon::RunMainThreadJobs();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(maxon::PendingTimers(), 0u);

    maxon::FailNextTimers(1);
    // A refused timer comes back as a null reference, which callers have to check for.
    EXPECT_EQ(maxon::AddOneShotTimer(0.5, 0.05, [] {}), nullptr);
}

TEST(Jobs, RunUntilIdleFollowsRearmingTimers) {
    maxon::ResetJobsAndTimers();
    int ticks = 0;
    maxon::TimerRef ref;
    std::function<void()> tick = [&] {
        // The new timer must be kept in ref, because a timer without references is cancelled. The
        // function captures itself and ref by reference, so both have to outlive the run.
        if (++ticks < 3) ref = maxon::AddOneShotTimer(0.5, 0.05, tick);
    };
    ref = maxon::AddOneShotTimer(0.5, 0.05, tick);
    const auto start = maxon::ClockMilliseconds();
    maxon::RunUntilIdle();
    EXPECT_EQ(ticks, 3);
    // RunUntilIdle moves the driven clock itself: three timers of 500 ms each, every one armed by
    // the one before, make 1500.
    EXPECT_EQ(maxon::ClockMilliseconds() - start, 1500);
    EXPECT_EQ(cinema::GeGetTimer(), static_cast<cinema::Int32>(maxon::ClockMilliseconds()));
}

TEST(Jobs, TheWallClockHeldMovesOnlyByItsJumps) {
    double before = 0.0;
    {
        // The hold ends when this object is destroyed, hence the inner scope. The variable before
        // is declared outside it for the comparison after the release.
        const maxon::WallClockHeld held;
        before = maxon::WallClockMilliseconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(maxon::WallClockMilliseconds(), before);
        maxon::JumpWallClock(1500.0);
        EXPECT_EQ(maxon::WallClockMilliseconds(), before + 1500.0);
    }
    // Released, it reads the real time again: past the jump and the time slept.
    EXPECT_GE(maxon::WallClockMilliseconds(), before + 1520.0);
}

TEST(PluginRegistry, RecordsAndRefusesTheNthRegistration) {
    using namespace cinema;
    PluginRegistry& reg = PluginRegistry::Instance();
    reg.Clear();
    EXPECT_TRUE(
        RegisterCommandPlugin(1068745, "Projector Catalog", 0, nullptr, "help text", new CommandData));
    // Counting starts at this call: the shader is the first registration, the object the second
    // and refused. The same object then registers, so the failure happens once.
    reg.FailNthRegistration(2);
    EXPECT_TRUE(RegisterShaderPlugin(1069758, "Test Pattern", 0, nullptr, "Xtestpattern", 0));
    EXPECT_FALSE(RegisterObjectPlugin(1067157, "Custom Projector", 0x8004, nullptr, "projector", nullptr, 0));
    EXPECT_TRUE(RegisterObjectPlugin(1067157, "Custom Projector", 0x8004, nullptr, "projector", nullptr, 0));
    // One identifier per kind.
    EXPECT_FALSE(RegisterObjectPlugin(1067157, "Again", 0, nullptr, "", nullptr, 0));
    // Refused calls count as well: command, shader, refused object, object and duplicate make five
    // calls but leave three records.
    EXPECT_EQ(reg.RegistrationCalls(), 5);
    const auto plugins = reg.Plugins();
    ASSERT_EQ(plugins.size(), 3u);
    EXPECT_EQ(plugins[0].help.Utf8(), "help text");
    EXPECT_EQ(plugins[1].description.Utf8(), "Xtestpattern");
    EXPECT_EQ(plugins[2].flags, 0x8004);
    ASSERT_TRUE(reg.Find(PluginKind::Command, 1068745).has_value());
    // Identifiers are looked up per kind, so the command's number finds no object.
    EXPECT_FALSE(reg.Find(PluginKind::Object, 1068745).has_value());
    reg.Clear();
}

TEST(Config, BoolVariablesFromTheCommandLine) {
    maxon::ClearConfigValues();
    EXPECT_TRUE(maxon::RegisterConfigBool("g_test_flag", false, "a test flag"));
    // The second registration is refused and its default of true is not taken over, as the next
    // line shows.
    EXPECT_FALSE(maxon::RegisterConfigBool("g_test_flag", true, "again"));
    EXPECT_FALSE(maxon::GetConfigBool("g_test_flag"));
    EXPECT_TRUE(maxon::ParseConfigArgument("g_test_flag=true"));
    EXPECT_TRUE(maxon::GetConfigBool("g_test_flag"));
    // A value that is neither true nor false is refused, and so is an argument of another form;
    // the flag keeps the true it was given before.
    EXPECT_FALSE(maxon::ParseConfigArgument("g_test_flag=maybe"));
    EXPECT_FALSE(maxon::ParseConfigArgument("-qz_calc_parity"));
    EXPECT_TRUE(maxon::GetConfigBool("g_test_flag"));
    maxon::ClearConfigValues();
    EXPECT_FALSE(maxon::GetConfigBool("g_test_flag"));
}

TEST(Dialogs, RecordedWithScriptedAnswers) {
    cinema::ClearShownDialogs();
    cinema::MessageDialog("first");
    // Only one answer is scripted, so the next question falls back to Yes.
    cinema::ScriptDialogAnswers({cinema::DialogAnswer::No});
    EXPECT_EQ(cinema::QuestionDialog(cinema::DialogKind::YesNo, "second?"), cinema::DialogAnswer::No);
    EXPECT_EQ(cinema::QuestionDialog(cinema::DialogKind::YesNo, "third?"), cinema::DialogAnswer::Yes);
    const auto shown = cinema::ShownDialogs();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "first");
    EXPECT_EQ(shown[2].kind, cinema::DialogKind::YesNo);
}

TEST(Dialogs, FileSelectionAnsweredFromTheScript) {
    using cinema::Filename;
    using cinema::FileSelectMode;
    cinema::ClearShownDialogs();
    // Each dialog uses up one answer in order, and nullopt stands for a dialog the user cancels.
    // Four answers for five steps leave the last one without any.
    cinema::ScriptFileDialogAnswers(
        {Filename("/tmp/venue"), std::nullopt, Filename("/tmp/a.json"), Filename("/tmp/notes.txt")});
    struct Step {
        FileSelectMode mode;
        const char* suggested;
        const char* suffix;
        bool chosen;
        const char* file;  // afterwards
    };
    const Step steps[] = {
        {FileSelectMode::Save, "Left.json", "json", true, "/tmp/venue.json"},  // the suffix is forced
        {FileSelectMode::Save, "Left.json", "json", false, "Left.json"},       // cancelled: unchanged
        {FileSelectMode::Save, "", "json", true, "/tmp/a.json"},               // already ends with it
        {FileSelectMode::Load, "", "json", true, "/tmp/notes.txt"},            // loading adds nothing
        {FileSelectMode::Load, "", "", false, ""},                             // no answer left: cancel
    };
    for (const Step& step : steps) {
        Filename file(step.suggested);
        EXPECT_EQ(cinema::FileSelectDialog(file, step.mode, "Pick", step.suffix), step.chosen) << step.file;
        EXPECT_EQ(file.Utf8(), step.file);
    }
    const auto shown = cinema::ShownFileDialogs();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0].mode, FileSelectMode::Save);
    EXPECT_EQ(shown[0].title, "Pick");
    EXPECT_EQ(shown[0].forced_suffix, "json");
    // The suggestion is recorded as it was before the answer replaced it: by now this file name
    // had become /tmp/venue.json.
    EXPECT_EQ(shown[0].suggested, "Left.json");
    EXPECT_EQ(shown[4].mode, FileSelectMode::Load);
    EXPECT_TRUE(cinema::ShownDialogs().empty());  // message dialogs are apart
    cinema::ClearShownDialogs();
    EXPECT_TRUE(cinema::ShownFileDialogs().empty());
}

TEST(Filenames, TheFilePartIsReplaced) {
    struct Case {
        const char* path;
        const char* file;
        const char* result;
    };
    for (const Case& c :
         {Case{"", "Left.json", "Left.json"}, Case{"/presets/old.json", "new.json", "/presets/new.json"},
          Case{"/x", "y", "/y"}, Case{"a/b/c", "d", "a/b/d"}}) {
        cinema::Filename name(c.path);
        // Only the part after the last slash is replaced, so /x becomes /y and keeps the root. A
        // path without a folder becomes just the new file name.
        name.SetFile(cinema::Filename(c.file));
        EXPECT_EQ(name.Utf8(), c.result) << c.path;
    }
}

}  // namespace

namespace cinema {
namespace {

TEST(HostServices, StartupFolderStopAllThreadsAndFreedDocuments) {
    EXPECT_FALSE(GeGetHostPath(3).IsPopulated());
    // The folder is shared by the process, so the earlier one is kept and put back.
    const Filename previous = GeGetHostPath(kHostPathStartupWrite);
    SetStartupWritePath(Filename("/tmp/halyx-startup"));
    EXPECT_EQ(GeGetHostPath(kHostPathStartupWrite).Utf8(), "/tmp/halyx-startup");
    SetStartupWritePath(previous);

    // Earlier tests may have raised this count, so only the difference is checked.
    const Int64 stops = StopAllThreadsCount();
    StopAllThreads();
    EXPECT_EQ(StopAllThreadsCount(), stops + 1);

    // The hook sees the document's identity while its objects still exist.
    static std::vector<UInt64> freed;
    static bool objectAlive = false;
    static UInt64 watched = 0;
    AddDocumentFreedHook([](UInt64 serial) { freed.push_back(serial); });
    BaseDocument* document = BaseDocument::Alloc();
    BaseObject* object = BaseObject::Alloc(kNullObjectType);
    document->InsertObject(object, nullptr);
    // Both identities are read now, because neither pointer may be used once the document is
    // freed.
    const UInt64 guid = object->GetGUID();
    watched = document->GetNodeSerial();
    AddDocumentFreedHook([guid](UInt64 serial) {
        // Without the comparison, freeing some other document would overwrite the result.
        if (serial == watched) objectAlive = FindObjectByGUID(guid) != nullptr;
    });
    // Frees the inserted object too, so the test must not free it itself. Afterwards its
    // identifier finds nothing.
    BaseDocument::Free(document);
    ASSERT_FALSE(freed.empty());
    EXPECT_EQ(freed.back(), watched);
    EXPECT_TRUE(objectAlive);
    EXPECT_EQ(FindObjectByGUID(guid), nullptr);
}

}  // namespace
}  // namespace cinema
