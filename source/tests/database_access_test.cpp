/*
 * Checks access to the projector catalogue through the process-wide cache: acquiring it, asking
 * for its path, preloading lens models and logging failed loads. Each test points the cache at its
 * own candidate files, acquires the catalogue and finally sets an empty candidate list, because
 * the singleton outlives the test. Prefetching runs on a detached thread, so the tests poll the
 * catalogue's load counter before they look at results. The last test uses the catalogue that
 * ships in the assembled plugin instead of a small one built with SQLite.
 */
#include "database_access.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <thread>

#include "db/database_cache.h"
#include "db/database_manifest.h"
#include "host/output.h"
#include "halyx_build_paths.h"

namespace cinema {
namespace {

// A small catalogue with one projector whose three lenses use two models; the folder is removed afterwards.
class CatalogueFolder {
public:
    // The process id keeps test processes running side by side out of each other's folder. Within
    // one process the path is the same for each test, so the destructor has to clear it before the
    // next one creates its tables.
    CatalogueFolder() {
        path_ = std::filesystem::temp_directory_path() / ("halyx-access-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path_);
        sqlite3* db = nullptr;
        sqlite3_open((path_ / "projectors.db").c_str(), &db);
        sqlite3_exec(db,
                     "CREATE TABLE Projectors (IdProjector INTEGER, IdBrand INTEGER, Label TEXT, Ref TEXT);"
                     "CREATE TABLE Lenses (IdLens INTEGER, Ref TEXT, Label TEXT, Model3DName TEXT, IdBrand INTEGER,"
                     " Weight REAL, IdPbrMaterial INTEGER);"
                     "CREATE TABLE Relations (IdProjector INTEGER, IdLens INTEGER, CommercialRatioMin REAL,"
                     " CommercialRatioMax REAL, FormulaRatioLWSW TEXT, FormulaRatioLTSW TEXT, FormulaRatioLWL TEXT,"
                     " FormulaRatioLTL TEXT, ImageCirclePolygon TEXT, IsDefault INTEGER, CenterLensX REAL,"
                     " CenterLensY REAL);"
                     "CREATE TABLE Model3D (Model3DName TEXT, FileFormat TEXT, ModelFile BLOB);"
                     "INSERT INTO Projectors VALUES (1, 1, 'P', 'P');"
                     "INSERT INTO Lenses (IdLens, Label, Model3DName) VALUES (10, 'a', 'm1'), (11, 'b', 'm2'),"
                     " (12, 'c', 'm1');"
                     "INSERT INTO Relations (IdProjector, IdLens) VALUES (1, 10), (1, 11), (1, 12);"
                     "INSERT INTO Model3D VALUES ('m1', 'json', '{\"nodes\": [{\"name\": \"Dir\"}]}'),"
                     " ('m2', 'json', '{\"nodes\": [{\"name\": \"BoxOrigin\"}]}');",
                     nullptr, nullptr, nullptr);
        // Closed before the constructor returns, so the cache opens a finished file that this
        // connection no longer holds.
        sqlite3_close(db);
    }
    ~CatalogueFolder() { std::filesystem::remove_all(path_); }
    std::filesystem::path file() const { return path_ / "projectors.db"; }

private:
    std::filesystem::path path_;
};

// Waits for the detached prefetch thread to have loaded `count` models into the catalogue's geometry cache.
bool WaitForLoads(const common_ketra::ProjectorDatabase& db, int count) {
    // Up to 2000 waits of 5 ms give the thread at least ten seconds. The final comparison then
    // tells success from a timeout.
    for (int i = 0; i < 2000 && db.GeometryCache().Loads() < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return db.GeometryCache().Loads() >= count;
}

TEST(DatabaseAccess, AcquireAndPathFollowTheCache) {
    CatalogueFolder folder;
    common_ketra::ProjectorDatabaseCache::Instance().SetCandidates({folder.file()});
    const auto db = AcquireProjectorDatabase();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->Lenses().size(), 3u);
    EXPECT_EQ(ProjectorDatabasePath(), folder.file());
    // An empty candidate list makes the next acquisition return null, even though the test still
    // holds the earlier catalogue.
    common_ketra::ProjectorDatabaseCache::Instance().SetCandidates({});
    EXPECT_EQ(AcquireProjectorDatabase(), nullptr);
    EXPECT_TRUE(ProjectorDatabasePath().empty());
}

TEST(DatabaseAccess, PrefetchLoadsTheOtherLensModelsOncePerCatalogue) {
    CatalogueFolder folder;
    common_ketra::ProjectorDatabaseCache& cache = common_ketra::ProjectorDatabaseCache::Instance();
    cache.SetCandidates({folder.file()});
    const auto db = AcquireProjectorDatabase();
    ASSERT_NE(db, nullptr);
    // Lens 10 is mounted: its model m1 is still loaded for lens 12, and m2 for lens 11.
    PrefetchProjectorModels(1, 10);
    // Three lenses but two loads: lenses 10 and 12 share m1, so the model is loaded once for both.
    ASSERT_TRUE(WaitForLoads(*db, 2));
    EXPECT_NE(db->ModelGeometry("m1"), nullptr);
    EXPECT_NE(db->ModelGeometry("m2"), nullptr);
    EXPECT_FALSE(cache.MarkPrefetched(1));  // already marked: a second prefetch starts nothing
    // No relation names projector 0, so there is no lens model to load.
    PrefetchProjectorModels(0, 0);

    // After a reload the projector is prefetched again, into the new catalogue.
    cache.Reset();
    const auto reloaded = AcquireProjectorDatabase();
    ASSERT_NE(reloaded, nullptr);
    // Since the old catalogue is still held, its address cannot be reused, and a different pointer
    // proves a fresh load.
    ASSERT_NE(reloaded, db);
    PrefetchProjectorModels(1, 11);
    // With lens 11 mounted, the others are 10 and 12. Both use m1, so a single load is enough.
    ASSERT_TRUE(WaitForLoads(*reloaded, 1));
    // Still 2: the two ModelGeometry calls were answered from the cache, and the second prefetch
    // went into the new catalogue.
    EXPECT_EQ(db->GeometryCache().Loads(), 2);
    cache.SetCandidates({});
}

TEST(DatabaseAccess, FailedLoadsAreLoggedOnceOnTheDiagnosticConsole) {
    CatalogueFolder folder;
    ConfigureDatabaseAccess();
    // Drops whatever was captured so far, including during configuration, so the count below
    // covers just the two acquisitions.
    maxon::ClearCapturedOutput();
    const std::filesystem::path enc = folder.file().parent_path() / "projectors.db.enc";
    {
        std::FILE* f = std::fopen(enc.c_str(), "wb");
        std::fputs("not a catalogue, and no key to decipher it", f);
        std::fclose(f);
    }
    // The readable projectors.db in the same folder is not a candidate, so the load has nothing to
    // fall back on and must fail.
    common_ketra::ProjectorDatabaseCache::Instance().SetCandidates({enc});
    EXPECT_EQ(AcquireProjectorDatabase(), nullptr);
    // The repeated attempt fails again but must not add a second line to the console.
    EXPECT_EQ(AcquireProjectorDatabase(), nullptr);
    int lines = 0;
    for (const std::string& line : maxon::CapturedLines(maxon::OutputChannel::Diagnostic)) {
        // Matching on the full path leaves out diagnostics about other things.
        if (line.find(enc.string()) != std::string::npos) ++lines;
    }
    EXPECT_EQ(lines, 1);
    common_ketra::ProjectorDatabaseCache::Instance().SetCandidates({});
}

}  // namespace
}  // namespace cinema

namespace cinema {
namespace {

TEST(DatabaseAccess, TheAssembledPluginRootShipsAVerifiedCatalogue) {
    const std::filesystem::path root = HALYX_TEST_PLUGIN_ROOT;
    const std::filesystem::path shipped = root / "modules/common_ketra/data/db/projectors.db.enc";
    std::string message;
    // The message is filled in by the check and printed on failure, so a mismatch between manifest
    // and catalogue explains itself.
    EXPECT_TRUE(common_ketra::VerifyDatabaseFile(root / "modules/common_ketra/data/db/projectors.manifest", shipped,
                                                 &message))
        << message;
    // With nothing but the plugin root, the cache finds and loads it.
    common_ketra::ProjectorDatabaseCache::Instance().SetCandidates({shipped});
    const auto db = AcquireProjectorDatabase();
    ASSERT_NE(db, nullptr);
    // Lower bounds, so the shipped catalogue can grow without a change here.
    EXPECT_GE(db->Brands().size(), 5u);
    EXPECT_GE(db->Projectors().size(), 30u);
    EXPECT_FALSE(db->Manifest().version.empty());
    EXPECT_EQ(ProjectorDatabasePath(), shipped);
    common_ketra::ProjectorDatabaseCache::Instance().SetCandidates({});
}

}  // namespace
}  // namespace cinema
