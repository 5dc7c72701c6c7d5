#include "db/database_cache.h"

#include <gtest/gtest.h>

#include "catalogue_fixture.h"
#include "db/database_connection.h"
#include "db/database_files.h"
#include "db/database_key_holder.h"
#include "db/projector_database.h"

namespace common_ketra {
namespace {

using testing::ScratchFolder;

TEST(DatabaseFiles, FileSetAndManifestPath) {
    const std::filesystem::path folder = "/opt/plugin/modules/common_ketra/data/db";
    const DatabaseFileSet set = DatabaseFileSet::InDirectory(folder);
    EXPECT_EQ(set.database_path, folder / "projectors.db.enc");
    EXPECT_EQ(set.manifest_path, folder / "projectors.manifest");
    EXPECT_EQ(ManifestPathFor(set.database_path), set.manifest_path);
    EXPECT_EQ(ManifestPathFor("/data/other/projectors.db"),
              std::filesystem::path("/data/other/projectors.manifest"));
}

class DatabaseCache : public ::testing::Test {
protected:
    void SetUp() override {
        DatabaseKeyHolder::Instance().Clear();
        cache_.SetCandidates({});
        logged_ = std::make_shared<std::vector<std::string>>();
        auto logged = logged_;
        cache_.SetLoadLogger([logged](const std::string& line) { logged->push_back(line); });
    }
    void TearDown() override {
        cache_.SetLoadLogger(nullptr);
        cache_.SetCandidates({});
        DatabaseKeyHolder::Instance().Clear();
    }

    ProjectorDatabaseCache& cache_ = ProjectorDatabaseCache::Instance();
    std::shared_ptr<std::vector<std::string>> logged_;
    ScratchFolder folder_;
};

TEST_F(DatabaseCache, CandidateSelection) {
    std::filesystem::create_directories(folder_ / "folder.db");
    for (int version : {500, 2000})
        testing::RunSql(folder_ / ("v" + std::to_string(version) + ".db"),
                        "PRAGMA user_version=" + std::to_string(version) + ";");
    testing::RunSql(folder_ / "zero.db", "CREATE TABLE t(x);");
    testing::RunSql(folder_ / "v1010.db", "PRAGMA user_version=1010;");
    testing::WriteBytes(folder_ / "projectors.db.enc", testing::RandomBytes(256));

    EXPECT_EQ(TestDatabaseSchema(folder_ / "zero.db"), kSchemaSupported);
    EXPECT_EQ(TestDatabaseSchema(folder_ / "v1010.db"), kSchemaSupported);
    EXPECT_EQ(TestDatabaseSchema(folder_ / "v2000.db"), kSchemaUnsupported);
    EXPECT_EQ(TestDatabaseSchema(folder_ / "projectors.db.enc"), kSchemaUndetermined);
    EXPECT_FALSE(IsDatabaseSchemaUsable(folder_ / "v500.db"));
    EXPECT_TRUE(IsDatabaseSchemaUsable(folder_ / "projectors.db.enc"));

    const std::vector<std::filesystem::path> skipped = {"", folder_ / "absent.db", folder_ / "folder.db",
                                                        folder_ / "v500.db", folder_ / "v2000.db"};
    EXPECT_EQ(SelectDatabaseCandidate(skipped), std::nullopt);
    auto with = [&](const std::filesystem::path& last) {
        std::vector<std::filesystem::path> list = skipped;
        list.push_back(last);
        list.push_back(folder_ / "v1010.db");
        return SelectDatabaseCandidate(list);
    };
    EXPECT_EQ(with(folder_ / "zero.db"), folder_ / "zero.db");
    EXPECT_EQ(with(folder_ / "projectors.db.enc"), folder_ / "projectors.db.enc");
}

TEST_F(DatabaseCache, ReusesWhileTheFileIsUnchangedAndReloadsAfterItChanges) {
    EXPECT_EQ(cache_.Acquire(), nullptr);  // no candidates
    EXPECT_TRUE(cache_.CurrentPath().empty());

    const auto file = folder_ / "projectors.db";
    testing::CreateSmallCatalogue(file);
    cache_.SetCandidates({folder_ / "absent.db.enc", file});
    const std::shared_ptr<ProjectorDatabase> first = cache_.Acquire();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache_.CurrentPath(), file);
    EXPECT_EQ(cache_.Acquire(), first);
    EXPECT_EQ(cache_.Acquire(), first);

    // A new write time loads a new catalogue; the reader holding the old one keeps a valid catalogue.
    testing::RunSql(file, "UPDATE Projectors SET Label = 'Renamed' WHERE IdProjector = 1;");
    testing::ShiftWriteTime(file, 10);
    const std::shared_ptr<ProjectorDatabase> second = cache_.Acquire();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->FindProjector(1)->Label, "Renamed");
    EXPECT_EQ(first->FindProjector(1)->Label, "AX-10");
    EXPECT_EQ(cache_.Acquire(), second);

    // A reset forgets it; so do new candidates.
    cache_.Reset();
    EXPECT_TRUE(cache_.CurrentPath().empty());
    const auto third = cache_.Acquire();
    EXPECT_NE(third, second);
    EXPECT_EQ(third->Projectors().size(), 3u);
    cache_.SetCandidates({folder_ / "absent.db"});
    EXPECT_EQ(cache_.Acquire(), nullptr);
    EXPECT_TRUE(cache_.CurrentPath().empty());
    EXPECT_TRUE(logged_->empty());
}

// Within an evaluation pass the file is checked once, by the first acquire: a change during the pass is seen
// by the next pass, or by any acquire outside passes; passes may nest; a reset within a pass loads afresh.
TEST_F(DatabaseCache, AnEvaluationPassChecksTheFileOnce) {
    const auto file = folder_ / "projectors.db";
    testing::CreateSmallCatalogue(file);
    cache_.SetCandidates({file});
    const auto first = cache_.Acquire();
    ASSERT_NE(first, nullptr);
    std::filesystem::path path;
    std::int64_t time = 0;
    cache_.CurrentFile(path, time);
    EXPECT_EQ(path, file);
    EXPECT_NE(time, 0);

    cache_.BeginPass();
    EXPECT_EQ(cache_.Acquire(), first);
    testing::ShiftWriteTime(file, 10);
    EXPECT_EQ(cache_.Acquire(), first);  // answered from the pass's check
    cache_.BeginPass();                  // a nested pass is the same pass
    EXPECT_EQ(cache_.Acquire(), first);
    cache_.EndPass();
    EXPECT_EQ(cache_.Acquire(), first);
    cache_.EndPass();
    const auto second = cache_.Acquire();  // outside a pass the file is looked at
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    std::int64_t later = 0;
    EXPECT_TRUE(cache_.CurrentFile(path, later, second.get()));
    EXPECT_NE(later, time);
    // Asked for a catalogue it no longer holds, the cache says so (its time is not that catalogue's).
    EXPECT_FALSE(cache_.CurrentFile(path, later, first.get()));
    std::int64_t same = 0;
    EXPECT_TRUE(cache_.CurrentFileIs(file, same));
    EXPECT_EQ(same, later);
    EXPECT_FALSE(cache_.CurrentFileIs(folder_ / "other.db", same));

    cache_.BeginPass();  // the next pass checks anew: its first acquire finds the change
    testing::ShiftWriteTime(file, 10);
    const auto third = cache_.Acquire();
    EXPECT_NE(third, second);
    testing::ShiftWriteTime(file, 10);
    EXPECT_EQ(cache_.Acquire(), third);
    cache_.Reset();  // the updater's reset is never waited for
    const auto fourth = cache_.Acquire();
    ASSERT_NE(fourth, nullptr);
    EXPECT_NE(fourth, third);
    EXPECT_EQ(cache_.Acquire(), fourth);
    cache_.EndPass();
    cache_.EndPass();  // an end without its begin changes nothing
    testing::ShiftWriteTime(file, 10);
    EXPECT_NE(cache_.Acquire(), fourth);
    EXPECT_TRUE(logged_->empty());
}

// The generation a pass's check vouches for: none outside a pass or before its check, the same from pass
// to pass while the catalogue stays, another after a reload or a reset.
TEST_F(DatabaseCache, TheCheckedGenerationLastsAsLongAsTheCatalogue) {
    const auto file = folder_ / "projectors.db";
    testing::CreateSmallCatalogue(file);
    cache_.SetCandidates({file});
    const auto first = cache_.Acquire();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache_.CheckedGeneration(), 0u);  // outside a pass

    cache_.BeginPass();
    EXPECT_EQ(cache_.CheckedGeneration(), 0u);  // not checked yet in this pass
    EXPECT_EQ(cache_.Acquire(), first);
    const std::uint64_t generation = cache_.CheckedGeneration();
    EXPECT_NE(generation, 0u);
    EXPECT_EQ(cache_.CheckedGeneration(first.get()), generation);
    cache_.EndPass();

    cache_.BeginPass();  // an unchanged file: the same generation once checked
    EXPECT_EQ(cache_.CheckedGeneration(), 0u);
    EXPECT_EQ(cache_.Acquire(), first);
    EXPECT_EQ(cache_.CheckedGeneration(), generation);
    cache_.EndPass();

    cache_.BeginPass();  // a changed file: reloaded, another generation, the old catalogue is none
    testing::ShiftWriteTime(file, 10);
    const auto second = cache_.Acquire();
    ASSERT_NE(second, first);
    const std::uint64_t reloaded = cache_.CheckedGeneration();
    EXPECT_NE(reloaded, 0u);
    EXPECT_NE(reloaded, generation);
    EXPECT_EQ(cache_.CheckedGeneration(first.get()), 0u);
    cache_.Reset();  // within the pass: nothing to vouch for until the next acquire
    EXPECT_EQ(cache_.CheckedGeneration(), 0u);
    ASSERT_NE(cache_.Acquire(), nullptr);
    EXPECT_NE(cache_.CheckedGeneration(), reloaded);
    EXPECT_NE(cache_.CheckedGeneration(), 0u);
    cache_.EndPass();
    EXPECT_TRUE(logged_->empty());
}

TEST_F(DatabaseCache, FailedLoadIsNotRetriedUntilTheFileChanges) {
    // A plain file SQLite can't read: chosen (its schema can't be read), fails to load.
    const auto file = folder_ / "projectors.db";
    std::vector<std::uint8_t> broken = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                        'o', 'r', 'm', 'a', 't', ' ', '3', 0};
    broken.resize(2048, 0x5A);
    testing::WriteBytes(file, broken);
    cache_.SetCandidates({file});
    EXPECT_EQ(cache_.Acquire(), nullptr);
    EXPECT_EQ(cache_.LoadStatus(), kDatabaseStatusMissing);
    EXPECT_EQ(cache_.CurrentPath(), file);
    EXPECT_EQ(cache_.Acquire(), nullptr);
    EXPECT_EQ(cache_.Acquire(), nullptr);
    ASSERT_EQ(logged_->size(), 1u);  // one load, logged once
    EXPECT_NE((*logged_)[0].find(file.string()), std::string::npos);
    // Even a key change does not retry a file that is plain.
    DatabaseKeyHolder::Instance().Store(testing::RandomBytes(32), testing::RandomBytes(16));
    EXPECT_EQ(cache_.Acquire(), nullptr);
    EXPECT_EQ(logged_->size(), 1u);

    std::filesystem::remove(file);
    testing::CreateSmallCatalogue(file);
    testing::ShiftWriteTime(file, 20);
    const auto loaded = cache_.Acquire();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(cache_.LoadStatus(), kDatabaseStatusOk);
}

TEST_F(DatabaseCache, RetriesAnEncipheredCatalogueWhenAKeyArrives) {
    const testing::CipherKey key;
    testing::CreateSmallCatalogue(folder_ / "plain.db");
    const auto enc = folder_ / "projectors.db.enc";
    testing::EncipherFile(folder_ / "plain.db", enc, key, true);
    ASSERT_TRUE(WriteDatabaseManifest(folder_ / "projectors.manifest", enc, "2024.9"));
    cache_.SetCandidates({enc});

    EXPECT_EQ(cache_.Acquire(), nullptr);
    EXPECT_EQ(cache_.LoadStatus(), kDatabaseStatusUnreadable);
    EXPECT_EQ(cache_.Acquire(), nullptr);
    EXPECT_EQ(logged_->size(), 1u);
    // A wrong key is a key change too: one more attempt, which fails again.
    DatabaseKeyHolder::Instance().Store(testing::RandomBytes(32), testing::RandomBytes(16));
    EXPECT_EQ(cache_.Acquire(), nullptr);
    EXPECT_EQ(cache_.Acquire(), nullptr);
    EXPECT_EQ(logged_->size(), 2u);

    DatabaseKeyHolder::Instance().Store(key.key, key.iv);
    const auto db = cache_.Acquire();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->Projectors().size(), 3u);
    EXPECT_TRUE(db->Manifest().encrypted);
    EXPECT_EQ(db->Manifest().version, "2024.9");
    EXPECT_EQ(ReadLocalDatabaseVersion(cache_.CurrentPath()), "2024.9");
    EXPECT_EQ(cache_.Acquire(), db);
}

TEST_F(DatabaseCache, PrefetchMarksLastUntilTheNextLoadOrReset) {
    const auto file = folder_ / "projectors.db";
    testing::CreateSmallCatalogue(file);
    cache_.SetCandidates({file});
    ASSERT_NE(cache_.Acquire(), nullptr);
    EXPECT_FALSE(cache_.MarkPrefetched(0));
    EXPECT_FALSE(cache_.MarkPrefetched(-3));
    EXPECT_TRUE(cache_.MarkPrefetched(7));
    EXPECT_FALSE(cache_.MarkPrefetched(7));
    ASSERT_NE(cache_.Acquire(), nullptr);  // a hit keeps the marks
    EXPECT_FALSE(cache_.MarkPrefetched(7));
    testing::ShiftWriteTime(file, 30);
    ASSERT_NE(cache_.Acquire(), nullptr);  // a reload empties them
    EXPECT_TRUE(cache_.MarkPrefetched(7));
    cache_.Reset();
    EXPECT_TRUE(cache_.MarkPrefetched(7));
    cache_.SetCandidates({});
    EXPECT_TRUE(cache_.Candidates().empty());
    EXPECT_TRUE(cache_.MarkPrefetched(7));
}

TEST(ReadLocalDatabaseVersion, EmptyWithoutPathOrManifest) {
    ScratchFolder folder;
    EXPECT_EQ(ReadLocalDatabaseVersion(""), "");
    EXPECT_EQ(ReadLocalDatabaseVersion(folder / "projectors.db"), "");
}

}  // namespace
}  // namespace common_ketra
