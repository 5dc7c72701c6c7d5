// Projector builds: the viewport gobo picture of the gobo renderer while the user drags (a quarter-size
// preview of a 2048-pixel picture, 512 pixels) beside the full-size picture it stands in for.
#include <benchmark/benchmark.h>

#include "host/document.h"
#include "host/material.h"
#include "host/module.h"
#include "host/shader.h"
#include "plugin_main.h"
#include "projector/build/gobo_cache.h"
#include "projector/build/projection_light.h"
#include "ratio_reporter.h"
#include "shader/testpattern_shader.h"

namespace {

using namespace cinema;

struct GoboScene {
    BaseDocument* document = nullptr;
    BaseObject* projector = nullptr;
    BaseObject* parent = nullptr;
};

GoboScene& Scene() {
    static GoboScene scene = [] {
        SetPluginPath(Filename(HALYX_BENCH_PLUGIN_ROOT));
        PluginStart();
        GoboScene s;
        s.document = BaseDocument::Alloc();
        s.projector = BaseObject::Alloc(kNullObjectType);
        s.document->InsertObject(s.projector, nullptr);
        BaseMaterial* slide = BaseMaterial::Alloc();
        BaseShader* card = BaseShader::Alloc(kTestPatternShaderId);
        slide->InsertShader(card);
        slide->GetDataInstance()->SetLink(kSlideMaterialShaderLink, card);
        s.document->InsertMaterial(slide);
        s.projector->GetDataInstance()->SetLink(kProjectorSlideMaterialLink, slide);
        s.parent = BaseObject::Alloc(kNullObjectType);
        CreateProjectionLight()->InsertUnder(s.parent);
        return s;
    }();
    return scene;
}

// Every iteration asks for a changed picture: in preview mode the viewport entry already holds a picture, so
// a quarter-size one is written; in full mode the caches are emptied first, so the full size is written.
template <bool kPreview>
void BM_ViewportGobo(benchmark::State& state) {
    GoboScene& s = Scene();
    ResetGoboCaches();
    RendererRecord record{s.projector, s.document, 0, 1920, 1};
    BuildProjectionLight(s.parent, Vector(0, 0, -1), 1.0, 0.5625, 0.0, 0.0, 5.0, &record, 1.0);
    int n = 0;
    for (auto _ : state) {
        if (!kPreview) {
            state.PauseTiming();
            ResetGoboCaches();
            state.ResumeTiming();
        }
        const double shift = 0.01 * (++n % 50);
        BuildProjectionLight(s.parent, Vector(0, 0, -1), 1.0, 0.5625, shift, 0.0, 5.0, &record, 1.0);
        state.PauseTiming();
        while (BaseObject* gobo = s.parent->GetDownLast()) {
            if (gobo->GetType() != kRendererLightType) break;
            BaseObject::Free(gobo);
        }
        state.ResumeTiming();
    }
    state.counters["edge"] = FindViewGobo(s.document->GetNodeSerial(), s.projector->GetGUID(), 0).edge;
    ResetGoboCaches();
}
#define STEP(fn, name) \
    BENCHMARK(fn)->Name(name)->Unit(benchmark::kMillisecond)->Repetitions(halyx_bench::kRepetitions)
STEP(BM_ViewportGobo<true>, "ViewportGobo/preview_512");
STEP(BM_ViewportGobo<false>, "ViewportGobo/full_2048");

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"viewport gobo: preview / full size", "ViewportGobo/preview_512", "ViewportGobo/full_2048", 0}},
        {{"viewport gobo preview, 512 px (drag step)", "ViewportGobo/preview_512", 20e-3}});
}
