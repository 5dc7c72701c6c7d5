// The casing texture of the default body at the 2048-pixel edge both callers ask for.
#include <benchmark/benchmark.h>

#include "image/casing_texture.h"

namespace {

void BM_PaintCasingTexture(benchmark::State& bench) {
    common_ketra::BodySpec body;  // 0.8 x 0.4 x 1.1 m
    const bool branded = bench.range(0) != 0;
    for (auto _ : bench) {
        const common_ketra::GreyImage image = common_ketra::PaintCasingTexture(body, 0.16, 2048, branded);
        benchmark::DoNotOptimize(image.bytes.data());
    }
}
BENCHMARK(BM_PaintCasingTexture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
