// The conference hall with a grid of "Sonde" probes on its screen wall, opened by the host program and timed
// from the outside: shared by the benchmarks of the probes' cost.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "halyx_build_paths.h"
#include "host_program.h"
#include "ratio_reporter.h"
#include "scene_json_file.h"

namespace halyx_bench {

inline constexpr int kSondeType = 1069767;

// The conference hall's scene file as it is in the examples (throws, naming it, when it does not read).
inline nlohmann::json ReadHall() {
    return ReadSceneJson(std::filesystem::path(HALYX_BENCH_SOURCE_DIR) /
                         "examples/venues/conference_hall.json");
}

// The scene written to the file of this process named `name`.
inline std::filesystem::path WriteScene(const nlohmann::json& scene, const std::string& name) {
    const std::filesystem::path file = HostRunFile(name);
    std::ofstream(file) << scene.dump();
    return file;
}

// n probes named "<name> 1" ... over the screen wall (6 x 3.4 m, its plane at z = 0) at depth z, in a grid of
// about the wall's shape, appended to `objects`.
inline void AddProbeGrid(nlohmann::json& objects, int n, const std::string& name, double z) {
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(n * 6.0 / 3.4))));
    const int rows = std::max(1, (n + columns - 1) / columns);
    for (int i = 0; i < n; ++i) {
        const double x = -280.0 + 560.0 * ((i % columns) + 0.5) / columns;
        const double y = 10.0 + 320.0 * ((i / columns) + 0.5) / rows;
        objects.push_back({{"type", kSondeType},
                           {"name", name + " " + std::to_string(i + 1)},
                           {"matrix", {{"off", {x, y, z}}}}});
    }
}

// Each iteration opens the scene file with `halyx-host -open` (start, evaluation, the summary that measures
// every probe) and keeps the run; a failed run stops the benchmark with the host's complaint. The file is
// removed after.
inline void TimeHostOpen(benchmark::State& state, const std::filesystem::path& scene,
                         std::vector<HostRun>& runs) {
    for (auto _ : state) {
        const HostRun run =
            RunHostProgram({"-plugin_root", HALYX_BENCH_PLUGIN_ROOT, "-open", scene.string()});
        if (!run.Ok()) {
            state.SkipWithError(run.Failure().c_str());
            break;
        }
        state.SetIterationTime(run.seconds);
        state.counters["MB"] = run.peak_mb;
        state.counters["cpu_s"] = run.cpu_seconds;
        runs.push_back(run);
    }
    std::filesystem::remove(scene);
}

// The settings of a benchmark that TimeHostOpen times: one open an iteration, three repetitions, the time
// taken from the outside.
inline void TimedOpens(benchmark::internal::Benchmark* b) {
    b->Iterations(1)->Repetitions(Repetitions(3))->UseManualTime()->Unit(benchmark::kMillisecond);
}

// The runs TimeHostOpen kept, by probe count.
inline std::map<int, std::vector<HostRun>>& ProbeRuns() {
    static std::map<int, std::vector<HostRun>> runs;
    return runs;
}

// Notes each count without a kept run as a figure not made; whether the figures can be made (nothing noted,
// nor a run stopped with an error).
inline bool EveryCountRan(const std::set<int>& counts) {
    for (const int n : counts) {
        if (!ProbeRuns().count(n) || ProbeRuns().at(n).empty())
            NoteUnmeasured(std::to_string(n) + " probes: no run succeeded");
    }
    return Unmeasured().empty();
}

}  // namespace halyx_bench
