// Loading a catalogue into ProjectorDatabase against the raw SQLite read of the same rows (the statements
// of the reader stepped through, every column read), on a 1 000-model catalogue and on the sample catalogue;
// a hit of the database cache and a finder, per operation.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "db/database_cache.h"
#include "db/projector_database.h"
#include "large_catalogue.h"
#include "ratio_reporter.h"

namespace {

using namespace common_ketra;
using halyx_bench::Catalogue;
using halyx_bench::LargeCatalogue;

// The statements the reader runs on a catalogue of the current layout (the light losses moved from the lenses
// to the relations).
const char* const kReaderStatements[] = {
    "PRAGMA user_version;",
    "SELECT IdBrand, Label FROM Brands ORDER BY Label",
    "SELECT IdChassisColor, Label FROM ChassisColor ORDER BY Label",
    "SELECT IdLensMounting, Label FROM LensMounting ORDER BY Label",
    "SELECT IdSerie, IdBrand, Label FROM Series ORDER BY Label",
    "SELECT IdChipTechnology, Label FROM ChipTechnology ORDER BY Label",
    "SELECT IdLampType, Label FROM LampType ORDER BY Label",
    "SELECT IdLensType, Label FROM LensType ORDER BY Label",
    "SELECT IdAccessoryType, Label FROM AccessoryType ORDER BY Label",
    "SELECT IdProjector, IdBrand, Label, Ref, MatrixH, MatrixV, Width, Height, Depth, Model3DName, "
    "StackMaxWNF, "
    "IdChipTechnology, ChipSizeD, IdLampType, LumensNormalISO, LumensNormalANSI, LumensEcoISO, "
    "LumensEcoANSI, "
    "ImageRatioH, ImageRatioV, Weight, PowerNormal220, PowerEco220, HasQuadPixelDrive, IdPbrMaterial, "
    "RefreshRate, "
    "ContrastRatio, VInclination, HInclination, PowerStrike220, ChipSizeL, StackHeightWNF, IdChassisColor, "
    "IdLensMounting, IdSerie FROM Projectors ORDER BY Ref",
    "SELECT IdLens, Ref, Label, Model3DName, IdBrand, Weight, IdPbrMaterial, IdLensType, MinFValue, "
    "MaxFValue "
    "FROM Lenses ORDER BY COALESCE(Ref, Label)",
    "SELECT IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax, FormulaRatioLWSW, FormulaRatioLTSW, "
    "FormulaRatioLWL, FormulaRatioLTL, ImageCirclePolygon, IsDefault, CenterLensX, CenterLensY, "
    "PriorityLensesRange, LuminosityLossW, LuminosityLossT FROM Relations ORDER BY IdProjector, IdLens",
    "SELECT IdAccessory, Label, Ref, IdAccessoryType, IdBrand, Model3DName, IdPbrMaterial, Weight FROM "
    "Accessories ORDER BY Label",
    "SELECT IdProjector, IdLens, IdAccessory FROM RelationAccessories ORDER BY IdProjector, IdLens, "
    "IdAccessory",
    "SELECT IdProjector, IdAccessory FROM ProjectorAccessories ORDER BY IdProjector, IdAccessory",
    "SELECT IdFrameType, Label FROM FrameType ORDER BY IdFrameType",
    "SELECT IdAccessory, IdFrameType, StackMaxTableMount, StackMaxCeilingMount, StackHeight FROM "
    "AccessoryFrame "
    "ORDER BY IdAccessory",
    "SELECT IdProjector, IdLens, IdAccessory, ConflictType FROM RelationAccessoryConflict ORDER BY "
    "IdProjector, IdLens, IdAccessory",
    "SELECT IdPbrMaterial, Label, AlbedoTextureId, AlbedoColor, NormalTextureId, RoughnessTextureId, "
    "RoughnessValue, MetalnessTextureId, MetalnessValue, OcclusionTextureId, EmissiveTextureId, "
    "EmissiveColor, EmissiveIntensity FROM PbrMaterial ORDER BY IdPbrMaterial",
    "SELECT Model3DName, SlotIndex, SlotName, IdPbrMaterial, IdPbrMaterialOn FROM Model3DMaterial ORDER BY "
    "Model3DName, SlotIndex",
};

// Opens the plain file read-only and reads every column of every row of the reader's statements; answers
// the number of rows, or -1 when a statement does not prepare.
std::int64_t RawRead(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when the open fails, and that handle still has to be
        // closed; closing a null one does nothing.
        sqlite3_close(db);
        return -1;
    }
    std::int64_t rows = 0;
    // The values read are folded into one number purely to give every read a use; the total has no
    // meaning of its own.
    std::int64_t sum = 0;
    for (const char* sql : kReaderStatements) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
            // A failed prepare leaves no statement to finalize, so leaving the loop here leaks
            // nothing. The rows counted so far are dropped for -1, and the connection is still
            // closed below.
            rows = -1;
            break;
        }
        const int columns = sqlite3_column_count(s);
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++rows;
            for (int i = 0; i < columns; ++i) {
                // The stored type is asked for each value, not once per column, because SQLite
                // lets a column hold different types from row to row. Each value is then fetched
                // in its own type, which spares a conversion that would add to the time. A NULL
                // takes the default branch and adds nothing.
                switch (sqlite3_column_type(s, i)) {
                    case SQLITE_INTEGER:
                        sum += sqlite3_column_int64(s, i);
                        break;
                    case SQLITE_FLOAT:
                        sum += static_cast<std::int64_t>(sqlite3_column_double(s, i));
                        break;
                    case SQLITE_TEXT:
                        // The text is fetched before its byte count, the order SQLite advises, so
                        // the count belongs to the UTF-8 form just returned. The text "AB" adds 65
                        // + 2 = 67; an empty text is still terminated, so it adds 0 + 0.
                        sum += sqlite3_column_text(s, i)[0] + sqlite3_column_bytes(s, i);
                        break;
                    default:
                        break;
                }
            }
        }
        // Each statement is finalized before the next is prepared; sqlite3_close refuses to close
        // a connection that still has open statements.
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    benchmark::DoNotOptimize(sum);
    return rows;
}

// Every pass constructs, loads and destroys its own database object, so no pass gains from rows an
// earlier one holds, and the release of the records is timed too. The projector count guards
// against timing a load that succeeded but brought in a different catalogue than expected.
void Load(const std::filesystem::path& file, std::size_t projectors, benchmark::State& state) {
    for (auto _ : state) {
        ProjectorDatabase db(file);
        if (!db.Load() || db.Projectors().size() != projectors) state.SkipWithError("catalogue did not load");
        // One lookup follows each load and is part of the timed pass; its answer is kept from
        // being optimised away but not checked.
        benchmark::DoNotOptimize(db.FindRelation(500, 1));
    }
}

void Read(const std::filesystem::path& file, benchmark::State& state) {
    for (auto _ : state) {
        if (RawRead(file) <= 0) state.SkipWithError("catalogue did not read");
    }
}

void BM_LoadThousandModelCatalogue(benchmark::State& state) {
    // Catalogue() is evaluated as an argument, before the timed loop starts, so whatever it costs
    // stays out of the figure. The 1000 has to match the number of projectors in that catalogue,
    // or the run is reported as an error.
    Load(Catalogue().file, 1000, state);
}
BENCHMARK(BM_LoadThousandModelCatalogue)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(halyx_bench::Repetitions());

void BM_RawReadThousandModelCatalogue(benchmark::State& state) {
    Read(Catalogue().file, state);
}
BENCHMARK(BM_RawReadThousandModelCatalogue)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(halyx_bench::Repetitions());

// The sample catalogue the build makes (a plain file).
void BM_LoadSampleCatalogue(benchmark::State& state) {
    // An untimed load first finds how many projectors the sample holds, so the check in Load needs
    // no fixed number and keeps working when the sample changes.
    ProjectorDatabase probe(DefaultDatabasePath());
    if (!probe.Load()) {
        state.SkipWithError("sample catalogue did not load");
        return;
    }
    Load(DefaultDatabasePath(), probe.Projectors().size(), state);
}
BENCHMARK(BM_LoadSampleCatalogue)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::Repetitions());

void BM_RawReadSampleCatalogue(benchmark::State& state) {
    Read(DefaultDatabasePath(), state);
}
BENCHMARK(BM_RawReadSampleCatalogue)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::Repetitions());

void BM_DatabaseCacheHit(benchmark::State& state) {
    const LargeCatalogue& c = Catalogue();
    ProjectorDatabaseCache& cache = ProjectorDatabaseCache::Instance();
    cache.SetCandidates({c.file});
    // The first Acquire after the candidates are set is made outside the loop, so the cost of
    // bringing the catalogue in is not counted as a hit.
    if (!cache.Acquire()) state.SkipWithError("catalogue did not load");
    for (auto _ : state) benchmark::DoNotOptimize(cache.Acquire());
}
BENCHMARK(BM_DatabaseCacheHit)->Unit(benchmark::kMicrosecond);

// The database is loaded once, untimed, and the loop then measures the finder alone.
void BM_LensesOfProjector(benchmark::State& state) {
    ProjectorDatabase db(Catalogue().file);
    db.Load();
    std::int32_t id = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.LensesOfProjector(id));
        // The ids run through 1 to 1000 and start again, so the figure is an average over many
        // projectors and not one repeated lookup: 999 gives 999 + 1 = 1000, and 1000 gives 0 + 1 =
        // 1.
        id = id % 1000 + 1;
    }
}
BENCHMARK(BM_LensesOfProjector);

}  // namespace

int main(int argc, char** argv) {
    // The ratios find their benchmarks by name. None of the benchmarks here sets a name of its
    // own, so these strings must equal the function names given to BENCHMARK, and renaming a
    // function means changing its string too. The cache hit and the finder take part in no ratio.
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"Load / raw read, 1 000 models, 8 000 relations", "BM_LoadThousandModelCatalogue",
          "BM_RawReadThousandModelCatalogue", 1.5},
         {"Load / raw read, sample catalogue", "BM_LoadSampleCatalogue", "BM_RawReadSampleCatalogue", 1.1}});
}
