/*
 * Checks DatabaseWriter by writing through it and then querying the stored rows with plain SQL on
 * another connection, so the tests see what SQLite holds and not what the reader makes of it. The
 * fixture migrates the schema, creates the catalogue tables and adds one brand for projectors to
 * refer to. Failures come back as false or a negative id together with a message, and beginning,
 * committing or rolling back a transaction is left to the caller. The writer works in
 * write-ahead-log mode, which the file has to leave before its enciphered form is opened.
 */
#include "db/database_writer.h"

#include <gtest/gtest.h>

#include "catalogue_fixture.h"
#include "db/database_connection.h"
#include "db/database_key_holder.h"
#include "db/projector_database.h"

namespace common_ketra {
namespace {

using testing::QueryText;

class Writer : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // This call opens the file, so it comes first; without it CreateCatalogueTables fails, as
        // the closed-writer test shows. A failed assertion in SetUp keeps the test body from
        // running on a half-built database.
        ASSERT_TRUE(writer_.MigrateDatabaseSchema(&error)) << error;
        ASSERT_TRUE(writer_.CreateCatalogueTables(&error)) << error;
        ASSERT_TRUE(writer_.UpsertBrand(1, "Brand", &error)) << error;
    }
    // Reads on a connection of its own, so it sees committed rows only. While writer_ has a
    // transaction open, the result is the state from before it.
    std::string Query(const std::string& sql) { return QueryText(file_, sql); }

    // Members are built in the order of declaration: file_ needs folder_ and writer_ needs file_,
    // so the order must stay. Destruction runs backwards, which ends the writer before the folder
    // object.
    testing::ScratchFolder folder_;
    std::filesystem::path file_ = folder_ / "projectors.db";
    DatabaseWriter writer_{file_};
};

// typeof shows how SQLite stored a value, which tells a NULL from an empty string, a 0 or a -1.
// The rule depends on the column: -1 becomes NULL for Weight but is stored as -1.0 for Width.
TEST_F(Writer, NullBindingRulesReadBackWithTypeof) {
    std::string error;
    ProjectorRecord p;
    p.IdBrand = 1;
    p.Label = "P";
    p.Ref = "";
    p.Width = -1;
    p.Weight = -1;
    p.ChipSizeD = 0;
    p.IdPbrMaterial = -1;
    p.ContrastRatio = 0;
    p.IdChassisColor = 1;
    const std::int32_t id = writer_.InsertProjector(p, &error);
    ASSERT_GT(id, 0) << error;
    const std::string row = " FROM Projectors WHERE IdProjector=" + std::to_string(id);
    EXPECT_EQ(Query("SELECT typeof(Model3DName)" + row), "null");
    EXPECT_EQ(Query("SELECT typeof(Ref) || ':' || Ref" + row), "text:");
    EXPECT_EQ(Query("SELECT typeof(Weight)" + row), "null");
    EXPECT_EQ(Query("SELECT typeof(ChipSizeD) || ':' || ChipSizeD" + row), "real:0.0");
    EXPECT_EQ(Query("SELECT typeof(Width) || ':' || Width" + row), "real:-1.0");
    EXPECT_EQ(Query("SELECT typeof(IdPbrMaterial)" + row), "null");
    // A ratio of 0 is stored as a value, and -1 becomes NULL in the update below. This matches the
    // reader, which turns NULL back into -1.
    EXPECT_EQ(Query("SELECT typeof(ContrastRatio) || ':' || ContrastRatio" + row), "integer:0");
    EXPECT_EQ(Query("SELECT typeof(IdChassisColor) || ':' || IdChassisColor" + row), "integer:1");
    EXPECT_EQ(Query("SELECT typeof(IdSerie)" + row), "null");
    EXPECT_EQ(Query("SELECT typeof(HasQuadPixelDrive) || ':' || HasQuadPixelDrive" + row), "integer:0");
    EXPECT_EQ(Query("SELECT typeof(StackMaxWNF) || ':' || StackMaxWNF" + row), "integer:0");

    p.ContrastRatio = -1;
    p.Weight = 0;
    ASSERT_TRUE(writer_.UpdateProjector(id, p, &error)) << error;
    EXPECT_EQ(Query("SELECT typeof(ContrastRatio)" + row), "null");
    EXPECT_EQ(Query("SELECT typeof(Weight) || ':' || Weight" + row), "real:0.0");

    struct Case {
        const char* lamp;
        const char* stored;
    };
    // The lamp type is text in the record and an integer in the table. Leading blanks and a sign
    // are accepted and reading stops at the first character that is no digit, so " 12W" gives 12.
    // Text without a leading number, or a number outside 32 bits, gives NULL: -2147483648 just
    // fits, 2147483648 is one too large.
    for (const Case& c : {Case{"7", "integer:7"}, Case{" 12W", "integer:12"}, Case{"-3", "integer:-3"},
                          Case{"+5", "integer:5"}, Case{"", "null:"}, Case{"x1", "null:"}, Case{"99999999999", "null:"},
                          Case{"-2147483648", "integer:-2147483648"}, Case{"2147483648", "null:"}}) {
        p.IdLampType = c.lamp;
        ASSERT_TRUE(writer_.UpdateProjector(id, p, &error)) << error;
        // Joining with NULL gives NULL in SQL, which would lose the type as well, so coalesce puts
        // an empty string in its place.
        EXPECT_EQ(Query("SELECT typeof(IdLampType) || ':' || coalesce(IdLampType, '')" + row), c.stored) << c.lamp;
    }

    LensRecord lens;
    lens.Label = "L";
    lens.Weight = -1;
    const std::int32_t lens_id = writer_.InsertLens(lens, &error);
    ASSERT_GT(lens_id, 0) << error;
    const std::string lens_row = " FROM Lenses WHERE IdLens=" + std::to_string(lens_id);
    // The five type names are joined without a separator, hence "null" five times. An empty Ref
    // becomes NULL for a lens, while the projector above kept it as empty text.
    EXPECT_EQ(Query("SELECT typeof(Ref) || typeof(Model3DName) || typeof(IdBrand) || typeof(Weight) || "
                    "typeof(IdLensType)" + lens_row),
              "nullnullnullnullnull");
    EXPECT_EQ(Query("SELECT typeof(MinFValue) || ':' || MinFValue" + lens_row), "real:0.0");

    AccessoryRecord accessory;
    accessory.Label = "A";
    const std::int32_t accessory_id = writer_.InsertAccessory(accessory, &error);
    ASSERT_GT(accessory_id, 0) << error;
    EXPECT_EQ(Query("SELECT typeof(Ref) || typeof(IdAccessoryType) || typeof(Weight) FROM Accessories"), "nullnullnull");

    RelationRecord relation;
    relation.IdProjector = id;
    relation.IdLens = lens_id;
    relation.LuminosityLossW = 4;
    ASSERT_TRUE(writer_.UpsertRelation(relation, &error)) << error;
    // An empty formula is stored as text and not as NULL. The two losses are bound independently:
    // 4 as a real, the one left unset as NULL.
    EXPECT_EQ(Query("SELECT typeof(FormulaRatioLWSW) || ':' || typeof(LuminosityLossW) || ':' || "
                    "typeof(LuminosityLossT) FROM Relations"),
              "text:real:null");
}

TEST_F(Writer, UpdatesAndDeletesOfMissingRowsSucceed) {
    std::string error;
    // In SQL an UPDATE or DELETE that matches no row is no error, so true means that the statement
    // ran and not that a row changed. The count at the end shows that UpdateBrand did not insert
    // one either.
    EXPECT_TRUE(writer_.UpdateBrand(99, "x", &error));
    EXPECT_TRUE(writer_.DeleteProjector(99, &error));
    EXPECT_TRUE(writer_.UpdateRelation(1, 2, RelationRecord{}, &error));
    EXPECT_TRUE(writer_.DeleteAccessoryFrame(5, &error));
    EXPECT_EQ(Query("SELECT count(*) FROM Brands"), "1");
}

TEST_F(Writer, FrameAndConflictRowChecks) {
    std::string error;
    AccessoryRecord accessory;
    accessory.Label = "Frame";
    ASSERT_TRUE(writer_.UpsertAccessory(40, accessory, &error)) << error;
    // The values are accessory, frame type, table maximum, ceiling maximum and height. The -5 is
    // stored as NULL just like -1; a maximum of 0 is what gets refused below.
    AccessoryFrameRow frame{40, 1, -1, -5, -1};
    ASSERT_TRUE(writer_.UpsertAccessoryFrame(frame, &error)) << error;
    EXPECT_EQ(Query("SELECT typeof(StackMaxTableMount) || typeof(StackMaxCeilingMount) || typeof(StackHeight) "
                    "FROM AccessoryFrame"),
              "nullnullnull");
    frame = {40, 2, 3, 4, 0.5};
    ASSERT_TRUE(writer_.UpsertAccessoryFrame(frame, &error)) << error;
    EXPECT_EQ(Query("SELECT IdFrameType || ',' || StackMaxTableMount || ',' || StackMaxCeilingMount FROM AccessoryFrame"),
              "2,3,4");

    struct Case {
        AccessoryFrameRow row;
        std::string message;
    };
    // These messages are the writer's own and not SQLite's. The first row also has 0 for both
    // maxima, yet the frame type is named, so that check comes first.
    for (const Case& c : {Case{{40, 0, 0, 0, 1}, "IdFrameType must name a FrameType row, got 0"},
                          Case{{40, -2, 3, 3, 1}, "IdFrameType must name a FrameType row, got -2"},
                          Case{{40, 1, 0, 3, 1}, "StackMaxTableMount must be at least 1, or -1 when unknown, got 0"},
                          Case{{40, 1, 3, 0, 1}, "StackMaxCeilingMount must be at least 1, or -1 when unknown, got 0"}}) {
        EXPECT_FALSE(writer_.UpsertAccessoryFrame(c.row, &error));
        EXPECT_EQ(error, c.message);
    }
    // 7 is positive and passes the writer's own check, so it is the foreign key that refuses it.
    // The row stored before, with type 2, stays as it was.
    EXPECT_FALSE(writer_.UpsertAccessoryFrame({40, 7, 1, 1, 1}, &error));  // no FrameType 7
    EXPECT_EQ(error, "FOREIGN KEY constraint failed");
    EXPECT_EQ(Query("SELECT IdFrameType FROM AccessoryFrame"), "2");

    // 0 and 3 lie just outside the allowed pair. No relation (1, 1) exists here either, but the
    // message is about the type, so the type is checked before SQLite gets the row.
    for (std::int32_t type : {0, 3}) {
        EXPECT_FALSE(writer_.UpsertRelationAccessoryConflict({1, 1, 40, type}, &error));
        EXPECT_EQ(error, "ConflictType must be 1 (shadow) or 2 (body), got " + std::to_string(type));
    }
    EXPECT_EQ(Query("SELECT count(*) FROM RelationAccessoryConflict"), "0");
}

TEST_F(Writer, LookupRows) {
    std::string error;
    const std::int32_t first = writer_.EnsureLookupRow("LampType", "Laser", &error);
    ASSERT_GT(first, 0) << error;
    // The row is looked up by its Label and inserted only if there is none, so a repeated call
    // gives the same id and the count stays 1.
    EXPECT_EQ(writer_.EnsureLookupRow("LampType", "Laser", &error), first);
    EXPECT_EQ(Query("SELECT count(*) FROM LampType"), "1");
    EXPECT_EQ(writer_.EnsureLookupRow("ChassisColor", "White", &error), 2);  // a fixed row of the migrations
    // SQLite can't bind a table name as a parameter, so the name must match a known lookup table
    // exactly. "lamptype" is refused although SQLite itself ignores case in table names.
    for (const char* table : {"Brands", "lamptype", "Series", "LampType; DROP TABLE Brands"}) {
        EXPECT_LT(writer_.EnsureLookupRow(table, "x", &error), 0);
        EXPECT_EQ(error, std::string("not a lookup table: ") + table);
        EXPECT_FALSE(writer_.UpsertLookupRow(table, 5, "x", &error));
    }
    EXPECT_LT(writer_.EnsureLookupRow("LensType", "", &error), 0);
    EXPECT_EQ(error, "a lookup row needs a Label");
    // Here the caller gives the id and a second call replaces the Label, whereas EnsureLookupRow
    // goes by the Label and leaves the id to the table.
    ASSERT_TRUE(writer_.UpsertLookupRow("LensType", 4, "Zoom", &error)) << error;
    ASSERT_TRUE(writer_.UpsertLookupRow("LensType", 4, "Fixed", &error)) << error;
    EXPECT_EQ(Query("SELECT Label FROM LensType WHERE IdLensType = 4"), "Fixed");
    // The brand of the fixture is still there, so the DROP inside the refused table name did not
    // run.
    EXPECT_EQ(Query("SELECT count(*) FROM Brands"), "1");
}

TEST_F(Writer, FailedStatementsHandBackSqliteMessagesAndRollBackCleanly) {
    std::string error;
    ASSERT_TRUE(writer_.BeginTransaction(&error)) << error;
    const std::int32_t id = writer_.InsertBrand("Second", &error);
    ASSERT_GT(id, 0);
    EXPECT_EQ(writer_.InsertBrand("Second", &error), -1);
    EXPECT_EQ(error, "UNIQUE constraint failed: Brands.Label");
    ProjectorRecord orphan;
    orphan.IdBrand = 77;  // no such brand
    EXPECT_EQ(writer_.InsertProjector(orphan, &error), -1);
    EXPECT_EQ(error, "FOREIGN KEY constraint failed");
    // The writer does not roll back by itself: the first insert is still in the caller's transaction.
    EXPECT_EQ(Query("SELECT count(*) FROM Brands"), "1");  // another connection sees the committed state only
    ASSERT_TRUE(writer_.RollbackTransaction(&error)) << error;
    EXPECT_EQ(Query("SELECT count(*) FROM Brands WHERE IdBrand = " + std::to_string(id)), "0");
    EXPECT_EQ(Query("PRAGMA integrity_check"), "ok");
    // The rollback has already ended the transaction, so there is nothing left to commit, and
    // SQLite's message for that is handed on.
    EXPECT_FALSE(writer_.CommitTransaction(&error));
    EXPECT_EQ(error, "cannot commit - no transaction is active");
}

TEST_F(Writer, UpsertsKeepTheRowsThatDependOnTheUpdatedRow) {
    std::string error;
    ProjectorRecord p;
    p.IdBrand = 1;
    // Parents come first: the foreign keys need the projector, lens and accessory before the
    // relation and the rows that name them, and the relation before its accessory and conflict
    // rows.
    ASSERT_TRUE(writer_.UpsertProjector(5, p, &error)) << error;
    LensRecord lens;
    ASSERT_TRUE(writer_.UpsertLens(6, lens, &error)) << error;
    RelationRecord r;
    r.IdProjector = 5;
    r.IdLens = 6;
    r.CommercialRatioMin = 1;
    ASSERT_TRUE(writer_.UpsertRelation(r, &error)) << error;
    AccessoryRecord a;
    a.Label = "A";
    ASSERT_TRUE(writer_.UpsertAccessory(9, a, &error)) << error;
    ASSERT_TRUE(writer_.UpsertAccessoryFrame({9, 1, 2, 2, -1}, &error)) << error;
    ASSERT_TRUE(writer_.UpsertRelationAccessory({5, 6, 9}, &error)) << error;
    ASSERT_TRUE(writer_.UpsertProjectorAccessory({5, 9}, &error)) << error;
    ASSERT_TRUE(writer_.UpsertRelationAccessoryConflict({5, 6, 9, kBodyConflict}, &error)) << error;

    r.CommercialRatioMin = 1.5;
    // An upsert has to change the row in place. Replacing it would delete the old row first, and
    // the cascading foreign keys would take its dependent rows along; the four counts of 1 below
    // would then drop to 0.
    ASSERT_TRUE(writer_.UpsertRelation(r, &error)) << error;
    a.Label = "A2";
    ASSERT_TRUE(writer_.UpsertAccessory(9, a, &error)) << error;
    p.Label = "P2";
    ASSERT_TRUE(writer_.UpsertProjector(5, p, &error)) << error;
    EXPECT_EQ(Query("SELECT CommercialRatioMin FROM Relations"), "1.5");
    EXPECT_EQ(Query("SELECT Label FROM Accessories"), "A2");
    EXPECT_EQ(Query("SELECT Label FROM Projectors"), "P2");
    EXPECT_EQ(Query("SELECT count(*) FROM RelationAccessoryConflict"), "1");
    EXPECT_EQ(Query("SELECT count(*) FROM RelationAccessories"), "1");
    EXPECT_EQ(Query("SELECT count(*) FROM ProjectorAccessories"), "1");
    EXPECT_EQ(Query("SELECT count(*) FROM AccessoryFrame"), "1");
    // A delete still cascades.
    ASSERT_TRUE(writer_.DeleteRelation(5, 6, &error)) << error;
    EXPECT_EQ(Query("SELECT count(*) FROM RelationAccessoryConflict"), "0");
}

TEST_F(Writer, RolledBackInsertNamesNoRow) {
    std::string error;
    ASSERT_TRUE(writer_.BeginTransaction(&error));
    // The insert hands out an id at once, but after the rollback it names no row, so a caller must
    // not keep it.
    const std::int32_t id = writer_.InsertBrand("Gone", &error);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(writer_.RollbackTransaction(&error));
    EXPECT_EQ(Query("SELECT count(*) FROM Brands WHERE IdBrand = " + std::to_string(id)), "0");
}

TEST_F(Writer, JournalModeReadsBackBothWays) {
    std::string error;
    EXPECT_EQ(Query("PRAGMA journal_mode"), "wal");
    // While the writer is open and after it closed, still in WAL mode, the plain read-only open works.
    sqlite3* reader = OpenDatabaseConnection(file_);
    ASSERT_NE(reader, nullptr);
    sqlite3_close(reader);
    // Closing does not leave WAL mode, because the mode is recorded in the file itself. The reader
    // therefore has to cope with such a file.
    writer_.Close();
    ProjectorDatabase in_wal(file_);
    EXPECT_TRUE(in_wal.Load());
    EXPECT_EQ(in_wal.Brands().size(), 1u);

    // The writer is closed at this point, and this call opens it again; LeaveWriteAheadLog needs
    // the open connection.
    ASSERT_TRUE(writer_.MigrateDatabaseSchema(&error)) << error;
    ASSERT_TRUE(writer_.LeaveWriteAheadLog(&error)) << error;
    writer_.Close();
    EXPECT_EQ(Query("PRAGMA journal_mode"), "delete");
    // Byte 18 of the SQLite header is the write format version, 1 for a rollback journal and 2 for
    // WAL, so the mode is confirmed in the raw file too.
    EXPECT_EQ(testing::ReadBytes(file_)[18], 1);
    EXPECT_FALSE(std::filesystem::exists(file_.string() + "-wal"));
    // The enciphered form of the file opens as an image.
    const testing::CipherKey key;
    testing::EncipherFile(file_, folder_ / "projectors.db.enc", key, true);
    // ProjectorDatabase is not given the key; it comes from this shared holder, so it has to be
    // stored before Load.
    DatabaseKeyHolder::Instance().Store(key.key, key.iv);
    ProjectorDatabase image(folder_ / "projectors.db.enc");
    EXPECT_TRUE(image.Load());
    EXPECT_EQ(image.Brands().size(), 1u);
    // The holder outlives the test, so a key left in it would still be there for tests that run
    // later in the same process.
    DatabaseKeyHolder::Instance().Clear();
}

TEST(WriterClosed, EveryOperationFailsAndTheFileIsUntouched) {
    testing::ScratchFolder folder;
    // Constructing a writer opens nothing and creates no file; that is left to
    // MigrateDatabaseSchema, which this test does not call on it.
    DatabaseWriter writer(folder / "never.db");
    std::string error;
    EXPECT_EQ(writer.InsertBrand("x", &error), -1);
    EXPECT_EQ(error, "database not open");
    // Emptied so that the next call has to write the message itself.
    error.clear();
    EXPECT_FALSE(writer.UpsertRelation(RelationRecord{}, &error));
    EXPECT_EQ(error, "database not open");
    error.clear();
    // This row would also fail the frame type check, but the answer is about the closed database,
    // so that is tested before the row is looked at.
    EXPECT_FALSE(writer.UpsertAccessoryFrame({1, 0, 0, 0, 0}, &error));
    EXPECT_EQ(error, "database not open");
    error.clear();
    // Neither the table name nor the empty Label would be accepted, and again the closed database
    // is reported first.
    EXPECT_EQ(writer.EnsureLookupRow("Brands", "", &error), -1);
    EXPECT_EQ(error, "database not open");
    EXPECT_FALSE(writer.BeginTransaction(&error));
    // Without a connection there is no SQLite message to hand back, and the transaction calls give
    // this general text instead of "database not open".
    EXPECT_EQ(error, "unknown error");
    EXPECT_FALSE(writer.CreateCatalogueTables(&error));
    EXPECT_FALSE(std::filesystem::exists(folder / "never.db"));
    EXPECT_FALSE(writer.IsOpen());

    // SQLite creates a missing file but not missing folders, so this path can't be opened, and the
    // writer must stay closed afterwards.
    DatabaseWriter unopenable(folder / "no" / "such" / "folder.db");
    EXPECT_FALSE(unopenable.MigrateDatabaseSchema(&error));
    EXPECT_EQ(error, "unable to open database file");
    EXPECT_FALSE(unopenable.IsOpen());
}

}  // namespace
}  // namespace common_ketra
