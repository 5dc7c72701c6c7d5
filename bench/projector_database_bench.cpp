// Loading a 1 000-model catalogue into ProjectorDatabase, and a hit of the database cache, per operation.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "db/database_cache.h"
#include "db/database_writer.h"
#include "db/projector_database.h"

namespace {

using namespace common_ketra;

// 1 000 projectors of 10 brands, 200 lenses, 8 lenses per projector, 2 accessories per projector.
struct LargeCatalogue {
    std::filesystem::path folder;
    std::filesystem::path file;

    LargeCatalogue() {
        folder = std::filesystem::temp_directory_path() / ("halyx-db-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        file = folder / "projectors.db";
        DatabaseWriter w(file);
        w.MigrateDatabaseSchema();
        w.CreateCatalogueTables();
        w.BeginTransaction();
        for (int b = 1; b <= 10; ++b) w.UpsertBrand(b, "Brand " + std::to_string(b));
        for (int l = 1; l <= 200; ++l) {
            LensRecord lens;
            lens.Ref = "L" + std::to_string(l);
            lens.Label = "Zoom lens " + std::to_string(l);
            lens.Model3DName = "lens-" + std::to_string(l % 7);
            lens.IdBrand = 1 + l % 10;
            w.UpsertLens(l, lens);
        }
        for (int p = 1; p <= 1000; ++p) {
            ProjectorRecord projector;
            projector.IdBrand = 1 + p % 10;
            projector.Label = "Model " + std::to_string(p);
            projector.Ref = "M" + std::to_string(100000 + p);
            projector.MatrixH = 1920;
            projector.MatrixV = 1200;
            projector.LumensNormalISO = 3000 + 30 * p;
            projector.Model3DName = "body-" + std::to_string(p % 11);
            projector.IdChipTechnology = "1";
            w.UpsertProjector(p, projector);
            for (int k = 0; k < 8; ++k) {
                RelationRecord r;
                r.IdProjector = p;
                r.IdLens = 1 + (p * 7 + k * 23) % 200;
                r.CommercialRatioMin = 0.8 + 0.3 * k;
                r.CommercialRatioMax = 1.2 + 0.4 * k;
                r.FormulaRatioLWSW = "1,2+0,05/SW";
                r.FormulaRatioLTSW = "2+0,05/SW";
                r.ImageCirclePolygon = R"([{"x":-1,"y":-1},{"x":1,"y":-1},{"x":1,"y":1},{"x":-1,"y":1}])";
                r.IsDefault = k == 0;
                r.PriorityLensesRange = k;
                w.UpsertRelation(r);
            }
        }
        for (int a = 1; a <= 50; ++a) {
            AccessoryRecord accessory;
            accessory.Label = "Accessory " + std::to_string(a);
            w.UpsertAccessory(a, accessory);
        }
        for (int p = 1; p <= 1000; ++p) {
            w.UpsertProjectorAccessory({p, 1 + p % 50});
            w.UpsertProjectorAccessory({p, 1 + (p + 25) % 50});
        }
        w.CommitTransaction();
        w.LeaveWriteAheadLog();
    }
    ~LargeCatalogue() { std::filesystem::remove_all(folder); }
};

const LargeCatalogue& Catalogue() {
    static LargeCatalogue catalogue;
    return catalogue;
}

void BM_LoadThousandModelCatalogue(benchmark::State& state) {
    const LargeCatalogue& c = Catalogue();
    for (auto _ : state) {
        ProjectorDatabase db(c.file);
        if (!db.Load() || db.Projectors().size() != 1000) state.SkipWithError("catalogue did not load");
        benchmark::DoNotOptimize(db.FindRelation(500, 1));
    }
}
BENCHMARK(BM_LoadThousandModelCatalogue)->Unit(benchmark::kMillisecond);

void BM_DatabaseCacheHit(benchmark::State& state) {
    const LargeCatalogue& c = Catalogue();
    ProjectorDatabaseCache& cache = ProjectorDatabaseCache::Instance();
    cache.SetCandidates({c.file});
    if (!cache.Acquire()) state.SkipWithError("catalogue did not load");
    for (auto _ : state) benchmark::DoNotOptimize(cache.Acquire());
}
BENCHMARK(BM_DatabaseCacheHit)->Unit(benchmark::kMicrosecond);

void BM_LensesOfProjector(benchmark::State& state) {
    ProjectorDatabase db(Catalogue().file);
    db.Load();
    std::int32_t id = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.LensesOfProjector(id));
        id = id % 1000 + 1;
    }
}
BENCHMARK(BM_LensesOfProjector);

}  // namespace
