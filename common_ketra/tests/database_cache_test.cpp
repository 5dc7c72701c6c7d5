#include "db/database_cache.h"

#include <gtest/gtest.h>

#include "db/database_files.h"

namespace common_ketra {
namespace {

TEST(DatabaseFiles, FileSetAndManifestPath) {
    const std::filesystem::path folder = "/opt/plugin/modules/common_ketra/data/db";
    const DatabaseFileSet set = DatabaseFileSet::InDirectory(folder);
    EXPECT_EQ(set.database_path, folder / "projectors.db.enc");
    EXPECT_EQ(set.manifest_path, folder / "projectors.manifest");
    EXPECT_EQ(ManifestPathFor(set.database_path), set.manifest_path);
    EXPECT_EQ(ManifestPathFor("/data/other/projectors.db"), std::filesystem::path("/data/other/projectors.manifest"));
}

TEST(DatabaseCache, CandidatesAndPrefetchMarks) {
    ProjectorDatabaseCache& cache = ProjectorDatabaseCache::Instance();
    EXPECT_EQ(&cache, &ProjectorDatabaseCache::Instance());
    cache.SetCandidates({"/a/projectors.db.enc", "/b/projectors.db"});
    EXPECT_EQ(cache.Candidates(), (std::vector<std::filesystem::path>{"/a/projectors.db.enc", "/b/projectors.db"}));
    EXPECT_TRUE(cache.CurrentPath().empty());

    EXPECT_FALSE(cache.MarkPrefetched(0));
    EXPECT_FALSE(cache.MarkPrefetched(-3));
    EXPECT_TRUE(cache.MarkPrefetched(7));
    EXPECT_FALSE(cache.MarkPrefetched(7));
    cache.Reset();
    EXPECT_TRUE(cache.MarkPrefetched(7));
    // New candidates forget the prefetch marks too.
    cache.SetCandidates({});
    EXPECT_TRUE(cache.Candidates().empty());
    EXPECT_TRUE(cache.MarkPrefetched(7));
}

}  // namespace
}  // namespace common_ketra
