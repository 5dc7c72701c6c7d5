/*
 * Runs the schema migration of DatabaseWriter on database files built by hand in older layouts,
 * then reads the result back with plain SQL or ProjectorDatabase. Each test sets up its file in a
 * scratch folder, migrates it through a writer of its own and compares tables, columns and rows
 * with what the old data should have become. The tests also hold the migration to being
 * repeatable: a second run must neither double seed rows nor rebuild a table that is already
 * current. Stored rows have to survive each change, even when a step fails.
 */
#include <gtest/gtest.h>

#include "catalogue_fixture.h"
#include "db/database_writer.h"
#include "db/projector_database.h"

namespace common_ketra {
namespace {

using testing::QueryText;
using testing::RunSql;
using testing::ScratchFolder;

// Uses a new writer per call, so calling it twice on a file runs all steps twice. The ASSERT
// leaves only this helper: after a failure the calling test goes on and its own checks run against
// the unmigrated file.
void Migrate(const std::filesystem::path& file) {
    DatabaseWriter writer(file);
    std::string error;
    ASSERT_TRUE(writer.MigrateDatabaseSchema(&error)) << error;
}

// Lists tables and indexes in one line, sorted by name so that the order of creation does not
// matter. SQLite's own objects, such as automatic indexes, are left out.
std::string Objects(const std::filesystem::path& file) {
    return QueryText(file, "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_schema WHERE name NOT LIKE "
                           "'sqlite_%' ORDER BY name)");
}

TEST(SchemaMigration, FreshFileHoldsExactlyWhatTheStepsCreate) {
    ScratchFolder folder;
    const auto file = folder / "fresh.db";
    Migrate(file);
    // The catalogue's main tables, such as Projectors, Lenses and Relations, are not in the list:
    // the migration extends them where they exist but does not create them in an empty file.
    EXPECT_EQ(Objects(file),
              "AccessoryFrame ChassisColor FrameType LensMounting Model3DMaterial RelationAccessoryConflict "
              "SchemaMetadata Series idx_Model3DMaterial_IdPbrMaterial idx_RelationAccessoryConflict_IdAccessory");
    EXPECT_EQ(QueryText(file, "SELECT group_concat(IdChassisColor || ':' || Label, ',') FROM ChassisColor"),
              "1:Black,2:White");
    EXPECT_EQ(QueryText(file, "SELECT group_concat(Label, ',') FROM LensMounting"), "Interchangeable,Built-In");
    EXPECT_EQ(QueryText(file, "SELECT group_concat(IdFrameType || ':' || Label, ',') FROM FrameType"),
              "1:Full frame,2:Half frame");
    // WAL mode is stored in the database file, so this later query still sees what the writer set.
    EXPECT_EQ(QueryText(file, "PRAGMA journal_mode"), "wal");
    // The migration does not record its progress in user_version, so that number cannot tell
    // whether a file has been migrated.
    EXPECT_EQ(QueryText(file, "PRAGMA user_version"), "0");

    // Again: nothing doubles.
    const std::string schema = QueryText(file, "SELECT group_concat(sql, ';') FROM sqlite_schema");
    // This second writer goes through all steps again, so each of them has to recognise work
    // already done. Both the seed rows and the SQL text of the whole schema must stay as they
    // were.
    Migrate(file);
    EXPECT_EQ(QueryText(file, "SELECT count(*) FROM ChassisColor"), "2");
    EXPECT_EQ(QueryText(file, "SELECT count(*) FROM FrameType"), "2");
    EXPECT_EQ(QueryText(file, "SELECT group_concat(sql, ';') FROM sqlite_schema"), schema);
}

TEST(SchemaMigration, SecondCallOnAnOpenWriterRunsNothing) {
    ScratchFolder folder;
    const auto file = folder / "fresh.db";
    DatabaseWriter writer(file);
    ASSERT_TRUE(writer.MigrateDatabaseSchema());
    // The emptied table serves as a marker: if the next call ran the seed step again, the two
    // frame types would be back.
    RunSql(file, "DELETE FROM FrameType;");
    EXPECT_TRUE(writer.MigrateDatabaseSchema());
    EXPECT_EQ(QueryText(file, "SELECT count(*) FROM FrameType"), "0");
    writer.Close();
    // Closing forgets that the migration was done.
    EXPECT_TRUE(writer.MigrateDatabaseSchema());  // a closed writer opens again and runs every step
    EXPECT_EQ(QueryText(file, "SELECT count(*) FROM FrameType"), "2");
}

TEST(SchemaMigration, ProjectorColourBecomesChassisColour) {
    ScratchFolder folder;
    const auto file = folder / "old.db";
    // The old table lacks Black, one of the two seed colours, and uses id 1 for a label of its
    // own. Projectors refer to colours by id, so the ids must not move.
    RunSql(file,
           "PRAGMA user_version=1004;"
           "CREATE TABLE ProjectorColor (IdProjectorColor INTEGER PRIMARY KEY AUTOINCREMENT, Label TEXT NOT NULL "
           "UNIQUE);"
           "CREATE TABLE Projectors (IdProjector INTEGER PRIMARY KEY, Label TEXT, IdProjectorColor INTEGER);"
           "INSERT INTO ProjectorColor VALUES (1, 'Graphite'), (2, 'White');"
           "INSERT INTO Projectors VALUES (1, 'P', 1), (2, 'Q', 2);");
    Migrate(file);
    // Graphite and White keep ids 1 and 2, and only the missing Black is added, with the next free
    // id 3. In a fresh file Black has id 1, so code must not take a colour's id as fixed.
    EXPECT_EQ(QueryText(file, "SELECT group_concat(IdChassisColor || ':' || Label, ',') FROM ChassisColor"),
              "1:Graphite,2:White,3:Black");
    EXPECT_EQ(QueryText(file, "SELECT group_concat(IdChassisColor, ',') FROM Projectors"), "1,2");
    // The migration also adds these two columns to an existing Projectors table.
    EXPECT_EQ(QueryText(file, "SELECT count(*) FROM pragma_table_info('Projectors') WHERE name IN "
                              "('IdLensMounting', 'IdSerie')"),
              "2");
    EXPECT_EQ(QueryText(file, "PRAGMA user_version"), "1004");
}

TEST(SchemaMigration, AccessoryFrameRebuilds) {
    ScratchFolder folder;
    const auto old_file = folder / "old.db";
    // The rebuilt table's rows reference their accessories, which the writer's connection enforces.
    const std::string accessories =
        "CREATE TABLE Accessories (IdAccessory INTEGER PRIMARY KEY, Label TEXT);"
        "INSERT INTO Accessories VALUES (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd');";
    // The three rows cover both old frame types and a row with no type and no stack limit.
    RunSql(old_file, accessories +
           "CREATE TABLE AccessoryFrame (IdAccessory INTEGER PRIMARY KEY, FrameType INTEGER, StackMax INTEGER, "
           "StackHeight REAL);"
           "INSERT INTO AccessoryFrame VALUES (1, 2, 2, 0.3), (2, 1, 3, NULL), (3, NULL, NULL, 0.2);");
    Migrate(old_file);
    // FrameType 2 becomes IdFrameType 1, while 1 and NULL become 2. The single StackMax is copied
    // to both mounts: row 1 goes from (2, 2) to 1:2:2, row 3 from (NULL, NULL) to 2:-:-. The
    // coalesce is needed because joining text with NULL gives NULL, and group_concat would
    // silently drop that row.
    EXPECT_EQ(QueryText(old_file, "SELECT group_concat(IdAccessory || ':' || IdFrameType || ':' || "
                                  "coalesce(StackMaxTableMount, '-') || ':' || coalesce(StackMaxCeilingMount, '-'), ',') "
                                  "FROM AccessoryFrame"),
              "1:1:2:2,2:2:3:3,3:2:-:-");
    EXPECT_EQ(QueryText(old_file, "SELECT count(*) FROM pragma_table_info('AccessoryFrame') WHERE name IN "
                                  "('StackMax', 'FrameType')"),
              "0");

    const auto not_null = folder / "not-null.db";
    // This layout already has the new column names, but its stack limits cannot be NULL. That
    // alone must lead to a rebuild.
    RunSql(not_null, accessories +
           "CREATE TABLE AccessoryFrame (IdAccessory INTEGER PRIMARY KEY, IdFrameType INTEGER NOT NULL, "
           "StackMaxTableMount INTEGER NOT NULL, StackMaxCeilingMount INTEGER NOT NULL, StackHeight REAL);"
           "INSERT INTO AccessoryFrame VALUES (4, 2, 5, 6, 0.1);");
    Migrate(not_null);
    // The values are carried over as they are. IdFrameType 2 stays 2, since the swap of 1 and 2
    // applies only to the old FrameType column.
    EXPECT_EQ(QueryText(not_null, "SELECT IdFrameType || ':' || StackMaxTableMount || ':' || StackMaxCeilingMount FROM "
                                  "AccessoryFrame"),
              "2:5:6");
    // Adds up the NOT NULL flags of the two stack columns, so 0 means that both now accept NULL.
    // The column name is quoted because NOTNULL is also an SQL operator.
    EXPECT_EQ(QueryText(not_null, "SELECT sum(\"notnull\") FROM pragma_table_info('AccessoryFrame') WHERE name LIKE "
                                  "'StackMax%'"),
              "0");

    // A frame row whose accessory is missing fails the rebuild, which is rolled back whole.
    const auto orphan = folder / "orphan.db";
    // Row 1 could be converted, but row 9 has no accessory behind it. The rebuild takes both or
    // neither.
    RunSql(orphan, accessories +
                       "CREATE TABLE AccessoryFrame (IdAccessory INTEGER PRIMARY KEY, FrameType INTEGER, StackMax "
                       "INTEGER, StackHeight REAL); INSERT INTO AccessoryFrame VALUES (1, 2, 2, 0.3), (9, 1, 1, 0.1);");
    // The helper still expects success here: a failed rebuild leaves the old table in place and
    // does not fail the migration as a whole.
    Migrate(orphan);
    EXPECT_EQ(QueryText(orphan, "SELECT group_concat(IdAccessory || ':' || FrameType || ':' || StackMax, ',') FROM "
                                "AccessoryFrame"),
              "1:2:2,9:1:1");
    // The table that the rebuild fills under a temporary name must be gone too, or it would stay
    // behind as a stray table.
    EXPECT_EQ(QueryText(orphan, "SELECT count(*) FROM sqlite_schema WHERE name = 'AccessoryFrame_19'"), "0");

    // A current table is not rebuilt.
    const auto current = folder / "current.db";
    Migrate(current);
    const std::string sql = QueryText(current, "SELECT sql FROM sqlite_schema WHERE name = 'AccessoryFrame'");
    RunSql(current, "INSERT INTO AccessoryFrame VALUES (1, 1, NULL, 2, NULL);");
    // Goes through a new writer, so the steps do look at the table again and have to leave both
    // its definition and its row alone.
    Migrate(current);
    EXPECT_EQ(QueryText(current, "SELECT sql FROM sqlite_schema WHERE name = 'AccessoryFrame'"), sql);
    EXPECT_EQ(QueryText(current, "SELECT count(*) FROM AccessoryFrame"), "1");
}

TEST(SchemaMigration, LensLossMovesToRelations) {
    // One old form of the loss columns in Lenses. The rows must match the columns in number and
    // order, with IdLens in front.
    struct Case {
        const char* lens_columns;
        const char* lens_rows;
        const char* expected;  // IdLens:W:T of the relations, in lens order
    };
    // All cases share three relations: lens 1 with an empty loss and with a wide loss of 9, and
    // lens 2 with an empty one. In the first case the pair 5 and 8 fills the empty relation of
    // lens 1, the one with 9 keeps 9 and an empty tele end, and lens 2 gets only its tele value 3.
    // In the third, lens 2 takes 4 from the pair first, so its single value 7 is no longer used.
    const Case cases[] = {
        // Wide and tele: relations with both NULL take the lens's pair; a relation with a value keeps its own.
        {"LuminosityLossW REAL, LuminosityLossT REAL", "(1, 5, 8), (2, NULL, 3)", "1:5.0:8.0,1:9.0:-,2:-:3.0"},
        // One value: copied into both when above 0.
        {"LuminosityLoss REAL", "(1, 12), (2, 0)", "1:12.0:12.0,1:9.0:-,2:-:-"},
        // Both forms: the pair first, then the single value where both are still NULL.
        {"LuminosityLossW REAL, LuminosityLossT REAL, LuminosityLoss REAL", "(1, NULL, NULL, 6), (2, 4, NULL, 7)",
         "1:6.0:6.0,1:9.0:-,2:4.0:-"},
        // Only the wide column: the tele end stays NULL.
        {"LuminosityLossW REAL", "(1, 2.5), (2, NULL)", "1:2.5:-,1:9.0:-,2:-:-"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        const auto file = folder / "old.db";
        // Relations starts without a tele column, so the migration has to add it before any loss
        // can move. The metadata row describes the lens column and should follow the data.
        RunSql(file, std::string("CREATE TABLE Lenses (IdLens INTEGER PRIMARY KEY, ") + c.lens_columns + ");" +
                         "INSERT INTO Lenses VALUES " + c.lens_rows + ";" +
                         "CREATE TABLE Relations (IdProjector INTEGER, IdLens INTEGER, LuminosityLossW REAL);"
                         "INSERT INTO Relations VALUES (1, 1, NULL), (2, 1, 9), (1, 2, NULL);"
                         "CREATE TABLE SchemaMetadata (TableName TEXT NOT NULL, ColumnName TEXT NOT NULL, Description "
                         "TEXT, PRIMARY KEY (TableName, ColumnName));"
                         "INSERT INTO SchemaMetadata VALUES ('lenses', 'LuminosityLossW', 'wide loss');");
        Migrate(file);
        // The inner query fixes the order as lens, then projector, which puts the empty relation
        // of lens 1 before the one with 9. The REAL columns print 5 as 5.0, hence the decimals in
        // the expected text.
        EXPECT_EQ(QueryText(file, "SELECT group_concat(IdLens || ':' || coalesce(LuminosityLossW, '-') || ':' || "
                                  "coalesce(LuminosityLossT, '-'), ',') FROM (SELECT * FROM Relations ORDER BY IdLens, "
                                  "IdProjector)"),
                  c.expected)
            << c.lens_columns;
        EXPECT_EQ(QueryText(file, "SELECT count(*) FROM pragma_table_info('Lenses') WHERE name LIKE 'LuminosityLoss%'"),
                  "0")
            << c.lens_columns;
        // The description now names the relations table, and it is still the only row: it was
        // moved, not copied.
        EXPECT_EQ(QueryText(file, "SELECT TableName FROM SchemaMetadata"), "relations") << c.lens_columns;
    }
}

// Reads one old file before and after the migration and expects the same answers, which ties the
// reader's handling of old layouts to the rules of the migration. A change to one of them, such as
// how frame types are mapped, has to be made in the other as well.
TEST(SchemaMigration, OldestLayoutMigratesAndReadsTheSame) {
    ScratchFolder folder;
    const auto file = folder / "old.db";
    RunSql(file, R"SQL(
        PRAGMA user_version=1002;
        CREATE TABLE Brands (IdBrand INTEGER PRIMARY KEY, Label TEXT);
        CREATE TABLE Projectors (IdProjector INTEGER PRIMARY KEY, IdBrand INTEGER, Label TEXT, Ref TEXT,
            MatrixH INTEGER, MatrixV INTEGER, Width REAL, Height REAL, Depth REAL, Model3DName TEXT,
            StackMaxWNF INTEGER, IdChipTechnology TEXT, ChipSizeD REAL, IdLampType TEXT, LumensNormalISO REAL,
            LumensNormalANSI REAL, LumensEcoISO REAL, LumensEcoANSI REAL, ImageRatioH REAL, ImageRatioV REAL,
            Weight REAL, PowerNormal220 REAL, PowerEco220 REAL, HasQuadPixelDrive INTEGER, IdPbrMaterial INTEGER,
            RefreshRate REAL, ContrastRatio INTEGER, VInclination REAL, HInclination REAL, PowerStrike220 REAL,
            ChipSizeL REAL, StackHeightWNF REAL, IdProjectorColor INTEGER);
        CREATE TABLE ProjectorColor (IdProjectorColor INTEGER PRIMARY KEY, Label TEXT NOT NULL UNIQUE);
        CREATE TABLE Lenses (IdLens INTEGER PRIMARY KEY, Ref TEXT, Label TEXT, Model3DName TEXT, IdBrand INTEGER,
            Weight REAL, IdPbrMaterial INTEGER, IdLensType INTEGER, MinFValue REAL, MaxFValue REAL,
            LuminosityLoss REAL);
        CREATE TABLE Relations (IdProjector INTEGER, IdLens INTEGER, CommercialRatioMin REAL,
            CommercialRatioMax REAL, FormulaRatioLWSW TEXT, FormulaRatioLTSW TEXT, FormulaRatioLWL TEXT,
            FormulaRatioLTL TEXT, ImageCirclePolygon TEXT, IsDefault INTEGER, CenterLensX REAL, CenterLensY REAL,
            PRIMARY KEY (IdProjector, IdLens));
        CREATE TABLE Accessories (IdAccessory INTEGER PRIMARY KEY, Label TEXT, Ref TEXT, IdAccessoryType INTEGER,
            IdBrand INTEGER, Model3DName TEXT, IdPbrMaterial INTEGER, Weight REAL, Width REAL, Height REAL,
            Depth REAL);
        CREATE TABLE AccessoryFrame (IdAccessory INTEGER PRIMARY KEY, FrameType INTEGER, StackMax INTEGER,
            StackHeight REAL);
        INSERT INTO Brands VALUES (1, 'Old');
        INSERT INTO ProjectorColor VALUES (1, 'Graphite');
        INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref, IdProjectorColor) VALUES (1, 1, 'P', 'P1', 1);
        INSERT INTO Lenses (IdLens, Ref, Label, LuminosityLoss) VALUES (20, 'L20', 'Loss', 12);
        INSERT INTO Relations (IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax, IsDefault) VALUES
            (1, 20, 1.5, 2.5, 1);
        INSERT INTO Accessories (IdAccessory, Label, Width) VALUES (60, 'Frame', 1.2);
        INSERT INTO AccessoryFrame VALUES (60, 2, 3, 0.4);
    )SQL");
    // Loaded before the migration changes the file, so its records come from the old layout and
    // can be compared further down.
    ProjectorDatabase before(file);
    ASSERT_TRUE(before.Load());
    Migrate(file);
    ProjectorDatabase after(file);
    ASSERT_TRUE(after.Load());
    // The user_version 1002 reads as version {1, 2}, and the migration leaves it so although the
    // tables have changed.
    EXPECT_EQ(after.Schema(), (SchemaVersion{1, 2}));
    ASSERT_NE(after.FindProjector(1), nullptr);
    EXPECT_EQ(after.FindProjector(1)->IdChassisColor, 1);
    EXPECT_EQ(after.FindChassisColor(1)->Label, "Graphite");
    // Before the migration the reader has to work these values out from the old columns;
    // afterwards they are stored. Either way the lens's single loss of 12 shows as wide and tele
    // loss of the relation, FrameType 2 as IdFrameType 1, and StackMax 3 as the limit for both
    // mounts.
    for (const ProjectorDatabase* db : {&before, &after}) {
        const RelationRecord* r = db->FindRelation(1, 20);
        ASSERT_NE(r, nullptr);
        EXPECT_DOUBLE_EQ(r->LuminosityLossW, 12);
        EXPECT_DOUBLE_EQ(r->LuminosityLossT, 12);
        const AccessoryFrameRow* f = db->FindAccessoryFrame(60);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->IdFrameType, 1);
        EXPECT_EQ(f->StackMaxTableMount, 3);
        EXPECT_EQ(f->StackMaxCeilingMount, 3);
    }
    EXPECT_EQ(after.FindLens(20)->LuminosityLoss, 0);  // the lens column moved to the relations
    // The old size column of Accessories is dropped, although a row held a value in it.
    EXPECT_EQ(QueryText(file, "SELECT count(*) FROM pragma_table_info('Accessories') WHERE name = 'Width'"), "0");
    EXPECT_EQ(QueryText(file, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(QueryText(file, "PRAGMA foreign_key_check"), "<none>");
}

}  // namespace
}  // namespace common_ketra
