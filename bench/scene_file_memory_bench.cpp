// Peak memory of halyx-host on hostile and on the largest accepted scene files, each run as a user runs it
// (a process of its own, its peak resident size taken from the system when it ends), with its exit code and
// the first line it printed. Each case names the exit it must end with (0, or the refusal's code); any other
// exit, and a saved file that does not open again, is a figure that cannot be made. The reference is the same
// program on an empty scene: what starting the plugin alone costs. The goal: every run within 2 GiB; the
// largest accepted files also save and load again.
//
// Cases: stack counts of 2^31 - 1 on a catalogue projector and 32 x 32 on a custom one; the largest files
// the bounds accept or refuse (the most nodes, the most values, the most text, 200 and 256 MiB of long
// numbers, 30000 and 131072 "Custom Projector" objects); type ids no host or plugin knows; a parameter in the
// wrong kind; a NaN probe, a NaN bank angle and a 1e308 matrix rendered; a resolution of 0.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "halyx_build_paths.h"
#include "host/scene_file.h"
#include "ratio_reporter.h"

namespace {

namespace fs = std::filesystem;

constexpr double kBudgetMiB = 2048.0;

// The scratch folder, removed when the program ends. Its path is never destroyed: the handler that removes
// the folder runs after the static objects are gone.
const fs::path& Folder() {
    static const fs::path* const folder = [] {
        const auto* path =
            new fs::path(fs::temp_directory_path() / ("halyx-scene-memory-" + std::to_string(::getpid())));
        fs::create_directories(*path);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(Folder(), ignored);
        });
        return path;
    }();
    return *folder;
}

struct HostRun {
    bool ended = false;  // it started and ended with an exit code
    int exit_code = -1;
    double peak_mib = 0.0;
    double seconds = 0.0;
    std::string first_line;
};

// Runs halyx-host with the arguments as a process of its own; its output goes to a file of the folder.
HostRun RunHost(const std::vector<std::string>& args) {
    const fs::path log = Folder() / "host.log";
    std::vector<std::string> all = {HALYX_HOST_BIN};
    all.insert(all.end(), args.begin(), args.end());
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::FILE* out = std::freopen(log.c_str(), "w", stdout);
        if (out) ::dup2(::fileno(out), 2);
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    HostRun run;
    int status = 0;
    rusage usage{};
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
        run.ended = WIFEXITED(status) && WEXITSTATUS(status) != 127;
        run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The host's own complaint when there is one, else the first line the run printed.
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("HalyxEngine: ", 0) == 0) continue;  // the start-up banner
        if (line.rfind("halyx-host: ", 0) == 0 && line.find("did not settle") == std::string::npos) {
            run.first_line = line.substr(0, 240);
            break;
        }
        if (run.first_line.empty()) run.first_line = line.substr(0, 240);
    }
    return run;
}

std::string Scene(const std::string& body) {
    return R"({"format": "halyx.scene", "version": 1, )" + body + "}";
}

// A list of `count` copies of `item`, written straight to the file.
void WriteList(const fs::path& file, const std::string& head, const std::string& item, std::size_t count,
               const std::string& tail) {
    std::ofstream out(file, std::ios::binary);
    out << head;
    for (std::size_t i = 0; i < count; ++i) out << (i ? "," : "") << item;
    out << tail;
}

const std::string kCamera = R"({"type": 5103, "name": "Camera", "matrix": {"off": [0, 170, -900]}})";
const std::string kWall =
    R"({"type": 5159, "name": "Wall", "data": [{"id": 1100, "vector": [600, 340, 10]}]})";
const std::string kSmallRender =
    R"("render": {"data": [{"id": 5008, "int32": 64}, {"id": 5009, "int32": 36}]})";

struct Case {
    const char* name;
    std::function<void(const fs::path&)> write;
    bool render;      // -open and -render, else -scene and -save_scene
    bool save_again;  // the saved file is opened again (when the first run ends 0, which it must then)
    int exit;         // the exit code the run must end with: 0, or the refusal's (5 the scene, 6 the render)
    bool large = false;  // a file of many megabytes, left out of a brief run
};

std::string Projector(const std::string& data) {
    return R"({"type": 1067157, "name": "Rig", "matrix": {"off": [0, 170, -750]}, "data": [)" + data + "]}";
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"empty scene (the reference)",
         [](const fs::path& f) { std::ofstream(f) << Scene(R"("objects": [])"); }, false, false, 0},
        {"catalogue rig of 2^31-1 x 2^31-1",
         [](const fs::path& f) {
             std::ofstream(f) << Scene(kSmallRender + R"(, "objects": [)" + kWall + "," + kCamera + "," +
                                       Projector(R"({"id": 5000, "int32": 0}, {"id": 1001, "int32": 1},
                                           {"id": 1002, "int32": 4}, {"id": 1003, "int32": 104},
                                           {"id": 7007, "int32": 1}, {"id": 7001, "int32": 2147483647},
                                           {"id": 7009, "int32": 2147483647})") +
                                       "]");
         },
         true, false, 0},
        {"custom rig of 32 x 32",
         [](const fs::path& f) {
             std::ofstream(f) << Scene(kSmallRender + R"(, "objects": [)" + kWall + "," + kCamera + "," +
                                       Projector(R"({"id": 7007, "int32": 1}, {"id": 7001, "int32": 32},
                                           {"id": 7009, "int32": 32})") +
                                       "]");
         },
         true, false, 0},
        {"the most nodes (131072 nulls)",
         [](const fs::path& f) {
             WriteList(f, R"({"format": "halyx.scene", "version": 1, "objects": [)", R"({"type":5140})",
                       cinema::kMaxSceneNodes, "]}");
         },
         false, true, 0, true},
        {"131072 Custom Projectors",
         [](const fs::path& f) {
             WriteList(f, R"({"format": "halyx.scene", "version": 1, "objects": [)", R"({"type":1067157})",
                       cinema::kMaxSceneNodes, "]}");
         },
         false, true, 5, true},
        {"30000 Custom Projectors",
         [](const fs::path& f) {
             WriteList(f, R"({"format": "halyx.scene", "version": 1, "objects": [)", R"({"type":1067157})",
                       30000, "]}");
         },
         false, true, 0, true},
        {"the most values (4 Mi points)",
         [](const fs::path& f) {
             WriteList(f, R"({"format": "halyx.scene", "version": 1, "objects": [{"type": 5100, "points": [)",
                       "[0,0,0]", cinema::kMaxSceneValues / 4 - 8, "]}]}");
         },
         false, true, 0, true},
        {"256 MiB of long numbers",
         [](const fs::path& f) {
             const std::string point =
                 "[1.2345678901234567e+300,-1.2345678901234567e+300,1.234567890123456e-300]";
             WriteList(f, R"({"format": "halyx.scene", "version": 1, "objects": [{"type": 5100, "points": [)",
                       point, (cinema::kMaxSceneFileBytes - 200) / (point.size() + 1), "]}]}");
         },
         false, true, 5, true},
        {"the most text (1023 names of 64 KiB)",
         [](const fs::path& f) {
             WriteList(f, R"({"format": "halyx.scene", "version": 1, "objects": [)",
                       R"({"type": 5140, "name": ")" + std::string(cinema::kMaxSceneTextBytes, 'n') + R"("})",
                       cinema::kMaxSceneStringBytes / cinema::kMaxSceneTextBytes - 1, "]}");
         },
         false, true, 0, true},
        {"200 MiB of long numbers",
         [](const fs::path& f) {
             const std::string point =
                 "[1.2345678901234567e+300,-1.2345678901234567e+300,1.234567890123456e-300]";
             WriteList(f, R"({"format": "halyx.scene", "version": 1, "objects": [{"type": 5100, "points": [)",
                       point, (std::size_t(200) << 20) / (point.size() + 1), "]}]}");
         },
         false, true, 0, true},
        {"a name of 100 MB",
         [](const fs::path& f) {
             std::ofstream(f) << Scene(R"("objects": [{"type": 5140, "name": ")" +
                                       std::string(100000000, 'n') + R"("}])");
         },
         false, false, 5, true},
        {"unknown object type 999999",
         [](const fs::path& f) { std::ofstream(f) << Scene(R"("objects": [{"type": 999999}])"); }, false,
         false, 5},
        {"a tag type used as an object",
         [](const fs::path& f) { std::ofstream(f) << Scene(R"("objects": [{"type": 5629}])"); }, false, false,
         5},
        {"throw ratio as a vector",
         [](const fs::path& f) {
             std::ofstream(f) << Scene(R"("objects": [)" + Projector(R"({"id": 2008, "vector": [1, 2, 3]})") +
                                       "]");
         },
         false, false, 5},
        {"a NaN probe",
         [](const fs::path& f) {
             std::ofstream(f) << Scene(
                 kSmallRender + R"(, "objects": [)" + kWall + "," + kCamera +
                 R"(, {"type": 1069767, "name": "Probe", "matrix": {"off": ["nan", 0, 0]}}])");
         },
         true, false, 6},
        {"a NaN bank angle",
         [](const fs::path& f) {
             std::ofstream(f) << Scene(kSmallRender + R"(, "objects": [)" + kWall + "," + kCamera + "," +
                                       Projector(R"({"id": 2013, "real": "nan"}, {"id": 9021, "int32": 1})") +
                                       "]");
         },
         true, false, 6},
        {"a matrix of 1e308",
         [](const fs::path& f) {
             std::ofstream(f) << Scene(kSmallRender + R"(, "objects": [)" + kCamera +
                                       R"(, {"type": 5140, "matrix": {"v1": [1e308, 0, 0]}, "children": [)" +
                                       kWall + "]}]");
         },
         true, false, 6},
        {"a resolution of 0",
         [](const fs::path& f) {
             std::ofstream(f) << Scene(R"("render": {"data": [{"id": 5008, "int32": 0}]}, "objects": [)" +
                                       kWall + "," + kCamera + "]");
         },
         true, false, 6},
    };
    return cases;
}

double g_reference_mib = 0.0;

void BM_SceneFile(benchmark::State& state) {
    const Case& c = Cases()[static_cast<std::size_t>(state.range(0))];
    const fs::path scene = Folder() / "case.json";
    const fs::path saved = Folder() / "saved.json";
    c.write(scene);
    HostRun run;
    for (auto _ : state) {
        run = c.render ? RunHost({"-open", scene.string(), "-render", (Folder() / "case.png").string()})
                       : RunHost({"-scene", scene.string(), "-save_scene", saved.string()});
    }
    // A run is a figure only when it ends with the exit its case names: a refusal where a file should load,
    // another refusal, a program that did not start or a crash is none.
    if (!run.ended || run.exit_code != c.exit) {
        state.SkipWithError((std::string(c.name) + ": halyx-host ended with " +
                             std::to_string(run.exit_code) + " where " + std::to_string(c.exit) +
                             " was expected" + (run.first_line.empty() ? "" : ": " + run.first_line))
                                .c_str());
        return;
    }
    if (state.range(0) == 0) g_reference_mib = run.peak_mib;
    HostRun again;
    if (c.save_again && run.exit_code == 0) {
        again = RunHost({"-scene", saved.string()});
        if (!again.ended || again.exit_code != 0) {
            state.SkipWithError((std::string(c.name) + ": the saved file did not open again, exit " +
                                 std::to_string(again.exit_code) +
                                 (again.first_line.empty() ? "" : ": " + again.first_line))
                                    .c_str());
            return;
        }
    }
    state.counters["exit"] = run.exit_code;
    state.counters["peak_MiB"] = run.peak_mib;
    state.counters["of_budget"] = run.peak_mib / kBudgetMiB;
    if (g_reference_mib > 0) state.counters["x_reference"] = run.peak_mib / g_reference_mib;
    state.counters["seconds"] = run.seconds;
    if (c.save_again && run.exit_code == 0) {
        state.counters["reopen_exit"] = again.exit_code;
        state.counters["reopen_peak_MiB"] = again.peak_mib;
    }
    state.SetLabel(std::string(c.name) + (run.first_line.empty() ? "" : " -- " + run.first_line));
    std::printf("%-40s exit %d, peak %7.1f MiB (%.2f of the 2 GiB goal: %s)%s%s\n", c.name, run.exit_code,
                run.peak_mib, run.peak_mib / kBudgetMiB, halyx_bench::Verdict(run.peak_mib <= kBudgetMiB),
                c.save_again && run.exit_code == 0
                    ? (", saved and reopened: exit " + std::to_string(again.exit_code) + ", peak " +
                       std::to_string(static_cast<int>(again.peak_mib)) + " MiB")
                          .c_str()
                    : "",
                run.first_line.empty() ? "" : ("\n    " + run.first_line).c_str());
    std::error_code ignored;
    fs::remove(scene, ignored);
    fs::remove(saved, ignored);
}
// Every case, or only those of small files in a brief run.
void CaseNumbers(benchmark::internal::Benchmark* b) {
    for (std::size_t i = 0; i < Cases().size(); ++i) {
        if (!halyx_bench::Brief() || !Cases()[i].large) b->Arg(static_cast<std::int64_t>(i));
    }
}
BENCHMARK(BM_SceneFile)->Apply(CaseNumbers)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
