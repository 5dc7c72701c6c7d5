// A venue with a large grid of "Sonde" probes: the conference hall with 1 000, 5 000 and 20 000 probes added
// on its screen wall, opened by the host program as a user runs it (`halyx-host -open`: start, evaluation,
// the summary that measures every probe against the hall's projectors with occlusion), timed from the
// outside. Goal: twenty times the probes within thirty times the time (near linear: every probe's rays
// test the objects along them, not every object of the venue). The program fails when a run fails or the
// figures cannot be made.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "halyx_build_paths.h"

extern char** environ;

namespace {

constexpr int kFewest = 1000;
constexpr int kMost = 20000;
constexpr double kGoal = 30.0;

std::map<int, std::vector<double>>& Runs() {
    static std::map<int, std::vector<double>> runs;
    return runs;
}

// The hall as it is (its own probes and its view kept), with n probes more on the screen wall (6 x 3.4 m at
// z = 0), just in front of it.
std::filesystem::path HallWithGrid(int n) {
    std::ifstream in(std::filesystem::path(HALYX_BENCH_SOURCE_DIR) / "examples/venues/conference_hall.json");
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json scene = nlohmann::json::parse(text.str());
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(n * 6.0 / 3.4))));
    const int rows = std::max(1, (n + columns - 1) / columns);
    for (int i = 0; i < n; ++i) {
        const double x = -280.0 + 560.0 * ((i % columns) + 0.5) / columns;
        const double y = 10.0 + 320.0 * ((i / columns) + 0.5) / rows;
        scene["objects"].push_back({{"type", 1069767},
                                    {"name", "Grid probe " + std::to_string(i + 1)},
                                    {"matrix", {{"off", {x, y, -20.0}}}}});
    }
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("halyx-probe-grid-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".json");
    std::ofstream(file) << scene.dump();
    return file;
}

// One run of the host program, its seconds; negative when it could not be started or failed.
double RunHost(const std::filesystem::path& scene) {
    const std::string host = HALYX_HOST_BIN;
    const std::string root = HALYX_BENCH_PLUGIN_ROOT;
    std::vector<std::string> args{host, "-plugin_root", root, "-open", scene.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, host.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1.0;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1.0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

void BM_ProbeGrid(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::filesystem::path scene = HallWithGrid(n);
    for (auto _ : state) {
        const double seconds = RunHost(scene);
        if (seconds < 0.0) {
            state.SkipWithError("the host program failed");
            break;
        }
        state.SetIterationTime(seconds);
        Runs()[n].push_back(seconds);
    }
    std::filesystem::remove(scene);
}

BENCHMARK(BM_ProbeGrid)
    ->Arg(kFewest)
    ->Arg(5000)
    ->Arg(kMost)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

double Median(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// False when a figure is missing.
bool PrintGoals() {
    std::string load;
    std::getline(std::ifstream("/proc/loadavg"), load);
    std::printf("\nmachine load (1, 5, 15 min): %s\n", load.c_str());
    const auto& runs = Runs();
    for (const int n : {kFewest, 5000, kMost}) {
        if (!runs.count(n) || runs.at(n).empty()) {
            std::printf("  the run of %d probes failed: no figure\n", n);
            return false;
        }
        std::printf("  %6d probes: %7.3f s\n", n, Median(runs.at(n)));
    }
    const double ratio = Median(runs.at(kMost)) / Median(runs.at(kFewest));
    std::printf("  time %d / %d probes: %6.2f (<= %.0f) %s\n", kMost, kFewest, ratio, kGoal,
                ratio <= kGoal ? "met" : "MISSED");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    const bool measured = PrintGoals();
    benchmark::Shutdown();
    return measured ? 0 : 1;
}
