/*
 * Drives the plugin module from the command line to an exit code. Parsing yields either usable
 * options or an error text before anything is loaded, and it also checks the switches that only
 * the module acts on. The run then queues the dialog script, loads the module, and calls its one
 * entry function to initialise, load resources and start, in that order. The scene is opened next,
 * the arguments are handed over, the command runs and background work is awaited. Rendering and
 * saving come last and depend on the exit code still being 0, and after a successful initialise
 * each early return first sends the end action.
 */
#include "host_program.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <system_error>

#include "command_steps.h"
#include "host/background.h"
#include "host/config.h"
#include "host/document.h"
#include "host/jobs.h"
#include "host/module.h"
#include "host/output.h"
#include "host/output_file.h"
#include "scene_steps.h"

namespace halyx_host {

namespace {

using EntryFunction = int (*)(int, void*, void*, void*);

// Through PrintableText: a message may quote a file's bytes or a name, which never drive the terminal.
void Complain(const std::string& text) {
    const std::string shown = maxon::PrintableText(text);
    std::fprintf(stderr, "halyx-host: %s\n", shown.c_str());
}

// "-command ID", "-restore_layout ID" or "-dialog_script FILE" at argv[i]; false, with the error set, when
// its value is missing.
bool ReadCommandSwitch(const std::vector<std::string>& argv, std::size_t& i, HostOptions& options) {
    const std::string& a = argv[i];
    // A missing value becomes an empty text, so one test below refuses both a missing and an empty
    // one.
    const std::string value = i + 1 < argv.size() ? argv[i + 1] : std::string();
    if (a == "-dialog_script") {
        if (value.empty()) {
            options.error = "-dialog_script needs a file";
            return false;
        }
        options.dialog_script = value;
    } else {
        // One command a run: a second one, or its layout restore beside it, would silently win.
        if (options.command != 0) {
            // The flag still belongs to the earlier switch, so the message names the one that was
            // given first.
            options.error = a + " is given after " +
                            (options.restore_layout ? "-restore_layout" : "-command") +
                            ": a run takes one command, by -command or by -restore_layout";
            return false;
        }
        int id = 0;
        const char* end = value.data() + value.size();
        const auto [stop, error] = std::from_chars(value.data(), end, id);
        // The number must fill the whole value: "12x" stops before the end, a number too large for
        // int sets the error, and 0 is refused because 0 in the options means that no command was
        // given.
        if (value.empty() || error != std::errc() || stop != end || id <= 0) {
            options.error = a + " needs a command identifier (a number above 0)";
            return false;
        }
        options.command = id;
        options.restore_layout = a == "-restore_layout";
    }
    // Moves onto the value; the caller's loop then steps past it.
    ++i;
    return true;
}

// "-qz_calc_parity LOT CASES REPORT" at argv[i]: the plugin's runner does nothing without all three, so a
// run that names the switch and misses one has failed before it starts. Empty when all three are there.
std::string CheckParitySwitch(const std::vector<std::string>& argv, std::size_t i) {
    static const char* const kParts[] = {"a lot name", "a cases file", "a report file"};
    for (std::size_t k = 0; k < 3; ++k) {
        // The first absent or empty part is the one reported: after "-qz_calc_parity L1 cases.txt"
        // the loop stops at k = 2 and names the report file.
        if (i + 1 + k < argv.size() && !argv[i + 1 + k].empty()) continue;
        const std::string what = i + 1 + k < argv.size() ? " (it is empty)" : "";
        return argv[i] + " needs a lot name, a cases file and a report file: " + kParts[k] + " is missing" +
               what;
    }
    return {};
}

// A switch the host program or the plugin reads, with the values it takes and what it does.
struct KnownSwitch {
    const char* name;
    // Empty for a switch without a value; the help and the message about an unread "=" form both
    // depend on that.
    const char* values;
    // A row with an empty meaning is left out of the help but can still be suggested for a
    // misspelling.
    const char* meaning;
};

// These rows feed the help, in this order, and the messages about unknown arguments. A new row
// does not make a switch work: ParseHostArguments compares the names itself.
constexpr KnownSwitch kHostSwitches[] = {
    {"-plugin_root", "DIR", "the plugin root folder (default: the one the build assembled)"},
    {"-diagnostic", "", "show the diagnostic output channel"},
    {"-background_wait", "SECONDS", "wait at most so long for the plugin's background work (default 300)"},
    {"-open", "FILE", "open a scene file and evaluate it; the plugin prints the venue's summary"},
    {"-scene", "FILE", "open a scene file as it stands"},
    {"-command", "ID", "run the registered command of the identifier on the active document"},
    {"-restore_layout", "ID", "the command's layout restore in place of its execution"},
    {"-dialog_script", "FILE", "the user's steps in the dialogs the run opens"},
    {"-render", "FILE.png", "render the scene's camera into a PNG file"},
    {"-save", "FILE", "save the active document when the run ends (also -save_scene FILE)"},
    {"-save_scene", "FILE", ""},
    {"g_name=value", "", "set a configuration variable of the host"},
    {"-h", "", "print this help (also --help)"},
    {"--help", "", ""},
};

// The module acts on these; they are listed here so that the help shows them and a misspelling can
// be recognised.
constexpr KnownSwitch kPluginSwitches[] = {
    {"-qz_calc_parity", "LOT CASES REPORT", "replay a cases file through a lot of the engine functions"},
    {"-qz_report_test", "FOLDER", "run the report batch into the folder (also -qz_report_test=FOLDER)"},
    {"-qz_report_scene", "SCENE", "with the batch's checks of a scene (needs -qz_report_test)"},
    {"-qz_report_render", "", "with the batch's probe renders and window test (needs -qz_report_test)"},
};

// The host's table comes first, so on an equal distance its switch is the one suggested.
const std::span<const KnownSwitch> kSwitchTables[] = {kHostSwitches, kPluginSwitches};

// The edits (insertions, deletions, changes, swaps of neighbours) that turn one text into the other.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the cost of turning the first i letters of a into the first j letters of b; the
    // extra row and column stand for the empty beginnings.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            // The cheapest of dropping a letter of a, adding a letter of b, and keeping or
            // changing the pair.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // Two swapped neighbours cost one edit instead of two, so "-oepn" is 1 away from
            // "-open". The index tests keep i - 2 and j - 2 inside the table.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

std::string Lower(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which bytes above 127 can be in a plain char.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The known switch nearest to `argument` (the part before an "=" compared), when one is close: a quarter of
// its letters wrong at most, and fewer than half.
std::string NearestSwitch(const std::string& argument) {
    // Without an "=" find answers npos, and substr then takes the whole argument.
    const std::string typed = Lower(argument.substr(0, argument.find('=')));
    // The distance table grows with the typed length, and no known switch is near this long.
    if (typed.size() > 64) return {};
    std::string nearest;
    std::size_t best = std::string::npos;
    const auto consider = [&](const KnownSwitch& known) {
        const std::string name = known.name;
        // The pattern row "g_name=value" is no literal switch, so it is never suggested.
        if (name.find('=') != std::string::npos) return;
        const std::size_t distance = EditDistance(typed, Lower(name));
        // "-rendr" is 1 away from "-render": 7 / 4 allows 1, and 2 is below 7, so it is suggested.
        // For "-h" one edit fails the second test (2 is not below 2), so only the other letter
        // case, "-H", leads to it. The strict comparison with the best keeps the earlier row on a
        // tie.
        if (distance <= std::max<std::size_t>(1, name.size() / 4) && 2 * distance < name.size() &&
            distance < best) {
            best = distance;
            nearest = name;
        }
    };
    for (const std::span<const KnownSwitch> table : kSwitchTables)
        for (const KnownSwitch& known : table) consider(known);
    return nearest;
}

std::string UnknownArgument(const std::string& argument) {
    // A known switch in an "=" form that nobody reads.
    if (const std::size_t eq = argument.find('='); eq != std::string::npos) {
        // "-open=a" ends in the hint "(-open FILE)" and "-diagnostic=1" in "takes no value". The
        // name must match exactly here; other spellings go on to the nearest-switch search.
        const std::string name = argument.substr(0, eq);
        for (const std::span<const KnownSwitch> table :
             kSwitchTables) {
            for (const KnownSwitch& known : table) {
                if (name != known.name) continue;
                return argument + ": " + name +
                       (*known.values ? std::string(" takes its value as the next argument (") + known.name +
                                            " " + known.values + ")"
                                      : std::string(" takes no value"));
            }
        }
    }
    std::string text = argument + (argument.rfind('-', 0) == 0 ? ": unknown switch" : ": unknown argument");
    if (const std::string nearest = NearestSwitch(argument); !nearest.empty())
        text += " (did you mean " + nearest + "?)";
    return text;
}

// The report batch's switches as the plugin reads them, and what the host refuses of them.
struct BatchSwitches {
    std::string test_path;
    // Kept apart from the path because the "=" form may give an empty folder, which still counts
    // as given.
    bool test_given = false;
    bool scene_given = false;
    bool render_given = false;
    std::string parity;  // the runner's request as given, once seen
};

// The value of "-qz_report_test", "-qz_report_scene" (next argument or "=" form) at argv[i]; false with the
// error set when it cannot be used.
bool ReadBatchSwitch(const std::vector<std::string>& argv, std::size_t& i, const std::string& name,
                     const char* what, bool& given, std::string& value, std::string& error) {
    const std::string& a = argv[i];
    std::string read;
    // The caller passes either the bare name or the name followed by "=", and the other branch
    // relies on that.
    if (a == name) {
        if (i + 1 >= argv.size()) {
            error = name + " needs " + what + " (" + name + " " +
                    (name == "-qz_report_test" ? "FOLDER" : "SCENE") +
                    "): the report batch does nothing without it";
            return false;
        }
        // Moves onto the value, so the caller's loop does not parse it as a switch.
        read = argv[++i];
    } else {
        // Skips the name and the "=": "-qz_report_test=out" reads "out", and nothing after the
        // sign reads as an empty value.
        read = a.substr(name.size() + 1);
    }
    // Tested after the value is read, so that the message can quote the second one. The outputs
    // are set only when this passes.
    if (given) {
        error = name + " is given twice: the report batch would take only the last (" + read + ")";
        return false;
    }
    given = true;
    value = read;
    return true;
}

}  // namespace

std::string HostHelpText() {
    std::string text =
        "halyx-host [-plugin_root DIR] [-diagnostic] [-background_wait SECONDS] [-open FILE | -scene FILE]\n"
        "           [-command ID | -restore_layout ID] [-dialog_script FILE] [-render FILE.png] [-save FILE "
        "| "
        "-save_scene FILE]\n"
        "           [g_name=value ...] [plugin switches ...]\n\n";
    // Generic because the two tables are arrays of different lengths and therefore of different
    // types.
    const auto lines = [&text](const auto& switches) {
        for (const KnownSwitch& known : switches) {
            if (!*known.meaning) continue;
            std::string left = std::string("  ") + known.name + (*known.values ? " " : "") + known.values;
            // Pads the left part to column 38, or by two spaces when it is longer: "  -command ID"
            // has 13 characters and gets 25 spaces.
            left.resize(std::max<std::size_t>(left.size() + 2, 38), ' ');
            text += left + known.meaning + "\n";
        }
    };
    lines(kHostSwitches);
    text += "\nPlugin switches:\n";
    lines(kPluginSwitches);
    text +=
        "\nExit codes: 0 success, 2 the command line, the module, the command or the dialog script could\n"
        "not be used, 3 the module refused the host, 4 it did not start, 5 the scene could not be opened or\n"
        "saved, 6 the render failed, or the code a plugin batch job set (1 for a failed parity run, a\n"
        "cases file without a case, a failed report batch or a venue with a projector the catalogue does\n"
        "not know).\n";
    return text;
}

HostOptions ParseHostArguments(const std::vector<std::string>& argv, const std::string& default_root) {
    HostOptions options;
    // Remembers which of the two spellings was used last, for the message about a clash with the
    // render file.
    std::string save_switch = "-save";
    BatchSwitches batch;
    options.plugin_root = default_root;
    // The whole command line is kept, the host's own switches included, because RunHost passes it
    // on to the module.
    options.args = argv;
    const auto has_form = [](const std::string& a, const char* name) {
        // The "=" is part of the prefix, so a longer name that merely begins alike does not match.
        return a.rfind(std::string(name) + "=", 0) == 0;
    };
    // Starts behind the program's name. A branch that takes values moves i onto the last of them.
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        // Help ends the parsing at once and drops an error noted so far, so arguments after it are
        // not checked.
        if (a == "-h" || a == "--help") {
            options.help = true;
            options.error.clear();
            return options;
        } else if (a == "-plugin_root") {
            if (i + 1 >= argv.size()) {
                options.error = "-plugin_root needs a folder";
                return options;
            }
            options.plugin_root = argv[++i];
        } else if (a == "-diagnostic") {
            options.diagnostic = true;
        } else if (a == "-background_wait") {
            int seconds = -1;
            // A missing value is read as an empty text, which the test below refuses together with
            // malformed ones.
            const char* text = i + 1 < argv.size() ? argv[i + 1].c_str() : "";
            const char* end = text + std::strlen(text);
            const auto [stop, error] = std::from_chars(text, end, seconds);
            // The upper limit is one day. Trailing characters, as in "30s", are refused because
            // the number must reach the end of the text.
            if (error != std::errc() || stop != end || !*text || seconds < 0 || seconds > 86400) {
                options.error = "-background_wait needs a number of seconds from 0 to 86400";
                return options;
            }
            options.background_wait_seconds = seconds;
            ++i;
        } else if (a == "-open" || a == "-scene" || a == "-render" || a == "-save" || a == "-save_scene") {
            if (i + 1 >= argv.size() || argv[i + 1].empty()) {
                options.error = a + " needs a file";
                return options;
            }
            const std::string& file = argv[++i];
            if (a == "-open" || a == "-scene") {
                options.scene = file;
                // Both switches fill the same scene option; only this flag tells whether the
                // document is evaluated after loading.
                options.evaluate = a == "-open";
            } else if (a == "-render") {
                options.render = file;
            } else {
                options.save_scene = file;
                save_switch = a;
            }
        } else if (a == "-command" || a == "-restore_layout" || a == "-dialog_script") {
            if (!ReadCommandSwitch(argv, i, options)) return options;
        } else if (a == "-qz_calc_parity") {
            options.error = CheckParitySwitch(argv, i);
            if (!options.error.empty()) return options;
            // The three values exist because CheckParitySwitch has passed. The joined text holds
            // two spaces at least, so a non-empty request also serves as the mark that the switch
            // was seen.
            const std::string request = argv[i + 1] + " " + argv[i + 2] + " " + argv[i + 3];
            if (!batch.parity.empty()) {
                options.error =
                    "-qz_calc_parity is given twice: the engine function runner runs only the first (" +
                    batch.parity + "), not " + request;
                return options;
            }
            batch.parity = request;
            // Steps over the three values, which would otherwise be refused as unknown arguments.
            i += 3;
        } else if (has_form(a, "-qz_calc_parity")) {
            options.error = a +
                            ": the engine function runner reads no \"=\" form and would do nothing; give "
                            "-qz_calc_parity LOT CASES REPORT";
            return options;
        } else if (a == "-qz_report_test" || has_form(a, "-qz_report_test")) {
            if (!ReadBatchSwitch(argv, i, "-qz_report_test", "a result folder", batch.test_given,
                                 batch.test_path, options.error))
                return options;
        } else if (a == "-qz_report_scene" || has_form(a, "-qz_report_scene")) {
            // Only the presence of a scene matters to the parser, so the path itself is not kept
            // in the options.
            std::string scene;
            if (!ReadBatchSwitch(argv, i, "-qz_report_scene", "a scene file", batch.scene_given, scene,
                                 options.error))
                return options;
        } else if (a == "-qz_report_render") {
            // Noted without its value-taking neighbours being known yet; the dependence on the
            // batch is checked after the loop, so the order of the switches does not matter.
            batch.render_given = true;
        } else if (a.rfind("g_", 0) == 0 && a.find('=') != std::string::npos) {
            if (!maxon::ParseConfigArgument(a)) options.error = "not a configuration value: " + a;
        } else {
            // Neither the host program nor the plugin reads it: a misspelt switch would do nothing.
            options.error = UnknownArgument(a);
            return options;
        }
    }
    // An empty folder (-qz_report_test=) is a batch asked not to run, as without the switch.
    if (!batch.test_given && (batch.scene_given || batch.render_given)) {
        // When both dependent switches are given, the message speaks of the scene.
        const bool scene = batch.scene_given;
        options.error = std::string(scene ? "-qz_report_scene" : "-qz_report_render") +
                        " needs -qz_report_test FOLDER: without it the report batch does not run and " +
                        (scene ? "checks no scene" : "renders nothing");
        return options;
    }
    // These checks compare several options, so they wait until the loop has seen the whole command
    // line.
    if (!options.render.empty()) {
        if (options.scene.empty()) {
            options.error = "-render needs a scene to render (-open FILE)";
            return options;
        }
        // An empty answer accepts the path; only then is it compared with the save file.
        options.error = CheckRenderPath(options.render, options.scene);
        // Two outputs onto one file: one would replace the other.
        if (options.error.empty() && !options.save_scene.empty() &&
            maxon::SameOutputTarget(options.render, options.save_scene)) {
            options.error = "-render and " + save_switch + " name the same file " + options.render;
        }
    }
    return options;
}

int RunHost(const HostOptions& options) {
    if (options.help) {
        // Help goes to standard output and counts as success; complaints go to standard error.
        std::fputs(HostHelpText().c_str(), stdout);
        return 0;
    }
    if (!options.error.empty()) {
        Complain(options.error);
        return 2;
    }
    if (!options.dialog_script.empty()) {
        // The files the run reads or writes, which no scripted snapshot may replace. Options not
        // given are empty and match nothing.
        const std::string error =
            LoadHostDialogScript(options.dialog_script,
                                 {options.scene, options.dialog_script, options.save_scene, options.render});
        if (!error.empty()) {
            Complain(error);
            return 2;
        }
    }
    // Done before the module loads, because this thread runs the main-thread jobs further down.
    maxon::SetMainThread();
    maxon::SetOutputEcho(true);
    maxon::SetDiagnosticOutputEnabled(options.diagnostic);

    // dlopen searches the library path for a name without a slash; an absolute path makes it open
    // exactly this file.
    const std::filesystem::path root = std::filesystem::absolute(options.plugin_root);
    const std::filesystem::path module_path = root / kModuleFileName;
    // RTLD_NOW resolves the module's functions here, so an unresolved one fails with a message
    // instead of in mid-run. RTLD_LOCAL keeps its symbols out of the lookups of libraries loaded
    // later.
    void* module = dlopen(module_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // Read once into a variable, because dlerror clears its state when called and may answer
        // null.
        const char* why = dlerror();
        Complain("cannot load the plugin module " + module_path.string() + ": " +
                 (why ? why : "unknown error"));
        return 2;
    }
    // Looked up by its plain name, so the module must export the function without C++ name
    // mangling.
    auto entry = reinterpret_cast<EntryFunction>(dlsym(module, "c4d_main"));
    if (!entry) {
        Complain("the plugin module " + module_path.string() + " has no entry function c4d_main");
        return 2;
    }
    cinema::SetPluginPath(cinema::Filename::FromPath(root));

    cinema::Int32 version = cinema::kHostApiVersion;
    const cinema::HostFunctionTable* table = cinema::GetHostFunctionTable();
    // Only -3 is taken as a refusal; any other answer lets the run go on. After a refusal no end
    // action is sent.
    if (entry(cinema::kActionInitialise, &version, nullptr, const_cast<cinema::HostFunctionTable*>(table)) ==
        -3) {
        Complain("the plugin module refused this host (API version " + std::to_string(version) + ")");
        return 3;
    }
    auto message = [&](cinema::Int32 id, void* data) {
        // A message travels through the same entry function: its number is packed into the first
        // pointer and its data goes in the second.
        return entry(cinema::kActionMessage, reinterpret_cast<void*>(static_cast<std::intptr_t>(id)), data,
                     nullptr);
    };
    if (message(cinema::kMessageInitResources, nullptr) != 1) {
        Complain("the plugin's resources could not be initialised from " + root.string());
        entry(cinema::kActionEnd, nullptr, nullptr, nullptr);
        return 2;
    }
    if (entry(cinema::kActionStart, nullptr, nullptr, nullptr) != 1) {
        Complain("the plugin module did not start");
        entry(cinema::kActionEnd, nullptr, nullptr, nullptr);
        return 4;
    }

    // Opened after the module has started, so that node types it registers are there for the
    // reader.
    if (!options.scene.empty()) {
        cinema::String error;
        cinema::BaseDocument* doc = cinema::LoadDocument(cinema::Filename(options.scene), &error);
        if (!doc) {
            Complain("cannot open the scene " + error.Utf8());
            entry(cinema::kActionEnd, nullptr, nullptr, nullptr);
            return 5;
        }
        cinema::SetActiveDocument(doc);
        if (options.evaluate) {
            const EvaluationResult evaluated = EvaluateDocument(doc);
            // Only a warning: the run goes on with the scene as the last pass left it.
            if (!evaluated.settled)
                Complain("the scene did not settle within " + std::to_string(evaluated.passes) +
                         " evaluation passes");
        }
    }

    std::vector<const char*> argv;
    // These pointers lead into the strings of options.args, which must stay unchanged while the
    // module reads them.
    for (const auto& a : options.args) argv.push_back(a.c_str());
    // The array ends in a null pointer like the argv of main, and the count passed beside it
    // leaves that out.
    argv.push_back(nullptr);
    cinema::CommandLineData command_line{static_cast<cinema::Int32>(options.args.size()), argv.data()};
    // The arguments arrive before the message that the program has started. The answers are
    // ignored here; a failed plugin job shows in ProgramExitCode further down.
    message(cinema::kMessageCommandLine, &command_line);
    message(cinema::kMessageProgramStarted, nullptr);

    // Work queued by the start and the two messages is finished before the command runs.
    maxon::RunUntilIdle();
    std::string command_error;
    // An error here does not end the run: the scripted window steps are skipped, but background
    // work is still awaited and the module is ended in order.
    if (options.command != 0)
        command_error = options.restore_layout ? RestoreHostCommandLayout(options.command)
                                               : RunHostCommand(options.command);
    // The windows the command left open take their scripted steps.
    if (command_error.empty()) RunCommandWindows();
    // The module's background jobs may still queue work for the main thread: run it while waiting.
    const auto give_up =
        std::chrono::steady_clock::now() + std::chrono::seconds(options.background_wait_seconds);
    // Waits in slices of 20 ms, so main-thread work gets its turn in between. The deadline is
    // tested after a slice, so even a wait of 0 seconds gives the jobs one slice.
    while (!maxon::WaitForBackgroundJobs(std::chrono::milliseconds(20))) {
        RunHostJobs();
        if (std::chrono::steady_clock::now() >= give_up) {
            // Running out of time is reported but leaves the exit code as it is.
            Complain("the plugin's background work did not end within " +
                     std::to_string(options.background_wait_seconds) + " s; ending the module anyway");
            break;
        }
    }
    // Picks up what the background jobs queued after the last round of the loop.
    RunHostJobs();
    // The end of the run: each open window is asked whether it may close, and closed.
    CloseCommandWindows();
    maxon::RunUntilIdle();

    // A plugin job that failed (a projector whose model the catalogue does not know, say) leaves the scene
    // unrendered and unsaved.
    int exit_code = cinema::ProgramExitCode();
    // Asked after the windows have closed, since steps may be used until then. A failed command is
    // reported instead, because unused steps would merely follow from it.
    if (command_error.empty() && !options.dialog_script.empty())
        command_error = DialogScriptOutcome(options.dialog_script);
    if (!command_error.empty()) {
        Complain(command_error);
        // A code that a plugin job has set says more than the general 2, so it is kept.
        if (exit_code == 0) exit_code = 2;
    }
    if (exit_code != 0 && (!options.render.empty() || !options.save_scene.empty()))
        Complain("the scene is neither rendered nor saved: the run failed (exit code " +
                 std::to_string(exit_code) + ")");
    if (exit_code == 0 && !options.render.empty()) {
        // Rendering comes before saving, so a failed render sets 6 and the save below is skipped.
        const std::string error = RenderDocumentToPng(cinema::GetActiveDocument(), options.render);
        if (!error.empty()) {
            Complain("cannot render the scene: " + error);
            exit_code = 6;
        }
    }
    if (exit_code == 0 && !options.save_scene.empty()) {
        cinema::String error;
        if (!cinema::SaveDocument(cinema::GetActiveDocument(), cinema::Filename(options.save_scene),
                                  &error)) {
            Complain("cannot save the scene: " + error.Utf8());
            exit_code = 5;
        }
    }

    // The closing order is the end-of-activity message, then the jobs it queued, then the end
    // action; after that the module is not called from here again.
    message(cinema::kMessageEndActivity, nullptr);
    maxon::RunMainThreadJobs();
    entry(cinema::kActionEnd, nullptr, nullptr, nullptr);
    // The module stays loaded until the process ends, as the host application keeps its modules: a background
    // job that outlasted the wait may still be running.
    return exit_code;
}

}  // namespace halyx_host
