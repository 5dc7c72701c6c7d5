// A venue with a large grid of "Sonde" probes: the conference hall with 1 000, 5 000 and 20 000 probes added
// on its screen wall, opened by the host program as a user runs it (`halyx-host -open`: start, evaluation,
// the summary that measures every probe against the hall's projectors with occlusion), timed from the
// outside. Goal: twenty times the probes within thirty times the time (near linear: every probe's rays
// test the objects along them, not every object of the venue). The program fails when a run fails or the
// figures cannot be made.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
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
#include "host_program.h"
#include "ratio_reporter.h"

namespace {

// 1 000 and 20 000 probes (5 000 between); 10 and 100 in a brief run.
const int kFewest = halyx_bench::Sized(1000, 10);
const int kMiddle = halyx_bench::Sized(5000, 100);
const int kMost = halyx_bench::Sized(20000, 100);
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

void BM_ProbeGrid(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::filesystem::path scene = HallWithGrid(n);
    for (auto _ : state) {
        const halyx_bench::HostRun run =
            halyx_bench::RunHostProgram({"-plugin_root", HALYX_BENCH_PLUGIN_ROOT, "-open", scene.string()});
        if (!run.Ok()) {
            state.SkipWithError(run.Failure().c_str());
            break;
        }
        state.SetIterationTime(run.seconds);
        state.counters["cpu_s"] = run.cpu_seconds;
        Runs()[n].push_back(run.seconds);
    }
    std::filesystem::remove(scene);
}

// The probe counts, each once.
void ProbeCounts(benchmark::internal::Benchmark* b) {
    b->Arg(kFewest)->Arg(kMiddle);
    if (kMost != kMiddle) b->Arg(kMost);
}

BENCHMARK(BM_ProbeGrid)
    ->Apply(ProbeCounts)
    ->Iterations(1)
    ->Repetitions(halyx_bench::Repetitions(3))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

double Median(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

void PrintGoals() {
    const auto& runs = Runs();
    for (const int n : {kFewest, kMiddle, kMost}) {
        if (!runs.count(n) || runs.at(n).empty())
            halyx_bench::NoteUnmeasured(std::to_string(n) + " probes: no run succeeded");
    }
    if (!halyx_bench::Unmeasured().empty()) return;
    std::printf("\nthe host program (medians):\n");
    for (const auto& [n, all] : runs) std::printf("  %6d probes: %7.3f s\n", n, Median(all));
    const double ratio = Median(runs.at(kMost)) / Median(runs.at(kFewest));
    const std::string label = "time " + std::to_string(kMost) + " / " + std::to_string(kFewest) + " probes";
    halyx_bench::PrintGoal(label.c_str(), ratio, kGoal, "x");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = halyx_bench::BenchArguments(argc, argv, false);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    halyx_bench::PrintMachineLoad("before the runs");
    halyx_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintGoals();
    halyx_bench::PrintMachineLoad("after the runs");
    benchmark::Shutdown();
    return halyx_bench::ReportUnmeasured();
}
