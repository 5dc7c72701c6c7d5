// One optics solve of a projector with twelve lens relations, per call, in each calculation mode.
#include <benchmark/benchmark.h>

#include "engine_relations.h"
#include "math/optics_solver.h"

namespace {

using namespace common_ketra;

// The built and the selected lens are the same one, 103, and the input is made once, outside the
// timed loop.
OpticsInput Input() {
    OpticsInput in;
    in.relations = TwelveRelations();
    in.id_projector = 1;
    in.db_mode = in.has_db_data = true;
    in.built_lens_id = in.selected_lens_id = 103;
    in.lumens = 12000;
    in.lens_loss_preference = true;
    in.units_per_metre = 100;
    return in;
}

// Each request field is filled whatever the mode, so runs differ only in their two arguments: the
// mode, and whether a scene distance is given.
void BM_SolveOptics(benchmark::State& state) {
    const OpticsInput in = Input();
    OpticsRequest req;
    req.mode = static_cast<int32_t>(state.range(0));
    req.sw = 320;
    req.sw_request = 310;
    req.distance = 480;
    req.pixel_mm = 1.8;
    req.lux = 900;
    req.throw_ratio = 1.5;
    req.scene_distance = state.range(1) ? 560 : 0;
    for (auto _ : state) benchmark::DoNotOptimize(SolveOptics(in, req));
}
// Four modes times two flags give eight runs; the pair 2 and 1 solves mode 2 with a scene distance
// of 560.
BENCHMARK(BM_SolveOptics)->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

}  // namespace
