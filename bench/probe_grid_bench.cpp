// A venue with a large grid of "Sonde" probes: the conference hall with 1 000, 5 000 and 20 000 probes added
// on its screen wall, opened by the host program as a user runs it (`halyx-host -open`: start, evaluation,
// the summary that measures every probe against the hall's projectors with occlusion), timed from the
// outside. Goal: twenty times the probes within thirty times the time (near linear: every probe's rays
// test the objects along them, not every object of the venue). The program fails when a run fails or the
// figures cannot be made.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hall_probe_grid.h"
#include "halyx_build_paths.h"
#include "host_program.h"
#include "ratio_reporter.h"

namespace {

// 1 000 and 20 000 probes (5 000 between); 10 and 100 in a brief run.
const int kFewest = halyx_bench::Sized(1000, 10);
const int kMiddle = halyx_bench::Sized(5000, 100);
const int kMost = halyx_bench::Sized(20000, 100);
constexpr double kGoal = 30.0;

std::map<int, std::vector<halyx_bench::HostRun>>& Runs() {
    static std::map<int, std::vector<halyx_bench::HostRun>> runs;
    return runs;
}

// The hall as it is (its own probes and its view kept), with n probes more just in front of the screen wall.
std::filesystem::path HallWithGrid(int n) {
    std::ifstream in(std::filesystem::path(HALYX_BENCH_SOURCE_DIR) / "examples/venues/conference_hall.json");
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json scene = nlohmann::json::parse(text.str());
    halyx_bench::AddProbeGrid(scene["objects"], n, "Grid probe", -20.0);
    const std::filesystem::path file = halyx_bench::HostRunFile("probe-grid-" + std::to_string(n) + ".json");
    std::ofstream(file) << scene.dump();
    return file;
}

void BM_ProbeGrid(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    halyx_bench::TimeHostOpen(state, HallWithGrid(n), Runs()[n]);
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

double Median(const std::vector<halyx_bench::HostRun>& runs) {
    std::vector<double> seconds;
    for (const halyx_bench::HostRun& run : runs) seconds.push_back(run.seconds);
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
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
    return halyx_bench::RunInOrder(argc, argv, PrintGoals);
}
