/*
 * Checks how a catalogue file, whether plain, enciphered or enciphered and packed, becomes an
 * SQLite connection, and how the key it needs is held. Most tests build a one-row database,
 * encipher it, store the key and compare the label read back through the opener. One deciphered
 * image is kept in a slot for the whole process; it and the key holder outlive a test, so the
 * fixture empties both before and after each one. The two tests at the end work on the key holder
 * alone, without the fixture.
 */
#include "db/database_connection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include "catalogue_fixture.h"
#include "db/database_key_holder.h"
#include "db/projector_database.h"

namespace common_ketra {
namespace {

using testing::CipherKey;
using testing::ScratchFolder;

// The label of brand 1, read over a connection the catalogue opener gives; "<none>" without a connection.
std::string BrandLabel(const std::filesystem::path& path) {
    sqlite3* db = OpenDatabaseConnection(path);
    if (!db) return "<none>";
    std::string label = "<no row>";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT Label FROM Brands WHERE IdBrand = 1", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        // The text belongs to the statement, so it is copied before the statement is finalized.
        label = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    // Finalizing a null statement, as a failed prepare leaves it, does nothing. It has to come
    // before the close, which SQLite refuses while a statement is still open.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return label;
}

// An earlier file is removed first, since CREATE TABLE would fail where Brands already exists;
// tests rely on this to rebuild a catalogue under the same name. The brand goes into the SQL as it
// stands, so it must hold no single quote.
void MakeCatalogue(const std::filesystem::path& file, const std::string& brand) {
    std::filesystem::remove(file);
    testing::RunSql(file, "CREATE TABLE Brands (IdBrand INTEGER PRIMARY KEY, Label TEXT);"
                          "INSERT INTO Brands VALUES (1, '" + brand + "');");
}

class CatalogueOpening : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDecipheredDatabaseCache();
        DatabaseKeyHolder::Instance().Clear();
        MakeCatalogue(folder_ / "plain.db", "Plain");
    }
    void TearDown() override {
        ResetDecipheredDatabaseCache();
        DatabaseKeyHolder::Instance().Clear();
    }
    // Changes the key only. An image already in the slot still answers, whatever key is stored
    // afterwards.
    void StoreKey(const CipherKey& key) { DatabaseKeyHolder::Instance().Store(key.key, key.iv); }
    // An enciphered copy of a catalogue whose brand 1 has the given label.
    std::filesystem::path Enciphered(const std::string& name, const std::string& brand, const CipherKey& key,
                                     bool packed) {
        MakeCatalogue(folder_ / (name + ".plain"), brand);
        testing::EncipherFile(folder_ / (name + ".plain"), folder_ / name, key, packed);
        return folder_ / name;
    }

    ScratchFolder folder_;
};

TEST_F(CatalogueOpening, PlainFileHeaderTest) {
    EXPECT_TRUE(IsPlainSqliteFile(folder_ / "plain.db"));
    EXPECT_FALSE(IsPlainSqliteFile(folder_ / "absent.db"));
    std::vector<std::uint8_t> head = testing::ReadBytes(folder_ / "plain.db");
    // One byte short of the 16-byte header, so even a correct beginning is not enough.
    head.resize(15);
    testing::WriteBytes(folder_ / "short", head);
    EXPECT_FALSE(IsPlainSqliteFile(folder_ / "short"));
    // Any byte of the 16 differing, the terminating zero included, makes the file count as enciphered.
    for (std::size_t i : {std::size_t{0}, std::size_t{7}, std::size_t{15}}) {
        std::vector<std::uint8_t> bytes = testing::ReadBytes(folder_ / "plain.db");
        // Flips one bit: 'S' becomes 's' at 0, 'f' becomes 'F' at 7, and the zero at 15 becomes a
        // space.
        bytes[i] ^= 0x20;
        testing::WriteBytes(folder_ / "changed", bytes);
        EXPECT_FALSE(IsPlainSqliteFile(folder_ / "changed")) << i;
    }
}

TEST_F(CatalogueOpening, OutcomeTable) {
    const CipherKey key;
    const auto enc = Enciphered("projectors.db.enc", "Ciphered", key, false);
    const auto packed = Enciphered("packed.db.enc", "Packed", key, true);

    // Plain files open with and without a key.
    EXPECT_EQ(BrandLabel(folder_ / "plain.db"), "Plain");
    // Enciphered, no key, nothing in the slot.
    EXPECT_EQ(BrandLabel(enc), "<none>");
    StoreKey(key);
    EXPECT_EQ(BrandLabel(folder_ / "plain.db"), "Plain");
    EXPECT_EQ(BrandLabel(enc), "Ciphered");
    EXPECT_EQ(BrandLabel(packed), "Packed");
    EXPECT_EQ(BrandLabel(folder_ / "absent.db"), "<none>");

    // A wrong key: the padding check fails, or (rarely) the bytes are no SQLite image; never opened.
    ResetDecipheredDatabaseCache();
    // Without the reset before this, an image deciphered earlier could answer from the slot and
    // the wrong key would never be tried.
    StoreKey(CipherKey{});
    EXPECT_EQ(BrandLabel(enc), "<none>");
    EXPECT_EQ(BrandLabel(packed), "<none>");

    // A key of the wrong length.
    DatabaseKeyHolder::Instance().Store(std::vector<std::uint8_t>(key.key.begin(), key.key.end() - 1), key.iv);
    EXPECT_EQ(BrandLabel(enc), "<none>");

    StoreKey(key);
    // Bad padding: a cut-off file.
    std::vector<std::uint8_t> cut = testing::ReadBytes(enc);
    // Padded encryption writes whole blocks, so losing three bytes leaves the last one incomplete.
    cut.resize(cut.size() - 3);
    testing::WriteBytes(folder_ / "cut.enc", cut);
    EXPECT_EQ(BrandLabel(folder_ / "cut.enc"), "<none>");
    // A zero-byte image.
    ASSERT_TRUE(EncryptBytesToFile({}, key.key, key.iv, folder_ / "empty.enc"));
    EXPECT_EQ(BrandLabel(folder_ / "empty.enc"), "<none>");
    // A packed container that doesn't unpack.
    std::vector<std::uint8_t> broken = PackDatabaseContainer(testing::ReadBytes(folder_ / "plain.db"));
    // The damage is done before enciphering, so deciphering with the right key succeeds and the
    // refusal has to come from a later step.
    broken[20] ^= 0xFF;
    ASSERT_TRUE(EncryptBytesToFile(broken, key.key, key.iv, folder_ / "broken-pack.enc"));
    EXPECT_EQ(BrandLabel(folder_ / "broken-pack.enc"), "<none>");
    // A corrupt image behind a valid SQLite header is refused without a crash.
    std::vector<std::uint8_t> corrupt = testing::ReadBytes(folder_ / "plain.db");
    // Starts right after the 16 header bytes, which stay valid. The filler is i * 7 cut to eight
    // bits: 112 at byte 16, and 259 - 256 = 3 at byte 37.
    for (std::size_t i = 16; i < corrupt.size(); ++i) corrupt[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(EncryptBytesToFile(corrupt, key.key, key.iv, folder_ / "corrupt.enc"));
    EXPECT_EQ(BrandLabel(folder_ / "corrupt.enc"), "<none>");
    ProjectorDatabase db(folder_ / "corrupt.enc");
    EXPECT_FALSE(db.Load());
    EXPECT_EQ(db.Status(), kDatabaseStatusUnreadable);
}

TEST_F(CatalogueOpening, SlotHitsAndReplacements) {
    const CipherKey key;
    const auto enc = Enciphered("projectors.db.enc", "First", key, true);
    StoreKey(key);
    EXPECT_EQ(BrandLabel(enc), "First");
    // A hit does not consult the key holder: the key may be gone.
    DatabaseKeyHolder::Instance().Clear();
    EXPECT_EQ(BrandLabel(enc), "First");

    // Replaced by a file of another size and time: deciphered again (which now needs the key).
    const auto old_time = std::filesystem::last_write_time(enc);
    Enciphered("projectors.db.enc", "Second, longer label", key, true);
    // Sets the time explicitly, because a quick rewrite could otherwise land on the same
    // timestamp.
    std::filesystem::last_write_time(enc, old_time + std::chrono::seconds(5));
    EXPECT_EQ(BrandLabel(enc), "<none>");
    StoreKey(key);
    EXPECT_EQ(BrandLabel(enc), "Second, longer label");

    // Replaced by one of equal size and write time: the slot answers until it is reset.
    Enciphered("same.enc", "Old", key, false);
    EXPECT_EQ(BrandLabel(folder_ / "same.enc"), "Old");
    const auto size = std::filesystem::file_size(folder_ / "same.enc");
    const auto time = std::filesystem::last_write_time(folder_ / "same.enc");
    // "Old" and "New" are equally long and the copies are unpacked, as packing could make the
    // sizes differ. With the write time put back below, nothing the slot compares has changed.
    Enciphered("same.enc", "New", key, false);
    ASSERT_EQ(std::filesystem::file_size(folder_ / "same.enc"), size);
    std::filesystem::last_write_time(folder_ / "same.enc", time);
    EXPECT_EQ(BrandLabel(folder_ / "same.enc"), "Old");
    ResetDecipheredDatabaseCache();
    EXPECT_EQ(BrandLabel(folder_ / "same.enc"), "New");
}

TEST_F(CatalogueOpening, TwoCataloguesAlternateThroughTheOneSlot) {
    const CipherKey key;
    const auto a = Enciphered("a.enc", "A", key, false);
    const auto b = Enciphered("b.enc", "B", key, true);
    StoreKey(key);
    // From the second open on, the slot holds the other file's image, so a wrong match would show
    // up as the other label.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(BrandLabel(a), "A");
        EXPECT_EQ(BrandLabel(b), "B");
    }
}

TEST_F(CatalogueOpening, ConnectionKeepsItsImageWhenTheSlotIsReplaced) {
    const CipherKey key;
    const auto a = Enciphered("a.enc", "Kept alive", key, false);
    const auto b = Enciphered("b.enc", "Other", key, false);
    StoreKey(key);
    sqlite3* held = OpenDatabaseConnection(a);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(BrandLabel(b), "Other");  // replaces the slot
    ResetDecipheredDatabaseCache();
    sqlite3_stmt* statement = nullptr;
    // Prepared only after the slot has let go of the image, so the query depends on what the
    // connection itself keeps alive.
    ASSERT_EQ(sqlite3_prepare_v2(held, "SELECT Label FROM Brands", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "Kept alive");
    sqlite3_finalize(statement);
    // The deciphered image is read-only.
    EXPECT_NE(sqlite3_exec(held, "INSERT INTO Brands VALUES (2, 'x')", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(held);
}

TEST_F(CatalogueOpening, ConcurrentOpensAllSeeTheCatalogue) {
    const CipherKey key;
    const auto enc = Enciphered("projectors.db.enc", "Shared", key, true);
    StoreKey(key);
    std::vector<std::thread> threads;
    std::vector<std::string> labels(8);
    // The vector has its full size before the threads start and each writes its own element, so no
    // lock is needed. The index is captured by value because the loop goes on changing it.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { labels[i] = BrandLabel(enc); });
    // All threads must have finished before the labels are read.
    for (std::thread& t : threads) t.join();
    for (const std::string& label : labels) EXPECT_EQ(label, "Shared");
}

TEST_F(CatalogueOpening, WriteAheadLogFileOpensFromItsImage) {
    const CipherKey key;
    testing::RunSql(folder_ / "plain.db", "PRAGMA journal_mode=WAL;");
    // Byte 18 of the SQLite header is the write version, 2 for write-ahead logging. This makes
    // sure the enciphered copy really carries that mark, without which the test would prove
    // nothing.
    ASSERT_EQ(testing::ReadBytes(folder_ / "plain.db")[18], 2);
    testing::EncipherFile(folder_ / "plain.db", folder_ / "wal.enc", key, false);
    StoreKey(key);
    EXPECT_EQ(BrandLabel(folder_ / "wal.enc"), "Plain");
}

TEST(DatabaseKeyHolder, StoreClearAndChangeCount) {
    DatabaseKeyHolder& holder = DatabaseKeyHolder::Instance();
    // The holder is shared by the whole process, so changes are counted from here and not from
    // zero.
    const std::int64_t start = holder.ChangeCount();
    holder.Store({1, 2, 3}, {});
    EXPECT_FALSE(holder.HasKey());  // both are needed
    EXPECT_EQ(holder.CopyKey(), (std::vector<std::uint8_t>{1, 2, 3}));
    holder.Store({1}, {2});
    EXPECT_TRUE(holder.HasKey());
    EXPECT_EQ(holder.CopyIv(), (std::vector<std::uint8_t>{2}));
    holder.Clear();
    EXPECT_FALSE(holder.HasKey());
    EXPECT_TRUE(holder.CopyKey().empty());
    // Two stores and one clear; the store without an IV counts as well.
    EXPECT_EQ(holder.ChangeCount(), start + 3);
}

TEST(DatabaseKeyHolder, EnvironmentSettings) {
    DatabaseKeyHolder& holder = DatabaseKeyHolder::Instance();
    holder.Clear();
    // 64 hex digits give 32 bytes of 0xaa; the 32 digits of the IV give 16 bytes, the last of them
    // 0xff.
    const std::string key_hex(64, 'a');
    const std::string iv_hex = "00112233445566778899AABBCCDDEEFF";
    ::setenv(kCatalogueKeyVariable, key_hex.c_str(), 1);
    ::unsetenv(kCatalogueIvVariable);
    EXPECT_FALSE(LoadDatabaseKeyFromEnvironment());
    ::setenv(kCatalogueIvVariable, "0011", 1);  // too short
    EXPECT_FALSE(LoadDatabaseKeyFromEnvironment());
    ::setenv(kCatalogueIvVariable, (iv_hex.substr(0, 31) + "g").c_str(), 1);
    // The length is right at 32 characters, but "g" is no hex digit.
    EXPECT_FALSE(LoadDatabaseKeyFromEnvironment());
    EXPECT_FALSE(holder.HasKey());
    ::setenv(kCatalogueIvVariable, iv_hex.c_str(), 1);
    EXPECT_TRUE(LoadDatabaseKeyFromEnvironment());
    EXPECT_TRUE(holder.HasKey());
    EXPECT_EQ(holder.CopyKey(), std::vector<std::uint8_t>(32, 0xaa));
    EXPECT_EQ(holder.CopyIv()[15], 0xff);
    ::unsetenv(kCatalogueKeyVariable);
    ::unsetenv(kCatalogueIvVariable);
    // No fixture tidies up here, so the key is removed by hand, like the variables above, before
    // other tests run.
    holder.Clear();
}

}  // namespace
}  // namespace common_ketra
