// A benchmark main that sets our kernels beside their references. A benchmark named with a segment
// "reference" and one with the same name but a segment starting with "ours" (for example
// "SampleLux/one_core/reference" and "SampleLux/one_core/ours") form a pair; a segment "one_core" and one
// "<n>_threads" in otherwise equal names form a scaling pair. Unless told otherwise on the command line, each
// benchmark is repeated 5 times and only the aggregates are shown; the run ends with the median time of each
// reference over each of its "ours" variants, and the items-per-second of each threaded variant over its
// one-core twin.
#pragma once

namespace halyx_bench {

int RunBenchmarksWithRatios(int argc, char** argv);

}  // namespace halyx_bench

#define HALYX_BENCHMARK_MAIN_WITH_RATIOS()                       \
    int main(int argc, char** argv) {                            \
        return halyx_bench::RunBenchmarksWithRatios(argc, argv); \
    }
