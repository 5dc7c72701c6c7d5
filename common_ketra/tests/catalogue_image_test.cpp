// The bytes of a catalogue as the updater reads and checks them: the same image from a plain, an enciphered
// and a packed file, checked in place and left as it was.
#include <gtest/gtest.h>

#include "catalogue_fixture.h"
#include "net/catalogue_install.h"

namespace common_ketra {
namespace {

using testing::CipherKey;
using testing::ScratchFolder;

TEST(CatalogueImage, EveryFormReadsToTheSameBytes) {
    ScratchFolder folder;
    const CipherKey key;
    testing::CreateSmallCatalogue(folder / "plain.db");
    testing::EncipherFile(folder / "plain.db", folder / "enciphered.enc", key, false);
    testing::EncipherFile(folder / "plain.db", folder / "packed.enc", key, true);
    const std::vector<std::uint8_t> expected = testing::ReadBytes(folder / "plain.db");
    for (const char* name : {"plain.db", "enciphered.enc", "packed.enc"}) {
        ByteBuffer image;
        std::string message;
        ASSERT_TRUE(ReadCatalogueImage(folder / name, key.key, key.iv, image, &message))
            << name << ": " << message;
        EXPECT_TRUE(std::equal(image.begin(), image.end(), expected.begin(), expected.end())) << name;
    }
    ByteBuffer image;
    std::string message;
    EXPECT_FALSE(ReadCatalogueImage(folder / "packed.enc", {}, {}, image, &message));
    EXPECT_EQ(message, "the catalogue is enciphered and no key is available");
}

// An image in write-ahead-log form is checked in rollback-journal form, and its bytes are put back, so that
// the file the updater writes from it is the one it received.
TEST(CatalogueImage, IsCheckedInPlaceAndLeftAsItWas) {
    ScratchFolder folder;
    testing::CreateSmallCatalogue(folder / "wal.db");
    testing::RunSql(folder / "wal.db", "PRAGMA journal_mode=WAL;");
    std::vector<std::uint8_t> image = testing::ReadBytes(folder / "wal.db");
    ASSERT_EQ(image[18], 2);
    ASSERT_EQ(image[19], 2);
    const std::vector<std::uint8_t> received = image;
    SchemaVersion schema;
    std::string message;
    EXPECT_TRUE(CheckCatalogueImage(image, &schema, &message)) << message;
    EXPECT_EQ(schema.major, 1);
    EXPECT_TRUE(image == received);

    // A damaged page fails the integrity check, also with the bytes put back.
    std::vector<std::uint8_t> damaged = received;
    for (std::size_t i = 4096; i < 4096 + 12; ++i) damaged[i] = 0xff;  // the header of page 2
    const std::vector<std::uint8_t> damaged_copy = damaged;
    EXPECT_FALSE(CheckCatalogueImage(damaged, &schema, &message));
    EXPECT_EQ(message, "the catalogue failed SQLite's integrity check");
    EXPECT_TRUE(damaged == damaged_copy);

    std::vector<std::uint8_t> not_sqlite(200, 'x');
    EXPECT_FALSE(CheckCatalogueImage(not_sqlite, &schema, &message));
    EXPECT_EQ(message, "not a SQLite database");
}

}  // namespace
}  // namespace common_ketra
