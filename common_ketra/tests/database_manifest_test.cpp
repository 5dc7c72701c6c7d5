/*
 * Exercises the text manifest that accompanies a catalogue database: looking up a key, parsing the
 * manifest into a record, checking a database against it, writing one, and turning version text or
 * a file's user_version into a schema pair. Tests that touch the disk work in a ScratchFolder of
 * their own. The pieces are chained, in that manifests from WriteDatabaseManifest are fed back to
 * ReadDatabaseManifest and VerifyDatabaseFile. Error messages are compared word for word, so
 * rewording one in the implementation fails a test here.
 */
#include "db/database_manifest.h"

#include <gtest/gtest.h>

#include "catalogue_fixture.h"
#include "db/schema_version.h"

namespace common_ketra {
namespace {

using testing::ScratchFolder;

// Hands the text over as bytes, one for each char, so carriage returns and exact lengths can be
// chosen by the caller; the 64 KiB limit test counts on this.
void WriteText(const std::filesystem::path& file, const std::string& text) {
    testing::WriteBytes(file, std::vector<std::uint8_t>(text.begin(), text.end()));
}

TEST(ManifestValue, KeysAtTheStartOfALine) {
    const std::string text = "version=2024.1\nxsize_bytes=99\nsize_bytes= 42 \r\npayload_bytes=7\nempty=\nsize_bytes=5";
    EXPECT_EQ(ManifestValue(text, "version"), "2024.1");
    // Only at the start of a line: "xsize_bytes" and "payload_bytes" don't answer for their suffixes.
    EXPECT_EQ(ManifestValue(text, "size_bytes"), "42");  // trimmed, carriage return included; first occurrence
    EXPECT_EQ(ManifestValue(text, "bytes"), std::nullopt);
    // Empty and absent are different results. ReadDatabaseManifest needs the difference: it
    // accepts "version=" but refuses a file with no version line.
    EXPECT_EQ(ManifestValue(text, "empty"), "");  // present, empty
    EXPECT_EQ(ManifestValue(text, "missing"), std::nullopt);
    EXPECT_EQ(ManifestValue("a=1", "a"), "1");  // no line feed at the end
    EXPECT_EQ(ManifestValue("", "a"), std::nullopt);
}

TEST(ReadDatabaseManifest, FieldsAndTheirConversions) {
    ScratchFolder folder;
    const auto path = folder / "projectors.manifest";
    // The keys are not in the writer's order, the lines end in CRLF and the hex digits are
    // uppercase, so one file covers order, trimming and lowercasing.
    WriteText(path,
              "schema=1.7\r\nencrypted=TRUE\r\nsha256=ABCDEF0123\r\nsize_bytes=  12345\r\nversion=2024.06.01\r\n"
              "payload_hash=FFEE\r\npayload_bytes=not-a-number\r\n");
    DatabaseManifest m;
    std::string message;
    ASSERT_TRUE(ReadDatabaseManifest(path, m, &message)) << message;
    EXPECT_EQ(m.version, "2024.06.01");
    EXPECT_EQ(m.sha256, "abcdef0123");
    EXPECT_EQ(m.size_bytes, 12345u);
    EXPECT_TRUE(m.encrypted);
    EXPECT_EQ(m.schema, (SchemaVersion{1, 7}));
    EXPECT_EQ(m.payload_hash, "ffee");
    // A payload_bytes that is no number falls back to 0, whereas the same kind of text in
    // size_bytes, a required key, makes the whole read fail.
    EXPECT_EQ(m.payload_bytes, 0u);

    struct Case {
        const char* value;
        bool encrypted;
    };
    // Only "1" and the spellings of "true" switch the flag on. The other values, even an empty
    // one, read as false without failing, because the key itself is present.
    for (const Case& c : {Case{"TRUE", true}, Case{"True", true}, Case{"true", true}, Case{"1", true},
                          Case{"yes", false}, Case{"0", false}, Case{"2", false}, Case{"", false}}) {
        WriteText(path, std::string("version=\nsha256=aa\nsize_bytes=1\nencrypted=") + c.value + "\n");
        DatabaseManifest e;
        ASSERT_TRUE(ReadDatabaseManifest(path, e));
        EXPECT_EQ(e.encrypted, c.encrypted) << c.value;
        EXPECT_EQ(e.version, "");  // an empty version is present
        EXPECT_EQ(e.schema, (SchemaVersion{1, 0}));  // schema absent
        EXPECT_EQ(e.payload_bytes, 0u);
    }
}

TEST(ReadDatabaseManifest, FailuresLeaveTheRecordUntouched) {
    ScratchFolder folder;
    DatabaseManifest m;
    // The version is a witness: a reader that filled the record before finding a key missing would
    // leave "1" here instead of "kept".
    m.version = "kept";
    std::string message;
    EXPECT_FALSE(ReadDatabaseManifest(folder / "absent.manifest", m, &message));
    EXPECT_EQ(message, "unable to open manifest file");
    // The texts in turn: empty, no encrypted, no size_bytes, a size that is a word, negative or
    // beyond 64 bits, and a version found only inside "xversion". A size that can't be converted
    // is reported like an absent one.
    for (const char* text : {"", "version=1\nsha256=aa\nsize_bytes=3\n", "version=1\nsha256=aa\nencrypted=0\n",
                             "version=1\nsha256=aa\nsize_bytes=abc\nencrypted=0\n",
                             "version=1\nsha256=aa\nsize_bytes=-3\nencrypted=0\n",
                             "version=1\nsha256=aa\nsize_bytes=99999999999999999999999\nencrypted=0\n",
                             "xversion=1\nsha256=aa\nsize_bytes=3\nencrypted=0\n"}) {
        WriteText(folder / "m", text);
        // Cleared so that the message of the previous case can't satisfy the comparison.
        message.clear();
        EXPECT_FALSE(ReadDatabaseManifest(folder / "m", m, &message)) << text;
        EXPECT_EQ(message, "manifest is missing required keys") << text;
        EXPECT_EQ(m.version, "kept");
    }
    // A manifest is a few lines: a larger file is refused unread, also when it holds the keys.
    const std::string keys = "version=1\nsha256=aa\nsize_bytes=3\nencrypted=0\n";
    // The padding brings the file to exactly 65536 bytes, the largest size accepted, and the run
    // of '#' is a last line that matches no key. One byte more, 65537, is refused below.
    WriteText(folder / "m", keys + std::string(64 * 1024 - keys.size(), '#'));
    EXPECT_TRUE(ReadDatabaseManifest(folder / "m", m));
    // The successful read replaced the version with "1", so the witness is set again.
    m.version = "kept";
    WriteText(folder / "m", keys + std::string(64 * 1024 - keys.size() + 1, '#'));
    EXPECT_FALSE(ReadDatabaseManifest(folder / "m", m, &message));
    EXPECT_EQ(message, "manifest file is larger than 64 KiB");
    EXPECT_EQ(m.version, "kept");
    EXPECT_FALSE(ReadDatabaseManifest(folder.path(), m, &message));
    EXPECT_EQ(message, "unable to open manifest file");

    // A schema that does not parse reads as 1.0.
    WriteText(folder / "m", "version=1\nsha256=aa\nsize_bytes=3\nencrypted=0\nschema=beta\n");
    ASSERT_TRUE(ReadDatabaseManifest(folder / "m", m));
    EXPECT_EQ(m.schema, (SchemaVersion{1, 0}));
}

TEST(VerifyDatabaseFile, SizeThenDigest) {
    ScratchFolder folder;
    const auto db = folder / "projectors.db";
    const auto manifest = folder / "projectors.manifest";
    testing::CreateSmallCatalogue(db);
    ASSERT_TRUE(WriteDatabaseManifest(manifest, db, "7"));
    std::string message;
    EXPECT_TRUE(VerifyDatabaseFile(manifest, db, &message)) << message;

    // The manifest's digest written in uppercase still verifies.
    DatabaseManifest m;
    ASSERT_TRUE(ReadDatabaseManifest(manifest, m));
    std::string upper = m.sha256;
    // std::toupper is undefined for negative values other than EOF, and a plain char may be
    // negative, hence the cast.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    WriteText(folder / "upper.manifest", "version=7\nsha256=" + upper + "\nsize_bytes=" + std::to_string(m.size_bytes) +
                                             "\nencrypted=0\n");
    EXPECT_TRUE(VerifyDatabaseFile(folder / "upper.manifest", db, &message)) << message;

    // Same size, one byte changed.
    std::vector<std::uint8_t> bytes = testing::ReadBytes(db);
    // Flipping a bit gives a different byte whatever its value was and keeps the length, so only
    // the digest can reveal the change.
    bytes.back() ^= 0x01;
    testing::WriteBytes(folder / "changed.db", bytes);
    EXPECT_FALSE(VerifyDatabaseFile(manifest, folder / "changed.db", &message));
    EXPECT_EQ(message, "database hash mismatch");
    // The flipped bit is still in bytes, so this file differs in both digest and size. Getting the
    // size message shows that the size is compared first.
    bytes.push_back(0);
    testing::WriteBytes(folder / "longer.db", bytes);
    EXPECT_FALSE(VerifyDatabaseFile(manifest, folder / "longer.db", &message));
    EXPECT_EQ(message, "database size mismatch");
    EXPECT_FALSE(VerifyDatabaseFile(manifest, folder / "absent.db", &message));
    EXPECT_EQ(message, "unable to read database file size");
    EXPECT_FALSE(VerifyDatabaseFile(folder / "absent.manifest", db, &message));
    EXPECT_EQ(message, "unable to open manifest file");
}

TEST(WriteDatabaseManifest, WritesTheFiveLinesInOrder) {
    ScratchFolder folder;
    const auto db = folder / "projectors.db";
    testing::CreateSmallCatalogue(db);
    // user_version holds major * 1000 + minor, so 1003 comes back as schema=1.3. It is set before
    // the manifest is written because it changes the file and with it the digest.
    testing::RunSql(db, "PRAGMA user_version=1003;");
    ASSERT_TRUE(WriteDatabaseManifest(folder / "projectors.manifest", db, "2024.3"));
    const std::vector<std::uint8_t> written = testing::ReadBytes(folder / "projectors.manifest");
    const std::string expected = "version=2024.3\nsha256=" + Sha256File(db) + "\nsize_bytes=" +
                                 std::to_string(std::filesystem::file_size(db)) + "\nencrypted=0\nschema=1.3\n";
    EXPECT_EQ(std::string(written.begin(), written.end()), expected);

    // An enciphered file: encrypted=1 and the schema can't be read, so 1.0.
    testing::EncipherFile(db, folder / "projectors.db.enc", testing::CipherKey{}, false);
    ASSERT_TRUE(WriteDatabaseManifest(folder / "enc.manifest", folder / "projectors.db.enc", "2024.3"));
    DatabaseManifest m;
    ASSERT_TRUE(ReadDatabaseManifest(folder / "enc.manifest", m));
    EXPECT_TRUE(m.encrypted);
    EXPECT_EQ(m.schema, (SchemaVersion{1, 0}));
    EXPECT_TRUE(VerifyDatabaseFile(folder / "enc.manifest", folder / "projectors.db.enc"));

    std::string message;
    // The line feed would put another sha256 line ahead of the real one, and a lookup takes the
    // first occurrence. Such a version is refused and no file is left behind.
    EXPECT_FALSE(WriteDatabaseManifest(folder / "x.manifest", db, "1\nsha256=0", &message));
    EXPECT_FALSE(std::filesystem::exists(folder / "x.manifest"));
}

TEST(SchemaVersionText, ParseAndReadFromFile) {
    struct Case {
        const char* text;
        SchemaVersion version;
    };
    // Blanks before a number and text after the minor are tolerated, so " 3. 4x" gives 3.4. The
    // minor is a whole number, so 1.10 is ten, not one. A major below 1, a negative minor, a
    // missing part or an overflow gives 1.0.
    for (const Case& c : {Case{"1.0", {1, 0}}, Case{"1.10", {1, 10}}, Case{"2.3", {2, 3}}, Case{" 3. 4x", {3, 4}},
                          Case{"", {1, 0}}, Case{"7", {1, 0}}, Case{"0.5", {1, 0}}, Case{"-1.2", {1, 0}},
                          Case{"1.-2", {1, 0}}, Case{"a.b", {1, 0}}, Case{"1,2", {1, 0}},
                          Case{"99999999999.1", {1, 0}}}) {
        EXPECT_EQ(ParseSchemaVersion(c.text), c.version) << c.text;
    }

    ScratchFolder folder;
    // None of the files below yields 9.9, so it shows that a failed read leaves v alone.
    SchemaVersion v{9, 9};
    std::string error;
    EXPECT_FALSE(ReadDatabaseSchemaVersion(folder / "absent.db", v, &error));
    EXPECT_EQ(error, "unable to open database file");
    EXPECT_EQ(v, (SchemaVersion{9, 9}));
    testing::WriteBytes(folder / "random.enc", testing::RandomBytes(2048));
    EXPECT_FALSE(ReadDatabaseSchemaVersion(folder / "random.enc", v, &error));
    EXPECT_EQ(error, "unable to read PRAGMA user_version");
    testing::RunSql(folder / "v.db", "PRAGMA user_version=2005;");
    ASSERT_TRUE(ReadDatabaseSchemaVersion(folder / "v.db", v, &error));
    EXPECT_EQ(v, (SchemaVersion{2, 5}));
    // Creating a table gives a real database whose user_version is still SQLite's default 0, which
    // reads as 1.0 and not as 0.0.
    testing::RunSql(folder / "zero.db", "CREATE TABLE t(x);");
    ASSERT_TRUE(ReadDatabaseSchemaVersion(folder / "zero.db", v));
    EXPECT_EQ(v, (SchemaVersion{1, 0}));
}

}  // namespace
}  // namespace common_ketra
