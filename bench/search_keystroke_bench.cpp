// Typing "lumens>=20000 zoom" into the search window over the 1 000 models of the large catalogue: each
// keystroke re-runs the query, rebuilds the result rows and redraws the results table at about its size in
// the 1240 x 860 window (720 x 560); and the same typed into the open window itself, its areas brought up to
// date and the whole window drawn; both beside the query alone. One benchmark iteration is one keystroke.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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

void BM_KeystrokeQueryRowsAndTable(benchmark::State& state) {
    cinema::SearchState search;
    search.database = halyx_bench::LoadedCatalogue();
    cinema::ResultsTableArea table;
    table.SetSize(720, 560);
    std::size_t i = 0;
    for (auto _ : state) {
        cinema::RunSearchQuery(search, LineAt(i++));
        cinema::RefreshResults(search, false);
        table.SetData(search.resultsTable, search.resultsTable.indent);
        if (!table.RedrawArea()) state.SkipWithError("the table did not draw");
    }
}
BENCHMARK(BM_KeystrokeQueryRowsAndTable)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(halyx_bench::kRepetitions);

void BM_KeystrokeWholeWindow(benchmark::State& state) {
    common_ketra::ProjectorDatabaseCache::Instance().SetCandidates({halyx_bench::Catalogue().file});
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
        if (!dialog.DrawDialog(picture)) state.SkipWithError("the window did not draw");
    }
    dialog.Close();
}
BENCHMARK(BM_KeystrokeWholeWindow)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::kRepetitions);

void BM_KeystrokeQueryAlone(benchmark::State& state) {
    cinema::SearchState search;
    search.database = halyx_bench::LoadedCatalogue();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cinema::RunSearchQuery(search, LineAt(i++)));
    }
}
BENCHMARK(BM_KeystrokeQueryAlone)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"Keystroke (query, rows, table draw) / query alone, 1 000 models", "BM_KeystrokeQueryRowsAndTable",
          "BM_KeystrokeQueryAlone", 0.0},
         {"Keystroke (whole window drawn) / query alone, 1 000 models", "BM_KeystrokeWholeWindow",
          "BM_KeystrokeQueryAlone", 0.0}},
        {{"One keystroke: query, rows and table draw, 1 000 models", "BM_KeystrokeQueryRowsAndTable", 16e-3},
         {"One keystroke in the whole window, drawn, 1 000 models", "BM_KeystrokeWholeWindow", 16e-3}});
}
