// A planner's probe grid: the conference hall with n "Sonde" probes on its screen wall, opened by the host
// program as a user runs it (`halyx-host -open`: start, evaluation, the summary that measures every probe),
// timed from the outside with its peak memory. Goals: 1 000 probes within 2 s and 300 MB, and the growth from
// 100 to 1 000 probes near linear: no faster than the count.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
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

struct Run {
    double seconds = 0.0;
    double megabytes = 0.0;
};

std::map<int, std::vector<Run>>& Runs() {
    static std::map<int, std::vector<Run>> runs;
    return runs;
}

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The hall with its three probes replaced by a grid of n on the screen wall (6 x 3.4 m at z = 0).
std::filesystem::path HallWithProbes(int n) {
    nlohmann::json scene = nlohmann::json::parse(
        ReadText(std::filesystem::path(HALYX_BENCH_SOURCE_DIR) / "examples/venues/conference_hall.json"));
    nlohmann::json objects = nlohmann::json::array();
    for (const nlohmann::json& object : scene["objects"])
        if (object["type"] != 1069767) objects.push_back(object);
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(n * 6.0 / 3.4))));
    const int rows = std::max(1, (n + columns - 1) / columns);
    for (int i = 0; i < n; ++i) {
        const double x = -280.0 + 560.0 * ((i % columns) + 0.5) / columns;
        const double y = 10.0 + 320.0 * ((i / columns) + 0.5) / rows;
        objects.push_back({{"type", 1069767},
                           {"name", "Sonde " + std::to_string(i + 1)},
                           {"matrix", {{"off", {x, y, 0.0}}}}});
    }
    scene["objects"] = objects;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("halyx-sonde-bench-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".json");
    std::ofstream(file) << scene.dump();
    return file;
}

// One run of the host program; false when it could not be started or failed.
bool RunHost(const std::filesystem::path& scene, Run& run) {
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
    if (spawned != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.megabytes = usage.ru_maxrss / 1024.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_HallWithProbes(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::filesystem::path scene = HallWithProbes(n);
    for (auto _ : state) {
        Run run;
        if (!RunHost(scene, run)) {
            state.SkipWithError("the host program failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        state.counters["MB"] = run.megabytes;
        Runs()[n].push_back(run);
    }
    std::filesystem::remove(scene);
}

BENCHMARK(BM_HallWithProbes)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

Run Median(std::vector<Run> runs) {
    Run m;
    if (runs.empty()) return m;
    const auto mid = runs.size() / 2;
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    m.seconds = runs[mid].seconds;
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.megabytes < b.megabytes; });
    m.megabytes = runs[mid].megabytes;
    return m;
}

void PrintGoals() {
    std::string load;
    std::getline(std::ifstream("/proc/loadavg"), load);
    std::printf("\nmachine load (1, 5, 15 min): %s\n", load.c_str());
    const auto& runs = Runs();
    if (!runs.count(10) || !runs.count(100) || !runs.count(1000)) {
        std::printf("  not measured\n");
        return;
    }
    const Run a = Median(runs.at(10)), b = Median(runs.at(100)), c = Median(runs.at(1000));
    for (const auto& [n, r] : {std::pair{10, a}, std::pair{100, b}, std::pair{1000, c}})
        std::printf("  %5d probes: %7.3f s %8.1f MB\n", n, r.seconds, r.megabytes);
    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    std::printf("  1000 probes within 2 s: %.3f s %s\n", c.seconds, verdict(c.seconds <= 2.0));
    std::printf("  1000 probes within 300 MB: %.1f MB %s\n", c.megabytes, verdict(c.megabytes <= 300.0));
    // Ten times the probes may cost at most ten times the time and the memory (with a fifth to spare): the
    // growth is no faster than the count. What one more probe costs is printed beside it.
    const double time_ratio = c.seconds / b.seconds;
    const double memory_ratio = c.megabytes / b.megabytes;
    std::printf("  time 1000 / 100 probes:   %6.2f (<= 12) %s\n", time_ratio, verdict(time_ratio <= 12.0));
    std::printf("  memory 1000 / 100 probes: %6.2f (<= 12) %s\n", memory_ratio,
                verdict(memory_ratio <= 12.0));
    std::printf(
        "  one more probe costs %.3f ms and %.4f MB between 100 and 1000 (%.3f ms, %.4f MB between 10 "
        "and 100)\n",
        1e3 * (c.seconds - b.seconds) / 900.0, (c.megabytes - b.megabytes) / 900.0,
        1e3 * (b.seconds - a.seconds) / 90.0, (b.megabytes - a.megabytes) / 90.0);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    PrintGoals();
    benchmark::Shutdown();
    return 0;
}
