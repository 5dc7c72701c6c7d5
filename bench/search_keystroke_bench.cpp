// Typing "lumens>=20000 zoom" into the search window over the 1 000 and the 10 000 models of the large
// catalogue: each keystroke re-runs the query, rebuilds the result rows and redraws the results table at
// about its size in the 1240 x 860 window (720 x 560); and the same typed into the open window itself, its
// areas brought up to date and the whole window drawn; both beside the query alone. One benchmark iteration
// is one keystroke; the goal for both is one 16 ms frame at both sizes. A brief run types over 1 000 models.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "db/database_cache.h"
#include "db/projector_database.h"
#include "host/bitmap.h"
#include "host/string.h"
#include "large_catalogue.h"
#include "ratio_reporter.h"
#include "ui/search/query_evaluation.h"
#include "ui/search/result_rows.h"
#include "ui/search/results_table.h"
#include "ui/search/search_command.h"

namespace {

const std::string kTyped = "lumens>=20000 zoom";

// The line after keystroke i of the typing, over and over.
std::string LineAt(std::size_t i) {
    return kTyped.substr(0, 1 + i % kTyped.size());
}

// The catalogue sizes: 1 000 and 10 000 models, 1 000 in a brief run.
void ModelCounts(benchmark::internal::Benchmark* b) {
    halyx_bench::Args(b, {1000, 10000});
}

void BM_KeystrokeQueryRowsAndTable(benchmark::State& state) {
    cinema::SearchState search;
    search.database = halyx_bench::LoadedCatalogue(static_cast<int>(state.range(0)));
    if (!search.database->Loaded() ||
        search.database->Projectors().size() < static_cast<std::size_t>(state.range(0))) {
        state.SkipWithError("the catalogue did not load");
        return;
    }
    cinema::ResultsTableArea table;
    table.SetSize(720, 560);
    std::size_t i = 0;
    for (auto _ : state) {
        cinema::RunSearchQuery(search, LineAt(i++));
        cinema::RefreshResults(search, false);
        table.SetData(search.resultsTable, search.resultsTable.indent);
        if (!table.RedrawArea()) {
            state.SkipWithError("the table did not draw");
            break;
        }
    }
}
BENCHMARK(BM_KeystrokeQueryRowsAndTable)
    ->Apply(ModelCounts)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(halyx_bench::Repetitions());

void BM_KeystrokeWholeWindow(benchmark::State& state) {
    common_ketra::ProjectorDatabaseCache::Instance().SetCandidates(
        {halyx_bench::Catalogue(static_cast<int>(state.range(0))).file});
    cinema::SearchDialog dialog;
    if (!dialog.Open(cinema::DLG_TYPE::ASYNC, cinema::kSearchCommandId, -1, -1, cinema::kSearchWindowWidth,
                     cinema::kSearchWindowHeight) ||
        !dialog.state.databaseAvailable) {
        state.SkipWithError("the window did not open on the catalogue");
        return;
    }
    cinema::BaseBitmap picture;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t at = i++ % kTyped.size();
        // A new round of typing starts from the emptied field.
        if (at == 0) dialog.SetString(cinema::kSearchTextField, cinema::String());
        dialog.TypeText(cinema::kSearchTextField, cinema::String(kTyped.substr(at, 1)));
        if (!dialog.DrawDialog(picture)) {
            state.SkipWithError("the window did not draw");
            break;
        }
    }
    dialog.Close();
}
BENCHMARK(BM_KeystrokeWholeWindow)
    ->Apply(ModelCounts)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(halyx_bench::Repetitions());

void BM_KeystrokeQueryAlone(benchmark::State& state) {
    cinema::SearchState search;
    search.database = halyx_bench::LoadedCatalogue(static_cast<int>(state.range(0)));
    if (!search.database->Loaded() ||
        search.database->Projectors().size() < static_cast<std::size_t>(state.range(0))) {
        state.SkipWithError("the catalogue did not load");
        return;
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cinema::RunSearchQuery(search, LineAt(i++)));
    }
}
BENCHMARK(BM_KeystrokeQueryAlone)
    ->Apply(ModelCounts)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(halyx_bench::Repetitions());

}  // namespace

int main(int argc, char** argv) {
    std::vector<halyx_bench::Ratio> ratios;
    std::vector<halyx_bench::TimeGoal> goals;
    for (const int models : {1000, 10000}) {
        if (models > 1000 && halyx_bench::Brief()) break;
        const std::string n = "/" + std::to_string(models);
        const std::string of = ", " + std::string(models == 1000 ? "1 000" : "10 000") + " models";
        ratios.push_back({"Keystroke (query, rows, table draw) / query alone" + of,
                          "BM_KeystrokeQueryRowsAndTable" + n, "BM_KeystrokeQueryAlone" + n, 0.0});
        ratios.push_back({"Keystroke (whole window drawn) / query alone" + of, "BM_KeystrokeWholeWindow" + n,
                          "BM_KeystrokeQueryAlone" + n, 0.0});
        goals.push_back(
            {"One keystroke: query, rows and table draw" + of, "BM_KeystrokeQueryRowsAndTable" + n, 16e-3});
        goals.push_back(
            {"One keystroke in the whole window, drawn" + of, "BM_KeystrokeWholeWindow" + n, 16e-3});
    }
    return halyx_bench::RunWithRatios(argc, argv, ratios, goals);
}
