#include "host_program.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/config.h"
#include "standin_run.h"

namespace halyx_host {
namespace {

TEST(HostProgram, ReadsItsOwnSwitchesAndKeepsEveryArgument) {
    // Registered before parsing, so that g_host_test=1 names a known setting; the parser writes
    // the value straight into the configuration, which is read back below. The value "perhaps" is
    // no boolean and is an error.
    maxon::RegisterConfigBool("g_host_test", false, "");
    const std::vector<std::string> argv = {"halyx-host",  "-plugin_root",  "/opt/p",
                                           "-diagnostic", "g_host_test=1", "-qz_calc_parity",
                                           "L1",          "a.json",        "b.json"};
    const HostOptions o = ParseHostArguments(argv, "/default");
    EXPECT_TRUE(o.error.empty());
    EXPECT_EQ(o.plugin_root, "/opt/p");
    EXPECT_TRUE(o.diagnostic);
    // The switches the host reads itself stay in the list as well, so the module sees the command
    // line as it was given.
    EXPECT_EQ(o.args, argv);
    EXPECT_TRUE(maxon::GetConfigBool("g_host_test"));

    // The second parameter is the plugin folder used when no -plugin_root is given.
    EXPECT_EQ(ParseHostArguments({"halyx-host"}, "/default").plugin_root, "/default");
    EXPECT_FALSE(ParseHostArguments({"halyx-host", "-plugin_root"}, "/d").error.empty());
    EXPECT_FALSE(ParseHostArguments({"halyx-host", "g_host_test=perhaps"}, "/d").error.empty());
    EXPECT_EQ(ParseHostArguments({"halyx-host"}, "/d").background_wait_seconds,
              kDefaultBackgroundWaitSeconds);
    EXPECT_EQ(ParseHostArguments({"halyx-host", "-background_wait", "12"}, "/d").background_wait_seconds, 12);
    // The wait is a whole number of seconds with nothing after it, and 86401, one second more than
    // a day, is too long. Zero is not among the refused values: a later test runs with it and does
    // not wait.
    for (const char* bad : {"", "x", "-1", "86401", "5s"}) {
        EXPECT_FALSE(ParseHostArguments({"halyx-host", "-background_wait", bad}, "/d").error.empty()) << bad;
    }
    EXPECT_FALSE(ParseHostArguments({"halyx-host", "-background_wait"}, "/d").error.empty());

    const HostOptions scenes =
        ParseHostArguments({"halyx-host", "-scene", "venue.json", "-save_scene", "out.json"}, "/d");
    EXPECT_TRUE(scenes.error.empty());
    EXPECT_EQ(scenes.scene, "venue.json");
    EXPECT_EQ(scenes.save_scene, "out.json");
    EXPECT_FALSE(ParseHostArguments({"halyx-host", "-scene"}, "/d").error.empty());
    EXPECT_FALSE(ParseHostArguments({"halyx-host", "-save_scene"}, "/d").error.empty());
    EXPECT_FALSE(scenes.evaluate);

    // Both spellings fill the same fields: -open sets the scene as -scene does but also asks for
    // evaluation, and -save sets the same target as -save_scene. The capital .PNG shows that the
    // suffix is compared without regard to case, and reading from and saving to one file is
    // allowed.
    const HostOptions venue = ParseHostArguments(
        {"halyx-host", "-open", "venue.json", "-render", "venue.PNG", "-save", "venue.json"}, "/d");
    EXPECT_TRUE(venue.error.empty()) << venue.error;
    EXPECT_EQ(venue.scene, "venue.json");
    EXPECT_TRUE(venue.evaluate);
    EXPECT_EQ(venue.render, "venue.PNG");
    EXPECT_EQ(venue.save_scene, "venue.json");
}

// Messages are compared whole, so a change of wording in the parser has to be made here too. A
// render needs both a scene opened with -open and a target ending in .png.
TEST(HostProgram, RefusesSceneSwitchesItCannotHonour) {
    const struct {
        std::vector<std::string> argv;
        std::string error;
    } rows[] = {
        {{"-open"}, "-open needs a file"},
        {{"-open", ""}, "-open needs a file"},
        {{"-render"}, "-render needs a file"},
        {{"-save"}, "-save needs a file"},
        {{"-render", "a.png"}, "-render needs a scene to render (-open FILE)"},
        {{"-open", "a.json", "-render", "a.jpg"}, "-render writes a PNG file: a.jpg does not end in .png"},
        {{"-open", "a.json", "-render", "a"}, "-render writes a PNG file: a does not end in .png"},
    };
    for (const auto& row : rows) {
        // The first argument is the program's own name, which the parser does not read as a
        // switch; leaving it out would hide the first switch of a row.
        std::vector<std::string> argv = {"halyx-host"};
        argv.insert(argv.end(), row.argv.begin(), row.argv.end());
        EXPECT_EQ(ParseHostArguments(argv, "/d").error, row.error) << row.argv.size();
    }
}

TEST(HostProgram, ReadsTheCommandAndDialogScriptSwitches) {
    const HostOptions o =
        ParseHostArguments({"halyx-host", "-command", "1068745", "-dialog_script", "pick.json"}, "/d");
    EXPECT_TRUE(o.error.empty()) << o.error;
    EXPECT_EQ(o.command, 1068745);
    EXPECT_EQ(o.dialog_script, "pick.json");
    // Zero stands for no command, which is why 0 is refused as an identifier in the rows below.
    EXPECT_EQ(ParseHostArguments({"halyx-host"}, "/d").command, 0);
    EXPECT_FALSE(o.restore_layout);
    // -restore_layout stores its identifier in the same field as -command and sets a flag beside
    // it. That shared field is the reason a run takes one of the two, once.
    const HostOptions restore = ParseHostArguments({"halyx-host", "-restore_layout", "1069967"}, "/d");
    EXPECT_EQ(restore.command, 1069967);
    EXPECT_TRUE(restore.restore_layout);
    EXPECT_TRUE(
        ParseHostArguments({"halyx-host", "-qz_calc_parity", "L1", "c.json", "r.json"}, "/d").error.empty());
    // Pieces of the expected messages that several rows share; a row appends the part that
    // differs, such as which of the three parity values is missing.
    const std::string needs_id = "-command needs a command identifier (a number above 0)";
    const std::string one_command = ": a run takes one command, by -command or by -restore_layout";
    const std::string parity = "-qz_calc_parity needs a lot name, a cases file and a report file: ";
    // An identifier must be digits throughout, above 0 and within range: 12x has a tail, and
    // 99999999999 is more than 32 bits hold. In the last row the second -qz_calc_parity lacks its
    // files, and the missing file is reported rather than the repetition; a complete second one is
    // refused as a repetition in the next test.
    const struct {
        std::vector<std::string> argv;
        std::string error;
    } rows[] = {
        {{"-command"}, needs_id},
        {{"-command", "x"}, needs_id},
        {{"-command", "0"}, needs_id},
        {{"-command", "-3"}, needs_id},
        {{"-command", "12x"}, needs_id},
        {{"-command", "99999999999"}, needs_id},
        {{"-command", ""}, needs_id},
        {{"-restore_layout", "0"}, "-restore_layout needs a command identifier (a number above 0)"},
        {{"-dialog_script"}, "-dialog_script needs a file"},
        {{"-dialog_script", ""}, "-dialog_script needs a file"},
        // One command a run.
        {{"-command", "1068745", "-command", "1069548"}, "-command is given after -command" + one_command},
        {{"-command", "1069967", "-restore_layout", "1069967"},
         "-restore_layout is given after -command" + one_command},
        {{"-restore_layout", "1069967", "-command", "1069967"},
         "-command is given after -restore_layout" + one_command},
        // The plugin's runner with what it needs missing does nothing: refused before it starts.
        {{"-qz_calc_parity", "L1"}, parity + "a cases file is missing"},
        {{"-qz_calc_parity", "L1", "cases.json"}, parity + "a report file is missing"},
        {{"-qz_calc_parity"}, parity + "a lot name is missing"},
        {{"-qz_calc_parity", "", "cases.json", "report.json"},
         parity + "a lot name is missing (it is empty)"},
        {{"-qz_calc_parity", "L1", "cases.json", ""}, parity + "a report file is missing (it is empty)"},
        {{"-qz_calc_parity", "L1", "cases.json", "report.json", "-qz_calc_parity", "L2"},
         parity + "a cases file is missing"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> argv = {"halyx-host"};
        argv.insert(argv.end(), row.argv.begin(), row.argv.end());
        EXPECT_EQ(ParseHostArguments(argv, "/d").error, row.error) << row.argv.back();
    }
}

// An argument that neither the host program nor the plugin reads, and a plugin switch that the plugin would
// take and then not act on, are refused before anything starts. What the plugin's readers take goes through
// as they read it: the values of a switch are its own, whatever they look like.
TEST(HostProgram, RefusesArgumentsNobodyWouldActOn) {
    // The joined form with "=" and the separate form count as the same switch, so mixing them is
    // still a repetition, and the message names the value given last. Suggestions tolerate a
    // swapped or missing letter, a different case and a wrong number of dashes; -verbose and -x
    // are near nothing and get none. A stray word without a dash is called an unknown argument,
    // not an unknown switch.
    const struct {
        std::vector<std::string> argv;
        std::string error;
    } rows[] = {
        // What the plugin's readers would take and then not do.
        {{"-qz_calc_parity", "L5", "c", "r", "-qz_calc_parity", "L1", "c", "r2"},
         "-qz_calc_parity is given twice: the engine function runner runs only the first (L5 c r), "
         "not L1 c r2"},
        {{"-qz_calc_parity=L5"},
         "-qz_calc_parity=L5: the engine function runner reads no \"=\" form and would do nothing; give "
         "-qz_calc_parity LOT CASES REPORT"},
        {{"-qz_report_scene", "hall.json"},
         "-qz_report_scene needs -qz_report_test FOLDER: without it the report batch does not run "
         "and checks no scene"},
        {{"-qz_report_render"},
         "-qz_report_render needs -qz_report_test FOLDER: without it the report batch does not run "
         "and renders nothing"},
        {{"-qz_report_test"},
         "-qz_report_test needs a result folder (-qz_report_test FOLDER): the report batch does "
         "nothing without it"},
        {{"-qz_report_test", "out", "-qz_report_scene"},
         "-qz_report_scene needs a scene file (-qz_report_scene SCENE): the report batch does nothing "
         "without it"},
        {{"-qz_report_test", "a", "-qz_report_test=b"},
         "-qz_report_test is given twice: the report batch would take only the last (b)"},
        {{"-qz_report_test", "a", "-qz_report_scene=x.json", "-qz_report_scene", "y.json"},
         "-qz_report_scene is given twice: the report batch would take only the last (y.json)"},
        // Arguments nobody reads, with the nearest switch when one is close.
        {{"-open", "good.json", "-rendr", "x.png"}, "-rendr: unknown switch (did you mean -render?)"},
        {{"-opne", "good.json"}, "-opne: unknown switch (did you mean -open?)"},
        {{"-Render", "x.png"}, "-Render: unknown switch (did you mean -render?)"},
        {{"--open", "good.json"}, "--open: unknown switch (did you mean -open?)"},
        {{"-help"}, "-help: unknown switch (did you mean --help?)"},
        {{"-qz_report_rendr"}, "-qz_report_rendr: unknown switch (did you mean -qz_report_render?)"},
        {{"-qz_report_render=1"}, "-qz_report_render=1: -qz_report_render takes no value"},
        {{"-open=a.json"}, "-open=a.json: -open takes its value as the next argument (-open FILE)"},
        {{"-qz_calc_party", "L1", "c", "r"},
         "-qz_calc_party: unknown switch (did you mean -qz_calc_parity?)"},
        {{"-x"}, "-x: unknown switch"},
        {{"-verbose"}, "-verbose: unknown switch"},
        {{"-open", "a.json", "b.json"}, "b.json: unknown argument"},
        {{"qz_calc_parity", "L1", "c", "r"},
         "qz_calc_parity: unknown argument (did you mean -qz_calc_parity?)"},
        {{"g_halyx_beta_database"}, "g_halyx_beta_database: unknown argument"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> argv = {"halyx-host"};
        argv.insert(argv.end(), row.argv.begin(), row.argv.end());
        EXPECT_EQ(ParseHostArguments(argv, "/d").error, row.error) << row.argv.front();
    }
    // A switch takes its values by position, before they are looked at: -qz_calc_parity uses up
    // three arguments, so -rendr and -x pass as its files, and -open takes -rendr as a file name.
    // The joined form splits at the first "=", which leaves a=b.json whole. Repeating
    // -qz_report_render is accepted, as it carries no value that could be lost.
    const std::vector<std::vector<std::string>> accepted = {
        {"-qz_report_test", "out", "-qz_report_scene", "hall.json", "-qz_report_render"},
        {"-qz_report_test=out", "-qz_report_scene=a=b.json", "-qz_report_render", "-qz_report_render"},
        {"-qz_report_test", "-qz_report_render"},  // the folder is named "-qz_report_render"
        {"-qz_report_test="},                      // an empty folder: no batch, as without the switch
        {"-qz_report_test", ""},
        {"-qz_report_test=", "-qz_report_scene", "hall.json", "-qz_report_render"},
        {"-qz_calc_parity", "L1", "-rendr", "-x", "-open", "a.json"},
        {"-open", "-rendr"},
    };
    for (const auto& args : accepted) {
        std::vector<std::string> argv = {"halyx-host"};
        argv.insert(argv.end(), args.begin(), args.end());
        const HostOptions o = ParseHostArguments(argv, "/d");
        EXPECT_EQ(o.error, "") << args.front() << " " << args.back();
        // Accepted arguments also reach the module unchanged, in their order and with repetitions
        // kept.
        EXPECT_EQ(o.args, argv);
    }
}

// Arguments are read from left to right, and whichever comes first decides: help before an unknown
// switch ends the reading without an error, while an unknown switch before help is reported and
// help stays off.
TEST(HostProgram, HelpPrintsTheSynopsisAndRunsNothing) {
    for (const std::string help : {"-h", "--help"}) {
        EXPECT_TRUE(ParseHostArguments({"halyx-host", help}, "/d").help) << help;
        // Help wins over what follows it, not over what it follows.
        const HostOptions after = ParseHostArguments({"halyx-host", help, "-rendr"}, "/d");
        EXPECT_TRUE(after.help);
        EXPECT_EQ(after.error, "");
        EXPECT_FALSE(ParseHostArguments({"halyx-host", "-rendr", help}, "/d").help);
        // The value of a switch is no request for help.
        EXPECT_FALSE(ParseHostArguments({"halyx-host", "-open", help}, "/d").help);
    }
    // The text must begin with the synopsis: searching backwards from position 0 can match at the
    // very start or not at all.
    const std::string text = HostHelpText();
    EXPECT_EQ(
        text.rfind("halyx-host [-plugin_root DIR] [-diagnostic] [-background_wait SECONDS] [-open FILE | "
                   "-scene FILE]\n",
                   0),
        0u)
        << text;
    // Switches the help has to mention, those of the plugin included, with the names of their
    // values. A new switch is not noticed here until it is added to this list.
    for (const char* named :
         {"-plugin_root DIR", "-diagnostic", "-background_wait SECONDS", "-open FILE", "-scene FILE",
          "-command ID", "-restore_layout ID", "-dialog_script FILE", "-render FILE.png", "-save FILE",
          "-save_scene FILE", "g_name=value", "--help", "-qz_calc_parity LOT CASES REPORT",
          "-qz_report_test FOLDER", "-qz_report_scene SCENE", "-qz_report_render", "Exit codes: "}) {
        EXPECT_NE(text.find(named), std::string::npos) << named;
    }
}

// Calls RunHost in the test process with options filled in by hand, past the parser. The plugin
// folder exists but is empty, so the run fails on looking for the module and answers 2.
TEST(HostProgram, MissingModuleIsAnError) {
    const auto empty =
        std::filesystem::temp_directory_path() / ("halyx-host-empty-root-" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    HostOptions o;
    o.plugin_root = empty.string();
    o.args = {"halyx-host"};
    EXPECT_EQ(RunHost(o), 2);
    std::filesystem::remove_all(empty);
}

// The host program as a user runs it, with the stand-in module: what the module was called with, in order,
// the exit code and what the program printed.
struct StandInRun {
    // Starts at -1, so a run that was not carried out cannot pass for a success.
    int exit_code = -1;
    // One entry for each line of the module's log, in the order written. Empty when the module was
    // not loaded, which the dialog test uses to tell an early refusal from a later failure.
    std::vector<std::string> calls;
    std::string output;
};

// Runs the program once and collects the result. The mode and the log path reach the module
// through environment variables placed before the command, in single quotes because the line goes
// through a shell; paths inside `arguments` must be quoted by the caller.
StandInRun RunStandIn(const std::string& mode, const std::string& arguments = "") {
    const auto log = std::filesystem::temp_directory_path() /
                     ("halyx-standin-" + std::to_string(::getpid()) + "-" + mode + ".log");
    // Runs of one mode in one test process share a log name, so an old log is removed first; its
    // lines would otherwise be taken for this run's calls if the module did not load.
    std::filesystem::remove(log);
    const testing::ProgramRun program = testing::RunHostWithStandIn(
        "HALYX_STANDIN_MODE='" + mode + "' HALYX_STANDIN_LOG='" + log.string() + "' ", arguments);
    StandInRun run;
    run.exit_code = program.exit_code;
    run.output = program.output;
    std::ifstream in(log);
    // A log that was not created leaves the stream unreadable, and the list stays empty without an
    // error.
    for (std::string line; std::getline(in, line);) run.calls.push_back(line);
    std::filesystem::remove(log);
    return run;
}

// In a normal run the module is initialised, started, sent its messages and ended, and the exit
// code it asks for, 7 here, becomes the program's own. A module that refuses gets no further call,
// not even the end, and the answer is 3. One that fails to start is still ended, and the answer is
// 4.
TEST(HostProgram, CallsTheModuleInOrderAndAnswersItsExitCodes) {
    // The count of 3 is the command line RunHostWithStandIn builds without extra arguments. Later
    // tests add theirs to it: two switches with a value each make 7.
    const std::vector<std::string> full = {
        "initialise",        "message 1",    "start", "message 1002 argc 3",
        "message 450000215", "message 1001", "end"};
    struct Row {
        std::string mode;
        int exit_code;
        std::vector<std::string> calls;
        std::string output;  // a part of what the program printed
    };
    const Row rows[] = {
        {"", 0, full, ""},
        {"exit_code", 7, full, ""},
        {"refuse", 3, {"initialise"}, "the plugin module refused this host"},
        {"no_start", 4, {"initialise", "message 1", "start", "end"}, "the plugin module did not start"},
    };
    for (const Row& row : rows) {
        const StandInRun run = RunStandIn(row.mode);
        EXPECT_EQ(run.exit_code, row.exit_code) << row.mode << ": " << run.output;
        EXPECT_EQ(run.calls, row.calls) << row.mode;
        EXPECT_NE(run.output.find(row.output), std::string::npos) << row.mode << ": " << run.output;
    }
}

// Both the background job and the job it hands to the main thread must be logged before message
// 1001, so the program has to keep serving its main thread while it waits.
TEST(HostProgram, WaitsForTheModulesBackgroundJobsBeforeItEndsTheModule) {
    const StandInRun run = RunStandIn("background");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.calls,
              (std::vector<std::string>{"initialise", "message 1", "start", "message 1002 argc 3",
                                        "message 450000215", "background job done",
                                        "main-thread job of the background job", "message 1001", "end"}));
    // With no time to wait, the module is ended anyway, and the program says so.
    const StandInRun hurried = RunStandIn("background", "-background_wait 0");
    EXPECT_EQ(hurried.exit_code, 0);
    // An assertion that stops the test, since the slice below would read past the end of a shorter
    // list. More than seven entries are allowed, because the overdue job may still write its own
    // lines.
    ASSERT_GE(hurried.calls.size(), 7u);
    // Five calls come before the shutdown, at positions 0 to 4, so 5 and 6 must be the closing
    // message and the end with no job between them. Running out of time is printed but does not
    // fail the run: the exit code stays 0.
    EXPECT_EQ(std::vector<std::string>(hurried.calls.begin() + 5, hurried.calls.begin() + 7),
              (std::vector<std::string>{"message 1001", "end"}));
    EXPECT_NE(hurried.output.find("the plugin's background work did not end within 0 s"), std::string::npos)
        << hurried.output;
}

// First a script that works, then scripts and commands that must fail the run. The failures are of
// two kinds: those found by reading the script and comparing its paths, before the module is
// loaded, and those that appear while the command runs or when steps are left over at the end.
TEST(HostProgram, RunsACommandWhoseDialogFollowsTheScript) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("halyx-host-command-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Writes a script into the test's folder and returns its path in single quotes, ready for the
    // shell command line. The file is closed at the end of the statement, so it is complete before
    // the program reads it.
    const auto write = [&folder](const std::string& name, const std::string& text) {
        std::ofstream(folder / name) << text;
        return "'" + (folder / name).string() + "'";
    };
    const std::string saved = (folder / "out.json").string();
    const std::string script =
        write("type.json", R"({"dialogs": [{"id": 5, "steps": [{"type": "ab"}, {"key": "enter"}]}]})");
    // Three switches with a value each on top of the basic 3 arguments give the count of 9
    // expected below.
    const StandInRun run =
        RunStandIn("dialog", "-command 5 -dialog_script " + script + " -save '" + saved + "'");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // Typing sends the text one character at a time, and the dialog sees what has been entered so
    // far: "a", then "ab".
    EXPECT_EQ(run.calls, (std::vector<std::string>{"initialise", "message 1", "start", "message 1002 argc 9",
                                                   "message 450000215", "typed a", "typed ab", "enter",
                                                   "dialog closed", "message 1001", "end"}));
    EXPECT_TRUE(std::filesystem::exists(saved));
    // The rows below expect no file at this path after a failed run, so the one saved here has to
    // go first.
    std::filesystem::remove(saved);

    // What fails the run: nothing is saved and the program answers 2.
    const std::string shot = (folder / "shot.png").string();
    // The scripts are written while this table is built, before the first run, so their names must
    // differ. Unused steps and unused answers are counted apart: in others.json a click, a tick
    // and a close make 3 steps, while answers.json leaves 4 answers from two dialogs, and
    // both.json reports one of each. Positions count from 0, so dialogs[1] is the second dialog.
    // In the preset row the answer lacks a suffix, and adding .json turns it into the script's own
    // path.
    const struct {
        std::string arguments;
        std::string output;
        // False where the run must be refused before the module is loaded, seen as an empty list
        // of calls.
        bool module_loaded;
        // The target of -save. One row uses the snapshot's own path here, so that the script's
        // picture and the saved scene would land on the same file.
        std::string save;
    } rows[] = {
        {"-command 5 -dialog_script " + write("broken.json", "{\"dialogs\": ["),
         "the dialog script does not read: ", false, saved},
        {"-command 5 -dialog_script " +
             write("self.png", R"({"dialogs": [{"id": 5, "steps": [{"snapshot": ")" +
                                   (folder / "self.png").string() + R"("}]}]})"),
         "(snapshot): " + (folder / "self.png").string() + " would write over", false, saved},
        {"-command 5 -dialog_script " +
             write("over.json", R"({"dialogs": [{"id": 5, "steps": [{"snapshot": ")" + shot + R"("}]}]})"),
         "would write over " + shot, false, shot},
        {"-command 6", "-command 6: no command of that identifier is registered", true, saved},
        {"-command 5 -dialog_script " +
             write("lacks.json", R"({"dialogs": [{"id": 5, "steps": [{"type": "x", "gadget": 9}]}]})"),
         "lacks.json: dialogs[0].steps[0] (type): the dialog has no edit text 9", true, saved},
        {"-command 5 -dialog_script " +
             write("other.json", R"({"dialogs": [{"id": 8, "steps": [{"close": true}]}]})"),
         "other.json: 1 step was not used (no dialog took them): the first is dialogs[0].steps[0] (close) "
         "for "
         "dialog 8",
         true, saved},
        {"-command 5 -dialog_script " +
             write("others.json", R"({"dialogs": [{"id": 5, "steps": [{"type": "a"}]},
                 {"id": 9, "steps": [{"click": 3}, {"tick": 5}]}, {"id": 8, "steps": [{"close": true}]}]})"),
         "others.json: 3 steps were not used (no dialog took them): the first is dialogs[1].steps[0] (click) "
         "for dialog 9",
         true, saved},
        // Answers that no menu or dialog asked for: the script did less than it says.
        {"-command 5 -dialog_script " +
             write("menu.json", R"({"dialogs": [{"id": 5, "steps": [{"type": "a"}, {"menu": 3}]}]})"),
         "menu.json: 1 answer was not used (no menu or dialog asked for them): the first is "
         "dialogs[0].steps[1] (menu)",
         true, saved},
        {"-command 5 -dialog_script " +
             write("answers.json", R"({"dialogs": [{"id": 5, "steps": [{"text_answer": "x"}]},
                 {"id": 6, "steps": [{"file_answer": "a.pdf"}, {"colour": null}, {"menu": 0}]}]})"),
         "answers.json: 4 answers were not used (no menu or dialog asked for them): the first is "
         "dialogs[0].steps[0] (text_answer)",
         true, saved},
        {"-command 5 -dialog_script " +
             write("both.json",
                   R"({"dialogs": [{"id": 7, "steps": [{"close": true}, {"file_answer": null}]}]})"),
         "both.json: 1 step was not used (no dialog took them): the first is dialogs[0].steps[0] (close) for "
         "dialog 7; 1 answer was not used (no menu or dialog asked for them): the first is "
         "dialogs[0].steps[1] "
         "(file_answer)",
         true, saved},
        // A file answer that is a folder, or the script itself, is refused before anything starts.
        {"-command 5 -dialog_script " +
             write("adir.json", R"({"dialogs": [{"id": 5, "steps": [{"file_answer": "adir/"}]}]})"),
         "dialogs[0].steps[0] (file_answer): adir/ is a folder; a file dialog is answered with a file", false,
         saved},
        {"-command 5 -dialog_script " +
             write("folder.json",
                   R"({"dialogs": [{"id": 5, "steps": [{"file_answer": ")" + folder.string() + R"("}]}]})"),
         "(file_answer): " + folder.string() + " is a folder; a file dialog is answered with a file", false,
         saved},
        {"-command 5 -dialog_script " +
             write("pick.pdf", R"({"dialogs": [{"id": 5, "steps": [{"file_answer": ")" +
                                   (folder / "pick.pdf").string() + R"("}]}]})"),
         "(file_answer): " + (folder / "pick.pdf").string() +
             " is the dialog script itself; choose another name",
         false, saved},
        {"-command 5 -dialog_script " +
             write("preset.json", R"({"dialogs": [{"id": 5, "steps": [{"file_answer": ")" +
                                      (folder / "preset").string() + R"("}]}]})"),
         "(file_answer): " + (folder / "preset").string() +
             " with the suffix a save dialog adds (.json) is the dialog script itself; choose another name",
         false, saved},
    };
    for (const auto& row : rows) {
        const StandInRun failed = RunStandIn("dialog", row.arguments + " -save '" + row.save + "'");
        EXPECT_EQ(failed.exit_code, 2) << row.arguments << "\n" << failed.output;
        EXPECT_NE(failed.output.find(row.output), std::string::npos) << failed.output;
        // Tells when the failure came, not just that it came: exit code 2 is shared by early
        // refusals and failed commands.
        EXPECT_EQ(!failed.calls.empty(), row.module_loaded) << row.arguments;
        // A failed run must leave no saved scene, even when the module was loaded and the command
        // had begun.
        EXPECT_FALSE(std::filesystem::exists(row.save)) << row.arguments;
    }
    std::filesystem::remove_all(folder);
}

// Unlike the dialog of command 5, which is over before the run goes on, the window of command 7
// stays open after the command returns. Its steps are then played, and it is asked to close before
// message 1001, while the module can still answer.
TEST(HostProgram, ANonModalWindowTakesItsStepsAndIsAskedToCloseAtTheEnd) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("halyx-host-window-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto script = folder / "window.json";
    // The two ticks pin the timer's period to 40 ms: 80 ms hold two periods, and the 39 ms left
    // after that fall one short of a third.
    std::ofstream(script)
        << R"({"dialogs": [{"id": 7, "steps": [{"click": 1001}, {"tick": 80}, {"tick": 39}]}]})";
    const StandInRun run = RunStandIn("dialog", "-command 7 -dialog_script '" + script.string() + "'");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // The timer ticks only with the script's clock: twice in 80 ms, not in the 39 ms after.
    EXPECT_EQ(run.calls, (std::vector<std::string>{"initialise", "message 1", "start", "message 1002 argc 7",
                                                   "message 450000215", "window open", "pressed 1001", "tick",
                                                   "tick", "asked to close", "message 1001", "end"}));
    // Without steps the window stays open until the end of the run; the layout restore reopens it too.
    for (const std::string run_switch : {"-command", "-restore_layout"}) {
        // Two arguments on top of the basic 3 make 5. With no script nothing moves the clock, so
        // no tick is logged between opening and closing.
        const StandInRun idle = RunStandIn("dialog", run_switch + " 7");
        EXPECT_EQ(idle.exit_code, 0) << idle.output;
        EXPECT_EQ(idle.calls,
                  (std::vector<std::string>{"initialise", "message 1", "start", "message 1002 argc 5",
                                            "message 450000215", "window open", "asked to close",
                                            "message 1001", "end"}));
    }
    // A command without a layout restore, and no command.
    const StandInRun none = RunStandIn("dialog", "-restore_layout 5");
    EXPECT_EQ(none.exit_code, 2);
    EXPECT_NE(none.output.find("-restore_layout 5: the command restored no layout"), std::string::npos)
        << none.output;
    const StandInRun missing = RunStandIn("dialog", "-restore_layout 9");
    EXPECT_NE(missing.output.find("-restore_layout 9: no command of that identifier is registered"),
              std::string::npos);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace halyx_host
