/*
 * Times the inverse of one fixed matrix whose last three basis vectors are perpendicular and of
 * unit length.
 */
#include <benchmark/benchmark.h>

#include "math/matrix4x4.h"

namespace {

void BM_Matrix4x4Inverse(benchmark::State& state) {
    const common_ketra::Matrix4x4 m =
        common_ketra::Matrix4x4::FromBasis({1, 2, 3}, {0.8, 0.6, 0}, {-0.6, 0.8, 0}, {0, 0, 1});
    for (auto _ : state) benchmark::DoNotOptimize(m.Inverse());
}
BENCHMARK(BM_Matrix4x4Inverse);

}  // namespace
