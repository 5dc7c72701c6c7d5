// A venue with a large grid of "Sonde" probes: the conference hall with 1 000, 5 000 and 20 000 probes added
// on its screen wall, opened by the host program as a user runs it (`halyx-host -open`: start, evaluation,
// the summary that measures every probe against the hall's projectors with occlusion), timed from the
// outside. Goal: twenty times the probes within thirty times the time (near linear: every probe's rays
// test the objects along them, not every object of the venue). The program fails when a run fails or the
// figures cannot be made.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "hall_probe_grid.h"
#include "host_program.h"
#include "ratio_reporter.h"

namespace {

// 1 000 and 20 000 probes (5 000 between); 10 and 100 in a brief run.
const int kFewest = halyx_bench::Sized(1000, 10);
const int kMiddle = halyx_bench::Sized(5000, 100);
const int kMost = halyx_bench::Sized(20000, 100);
constexpr double kGoal = 30.0;

// The hall as it is (its own probes and its view kept), with n probes more just in front of the screen wall.
std::filesystem::path HallWithGrid(int n) {
    nlohmann::json scene = halyx_bench::ReadHall();
    halyx_bench::AddProbeGrid(scene["objects"], n, "Grid probe", -20.0);
    return halyx_bench::WriteScene(scene, "probe-grid-" + std::to_string(n) + ".json");
}

void BM_ProbeGrid(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::filesystem::path scene;
    try {
        scene = HallWithGrid(n);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    halyx_bench::TimeHostOpen(state, scene, halyx_bench::ProbeRuns()[n]);
}

// The probe counts, each once.
void ProbeCounts(benchmark::internal::Benchmark* b) {
    b->Arg(kFewest)->Arg(kMiddle);
    if (kMost != kMiddle) b->Arg(kMost);
}

BENCHMARK(BM_ProbeGrid)->Apply(ProbeCounts)->Apply(halyx_bench::TimedOpens);

void PrintGoals() {
    if (!halyx_bench::EveryCountRan({kFewest, kMiddle, kMost})) return;
    const auto& runs = halyx_bench::ProbeRuns();
    std::printf("\nthe host program (medians):\n");
    for (const auto& [n, all] : runs)
        std::printf("  %6d probes: %7.3f s\n", n, halyx_bench::MedianRun(all).seconds);
    const double ratio =
        halyx_bench::MedianRun(runs.at(kMost)).seconds / halyx_bench::MedianRun(runs.at(kFewest)).seconds;
    const std::string label = "time " + std::to_string(kMost) + " / " + std::to_string(kFewest) + " probes";
    halyx_bench::PrintGoal(label.c_str(), ratio, kGoal, "x");
}

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunInOrder(argc, argv, PrintGoals);
}
