// The scene hook's evaluation of an unchanged document of 200 projectors (every evaluation of the active
// document passes through it), on the main thread and on an evaluation thread. Goal: 0.5 ms each.
#include <benchmark/benchmark.h>

#include <thread>

#include "halyx_build_paths.h"
#include "host/document.h"
#include "host/jobs.h"
#include "host/module.h"
#include "projector/illumination/scene_hook.h"
#include "projector/record/projector_functions.h"
#include "projector/record/row_state.h"
#include "ratio_reporter.h"
#include "startup/plugin_main.h"

namespace {

using namespace cinema;

BaseDocument* Scene() {
    static BaseDocument* document = [] {
        SetPluginPath(Filename(HALYX_BENCH_PLUGIN_ROOT));
        maxon::SetMainThread();
        PluginStart();
        BaseDocument* doc = BaseDocument::Alloc();
        SetActiveDocument(doc);
        for (int i = 0; i < 200; ++i) {
            BaseObject* p = BaseObject::Alloc(kProjectorObjectId);
            p->SetName(String("Projector " + std::to_string(i)));
            doc->InsertObject(p, nullptr);
            TrackProjectorInSceneHook(p);
        }
        // The first evaluations make the slides and fill the maps; the jobs they queue run once.
        ProjectorSceneHook* hook =
            doc->FindSceneHook(kProjectorSceneHookId)->GetNodeData<ProjectorSceneHook>();
        for (int i = 0; i < 3; ++i) {
            hook->ExecuteHook(doc);
            maxon::RunMainThreadJobs();
        }
        return doc;
    }();
    return document;
}

ProjectorSceneHook* Hook() {
    return Scene()->FindSceneHook(kProjectorSceneHookId)->GetNodeData<ProjectorSceneHook>();
}

void BM_ExecuteMain(benchmark::State& state) {
    BaseDocument* doc = Scene();
    for (auto _ : state) {
        Hook()->ExecuteHook(doc);
        state.PauseTiming();
        maxon::RunMainThreadJobs();  // the synchronisation queued while camera mapping is on
        state.ResumeTiming();
    }
}

void BM_ExecuteWorker(benchmark::State& state) {
    BaseDocument* doc = Scene();
    for (auto _ : state) {
        state.PauseTiming();
        std::thread worker;
        state.ResumeTiming();
        worker = std::thread([doc] { Hook()->ExecuteHook(doc); });
        worker.join();
    }
    maxon::RunMainThreadJobs();
}

// The bare cost of starting and joining the worker, to be read beside the worker figure.
void BM_ThreadStartJoin(benchmark::State& state) {
    for (auto _ : state) {
        std::thread worker([] {});
        worker.join();
    }
}

BENCHMARK(BM_ExecuteMain)
    ->Name("Execute/200_projectors/main_thread/ours")
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExecuteWorker)
    ->Name("Execute/200_projectors/worker_thread/ours")
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThreadStartJoin)
    ->Name("Execute/200_projectors/worker_thread/thread_start")
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv, {},
        {{"Execute, 200 unchanged projectors, main thread (at most 0.5 ms)",
          "Execute/200_projectors/main_thread/ours", 0.5e-3},
         {"Execute, 200 unchanged projectors, evaluation thread incl. thread start (at most 0.5 ms)",
          "Execute/200_projectors/worker_thread/ours", 0.5e-3}});
}
