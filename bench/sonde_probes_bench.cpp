// A planner's probe grid: the conference hall with n "Sonde" probes on its screen wall, opened by the host
// program as a user runs it (`halyx-host -open`: start, evaluation, the summary that measures every probe),
// timed from the outside with its peak memory. Goals: 1 000 probes within 2 s and 300 MB, and the growth from
// 100 to 1 000 probes near linear: no faster than the count. A brief run opens 10 and 100 probes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "hall_probe_grid.h"
#include "host_program.h"
#include "ratio_reporter.h"

namespace {

using halyx_bench::HostRun;

// Links of the file that name an object by its place ("objects[9]") moved to the object's new place.
void RepointLinks(nlohmann::json& value, const std::map<int, int>& moved) {
    static const std::regex link(R"(^objects\[(\d+)\])");
    if (value.is_object() || value.is_array()) {
        for (nlohmann::json& item : value) RepointLinks(item, moved);
    } else if (value.is_string()) {
        const std::string text = value.get<std::string>();
        std::smatch m;
        if (!std::regex_search(text, m, link)) return;
        const auto to = moved.find(std::stoi(m[1].str()));
        if (to != moved.end()) value = "objects[" + std::to_string(to->second) + "]" + m.suffix().str();
    }
}

// The hall with its three probes replaced by a grid of n on the screen wall (6 x 3.4 m at z = 0), the links
// to its other objects (the view's camera) following them to their new places.
std::filesystem::path HallWithProbes(int n) {
    nlohmann::json scene = halyx_bench::ReadHall();
    nlohmann::json objects = nlohmann::json::array();
    std::map<int, int> moved;
    for (std::size_t i = 0; i < scene["objects"].size(); ++i) {
        const nlohmann::json& object = scene["objects"][i];
        if (object["type"] == halyx_bench::kSondeType) continue;
        moved[static_cast<int>(i)] = static_cast<int>(objects.size());
        objects.push_back(object);
    }
    halyx_bench::AddProbeGrid(objects, n, "Sonde", 0.0);
    scene["objects"] = objects;
    RepointLinks(scene, moved);
    return halyx_bench::WriteScene(scene, "sonde-" + std::to_string(n) + ".json");
}

void BM_HallWithProbes(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::filesystem::path scene;
    try {
        scene = HallWithProbes(n);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    halyx_bench::TimeHostOpen(state, scene, halyx_bench::ProbeRuns()[n]);
}

// The probe counts: 10, 100 and 1 000, or 10 and 100 in a brief run.
void ProbeCounts(benchmark::internal::Benchmark* b) {
    b->Arg(10)->Arg(100);
    if (!halyx_bench::Brief()) b->Arg(1000);
}

BENCHMARK(BM_HallWithProbes)->Apply(ProbeCounts)->Apply(halyx_bench::TimedOpens);

void PrintGoals() {
    const int small = 10, middle = 100, large = halyx_bench::Sized(1000, 100);
    if (!halyx_bench::EveryCountRan({small, middle, large})) return;
    const auto& runs = halyx_bench::ProbeRuns();
    std::printf("\nthe host program (medians):\n");
    for (const auto& [n, all] : runs) {
        const HostRun r = halyx_bench::MedianRun(all);
        std::printf("  %5d probes: %7.3f s wall, %7.3f s CPU, %8.1f MB peak\n", n, r.seconds, r.cpu_seconds,
                    r.peak_mb);
    }
    const HostRun a = halyx_bench::MedianRun(runs.at(small)), b = halyx_bench::MedianRun(runs.at(middle)),
                  c = halyx_bench::MedianRun(runs.at(large));
    if (large == 1000) {
        halyx_bench::PrintGoal("1000 probes, time", c.seconds, 2.0, "s");
        halyx_bench::PrintGoal("1000 probes, peak memory", c.peak_mb, 300.0, "MB");
        // Ten times the probes may cost at most ten times the time and the memory (with a fifth to spare):
        // the growth is no faster than the count.
        halyx_bench::PrintGoal("time 1000 / 100 probes", c.seconds / b.seconds, 12.0, "x");
        halyx_bench::PrintGoal("memory 1000 / 100 probes", c.peak_mb / b.peak_mb, 12.0, "x");
    }
    // What one more probe costs over each step of the counts.
    const auto per_probe = [](const HostRun& from, const HostRun& to, int n_from, int n_to) {
        std::printf("  one more probe costs %.3f ms and %.4f MB between %d and %d\n",
                    1e3 * (to.seconds - from.seconds) / (n_to - n_from),
                    (to.peak_mb - from.peak_mb) / (n_to - n_from), n_from, n_to);
    };
    per_probe(a, b, small, middle);
    if (large == 1000) per_probe(b, c, middle, large);
}

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunInOrder(argc, argv, PrintGoals);
}
