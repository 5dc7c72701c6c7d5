// The report builder's whole batch self test as the host program runs it: the fixture scene's offline checks
// and snapshots, then the conference hall with renders (probes, then the report window, whose timer is driven
// until its test has written dialog_test.txt), beside the same frames rendered alone through RbRenderFrame at
// the same sizes on the hall, loaded once. Goal: the batch within 1.3 times its renders. A batch whose result
// files do not end "ALL PASSED", or a frame of the reference that does not render, is no figure.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "halyx_build_paths.h"
#include "host/bitmap.h"
#include "host/document.h"
#include "host/jobs.h"
#include "plugin_start.h"
#include "ratio_reporter.h"
#include "report/batch/report_batch.h"
#include "report/rb_frame_renderer.h"
#include "report/rb_model.h"
#include "report/rb_render_cache.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;

const fs::path kHall = fs::path(HALYX_BENCH_SOURCE_DIR) / "examples" / "venues" / "conference_hall.json";

// A result file of the batch whose last line is "ALL PASSED".
bool EndsAllPassed(const fs::path& file) {
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line)) {
        if (!line.empty()) last = line;
    }
    return last == "ALL PASSED";
}

fs::path BenchFolder() {
    return fs::temp_directory_path() / ("halyx-report-batch-bench-" + std::to_string(::getpid()));
}

// The frames the batch renders on the hall: the seven probes, then every frame the window's test queues.
struct HallFrames {
    BaseDocument* document = nullptr;  // kept until the process ends
    std::vector<RbFrameRequest> requests;

    HallFrames() {
        halyx_bench::StartPlugin();
        String error;
        document = LoadDocument(Filename::FromPath(kHall), &error);
        if (document == nullptr) return;
        for (int i = 0; i < 6; ++i) {
            document->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
            maxon::RunMainThreadJobs();
        }
        const RbSceneData scene = RbCaptureScene(document);
        if (!scene.projectors.empty()) AddProbes(scene.projectors.front().key);
        AddWindowFrames(scene);
    }

    void AddProbes(const std::string& key) {
        const auto probe = [this](Int32 quality, Int32 engine, std::vector<std::string> pattern,
                                  std::vector<std::string> content, std::string source, Int32 w, Int32 h) {
            RbFrameRequest r;
            r.source_key = std::move(source);
            r.width = w;
            r.height = h;
            r.quality = quality;
            r.engine_override = engine;
            r.pattern_keys = std::move(pattern);
            r.content_keys = std::move(content);
            r.budget_s = 45.0;
            requests.push_back(std::move(r));
        };
        probe(1, 0, {}, {}, key, 320, 200);
        probe(0, -1, {}, {}, key, 320, 200);
        probe(1, 0, {key}, {}, key, 320, 200);
        probe(0, -1, {key}, {}, key, 320, 200);
        probe(0, -1, {key}, {}, key, 320, 200);  // card
        probe(0, -1, {}, {key}, key, 320, 200);  // content
        probe(0, -1, {}, {}, "top", 480, 300);
    }

    // The window test's report: the demo report with an all-views block, every frame block at Viewport;
    // its requests as the window's render cache makes them.
    void AddWindowFrames(const RbSceneData& scene) {
        RbReport report = RbWindowTestReport(scene);
        RbRenderCache cache;
        cache.SetRendererForTesting([this](BaseDocument*, const RbFrameRequest& r, std::string&) {
            requests.push_back(r);
            return static_cast<BaseBitmap*>(nullptr);
        });
        for (RbSection& section : report.sections) {
            for (RbBlock& block : section.blocks) {
                if (block.kind != kRbBlockFrames && block.kind != kRbBlockAllViews) continue;
                block.quality = 0;
                cache.QueueBlock(block, scene);
            }
        }
        std::string message;
        while (cache.RenderNext(document, report, scene, message)) {
        }
    }
};

HallFrames& Frames() {
    static HallFrames frames;
    return frames;
}

void BM_WholeBatch(benchmark::State& state) {
    halyx_bench::StartPlugin();
    const fs::path folder = BenchFolder() / "batch";
    bool ended = true;
    for (auto _ : state) {
        RunReportBatch(folder.string(), kHall.string(), true);
        maxon::RunUntilIdle();  // the window's timer renders its frames and ends its test
        state.PauseTiming();
        ended =
            ended && EndsAllPassed(folder / "report_test.txt") && EndsAllPassed(folder / "dialog_test.txt");
        ResetDocuments();
        state.ResumeTiming();
    }
    fs::remove_all(BenchFolder());
    if (!ended) state.SkipWithError("the batch or its window test did not end ALL PASSED");
}

void BM_FramesAlone(benchmark::State& state) {
    HallFrames& frames = Frames();
    if (frames.document == nullptr) {
        state.SkipWithError("the hall does not load");
        return;
    }
    std::string failed;
    for (auto _ : state) {
        for (const RbFrameRequest& r : frames.requests) {
            std::string message;
            BaseBitmap* picture =
                RbRenderFrame(frames.document, r.source_key, r.width, r.height, r.quality, r.pattern_keys,
                              message, r.budget_s, r.engine_override, r.solo_key, r.content_keys);
            if (picture == nullptr && failed.empty())
                failed = "the frame of \"" + r.source_key + "\" was not rendered: " + message;
            BaseBitmap::Free(picture);
        }
    }
    // A reference whose frames fail would be timed at nothing.
    if (!failed.empty()) state.SkipWithError(failed.c_str());
    state.counters["frames"] = static_cast<double>(frames.requests.size());
}

BENCHMARK(BM_WholeBatch)->Repetitions(halyx_bench::Repetitions())->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_FramesAlone)->Repetitions(halyx_bench::Repetitions())->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace cinema

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv, {{"whole batch / its frames rendered alone", "BM_WholeBatch", "BM_FramesAlone", 1.3}});
}
