// The rebuild of the search window's result rows over all 1 000 models of the large catalogue, with the
// window's default grouping (brand, then resolution), columns (lumens, resolution) and sort (lumens,
// descending), beside a plain std::sort of the same records by lumens.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "db/projector_database.h"
#include "large_catalogue.h"
#include "ratio_reporter.h"
#include "ui/search/query_evaluation.h"
#include "ui/search/result_rows.h"

namespace {

using common_ketra::ProjectorDatabase;
using common_ketra::ProjectorRecord;

constexpr std::size_t kModels = 1000;
// Ten brand headers, one resolution header below each, and the models.
constexpr std::size_t kRows = kModels + 20;

std::shared_ptr<const ProjectorDatabase> Database() {
    return halyx_bench::LoadedCatalogue();
}

void BM_RefreshResults(benchmark::State& state) {
    cinema::SearchState search;
    search.database = Database();
    cinema::RunSearchQuery(search, "");
    if (search.matches.size() != kModels) state.SkipWithError("the catalogue has another number of models");
    for (auto _ : state) {
        benchmark::DoNotOptimize(cinema::RefreshResults(search, false));
        if (search.resultsTable.rows.size() != kRows) state.SkipWithError("the rows differ");
    }
}
BENCHMARK(BM_RefreshResults)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::Repetitions());

void BM_PlainSortByLumens(benchmark::State& state) {
    std::vector<const ProjectorRecord*> models;
    for (const ProjectorRecord& p : Database()->Projectors()) models.push_back(&p);
    if (models.size() != kModels) state.SkipWithError("the catalogue has another number of models");
    for (auto _ : state) {
        std::vector<const ProjectorRecord*> sorted = models;
        std::sort(sorted.begin(), sorted.end(), [](const ProjectorRecord* a, const ProjectorRecord* b) {
            return a->LumensNormalISO > b->LumensNormalISO;
        });
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_PlainSortByLumens)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::Repetitions());

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"Result rows / plain sort by lumens, 1 000 models", "BM_RefreshResults", "BM_PlainSortByLumens",
          0.0}},
        {{"Result rows, 1 000 models, default levels, columns and sort", "BM_RefreshResults", 2e-3}});
}
