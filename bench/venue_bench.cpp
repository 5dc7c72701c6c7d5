// The example venues planned end to end as the host program does it: the scene file opened, evaluated, its
// projectors summarised and its camera rendered into a PNG at the venue's 1280 x 720, on one core and on all
// cores.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "halyx_build_paths.h"
#include "host/document.h"
#include "host/jobs.h"
#include "host/module.h"
#include "host/parallel.h"
#include "ratio_reporter.h"
#include "scene_steps.h"
#include "startup/plugin_main.h"
#include "venue/venue_summary.h"

namespace {

using namespace cinema;

const char* const kVenues[] = {"conference_hall", "outdoor_facade"};

void StartPlugin() {
    static const bool started = [] {
        maxon::SetMainThread();  // as the host program: the evaluation's jobs run here
        SetPluginPath(Filename(HALYX_BENCH_PLUGIN_ROOT));
        return PluginStart();
    }();
    (void)started;
}

void BM_Venue(benchmark::State& state) {
    StartPlugin();
    const std::string scene =
        std::string(HALYX_BENCH_SOURCE_DIR) + "/examples/venues/" + kVenues[state.range(1)] + ".json";
    const std::filesystem::path png =
        std::filesystem::temp_directory_path() / ("halyx-venue-bench-" + std::to_string(::getpid()) + ".png");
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
    ->Args({1, 0})
    ->Args({1, 1})
    ->Repetitions(halyx_bench::kRepetitions)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Venue)
    ->Name("Venue1280x720/all_cores")
    ->Args({0, 0})
    ->Args({0, 1})
    ->Repetitions(halyx_bench::kRepetitions)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(argc, argv,
                                      {{"conference hall: all cores / one core",
                                        "Venue1280x720/all_cores/0/0", "Venue1280x720/one_core/1/0", 0},
                                       {"outdoor facade: all cores / one core", "Venue1280x720/all_cores/0/1",
                                        "Venue1280x720/one_core/1/1", 0}});
}
