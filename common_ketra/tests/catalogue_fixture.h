// Test fixtures for catalogue files: SQL run on a file, the current catalogue layout and
// enciphered copies with random keys.
#pragma once

#include <gtest/gtest.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "db/catalogue_cipher.h"
#include "db/catalogue_schema.h"
#include "scratch_folder.h"

namespace common_ketra::testing {

// Runs SQL on the file (created when missing) and closes it; fails the test on an SQL error.
inline void RunSql(const std::filesystem::path& file, const std::string& sql) {
    // The ASSERT_ macros return from the function they stand in, so a failure here ends this
    // helper and not the test that called it; the caller goes on with the failure recorded. That
    // is also why the helper must return void.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // One call runs every statement of the script in order and stops at the first error.
    // Statements outside an explicit transaction that ran before the error stay committed in the
    // file.
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The error text belongs to SQLite and is copied before it is freed. The pointer stays null on
    // success, and a std::string must not be built from null.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    // The connection is closed before the result is asserted, because a failing ASSERT_EQ returns
    // at once and would leave the file open.
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// One value of a query (first column of the first row) as text; "<none>" without a row, "<null>" for NULL.
inline std::string QueryText(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    // Opened read-only, a missing file is not created; the query then can't be prepared and the
    // answer stays "<error>".
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    // This start value survives a failed prepare and a step that ends in neither a row nor
    // completion. The helper itself records no test failure, so a bad query shows up only in the
    // caller's comparison.
    std::string value = "<error>";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            // SQLite converts other types to text, so an integer 1 comes back as "1". The pointer
            // belongs to the statement and dies with it, so the text is copied into `value` before
            // the finalize below.
            const unsigned char* text = sqlite3_column_text(statement, 0);
            value = text ? reinterpret_cast<const char*>(text) : "<null>";
        } else if (rc == SQLITE_DONE) {
            value = "<none>";
        }
    }
    // Finalizing comes before closing, since sqlite3_close refuses to close a connection that
    // still has a live statement. A null statement, left by a failed prepare, is accepted here.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

// The tables the migrations create, in their current form, so that a fixture has the whole current layout.
inline const char* const kMigratedTablesSql =
    "CREATE TABLE ChassisColor ( IdChassisColor INTEGER PRIMARY KEY AUTOINCREMENT, Label TEXT NOT NULL UNIQUE);"
    "CREATE TABLE LensMounting ( IdLensMounting INTEGER PRIMARY KEY AUTOINCREMENT, Label TEXT NOT NULL UNIQUE);"
    "CREATE TABLE Series ( IdSerie INTEGER PRIMARY KEY AUTOINCREMENT, IdBrand INTEGER NOT NULL REFERENCES "
    "Brands(IdBrand), Label TEXT NOT NULL, UNIQUE(IdBrand, Label));"
    "CREATE TABLE Model3DMaterial ( Model3DName TEXT NOT NULL, SlotIndex INTEGER NOT NULL, SlotName TEXT, "
    "IdPbrMaterial INTEGER, IdPbrMaterialOn INTEGER, PRIMARY KEY (Model3DName, SlotIndex));"
    "CREATE TABLE FrameType ( IdFrameType INTEGER PRIMARY KEY AUTOINCREMENT, Label TEXT NOT NULL UNIQUE);"
    "CREATE TABLE AccessoryFrame ( IdAccessory INTEGER PRIMARY KEY, IdFrameType INTEGER NOT NULL DEFAULT 1, "
    "StackMaxTableMount INTEGER, StackMaxCeilingMount INTEGER, StackHeight REAL);"
    "CREATE TABLE RelationAccessoryConflict ( IdProjector INTEGER NOT NULL, IdLens INTEGER NOT NULL, IdAccessory "
    "INTEGER NOT NULL, ConflictType INTEGER NOT NULL, PRIMARY KEY (IdProjector, IdLens, IdAccessory));";

// Both scripts go through one RunSql call. Series refers to Brands, which the first script does
// not create; SQLite accepts a foreign key to a table that does not exist yet. The CREATE TABLE
// statements have no IF NOT EXISTS, so a second call on the same file fails the test: give each
// fixture a new file.
inline void CreateCurrentLayout(const std::filesystem::path& file) {
    RunSql(file, std::string(kMigratedTablesSql) + kCatalogueTablesSql);
}

// A small catalogue in the current layout; its rows are the expected values of the reader and finder tests.
inline const char* const kSmallCatalogueRowsSql = R"SQL(
INSERT INTO Brands VALUES (1, 'Zephyr'), (2, 'Aurora');
INSERT INTO Series VALUES (1, 2, 'Nimbus');
INSERT INTO ChassisColor VALUES (1, 'Black'), (2, 'White');
INSERT INTO LensMounting VALUES (1, 'Interchangeable');
INSERT INTO ChipTechnology VALUES (3, 'DLP');
INSERT INTO LampType VALUES (7, 'Laser');
INSERT INTO LensType VALUES (1, 'Zoom');
INSERT INTO AccessoryType VALUES (1, 'Frame'), (2, 'Filter');
INSERT INTO FrameType VALUES (1, 'Full frame'), (2, 'Half frame');
INSERT INTO PbrMaterial (IdPbrMaterial, Label, RoughnessValue, EmissiveIntensity) VALUES
    (1, 'Body Grey', 0.4, NULL), (5, 'LensOff', NULL, 2.5), (6, 'LensOn', NULL, NULL), (9, '', NULL, NULL);
INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref, MatrixH, MatrixV, Width, Height, Depth, Model3DName,
    StackMaxWNF, IdChipTechnology, ChipSizeD, IdLampType, LumensNormalISO, LumensNormalANSI, ImageRatioH,
    ImageRatioV, Weight, PowerNormal220, HasQuadPixelDrive, IdPbrMaterial, ContrastRatio, ChipSizeL,
    StackHeightWNF, IdChassisColor, IdLensMounting, IdSerie) VALUES
    (1, 2, 'AX-10', 'AX10', 1920, 1080, 0.5, 0.2, 0.4, 'body-ax', 2, 3, 0.67, 7, 10000, 9500, 16, 9, 25.5, 900,
     1, 1, NULL, 0.5, 0.21, 1, 1, 1),
    (2, 1, 'ZB-5', 'ZB5', NULL, 800, 0.3, 0.1, 0.3, NULL, 0, NULL, NULL, NULL, NULL, NULL, 16, 10, NULL, NULL,
     0, NULL, 0, NULL, NULL, NULL, NULL, NULL),
    (3, 1, '', 'ZC1', 1280, 800, 0.3, 0.1, 0.3, NULL, 0, NULL, NULL, NULL, NULL, 3000, 16, 10, NULL, NULL,
     0, 9, 2000, NULL, NULL, NULL, NULL, NULL);
INSERT INTO Lenses (IdLens, Ref, Label, Model3DName, IdBrand, Weight, IdPbrMaterial, IdLensType, MinFValue,
    MaxFValue) VALUES
    (10, 'L10', 'Standard zoom', 'lens-a', 2, 1.5, 5, 1, 1.8, 2.4),
    (11, 'L11', 'Wide zoom', 'lens-b', 2, NULL, NULL, 1, NULL, NULL),
    (12, 'L12', 'Long zoom', 'lens-a', 2, 2.0, NULL, NULL, 2.0, 2.8),
    (13, NULL, 'Fixed short', NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO Relations (IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax, FormulaRatioLWSW,
    ImageCirclePolygon, IsDefault, CenterLensX, CenterLensY, PriorityLensesRange, LuminosityLossW,
    LuminosityLossT) VALUES
    (1, 10, 1.2, 2.0, '1.2 + 0.01*SW', '[{"x":1,"y":2},{"x":3},{"x":5,"y":6}]', 1, 0.1, -0.05, 2, 3.5, 7),
    (1, 11, 0.8, 1.0, NULL, 'not json', 0, 0, 0, 0, NULL, NULL),
    (1, 12, 2.0, 4.0, NULL, '[{"x":0.5,"y":0.25}]', 0, 0, 0, 1, NULL, NULL),
    (1, 13, 0.4, 0.4, NULL, NULL, 0, 0, 0, 2, NULL, NULL),
    (2, 10, 1.3, 2.1, NULL, NULL, 1, 0, 0, -3, NULL, NULL),
    (2, 11, 0.9, 1.1, NULL, NULL, 1, 0, 0, 1, NULL, NULL);
INSERT INTO Accessories VALUES (50, 'Frame A', 'FA', 1, 2, 'frame-a', 1, 12.5), (51, 'Filter B', NULL, 2, 2, NULL, NULL, NULL);
INSERT INTO ProjectorAccessories VALUES (1, 50), (1, 51);
INSERT INTO RelationAccessories VALUES (1, 10, 51);
INSERT INTO AccessoryFrame VALUES (50, 1, 2, 3, 0.45);
INSERT INTO RelationAccessoryConflict VALUES (1, 10, 51, 1);
INSERT INTO Model3DMaterial VALUES ('lens-a', 1, 'LensOn', 5, 6), ('lens-a', 0, 'Body', 1, 0);
)SQL";

// The small catalogue, with a relation whose lens is not in the catalogue (projector 1, lens 99); the
// foreign keys are not enforced on this fixture connection.
inline void CreateSmallCatalogue(const std::filesystem::path& file) {
    CreateCurrentLayout(file);
    // Priority 1 puts lens 99 among the real lenses of projector 1 (11 has 0, 12 has 1, 10 and 13
    // have 2) and not at the end, so code that walks the relations in priority order meets the
    // missing lens midway.
    RunSql(file, std::string(kSmallCatalogueRowsSql) +
                     "INSERT INTO Relations (IdProjector, IdLens, PriorityLensesRange) VALUES (1, 99, 1);");
}

// Gives an empty vector, without a test failure, when the file can't be opened.
inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // istreambuf_iterator takes the raw characters of the stream; istream_iterator would skip
    // bytes that happen to be whitespace and so corrupt binary data.
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the whole content, so no tail of a longer old file remains. The stream is flushed and
// closed when the function returns, and the file can be opened by the code under test right after.
inline void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> RandomBytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    // EXPECT_EQ and not ASSERT_EQ, because the ASSERT_ macros can't be used in a function that
    // returns a value. The cast limits `count` to the range of int.
    EXPECT_EQ(RAND_bytes(bytes.data(), static_cast<int>(bytes.size())), 1);
    return bytes;
}

// Each default-constructed object draws a new key and a new initialisation vector, so a file can
// be read back only with the same object, or a copy of it, that enciphered it.
struct CipherKey {
    std::vector<std::uint8_t> key = RandomBytes(kCatalogueKeyBytes);
    std::vector<std::uint8_t> iv = RandomBytes(kCatalogueIvBytes);
};

// Enciphers a plain catalogue file into `target`, optionally inside the packed container.
inline void EncipherFile(const std::filesystem::path& plain, const std::filesystem::path& target, const CipherKey& key,
                         bool packed) {
    std::vector<std::uint8_t> bytes = ReadBytes(plain);
    // Packing comes before enciphering, so the container lies inside the ciphertext and a reader
    // must decipher first and unpack second.
    if (packed) bytes = PackDatabaseContainer(bytes);
    std::string message;
    ASSERT_TRUE(EncryptBytesToFile(bytes, key.key, key.iv, target, &message)) << message;
}

// Moves the file's last-write time by whole seconds, so that a cache sees a new file version.
inline void ShiftWriteTime(const std::filesystem::path& file, int seconds) {
    // The shift is relative to the present write time, and a negative count moves it back. A
    // rewrite alone may fall within the clock's resolution and keep the same time. This overload
    // throws when the file does not exist.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(seconds));
}

}  // namespace common_ketra::testing
