// One "ComposeAutoName" case of lot "L8" on the sample catalogue: the catalogue copied through SQLite's
// backup into a private folder, the probe rows written (schema check, brand, projector, lens), the copy
// loaded twice (the brand lookup and the answer's catalogue), the name composed and everything released.
// Beside it, as the reference, a plain file copy of the catalogue loaded the same two times. Goal: at most
// 2 times the reference.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database_cache.h"
#include "db/projector_database.h"
#include "function_catalogue/lot_l8.h"
#include "json/scratch_folder.h"
#include "ratio_reporter.h"

namespace {

namespace fs = std::filesystem;
using common_ketra::ProjectorDatabase;

void UseSampleCatalogue() {
    common_ketra::ProjectorDatabaseCache::Instance().SetCandidates({common_ketra::DefaultDatabasePath()});
}

void BM_ComposeAutoNameOnAScratchCopy(benchmark::State& state) {
    UseSampleCatalogue();
    const nlohmann::json input = {
        {"brand_label", "Probe"}, {"projector_label", "P1"}, {"has_lens", true}, {"lens_label", "Zoom"}};
    for (auto _ : state) {
        nlohmann::json answer = cinema::ParityLotL8("ComposeAutoName", input);
        if (answer["full"] != "Probe P1 \u2013 Zoom") state.SkipWithError("wrong answer");
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_ComposeAutoNameOnAScratchCopy)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(halyx_bench::Repetitions());

void BM_PlainCopyAndTwoLoads(benchmark::State& state) {
    const fs::path source = common_ketra::DefaultDatabasePath();
    for (auto _ : state) {
        cinema::ScratchFolder folder("halyx_bench_copy_");
        const fs::path copy = folder.Path() / "projectors.db";
        fs::copy_file(source, copy);
        for (int load = 0; load < 2; ++load) {
            ProjectorDatabase database(copy);
            if (!database.Load()) state.SkipWithError("the copy does not load");
            benchmark::DoNotOptimize(database.Projectors().size());
        }
    }
}
BENCHMARK(BM_PlainCopyAndTwoLoads)->Unit(benchmark::kMillisecond)->Repetitions(halyx_bench::Repetitions());

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(argc, argv,
                                      {{"ComposeAutoName on a scratch copy / copy and two loads",
                                        "BM_ComposeAutoNameOnAScratchCopy", "BM_PlainCopyAndTwoLoads", 2.0}});
}
