// Lot "L8"'s sweep "DbScan" over the shared cache holding the 1 000-model catalogue: auto names of every
// projector and lens, image-ratio texts, one brand catalogue per probed brand, and the fixed sample grids.
// The reference is a copy of the sweep's own finished answer, made and freed: the JSON values it must hand
// over, with nothing computed. Goal: the sweep at most 1.5 times that copy, so that its own work stays small
// beside the answer. Beside them a plain loop over the same rows (each projector with its brand label and
// the labels of its lenses, then one pass over every projector per probed brand), printed without a goal.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/database_cache.h"
#include "db/projector_database.h"
#include "function_catalogue/generator_lot_l8.h"
#include "function_catalogue/lot_l8.h"
#include "host/plugins.h"
#include "large_catalogue.h"
#include "projector/record/row_state.h"
#include "ratio_reporter.h"

namespace {

using common_ketra::ProjectorDatabase;

// The large catalogue in the shared cache, and the scene hook that keeps the group names.
std::shared_ptr<ProjectorDatabase> UseLargeCatalogue() {
    common_ketra::ProjectorDatabaseCache::Instance().SetCandidates({halyx_bench::Catalogue().file});
    cinema::PluginRegistry::Instance().Clear();
    cinema::RegisterSceneHookPlugin(cinema::kProjectorSceneHookId, "Projector Interaction", 0, nullptr, 3000,
                                    0);
    return common_ketra::ProjectorDatabaseCache::Instance().Acquire();
}

void BM_DbScanOnTheLargeCatalogue(benchmark::State& state) {
    const std::shared_ptr<ProjectorDatabase> database = UseLargeCatalogue();
    if (!database) {
        state.SkipWithError("the catalogue does not load");
        return;
    }
    for (auto _ : state) {
        const nlohmann::json answer = cinema::ParityLotL8("DbScan", nlohmann::json::object());
        if (answer.at("db").at("projectors").size() != 1000) {
            state.SkipWithError("the sweep does not list the 1 000 models");
            break;
        }
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_DbScanOnTheLargeCatalogue)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(halyx_bench::Repetitions());

// The catalogue scan alone, the part of the sweep that grows with the catalogue.
void BM_DbScanPgOnTheLargeCatalogue(benchmark::State& state) {
    const std::shared_ptr<ProjectorDatabase> database = UseLargeCatalogue();
    if (!database) {
        state.SkipWithError("the catalogue does not load");
        return;
    }
    for (auto _ : state) {
        nlohmann::json answer;
        cinema::GeneratorLotL8(answer, "DbScanPg", nlohmann::json::object(), database.get());
        if (answer.at("projectors").size() != 1000) {
            state.SkipWithError("the scan does not list the 1 000 models");
            break;
        }
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_DbScanPgOnTheLargeCatalogue)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(halyx_bench::Repetitions());

// The reference: a copy of one sweep's answer made and freed, the same values allocated one by one without
// computing any of them.
void BM_CopyOfTheAnswer(benchmark::State& state) {
    const std::shared_ptr<ProjectorDatabase> database = UseLargeCatalogue();
    if (!database) {
        state.SkipWithError("the catalogue does not load");
        return;
    }
    const nlohmann::json answer = cinema::ParityLotL8("DbScan", nlohmann::json::object());
    for (auto _ : state) {
        nlohmann::json copy = answer;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyOfTheAnswer)->Unit(benchmark::kMillisecond)->Repetitions(halyx_bench::Repetitions());

void BM_LoopOverTheSameRows(benchmark::State& state) {
    const std::shared_ptr<ProjectorDatabase> database = UseLargeCatalogue();
    if (!database) {
        state.SkipWithError("the catalogue does not load");
        return;
    }
    for (auto _ : state) {
        std::vector<std::string> names;
        names.reserve(database->Projectors().size() * 11);
        for (const common_ketra::ProjectorRecord& p : database->Projectors()) {
            const common_ketra::LookupRow* brand = database->FindBrand(p.IdBrand);
            const std::string head = (brand ? brand->Label + " " : std::string()) + p.Label;
            names.push_back(head);
            for (const common_ketra::LensRecord* lens : database->LensesOfProjector(p.IdProjector)) {
                names.push_back(head + " \u2013 " + lens->Label);
            }
        }
        std::vector<std::int32_t> probed = {0, -1, 999999};
        for (const common_ketra::LookupRow& brand : database->Brands()) probed.push_back(brand.Id);
        std::vector<std::int32_t> models;
        for (const std::int32_t id_brand : probed) {
            models.clear();
            for (const common_ketra::ProjectorRecord& p : database->Projectors()) {
                if (p.IdBrand == id_brand) models.push_back(p.IdProjector);
            }
            benchmark::DoNotOptimize(models.data());
        }
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(BM_LoopOverTheSameRows)->Unit(benchmark::kMillisecond)->Repetitions(halyx_bench::Repetitions());

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(argc, argv,
                                      {{"L8 DbScan on 1 000 models / a copy of its answer",
                                        "BM_DbScanOnTheLargeCatalogue", "BM_CopyOfTheAnswer", 1.5},
                                       {"L8 DbScan on 1 000 models / loop over the same rows",
                                        "BM_DbScanOnTheLargeCatalogue", "BM_LoopOverTheSameRows", 0.0},
                                       {"L8 DbScanPg alone / loop over the same rows",
                                        "BM_DbScanPgOnTheLargeCatalogue", "BM_LoopOverTheSameRows", 0.0},
                                       {"a copy of the answer / loop over the same rows",
                                        "BM_CopyOfTheAnswer", "BM_LoopOverTheSameRows", 0.0}});
}
