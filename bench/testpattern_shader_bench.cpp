// The "Test Pattern" shader inside a render: building a 1920 x 1080 card at render start, and the per-sample
// output (viewport samples with a texture delta, render samples with the footprint estimate).
#include <benchmark/benchmark.h>

#include <string>

#include "halyx_build_paths.h"
#include "host/module.h"
#include "host/plugins.h"
#include "host/render_sample.h"
#include "host/shader.h"
#include "shader/testpattern_shader.h"
#include "startup/plugin_main.h"

namespace {

using namespace cinema;

BaseShader* RenderCard() {
    static BaseShader* shader = [] {
        // The start-up records the plugin folder (where the card font is) and registers the shaders.
        SetPluginPath(Filename(HALYX_BENCH_PLUGIN_ROOT));
        PluginStart();
        BaseShader* s = BaseShader::Alloc(kTestPatternShaderId);
        s->GetDataInstance()->SetString(1181, String("Bench A7"));
        return s;
    }();
    return shader;
}

// With the same card every render (its text rasters come from the cache) and with a new projector name each
// render (the name is rasterised again).
void BM_InitRender1920x1080(benchmark::State& state) {
    BaseShader* shader = RenderCard();
    const bool rename = state.range(0) != 0;
    int n = 0;
    for (auto _ : state) {
        if (rename) shader->GetDataInstance()->SetString(1073, String("Projector " + std::to_string(++n)));
        if (shader->InitRender(InitRenderStruct()) != InitRenderResult::Ok) {
            state.SkipWithError("the card did not initialise for the render");
            break;
        }
        shader->FreeRender();
    }
    shader->GetDataInstance()->SetString(1073, String("Projector 01"));
}
BENCHMARK(BM_InitRender1920x1080)->Arg(0)->Arg(1)->ArgNames({"new_name"})->Unit(benchmark::kMillisecond);

// One sample per pixel of a 1920 x 1080 render, walked in rows.
void BM_OutputPerSample(benchmark::State& state) {
    BaseShader* shader = RenderCard();
    if (shader->InitRender(InitRenderStruct()) != InitRenderResult::Ok) {
        state.SkipWithError("the card did not initialise for the render");
        return;
    }
    const bool render = state.range(0) != 0;
    VolumeData vd;
    ChannelData cd;
    cd.d = render ? Vector() : Vector(1.0 / 1920, 1.0 / 1080, 0.0);
    cd.vd = render ? &vd : nullptr;
    std::int64_t i = 0;
    for (auto _ : state) {
        const std::int64_t px = i++ % (1920 * 1080);
        cd.p = Vector((px % 1920 + 0.5) / 1920.0, (px / 1920 + 0.5) / 1080.0, 0.0);
        benchmark::DoNotOptimize(shader->Sample(&cd));
    }
    state.SetItemsProcessed(state.iterations());
    shader->FreeRender();
}
BENCHMARK(BM_OutputPerSample)->Arg(0)->Arg(1)->ArgNames({"render"});

// A render sample on a slide polygon lit from behind: the footprint estimate and the area sample.
void BM_OutputSlideSample(benchmark::State& state) {
    BaseShader* shader = RenderCard();
    if (shader->InitRender(InitRenderStruct()) != InitRenderResult::Ok) {
        state.SkipWithError("the card did not initialise for the render");
        return;
    }
    RayObject slide{{Vector(-10, 10, 200), Vector(10, 10, 200), Vector(10, -10, 200), Vector(-10, -10, 200)},
                    {RayPolygon{0, 1, 2, 3}}};
    Ray ray{Vector(0, 0, 500), Vector(0, 0, -1)};
    RayCamera camera{Matrix(), 1000.0, CameraProjection::Perspective};
    VolumeData vd;
    vd.ray = &ray;
    vd.p = Vector(0, 0, 200);
    vd.op = &slide;
    vd.lhit = 0;
    vd.lights = {RayLight{Matrix()}};
    vd.camera = &camera;
    ChannelData cd;
    cd.p = Vector(0.5, 0.5, 0.0);
    cd.vd = &vd;
    for (auto _ : state) benchmark::DoNotOptimize(shader->Sample(&cd));
    shader->FreeRender();
}
BENCHMARK(BM_OutputSlideSample);

}  // namespace
