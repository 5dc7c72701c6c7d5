/*
 * Loads the whole catalogue over one short-lived connection into the tables of a
 * ProjectorDatabase. ReadDatabaseTables opens the file, sorts a failure into a status, checks the
 * schema's major number and then reads table after table inside one read transaction. Tables that
 * come in several layouts are tried with several SELECT texts, and the position of the one that
 * prepares tells the row reader which columns exist. Lenses are read before relations, which may
 * take their light losses from them, and outlines are parsed last from the text that the relations
 * hold.
 */
#include "db/database_reader.h"

#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "db/catalogue_cipher.h"
#include "db/database_connection.h"
#include "db/image_circle_text.h"
#include "db/projector_database.h"
#include "db/schema_version.h"
#include "db/sqlite_util.h"

namespace common_ketra {

namespace {

// Prepares the first statement of the list that prepares; answers its position, or -1.
int PrepareFirst(sqlite3* db, std::initializer_list<std::string> texts, SqliteStatement& statement) {
    // Preparing fails when a named table or column is absent, so the first text that prepares
    // reveals the layout of the file. Callers must put fuller texts ahead of barer ones: a barer
    // text also prepares on a fuller layout and would leave its extra columns unread. With -1 the
    // statement is left empty.
    int index = 0;
    for (const std::string& text : texts) {
        statement = PrepareStatement(db, text.c_str());
        if (statement) return index;
        ++index;
    }
    return -1;
}

// Steps a prepared statement and appends one row per result; a step error ends the table, keeping the rows.
template <typename Row, typename ReadRow>
void ReadRows(SqliteStatement& statement, std::vector<Row>& rows, ReadRow read_row) {
    // An empty statement means that no text prepared, for instance because the table is absent
    // from this catalogue. It adds no rows and does not fail the load.
    if (!statement) return;
    while (sqlite3_step(statement.get()) == SQLITE_ROW) rows.push_back(read_row(statement.get()));
    statement.reset();
}

// For tables read with a single text. The row reader takes columns by position, so the column
// order in the SELECT and the indexes in read_row must be changed together.
template <typename Row, typename ReadRow>
void ReadTable(sqlite3* db, const char* sql, std::vector<Row>& rows, ReadRow read_row) {
    SqliteStatement statement = PrepareStatement(db, sql);
    ReadRows(statement, rows, read_row);
}

LookupRow ReadLookupRow(sqlite3_stmt* s) { return LookupRow{ColumnInt(s, 0), ColumnText(s, 1)}; }

void ReadLookupTable(sqlite3* db, const char* sql, std::vector<LookupRow>& rows) { ReadTable(db, sql, rows, ReadLookupRow); }

// These 32 columns take positions 0 to 31, which ReadProjectors uses for every variant. Columns
// that only some layouts have are appended after them, so that the fixed indexes don't move.
const std::string kProjectorColumns =
    "IdProjector, IdBrand, Label, Ref, MatrixH, MatrixV, Width, Height, Depth, Model3DName, StackMaxWNF, "
    "IdChipTechnology, ChipSizeD, IdLampType, LumensNormalISO, LumensNormalANSI, LumensEcoISO, LumensEcoANSI, "
    "ImageRatioH, ImageRatioV, Weight, PowerNormal220, PowerEco220, HasQuadPixelDrive, IdPbrMaterial, RefreshRate, "
    "ContrastRatio, VInclination, HInclination, PowerStrike220, ChipSizeL, StackHeightWNF";
// The same 32 positions, with StackMax standing in for StackMaxWNF and HauteurStackSF for
// StackHeightWNF, so one row reader serves both lists.
const std::string kOldestProjectorColumns =
    "IdProjector, IdBrand, Label, Ref, MatrixH, MatrixV, Width, Height, Depth, Model3DName, StackMax, "
    "IdChipTechnology, ChipSizeD, IdLampType, LumensNormalISO, LumensNormalANSI, LumensEcoISO, LumensEcoANSI, "
    "ImageRatioH, ImageRatioV, Weight, PowerNormal220, PowerEco220, HasQuadPixelDrive, IdPbrMaterial, RefreshRate, "
    "ContrastRatio, VInclination, HInclination, PowerStrike220, ChipSizeL, HauteurStackSF";
const std::string kProjectorsFrom = " FROM Projectors ORDER BY Ref";

void ReadProjectors(sqlite3* db, std::vector<ProjectorRecord>& rows) {
    SqliteStatement statement;
    // Variants 0 to 3 drop one trailing column after another: first IdSerie, then IdChassisColor,
    // then IdLensMounting. Variant 4 has none of the three and uses the older column names.
    const int variant = PrepareFirst(
        db,
        {"SELECT " + kProjectorColumns + ", IdChassisColor, IdLensMounting, IdSerie" + kProjectorsFrom,
         "SELECT " + kProjectorColumns + ", IdChassisColor, IdLensMounting" + kProjectorsFrom,
         "SELECT " + kProjectorColumns + ", IdLensMounting" + kProjectorsFrom, "SELECT " + kProjectorColumns + kProjectorsFrom,
         "SELECT " + kOldestProjectorColumns + kProjectorsFrom},
        statement);
    ReadRows(statement, rows, [variant](sqlite3_stmt* s) {
        ProjectorRecord r;
        r.IdProjector = ColumnInt(s, 0);
        r.IdBrand = ColumnInt(s, 1);
        r.Label = ColumnText(s, 2);
        r.Ref = ColumnText(s, 3);
        r.MatrixH = ColumnInt(s, 4);
        r.MatrixV = ColumnInt(s, 5);
        r.Width = ColumnDouble(s, 6, 0.0);
        r.Height = ColumnDouble(s, 7, 0.0);
        r.Depth = ColumnDouble(s, 8, 0.0);
        r.Model3DName = ColumnText(s, 9);
        r.StackMaxWNF = ColumnInt(s, 10);
        r.IdChipTechnology = ColumnText(s, 11);
        r.ChipSizeD = ColumnDouble(s, 12, -1.0);
        r.IdLampType = ColumnText(s, 13);
        r.LumensNormalISO = ColumnDouble(s, 14, -1.0);
        r.LumensNormalANSI = ColumnDouble(s, 15, -1.0);
        r.LumensEcoISO = ColumnDouble(s, 16, -1.0);
        r.LumensEcoANSI = ColumnDouble(s, 17, -1.0);
        r.ImageRatioH = ColumnDouble(s, 18, 0.0);
        r.ImageRatioV = ColumnDouble(s, 19, 0.0);
        r.Weight = ColumnDouble(s, 20, -1.0);
        r.PowerNormal220 = ColumnDouble(s, 21, -1.0);
        r.PowerEco220 = ColumnDouble(s, 22, -1.0);
        r.HasQuadPixelDrive = ColumnInt(s, 23) != 0;
        r.IdPbrMaterial = ColumnInt(s, 24);
        r.RefreshRate = ColumnDouble(s, 25, -1.0);
        r.ContrastRatio = ColumnInt(s, 26, -1);
        r.VInclination = ColumnDouble(s, 27, -1.0);
        r.HInclination = ColumnDouble(s, 28, -1.0);
        r.PowerStrike220 = ColumnDouble(s, 29, -1.0);
        r.ChipSizeL = ColumnDouble(s, 30, -1.0);
        r.StackHeightWNF = ColumnDouble(s, 31, -1.0);
        // The trailing columns move with the variant. IdSerie exists only in variant 0, at 34;
        // variants 0 and 1 share the chassis colour at 32 and the mounting at 33. Variant 2 has no
        // colour column, so its mounting stands at 32. For variants 3 and 4 the three fields keep
        // the record's defaults.
        switch (variant) {
            case 0:
                r.IdSerie = ColumnInt(s, 34);
                [[fallthrough]];
            case 1:
                r.IdChassisColor = ColumnInt(s, 32);
                r.IdLensMounting = ColumnInt(s, 33);
                break;
            case 2:
                r.IdLensMounting = ColumnInt(s, 32);
                break;
            default:
                break;
        }
        return r;
    });
}

using LossPair = std::pair<double, double>;

// Besides the rows, this leaves in carried a (W, T) loss pair for each lens id whose loss is
// known. ReadRelations falls back on these pairs when the Relations table has no loss columns.
void ReadLenses(sqlite3* db, std::vector<LensRecord>& rows, std::unordered_map<std::int32_t, LossPair>& carried) {
    const std::string head = "SELECT IdLens, Ref, Label, Model3DName, IdBrand, Weight, IdPbrMaterial";
    const std::string types = ", IdLensType, MinFValue, MaxFValue";
    // A lens whose Ref is NULL is sorted by its Label among the others; ordering by Ref alone
    // would put all such lenses first. An empty Ref is not NULL and still sorts as empty text.
    const std::string from = " FROM Lenses ORDER BY COALESCE(Ref, Label)";
    SqliteStatement statement;
    const int variant = PrepareFirst(db,
                                     {head + types + ", LuminosityLossW, LuminosityLossT, LuminosityLoss" + from,
                                      head + types + ", LuminosityLossW, LuminosityLossT" + from,
                                      head + types + ", LuminosityLoss" + from, head + types + from, head + from},
                                     statement);
    const bool has_pair = variant == 0 || variant == 1;
    // The head and type columns fill positions 0 to 9. In variant 0 the W and T pair takes 10 and
    // 11, which puts LuminosityLoss at 12; in variant 2 there is no pair, so it stands at 10. The
    // other variants don't select it, which -1 marks.
    const int single_at = variant == 0 ? 12 : variant == 2 ? 10 : -1;
    ReadRows(statement, rows, [&](sqlite3_stmt* s) {
        LensRecord r;
        r.IdLens = ColumnInt(s, 0);
        r.Ref = ColumnText(s, 1);
        r.Label = ColumnText(s, 2);
        r.Model3DName = ColumnText(s, 3);
        r.IdBrand = ColumnInt(s, 4);
        r.Weight = ColumnDouble(s, 5, -1.0);
        r.IdPbrMaterial = ColumnInt(s, 6);
        // Variant 4 selects only the seven head columns, so positions 7 to 9 don't exist there and
        // must not be read.
        if (variant >= 0 && variant <= 3) {
            r.IdLensType = ColumnInt(s, 7);
            r.MinFValue = ColumnDouble(s, 8, 0.0);
            r.MaxFValue = ColumnDouble(s, 9, 0.0);
        }
        const double w = has_pair ? ColumnDouble(s, 10, -1.0) : -1.0;
        const double t = has_pair ? ColumnDouble(s, 11, -1.0) : -1.0;
        r.LuminosityLoss = single_at >= 0 ? ColumnDouble(s, single_at, 0.0) : 0.0;
        // One known value is enough to carry the pair, so 0.1 and -1 are carried as they are. Only
        // when both are negative does a single loss above 0 serve for both: 0.2 gives (0.2, 0.2).
        // A 0 in the pair counts as a value, while a single loss of 0 carries nothing.
        if (w >= 0.0 || t >= 0.0) {
            carried[r.IdLens] = LossPair(w, t);
        } else if (r.LuminosityLoss > 0.0) {
            carried[r.IdLens] = LossPair(r.LuminosityLoss, r.LuminosityLoss);
        }
        return r;
    });
}

// Needs carried to be complete, so ReadLenses has to run first; the map is only looked up here,
// never changed.
void ReadRelations(sqlite3* db, std::vector<RelationRecord>& rows,
                   const std::unordered_map<std::int32_t, LossPair>& carried) {
    const std::string head =
        "SELECT IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax, FormulaRatioLWSW, FormulaRatioLTSW, "
        "FormulaRatioLWL, FormulaRatioLTL, ImageCirclePolygon, IsDefault, CenterLensX, CenterLensY";
    const std::string from = " FROM Relations ORDER BY IdProjector, IdLens";
    SqliteStatement statement;
    // The head fills positions 0 to 11, PriorityLensesRange follows at 12 and the loss pair at 13
    // and 14. As the additions come in this order, variants 0 and 1 can read the range at the same
    // index.
    const int variant = PrepareFirst(
        db, {head + ", PriorityLensesRange, LuminosityLossW, LuminosityLossT" + from, head + ", PriorityLensesRange" + from, head + from},
        statement);
    ReadRows(statement, rows, [&](sqlite3_stmt* s) {
        RelationRecord r;
        r.IdProjector = ColumnInt(s, 0);
        r.IdLens = ColumnInt(s, 1);
        r.CommercialRatioMin = ColumnDouble(s, 2, 0.0);
        r.CommercialRatioMax = ColumnDouble(s, 3, 0.0);
        r.FormulaRatioLWSW = ColumnText(s, 4);
        r.FormulaRatioLTSW = ColumnText(s, 5);
        r.FormulaRatioLWL = ColumnText(s, 6);
        r.FormulaRatioLTL = ColumnText(s, 7);
        r.ImageCirclePolygon = ColumnText(s, 8);
        r.IsDefault = ColumnInt(s, 9) != 0;
        r.CenterLensX = ColumnDouble(s, 10, 0.0);
        r.CenterLensY = ColumnDouble(s, 11, 0.0);
        if (variant == 0 || variant == 1) r.PriorityLensesRange = ColumnInt(s, 12);
        // Everything below 1 is folded into 0: a stored -3 becomes 0, while 2 stays 2.
        if (r.PriorityLensesRange < 1) r.PriorityLensesRange = 0;
        // When the layout has loss columns for relations, those decide, even where a row holds a
        // negative value. The lens's pair serves only the layouts without them, and a lens that
        // has no pair leaves the record's defaults in place.
        if (variant == 0) {
            r.LuminosityLossW = ColumnDouble(s, 13, -1.0);
            r.LuminosityLossT = ColumnDouble(s, 14, -1.0);
        } else if (const auto it = carried.find(r.IdLens); it != carried.end()) {
            r.LuminosityLossW = it->second.first;
            r.LuminosityLossT = it->second.second;
        }
        return r;
    });
}

// Outlines of the common form are read in C++, any other text by SQLite's JSON functions.
void ReadImageCirclePoints(sqlite3* db, std::vector<RelationRecord>& relations) {
    // Built once for all relations and on the catalogue's own connection, so its statements run
    // inside the caller's read transaction.
    SqliteImageCircleReader sqlite_reader(db);
    for (RelationRecord& relation : relations) {
        if (relation.ImageCirclePolygon.empty()) continue;
        if (ParseImageCircleText(relation.ImageCirclePolygon, relation.ImageCirclePoints)) continue;
        if (!sqlite_reader.Read(relation.ImageCirclePolygon, relation.ImageCirclePoints)) return;
    }
}

void ReadAccessoryFrames(sqlite3* db, std::vector<AccessoryFrameRow>& rows) {
    SqliteStatement statement;
    // The two older texts select the single StackMax twice. It then fills both the table and the
    // ceiling limit, and StackHeight stays at position 4 in every variant.
    const int variant = PrepareFirst(
        db,
        {"SELECT IdAccessory, IdFrameType, StackMaxTableMount, StackMaxCeilingMount, StackHeight FROM AccessoryFrame "
         "ORDER BY IdAccessory",
         "SELECT IdAccessory, IdFrameType, StackMax, StackMax, StackHeight FROM AccessoryFrame ORDER BY IdAccessory",
         "SELECT IdAccessory, FrameType, StackMax, StackMax, StackHeight FROM AccessoryFrame ORDER BY IdAccessory"},
        statement);
    ReadRows(statement, rows, [variant](sqlite3_stmt* s) {
        AccessoryFrameRow r;
        r.IdAccessory = ColumnInt(s, 0);
        // A stored 2 becomes 1 and a stored 1 becomes 2; any other number also becomes 2.
        if (variant == 2) {
            // The oldest layout numbered the two frame kinds the other way round.
            r.IdFrameType = ColumnInt(s, 1, 0) == 2 ? 1 : 2;
        } else {
            r.IdFrameType = ColumnInt(s, 1);
        }
        r.StackMaxTableMount = ColumnInt(s, 2, -1);
        r.StackMaxCeilingMount = ColumnInt(s, 3, -1);
        r.StackHeight = ColumnDouble(s, 4, -1.0);
        return r;
    });
}

// Every table is read in one read transaction: one snapshot, and one lock instead of one per statement.
class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3* db) : db_(db) {
        // A plain BEGIN is deferred in SQLite: the lock is taken and the snapshot fixed by the
        // first read that follows, not here. If BEGIN fails, open_ stays false and each statement
        // reads in a transaction of its own.
        open_ = sqlite3_exec(db_, "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ReadTransaction() {
        // Nothing was written, so the commit only ends the snapshot and gives up the lock. It is
        // skipped when BEGIN failed, as there is then no transaction to end.
        if (open_) sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, nullptr);
    }
    // A copy would send a second COMMIT for the same transaction, so copying is ruled out.
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    sqlite3* db_;
    bool open_ = false;
};

}  // namespace

// True means that the file opened and its schema was accepted, not that every table was found,
// since an absent table just adds no rows. On false, status_ gives the reason; on success it is
// not touched here.
bool ReadDatabaseTables(ProjectorDatabase& database) {
    SqliteConnection db(OpenDatabaseConnection(database.path_));
    if (!db) {
        // Tells a missing or broken plain file from an enciphered one that could not be deciphered; a failure of
        // the existence test itself passes through.
        std::error_code ignored;
        if (!std::filesystem::exists(database.path_) || IsPlainSqliteFile(database.path_)) {
            database.status_ = kDatabaseStatusMissing;
        } else if (std::filesystem::file_size(database.path_, ignored) > kMaxCatalogueFileBytes && !ignored) {
            // On an error file_size returns the largest value of its type, which would look like a
            // file that is too large. The error code, tested after the call, rules this out and
            // sends the case to the unreadable status.
            database.status_ = kDatabaseStatusTooLarge;
        } else {
            database.status_ = kDatabaseStatusUnreadable;
        }
        return false;
    }
    // Declared after db and therefore destroyed before it, so the commit runs while the connection
    // is still open, also on the early return for another schema.
    const ReadTransaction transaction(db.get());
    if (SqliteStatement version = PrepareStatement(db.get(), "PRAGMA user_version;")) {
        if (sqlite3_step(version.get()) == SQLITE_ROW) {
            database.schema_ = SchemaVersion::FromUserVersion(sqlite3_column_int64(version.get(), 0));
        }
    }
    // Tested before the first table is read, so a catalogue of another major number adds no rows
    // to the tables.
    if (database.schema_.major != kSupportedSchemaMajor) {
        database.status_ = kDatabaseStatusUnsupportedSchema;
        return false;
    }

    // The readers append and don't clear, so the tables must be empty on entry; a second call on
    // the same object would double the rows.
    CatalogueTables& t = database.tables_;
    sqlite3* c = db.get();
    ReadLookupTable(c, "SELECT IdBrand, Label FROM Brands ORDER BY Label", t.brands);
    ReadLookupTable(c, "SELECT IdChassisColor, Label FROM ChassisColor ORDER BY Label", t.chassis_colors);
    ReadLookupTable(c, "SELECT IdLensMounting, Label FROM LensMounting ORDER BY Label", t.lens_mountings);
    ReadTable(c, "SELECT IdSerie, IdBrand, Label FROM Series ORDER BY Label", t.series,
              [](sqlite3_stmt* s) { return SeriesRow{ColumnInt(s, 0), ColumnInt(s, 1), ColumnText(s, 2)}; });
    ReadLookupTable(c, "SELECT IdChipTechnology, Label FROM ChipTechnology ORDER BY Label", t.chip_technologies);
    ReadLookupTable(c, "SELECT IdLampType, Label FROM LampType ORDER BY Label", t.lamp_types);
    ReadLookupTable(c, "SELECT IdLensType, Label FROM LensType ORDER BY Label", t.lens_types);
    ReadLookupTable(c, "SELECT IdAccessoryType, Label FROM AccessoryType ORDER BY Label", t.accessory_types);
    ReadProjectors(c, t.projectors);
    // Lives only for this load. The next calls depend on their order: ReadLenses fills the map,
    // ReadRelations looks losses up in it, and ReadImageCirclePoints parses the outline text that
    // the relations then hold.
    std::unordered_map<std::int32_t, LossPair> carried_loss;
    ReadLenses(c, t.lenses, carried_loss);
    ReadRelations(c, t.relations, carried_loss);
    ReadImageCirclePoints(c, t.relations);
    ReadTable(c,
              "SELECT IdAccessory, Label, Ref, IdAccessoryType, IdBrand, Model3DName, IdPbrMaterial, Weight FROM "
              "Accessories ORDER BY Label",
              t.accessories, [](sqlite3_stmt* s) {
                  // The braces fill the record in the order its members are declared. Swapping two
                  // members of one type would compile and silently put each column in the other's
                  // place.
                  return AccessoryRecord{ColumnInt(s, 0), ColumnText(s, 1), ColumnText(s, 2), ColumnInt(s, 3),
                                         ColumnInt(s, 4), ColumnText(s, 5), ColumnInt(s, 6), ColumnDouble(s, 7, -1.0)};
              });
    // The sort order puts the accessories of one projector and lens next to each other, in rising
    // id order.
    ReadTable(c, "SELECT IdProjector, IdLens, IdAccessory FROM RelationAccessories ORDER BY IdProjector, IdLens, IdAccessory",
              t.relation_accessories,
              [](sqlite3_stmt* s) { return RelationAccessoryRow{ColumnInt(s, 0), ColumnInt(s, 1), ColumnInt(s, 2)}; });
    ReadTable(c, "SELECT IdProjector, IdAccessory FROM ProjectorAccessories ORDER BY IdProjector, IdAccessory",
              t.projector_accessories,
              [](sqlite3_stmt* s) { return ProjectorAccessoryRow{ColumnInt(s, 0), ColumnInt(s, 1)}; });
    // Sorted by id, unlike the lookup tables above, which are sorted by label.
    ReadLookupTable(c, "SELECT IdFrameType, Label FROM FrameType ORDER BY IdFrameType", t.frame_types);
    ReadAccessoryFrames(c, t.accessory_frames);
    ReadTable(c,
              "SELECT IdProjector, IdLens, IdAccessory, ConflictType FROM RelationAccessoryConflict ORDER BY "
              "IdProjector, IdLens, IdAccessory",
              t.conflicts, [](sqlite3_stmt* s) {
                  return ConflictRow{ColumnInt(s, 0), ColumnInt(s, 1), ColumnInt(s, 2), ColumnInt(s, 3)};
              });
    ReadTable(c,
              "SELECT IdPbrMaterial, Label, AlbedoTextureId, AlbedoColor, NormalTextureId, RoughnessTextureId, "
              "RoughnessValue, MetalnessTextureId, MetalnessValue, OcclusionTextureId, EmissiveTextureId, "
              "EmissiveColor, EmissiveIntensity FROM PbrMaterial ORDER BY IdPbrMaterial",
              t.pbr_materials, [](sqlite3_stmt* s) {
                  PbrMaterialRecord r;
                  r.IdPbrMaterial = ColumnInt(s, 0);
                  r.Label = ColumnText(s, 1);
                  r.AlbedoTextureId = ColumnInt(s, 2);
                  r.AlbedoColor = ColumnText(s, 3);
                  r.NormalTextureId = ColumnInt(s, 4);
                  r.RoughnessTextureId = ColumnInt(s, 5);
                  r.RoughnessValue = ColumnDouble(s, 6, -1.0);
                  r.MetalnessTextureId = ColumnInt(s, 7);
                  r.MetalnessValue = ColumnDouble(s, 8, -1.0);
                  r.OcclusionTextureId = ColumnInt(s, 9);
                  r.EmissiveTextureId = ColumnInt(s, 10);
                  r.EmissiveColor = ColumnText(s, 11);
                  r.EmissiveIntensity = ColumnDouble(s, 12, 1.0);
                  return r;
              });
    // Rows of one model follow each other in rising slot order.
    ReadTable(c,
              "SELECT Model3DName, SlotIndex, SlotName, IdPbrMaterial, IdPbrMaterialOn FROM Model3DMaterial ORDER BY "
              "Model3DName, SlotIndex",
              t.model_materials, [](sqlite3_stmt* s) {
                  return Model3DMaterialRow{ColumnText(s, 0), ColumnInt(s, 1), ColumnText(s, 2), ColumnInt(s, 3),
                                            ColumnInt(s, 4)};
              });
    return true;
}

}  // namespace common_ketra
