// Opening a catalogue for writing and bringing an earlier layout to the current one. Every step can run on any
// file any number of times: it changes nothing when its change is in place (a statement that then fails and is
// ignored, IF NOT EXISTS, INSERT OR IGNORE), or it asks for the table's columns first. No step reads or writes
// the schema version.
#include <sqlite3.h>

#include <string>

#include "db/database_writer.h"
#include "db/sqlite_util.h"

namespace common_ketra {

namespace {

// The one column list of both statements that create AccessoryFrame.
constexpr const char* kAccessoryFrameColumns =
    " IdAccessory          INTEGER PRIMARY KEY   REFERENCES Accessories(IdAccessory) ON DELETE CASCADE, IdFrameType "
    "         INTEGER NOT NULL DEFAULT 1   REFERENCES FrameType(IdFrameType), StackMaxTableMount   INTEGER, "
    "StackMaxCeilingMount INTEGER, StackHeight          REAL";

// Order matters. The renames come before the matching CREATE and ADD COLUMN: were an empty
// ChassisColor created first, renaming ProjectorColor would fail and its rows would stay behind
// under the old name. On a current file the renames fail and change nothing. Tables also precede
// the columns and rows that refer to them. foreign_keys holds per connection and has no effect
// inside a transaction, so it is set up front.
constexpr const char* kMigrationSteps[] = {
    "PRAGMA journal_mode=WAL;",
    "PRAGMA foreign_keys=ON;",
    "ALTER TABLE ProjectorColor RENAME TO ChassisColor;",
    "ALTER TABLE ChassisColor RENAME COLUMN IdProjectorColor TO IdChassisColor;",
    "ALTER TABLE Projectors RENAME COLUMN IdProjectorColor TO IdChassisColor;",
    "CREATE TABLE IF NOT EXISTS ChassisColor ( IdChassisColor INTEGER PRIMARY KEY AUTOINCREMENT, Label           "
    "TEXT    NOT NULL UNIQUE);",
    "ALTER TABLE Projectors ADD COLUMN IdChassisColor INTEGER REFERENCES ChassisColor(IdChassisColor);",
    "INSERT OR IGNORE INTO ChassisColor (Label) VALUES ('Black'), ('White');",
    "CREATE TABLE IF NOT EXISTS LensMounting ( IdLensMounting INTEGER PRIMARY KEY AUTOINCREMENT, Label          "
    "TEXT    NOT NULL UNIQUE);",
    "ALTER TABLE Projectors ADD COLUMN IdLensMounting INTEGER REFERENCES LensMounting(IdLensMounting);",
    "INSERT OR IGNORE INTO LensMounting (Label) VALUES ('Interchangeable'), ('Built-In');",
    "CREATE TABLE IF NOT EXISTS Series ( IdSerie INTEGER PRIMARY KEY AUTOINCREMENT, IdBrand INTEGER NOT NULL "
    "REFERENCES Brands(IdBrand), Label   TEXT    NOT NULL, UNIQUE(IdBrand, Label));",
    "ALTER TABLE Projectors ADD COLUMN IdSerie INTEGER REFERENCES Series(IdSerie);",
    "ALTER TABLE Relations ADD COLUMN PriorityLensesRange INTEGER NOT NULL DEFAULT 0;",
    "CREATE TABLE IF NOT EXISTS Model3DMaterial ( Model3DName     TEXT    NOT NULL, SlotIndex       INTEGER NOT "
    "NULL, SlotName        TEXT, IdPbrMaterial   INTEGER, IdPbrMaterialOn INTEGER, PRIMARY KEY (Model3DName, "
    "SlotIndex));",
    "ALTER TABLE Model3DMaterial ADD COLUMN IdPbrMaterialOn INTEGER;",
    "CREATE INDEX IF NOT EXISTS idx_Model3DMaterial_IdPbrMaterial ON Model3DMaterial(IdPbrMaterial);",
};

// sqlite3_exec stops at the first statement that fails and skips the rest of the string. Steps
// that may fail independently must therefore be passed as separate strings.
void RunIgnoringFailure(sqlite3* db, const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Whether a column question yields a row; a question that does not prepare counts as no.
bool AskColumn(sqlite3* db, const char* question, const char* column) {
    SqliteStatement statement = PrepareStatement(db, question);
    if (!statement) return false;
    sqlite3_bind_text(statement.get(), 1, column, -1, SQLITE_TRANSIENT);
    return sqlite3_step(statement.get()) == SQLITE_ROW;
}

}  // namespace

// With not_null_only the column must also be declared NOT NULL. The quotes around notnull are
// needed because NOTNULL is an SQLite keyword.
bool DatabaseWriter::AccessoryFrameHas(const char* column, bool not_null_only) {
    return AskColumn(handle_,
                     not_null_only ? "SELECT 1 FROM pragma_table_info('AccessoryFrame') WHERE name = ? AND \"notnull\" = 1;"
                                   : "SELECT 1 FROM pragma_table_info('AccessoryFrame') WHERE name = ?;",
                     column);
}

bool DatabaseWriter::LensesHave(const char* column) {
    return AskColumn(handle_, "SELECT 1 FROM pragma_table_info('Lenses') WHERE name = ?;", column);
}

// Does its work once per open handle: with handle_ set it returns at once. A missing file is
// created. True means that the file was opened; the outcome of single steps is not reported.
bool DatabaseWriter::MigrateDatabaseSchema(std::string* error) {
    if (handle_) return true;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(SqlitePath(path_).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails, and it must still be
        // closed. The message belongs to that connection, so it is copied before the close.
        // handle_ stays null, and a later call tries again.
        const std::string message = db ? sqlite3_errmsg(db) : "unable to open database";
        sqlite3_close(db);
        if (error) *error = message;
        return false;
    }
    // Set before the steps, because the helper methods below work on handle_.
    handle_ = db;
    // Applies to this connection only: commits no longer wait for the disk, so a power loss may
    // damage the file.
    if (durability_ == WriteDurability::kUnsynced) RunIgnoringFailure(handle_, "PRAGMA synchronous=OFF;");
    for (const char* step : kMigrationSteps) RunIgnoringFailure(handle_, step);
    MigrateAccessoryTables();
    // Must come before MigrateLensLoss, whose script updates SchemaMetadata; without the table
    // that script would fail and be rolled back.
    RunIgnoringFailure(handle_,
                       "CREATE TABLE IF NOT EXISTS SchemaMetadata ( TableName   TEXT NOT NULL, ColumnName  TEXT NOT "
                       "NULL, Description TEXT, PRIMARY KEY (TableName, ColumnName));");
    MigrateLensLoss();
    return true;
}

// Returns false only when the rebuild of AccessoryFrame fails; the steps after it run in either
// case.
bool DatabaseWriter::MigrateAccessoryTables() {
    RunIgnoringFailure(handle_,
                       "CREATE TABLE IF NOT EXISTS FrameType ( IdFrameType INTEGER PRIMARY KEY AUTOINCREMENT, Label  "
                       "     TEXT    NOT NULL UNIQUE);");
    // The ids are fixed because the column default 1 and the CASE in the rebuild refer to them.
    // The rows must exist before the copy, since foreign keys are enforced.
    RunIgnoringFailure(handle_, "INSERT OR IGNORE INTO FrameType (IdFrameType, Label) VALUES (1, 'Full frame'), (2, "
                                "'Half frame');");
    RunIgnoringFailure(handle_, (std::string("CREATE TABLE IF NOT EXISTS AccessoryFrame (") + kAccessoryFrameColumns +
                                 ");")
                                    .c_str());

    // Recognises the two earlier layouts. A single StackMax is copied to both new columns, so 4
    // becomes 4 for table and 4 for ceiling. Where the two columns exist but are NOT NULL, the
    // values are kept and the rebuild lifts the constraint. Null means no rebuild, which is also
    // the answer after a successful one.
    const char* stack_source = nullptr;
    if (AccessoryFrameHas("StackMax")) {
        stack_source = "StackMax, StackMax";
    } else if (AccessoryFrameHas("StackMaxTableMount", true) || AccessoryFrameHas("StackMaxCeilingMount", true)) {
        stack_source = "StackMaxTableMount, StackMaxCeilingMount";
    }
    bool rebuilt = true;
    if (stack_source) {
        // An old FrameType of 2 becomes id 1, 'Full frame'; other values, NULL included, become id
        // 2, 'Half frame'. Without that column IdFrameType is copied as it is.
        const char* frame_type_source =
            AccessoryFrameHas("FrameType") ? "CASE FrameType WHEN 2 THEN 1 ELSE 2 END" : "IdFrameType";
        // The savepoint makes copy, drop and rename take effect together, so a failure halfway
        // can't leave the file without its AccessoryFrame rows.
        const std::string script =
            std::string("SAVEPOINT frame_stack_19;CREATE TABLE AccessoryFrame_19 (") + kAccessoryFrameColumns +
            ");INSERT INTO AccessoryFrame_19 (IdAccessory, IdFrameType, StackMaxTableMount, StackMaxCeilingMount, "
            "StackHeight) SELECT IdAccessory, " +
            frame_type_source + ", " + stack_source +
            ", StackHeight FROM AccessoryFrame;DROP TABLE AccessoryFrame;ALTER TABLE AccessoryFrame_19 RENAME TO "
            "AccessoryFrame;RELEASE frame_stack_19;";
        if (sqlite3_exec(handle_, script.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            // ROLLBACK TO undoes the changes but keeps the savepoint open. Without the RELEASE the
            // later steps would run inside an unfinished transaction.
            RunIgnoringFailure(handle_, "ROLLBACK TO frame_stack_19; RELEASE frame_stack_19;");
            rebuilt = false;
        }
    }
    // Separate strings again: on a migrated file each DROP COLUMN fails because its column is
    // gone, and that must not stop the next one.
    for (const char* step : {
             "CREATE TABLE IF NOT EXISTS RelationAccessoryConflict ( IdProjector  INTEGER NOT NULL, IdLens       "
             "INTEGER NOT NULL, IdAccessory  INTEGER NOT NULL   REFERENCES Accessories(IdAccessory) ON DELETE "
             "CASCADE, ConflictType INTEGER NOT NULL, PRIMARY KEY (IdProjector, IdLens, IdAccessory), FOREIGN KEY "
             "(IdProjector, IdLens)   REFERENCES Relations(IdProjector, IdLens) ON DELETE CASCADE);",
             "CREATE INDEX IF NOT EXISTS idx_RelationAccessoryConflict_IdAccessory ON "
             "RelationAccessoryConflict(IdAccessory);",
             "ALTER TABLE Accessories DROP COLUMN Width;",
             "ALTER TABLE Accessories DROP COLUMN Height;",
             "ALTER TABLE Accessories DROP COLUMN Depth;",
             "ALTER TABLE RelationAccessories DROP COLUMN IsRequired;",
             "ALTER TABLE RelationAccessories DROP COLUMN IsDefault;",
             "ALTER TABLE ProjectorAccessories DROP COLUMN IsDefault;",
         }) {
        RunIgnoringFailure(handle_, step);
    }
    return rebuilt;
}

// Moves the light loss from the lens to its relations, so that each projector and lens pair can
// have its own values.
bool DatabaseWriter::MigrateLensLoss() {
    RunIgnoringFailure(handle_, "ALTER TABLE Relations ADD COLUMN LuminosityLossW REAL;");
    RunIgnoringFailure(handle_, "ALTER TABLE Relations ADD COLUMN LuminosityLossT REAL;");
    // The columns are asked for first because SQL that names a missing column does not prepare,
    // and that would sink the whole script.
    const bool has_w = LensesHave("LuminosityLossW");
    const bool has_t = LensesHave("LuminosityLossT");
    const bool pair = has_w || has_t;
    const bool single = LensesHave("LuminosityLoss");
    if (!pair && !single) return true;

    std::string script = "SAVEPOINT lens_loss_110;";
    if (pair) {
        // A table that has only one of the two columns gives NULL for the other.
        const std::string w = has_w ? "(SELECT l.LuminosityLossW FROM Lenses l WHERE l.IdLens = Relations.IdLens)" : "NULL";
        const std::string t = has_t ? "(SELECT l.LuminosityLossT FROM Lenses l WHERE l.IdLens = Relations.IdLens)" : "NULL";
        // Only relations with both values NULL are filled; one that already has W = 0.1 and T =
        // NULL stays as it is.
        script += "UPDATE Relations SET LuminosityLossW = " + w + ", LuminosityLossT = " + t +
                  " WHERE LuminosityLossW IS NULL AND LuminosityLossT IS NULL;";
    }
    // Runs after the pair, so it reaches only relations still without values. A lens loss of 0.15
    // gives W = 0.15 and T = 0.15; a loss of 0 or NULL leaves both NULL.
    if (single) {
        script +=
            "UPDATE Relations SET LuminosityLossW = (SELECT l.LuminosityLoss FROM Lenses l WHERE l.IdLens = "
            "Relations.IdLens), LuminosityLossT = (SELECT l.LuminosityLoss FROM Lenses l WHERE l.IdLens = "
            "Relations.IdLens) WHERE LuminosityLossW IS NULL AND LuminosityLossT IS NULL AND (SELECT l.LuminosityLoss "
            "FROM Lenses l WHERE l.IdLens = Relations.IdLens) > 0;";
    }
    // The drops must follow the copies that read these columns. Once they are gone, the next run
    // returns early.
    if (has_w) script += "ALTER TABLE Lenses DROP COLUMN LuminosityLossW;";
    if (has_t) script += "ALTER TABLE Lenses DROP COLUMN LuminosityLossT;";
    if (single) script += "ALTER TABLE Lenses DROP COLUMN LuminosityLoss;";
    // OR IGNORE skips a description whose column already has one under 'relations', as TableName
    // and ColumnName form the primary key. The DELETE then removes the 'lenses' rows left over.
    script +=
        "UPDATE OR IGNORE SchemaMetadata SET TableName = 'relations' WHERE TableName = 'lenses' AND ColumnName IN "
        "('LuminosityLossW', 'LuminosityLossT');DELETE FROM SchemaMetadata WHERE TableName = 'lenses' AND ColumnName "
        "IN ('LuminosityLossW', 'LuminosityLossT');RELEASE lens_loss_110;";
    if (sqlite3_exec(handle_, script.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        // The old lens columns and their values are back after this, so a later opening of the
        // file can try the move again. The two columns added to Relations stay, being outside the
        // savepoint.
        RunIgnoringFailure(handle_, "ROLLBACK TO lens_loss_110; RELEASE lens_loss_110;");
        return false;
    }
    return true;
}

}  // namespace common_ketra
