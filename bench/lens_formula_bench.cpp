// Lens formula evaluation, per call.
#include <benchmark/benchmark.h>

#include <string>

#include "math/lens_formula.h"

namespace {

void BM_EvaluateLensFormula(benchmark::State& state, const char* text) {
    // Made before the loop, so the timed calls don't include building the string from the literal.
    const std::string formula = text;
    // DoNotOptimize keeps the compiler from dropping a call whose result is otherwise unused.
    for (auto _ : state)
        benchmark::DoNotOptimize(common_ketra::EvaluateLensFormula(formula, 3.2, 4.8, 1920, 1080));
}
BENCHMARK_CAPTURE(BM_EvaluateLensFormula, linear, "1,2*SW+0,05");
BENCHMARK_CAPTURE(BM_EvaluateLensFormula, typical, "RACINE(0,0125*SW*SW+0,9)*MH/MV-0,012");
BENCHMARK_CAPTURE(BM_EvaluateLensFormula, failing, "1,2*SW+X");

}  // namespace
