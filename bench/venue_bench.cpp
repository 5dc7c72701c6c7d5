// The example venues planned end to end as the host program does it: the scene file opened, evaluated, its
// projectors summarised and its camera rendered into a PNG at the venue's 1280 x 720, on one core and on all
// cores. Then the host program itself, run as a planner runs it (`halyx-host -open VENUE -render PNG`): the
// outdoor facade against the program's start-up alone; facades of 4, 8, 16 and 32 projectors for the growth
// per projector; and the conference hall's 2 x 1 rig against an 8 x 8 rig of the same projector, in time and
// in the program's peak memory. Each program run is given with its wall time and its CPU time (user and
// system, all threads), so that a change of the code shows apart from a busy machine. A brief run opens
// facades of 4 and 8 projectors and a 2 x 2 rig.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "halyx_build_paths.h"
#include "host/document.h"
#include "host/jobs.h"
#include "host/module.h"
#include "host/parallel.h"
#include "host_program.h"
#include "ratio_reporter.h"
#include "scene_json_file.h"
#include "scene_steps.h"
#include "startup/plugin_main.h"
#include "venue/venue_summary.h"

namespace {

using namespace cinema;
using nlohmann::json;

const char* const kVenues[] = {"conference_hall", "outdoor_facade"};
// The facades' projector counts and the larger stack's side (a brief run's smaller).
const std::vector<int> kFacadeSizes = halyx_bench::Sized<std::vector<int>>({4, 8, 16, 32}, {4, 8});
const int kStackSide = halyx_bench::Sized(8, 2);

void StartPlugin() {
    static const bool started = [] {
        maxon::SetMainThread();  // as the host program: the evaluation's jobs run here
        SetPluginPath(Filename(HALYX_BENCH_PLUGIN_ROOT));
        return PluginStart();
    }();
    (void)started;
}

std::filesystem::path TempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("halyx-venue-bench-" + std::to_string(::getpid()) + "-" + name);
}

void BM_Venue(benchmark::State& state) {
    StartPlugin();
    const std::string scene =
        std::string(HALYX_BENCH_SOURCE_DIR) + "/examples/venues/" + kVenues[state.range(1)] + ".json";
    const std::filesystem::path png = TempPath("in-process.png");
    maxon::SetParallelLoopsSerial(state.range(0) == 1);
    for (auto _ : state) {
        String error;
        BaseDocument* document = LoadDocument(Filename(scene.c_str()), &error);
        if (!document) {
            state.SkipWithError(("cannot open the venue: " + error.Utf8()).c_str());
            break;
        }
        SetActiveDocument(document);  // the scene hook works on the active document only
        halyx_host::EvaluateDocument(document);
        bool failed = false;
        benchmark::DoNotOptimize(SummariseVenue(document, failed));
        const std::string rendered = halyx_host::RenderDocumentToPng(document, png.string());
        KillDocument(document);
        if (failed || !rendered.empty()) {
            state.SkipWithError(failed ? "a projector failed" : rendered.c_str());
            break;
        }
    }
    maxon::SetParallelLoopsSerial(false);
    std::filesystem::remove(png);
}

BENCHMARK(BM_Venue)
    ->Name("Venue1280x720/one_core")
    ->MeasureProcessCPUTime()  // the CPU time of every thread beside the wall time
    ->UseRealTime()
    ->Args({1, 0})
    ->Args({1, 1})
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Venue)
    ->Name("Venue1280x720/all_cores")
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Args({0, 0})
    ->Args({0, 1})
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMillisecond);

json ReadVenue(const std::string& name) {
    return halyx_bench::ReadSceneJson(std::string(HALYX_BENCH_SOURCE_DIR) + "/examples/venues/" + name +
                                      ".json");
}

std::string WriteVenue(const json& venue, const std::string& name) {
    const std::filesystem::path path = TempPath(name + ".json");
    std::ofstream(path) << venue.dump();
    return path.string();
}

json* FindObject(json& objects, const std::string& name) {
    for (json& object : objects) {
        if (object.value("name", "") == name) return &object;
    }
    return nullptr;
}

// The outdoor facade with `count` projectors: rows of four like its own, each row one image height (3.125 m)
// above the one before, on a building face grown to hold them, seen from far enough to show it all.
std::string FacadeOf(int count) {
    json venue = ReadVenue("outdoor_facade");
    json& objects = venue["objects"];
    json& line = *FindObject(objects, "Projector line");
    const json model = line["children"][0];
    line["children"] = json::array();
    const int rows = (count + 3) / 4;
    for (int k = 0; k < count; ++k) {
        json projector = model;
        projector["name"] = "Facade " + std::to_string(k + 1);
        projector["matrix"]["off"] = {-750 + 500 * (k % 4), 250 + 312.5 * (k / 4), -800};
        for (json& entry : projector["data"]) {
            if (entry["id"] == 9020) entry["int32"] = k + 1;  // the selection order
        }
        line["children"].push_back(projector);
    }
    const double height = 800 + 312.5 * (rows - 1);
    json& face = *FindObject(objects, "Building face");
    face["points"] = {{-1000, 0, 0}, {1000, 0, 0}, {1000, height, 0}, {-1000, height, 0}};
    json& camera = *FindObject(objects, "Render camera");
    camera["matrix"]["off"] = {0, std::max(400.0, height / 2), -std::max(2300.0, 1.96 * height)};
    return WriteVenue(venue, "facade-" + std::to_string(count));
}

// The conference hall with its rig stacked rows x columns in a custom frame (without one the datasheet
// piles up two at most and a larger stack is held to that), the stack origin half the framed pitch (24 cm)
// up per extra row so that the lens stays unshifted.
std::string HallOf(int rows, int columns) {
    json venue = ReadVenue("conference_hall");
    json& rig = *FindObject(venue["objects"], "Stage rig");
    json data = json::array();
    for (const json& entry : rig["data"]) {
        const int id = entry["id"];
        if (id != 7001 && id != 7009 && id != 7030 && id != 60025) data.push_back(entry);
    }
    data.push_back({{"id", 7001}, {"int32", rows}});
    data.push_back({{"id", 7009}, {"int32", columns}});
    data.push_back({{"id", 7030}, {"int32", 1}});  // the custom frame
    data.push_back({{"id", 60025}, {"vector", {0, 12 * (rows - 1), 0}}});
    rig["data"] = data;
    return WriteVenue(venue, "hall-" + std::to_string(rows) + "x" + std::to_string(columns));
}

// The arguments of each host program run, by its benchmark argument.
struct HostRun {
    std::string name;
    std::vector<std::string> arguments;
};

std::vector<HostRun> MakeHostRuns() {
    const std::string png = TempPath("host.png").string();
    const std::string venues = std::string(HALYX_BENCH_SOURCE_DIR) + "/examples/venues/";
    std::vector<HostRun> r;
    r.push_back({"start_up", {}});
    r.push_back({"outdoor_facade", {"-open", venues + "outdoor_facade.json", "-render", png}});
    for (const int count : kFacadeSizes) {
        r.push_back({"facade_" + std::to_string(count), {"-open", FacadeOf(count), "-render", png}});
    }
    r.push_back({"hall_2x1", {"-open", HallOf(2, 1), "-render", png}});
    const std::string side = std::to_string(kStackSide);
    r.push_back({"hall_" + side + "x" + side, {"-open", HallOf(kStackSide, kStackSide), "-render", png}});
    return r;
}

// The runs, or none with the reason when a venue's file does not read.
struct HostRunList {
    std::vector<HostRun> runs;
    std::string error;
};

const HostRunList& HostRunsOrError() {
    static const HostRunList list = [] {
        HostRunList l;
        try {
            l.runs = MakeHostRuns();
        } catch (const std::exception& e) {
            l.error = e.what();
        }
        return l;
    }();
    return list;
}

const std::vector<HostRun>& HostRuns() {
    return HostRunsOrError().runs;
}

void BM_HostProgram(benchmark::State& state) {
    if (!HostRunsOrError().error.empty()) {
        state.SkipWithError(HostRunsOrError().error.c_str());
        return;
    }
    const HostRun& run = HostRuns()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(run.name);
    double peak_mb = 0.0, cpu_seconds = 0.0;
    for (auto _ : state) {
        const halyx_bench::HostRun host = halyx_bench::RunHostProgram(run.arguments);
        if (!host.Ok()) {
            state.SkipWithError((run.name + ": " + host.Failure()).c_str());
            break;
        }
        peak_mb = host.peak_mb;
        cpu_seconds += host.cpu_seconds;
    }
    if (peak_mb > 0) state.counters["peak_MB"] = peak_mb;
    // The program's CPU time (user and system, all threads) per run, beside its wall time.
    state.counters["cpu_s"] = benchmark::Counter(cpu_seconds, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_HostProgram)
    ->Name("HostProgram")
    ->DenseRange(0, static_cast<int>(kFacadeSizes.size()) + 3)
    ->UseRealTime()
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMillisecond);

std::string Host(int index) {
    return "HostProgram/" + std::to_string(index);
}

void PrintHostGoals(const halyx_bench::RatioReporter& r) {
    const auto start = r.Median(Host(0)), facade = r.Median(Host(1));
    std::printf("\nthe host program (medians; CPU time is user and system, all threads):\n");
    for (std::size_t i = 0; i < HostRuns().size(); ++i) {
        const auto t = r.Median(Host(static_cast<int>(i)));
        const auto cpu = r.Counter(Host(static_cast<int>(i)), "cpu_s");
        const auto m = r.Counter(Host(static_cast<int>(i)), "peak_MB");
        std::printf("  %-20s %8.1f ms wall  %8.1f ms CPU  ", HostRuns()[i].name.c_str(), t ? *t * 1e3 : 0.0,
                    cpu ? *cpu * 1e3 : 0.0);
        if (m) {
            std::printf("%8.1f MB peak\n", *m);
        } else {
            std::printf("(peak memory unknown: %s is missing)\n", halyx_bench::kTimeProgram);
        }
    }
    std::printf("\nvenue goals:\n");
    halyx_bench::PrintGoal("facade, open to PNG, all cores, wall time", facade, 0.3, "s");
    if (const auto cpu = r.Counter(Host(1), "cpu_s")) {
        std::printf("  %-52s %8.3g s  (without a goal: the code's own cost, apart from a busy machine)\n",
                    "facade, open to PNG, CPU time", *cpu);
    }
    if (start && facade) {
        std::printf("  %-52s %8.3g s  (start-up alone %.3g s, ratio %.3g)\n", "facade beyond the start-up",
                    *facade - *start, *start, *facade / *start);
    }
    // The growth per added projector between each size and the next, and over the whole span.
    const int facades = static_cast<int>(kFacadeSizes.size());
    for (int k = 0; k + 1 < facades; ++k) {
        const auto a = r.Median(Host(2 + k)), b = r.Median(Host(3 + k));
        if (!a || !b) continue;
        const double per = (*b - *a) / (kFacadeSizes[k + 1] - kFacadeSizes[k]) * 1e3;
        std::printf("  growth %2d -> %2d projectors %34.3g ms each\n", kFacadeSizes[k], kFacadeSizes[k + 1],
                    per);
    }
    std::optional<double> span;
    const auto first = r.Median(Host(2)), last = r.Median(Host(1 + facades));
    if (first && last) span = (*last - *first) / (kFacadeSizes.back() - kFacadeSizes.front()) * 1e3;
    const std::string growth = "growth per projector, " + std::to_string(kFacadeSizes.front()) + " -> " +
                               std::to_string(kFacadeSizes.back());
    halyx_bench::PrintGoal(growth.c_str(), span, 20.0, "ms");
    const int stacks = 2 + facades;
    const auto small = r.Median(Host(stacks)), large = r.Median(Host(stacks + 1));
    const auto small_mb = r.Counter(Host(stacks), "peak_MB"),
               large_mb = r.Counter(Host(stacks + 1), "peak_MB");
    const std::string side = std::to_string(kStackSide);
    halyx_bench::PrintGoal((side + " x " + side + " stack / 2 x 1 stack, time").c_str(),
                           small && large ? std::optional(*large / *small) : std::nullopt, 2.0, "x");
    halyx_bench::PrintGoal((side + " x " + side + " stack / 2 x 1 stack, peak memory").c_str(),
                           small_mb && large_mb ? std::optional(*large_mb / *small_mb) : std::nullopt, 2.0,
                           "x");
}

}  // namespace

int main(int argc, char** argv) {
    const int result =
        halyx_bench::RunWithRatios(argc, argv,
                                   {{"conference hall: all cores / one core", "Venue1280x720/all_cores/0/0",
                                     "Venue1280x720/one_core/1/0", 0},
                                    {"outdoor facade: all cores / one core", "Venue1280x720/all_cores/0/1",
                                     "Venue1280x720/one_core/1/1", 0}},
                                   {}, PrintHostGoals);
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
        if (entry.path().filename().string().rfind("halyx-venue-bench-" + std::to_string(::getpid()), 0) == 0)
            std::filesystem::remove(entry.path());
    }
    return result;
}
