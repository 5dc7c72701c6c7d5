// The check a downloaded or updated catalogue passes before it is installed, on files and on images.
#include "net/catalogue_install.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue_fixture.h"

namespace common_ketra {
namespace {

// Each row alters its own small catalogue and passes it through both checks, on the file and on
// its bytes in memory, which must agree on the verdict and on the exact message.
TEST(CatalogueInstallCheck, OnlyWholeCataloguesOfThisSchemaPass) {
    testing::ScratchFolder folder;
    struct Row {
        const char* name;
        std::string sql;      // run on a small catalogue
        std::string message;  // empty: the catalogue passes
    };
    // The thousands of user_version are the major schema: 1005 still has major 1 and passes, while
    // 2000 is reported as 2.0 and refused. Foreign keys are switched off before the drop of a
    // table that others refer to, since with enforcement on the drop could fail.
    const Row rows[] = {
        {"small catalogue", "", ""},
        {"a later minor schema", "PRAGMA user_version = 1005;", ""},
        {"without brands", "DROP TABLE Brands;", "the catalogue lacks its core tables"},
        {"without projectors", "PRAGMA foreign_keys = OFF; DROP TABLE Projectors;",
         "the catalogue lacks its core tables"},
        {"without lenses", "PRAGMA foreign_keys = OFF; DROP TABLE Lenses;",
         "the catalogue lacks its core tables"},
        {"without relations", "DROP TABLE Relations;", "the catalogue lacks its core tables"},
        {"a view in place of a table", "DROP TABLE Relations; CREATE VIEW Relations AS SELECT 1;",
         "the catalogue lacks its core tables"},
        {"another schema", "PRAGMA user_version = 2000;",
         "the catalogue uses schema 2.0, which this version can't read"},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The counter gives each row a new file, because the layout can't be created twice in one.
        const auto file = folder / ("catalogue-" + std::to_string(++n) + ".db");
        testing::CreateSmallCatalogue(file);
        if (!row.sql.empty()) testing::RunSql(file, row.sql);
        std::string message;
        SchemaVersion schema;
        EXPECT_EQ(CheckCatalogueFile(file, &schema, &message), row.message.empty()) << message;
        EXPECT_EQ(message, row.message);
        // Without this, the text of the file check could satisfy the comparison after the image
        // check.
        message.clear();
        std::vector<std::uint8_t> image = testing::ReadBytes(file);
        EXPECT_EQ(CheckCatalogueImage(image, &schema, &message), row.message.empty()) << message;
        EXPECT_EQ(message, row.message);
        if (row.message.empty()) {
            EXPECT_EQ(schema.major, 1);
        }
    }

    // Bytes that are no catalogue, or a damaged one.
    const auto file = folder / "damaged.db";
    testing::CreateSmallCatalogue(file);
    std::vector<std::uint8_t> damaged = testing::ReadBytes(file);
    // Keeps the loop below, which writes up to byte 12287, inside the vector.
    ASSERT_GT(damaged.size(), 3u * 4096);
    // The first 4096 bytes stay intact, so the SQLite header is still good and the refusal has to
    // come from a look at the later content.
    for (std::size_t i = 4096; i < 3 * 4096; ++i) damaged[i] = 0x5a;
    std::string message;
    EXPECT_FALSE(CheckCatalogueImage(damaged, nullptr, &message));
    EXPECT_FALSE(message.empty());
    testing::WriteBytes(file, damaged);
    EXPECT_FALSE(CheckCatalogueFile(file, nullptr, &message));
    EXPECT_FALSE(message.empty());
    // Fifty bytes are fewer than SQLite's 100-byte header; the 5000 bytes further down are long
    // enough but lack its signature. Both give the same message.
    std::vector<std::uint8_t> zeros(50, 0);
    EXPECT_FALSE(CheckCatalogueImage(zeros, nullptr, &message));
    EXPECT_EQ(message, "not a SQLite database");
    testing::WriteBytes(file, std::vector<std::uint8_t>(5000, 7));
    EXPECT_FALSE(CheckCatalogueFile(file, nullptr, &message));
    EXPECT_EQ(message, "not a SQLite database");
}

}  // namespace
}  // namespace common_ketra
