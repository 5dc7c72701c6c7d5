/*
 * Writes rows of a SQLite catalogue: brands, projectors, lenses, relations, accessories and the
 * rows that hang on them. A row method hands its SQL and a binding callback to RunBound, which
 * prepares the statement, lets a Binder fill the parameters in column order, steps once and
 * finalizes; InsertBound adds the new row's identifier. The methods share one connection, handle_,
 * and the row methods fail with "database not open" while it is null. Failures come back as false
 * or -1, with the reason in the optional error string. Callers who want several writes to succeed
 * or fail together put them between BeginTransaction and CommitTransaction.
 */
#include "db/database_writer.h"

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "db/catalogue_schema.h"
#include "db/sqlite_util.h"

namespace common_ketra {

namespace {

// Binds parameters by position, from 1 upward, each by its column's rule:
//   Plain  any value unchanged (also 0, a negative number, an empty text)
//   N      real measurement: NULL below 0 (and for NaN), else the real
//   R      integer reference: NULL for 0 or below, else the integer
//   E      optional text: NULL when empty, else the text
//   T      identifier held as text: the integer read from it (base 10, leading blanks, optional sign), NULL when
//          no number starts the text or it leaves the 32-bit range
//   C      integer measurement: NULL below 0, else the integer
class Binder {
public:
    // The binder only borrows the statement; whoever prepared it must still step and finalize it.
    explicit Binder(sqlite3_stmt* statement) : statement_(statement) {}

    // Each call takes the next position, so the order of the chained calls has to match the order
    // of the question marks in the SQL.
    Binder& Plain(std::int32_t value) {
        sqlite3_bind_int(statement_, ++index_, value);
        return *this;
    }
    Binder& Plain(double value) {
        sqlite3_bind_double(statement_, ++index_, value);
        return *this;
    }
    // The length is passed explicitly, so the text needs no terminator, and an empty string is
    // stored as empty text, not as NULL. SQLITE_TRANSIENT makes SQLite take its own copy, so the
    // string may go away before the statement is stepped.
    Binder& Plain(const std::string& value) {
        sqlite3_bind_text(statement_, ++index_, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Stored as the integer 1 or 0; a flag never becomes NULL.
    Binder& Flag(bool value) { return Plain(value ? 1 : 0); }
    // The test is written as value >= 0 because a comparison with NaN is false, which sends NaN to
    // NULL along with the negatives. 0.0 is kept as a real measurement, -1.0 becomes NULL.
    Binder& N(double value) { return value >= 0.0 ? Plain(value) : Null(); }
    // Unlike N and C, zero counts as absent here: 0 and -1 give NULL, 1 gives 1.
    Binder& R(std::int32_t value) { return value > 0 ? Plain(value) : Null(); }
    Binder& C(std::int32_t value) { return value >= 0 ? Plain(value) : Null(); }
    Binder& E(const std::string& value) { return value.empty() ? Null() : Plain(value); }
    // Reads only the leading number: "12" and " 12abc" both give 12, while "" and "abc" give NULL.
    // Zero and negative numbers are kept, so "0" is stored as 0 where R would store NULL.
    Binder& T(const std::string& value) {
        const char* begin = value.c_str();
        char* end = nullptr;
        // strtoll sets errno on overflow but doesn't clear it on success, so a leftover ERANGE
        // from an earlier call would otherwise turn a good number into NULL.
        errno = 0;
        const long long number = std::strtoll(begin, &end, 10);
        // Two range checks are needed: ERANGE catches what doesn't fit a long long, the limits
        // catch what fits there but not in 32 bits, such as 3000000000. Without the second the
        // cast below would change the value.
        if (value.empty() || end == begin || errno == ERANGE || number < std::numeric_limits<std::int32_t>::min() ||
            number > std::numeric_limits<std::int32_t>::max()) {
            return Null();
        }
        return Plain(static_cast<std::int32_t>(number));
    }
    // NULL uses up a position like any other value, so an absent field doesn't shift the ones
    // after it.
    Binder& Null() {
        sqlite3_bind_null(statement_, ++index_);
        return *this;
    }

private:
    sqlite3_stmt* statement_;
    // Position of the last bound parameter. It is raised before each bind, since SQLite counts
    // parameters from 1.
    int index_ = 0;
};

// Parameters 1 to 34 of the projector statements.
void BindProjector(Binder& b, const ProjectorRecord& p) {
    b.Plain(p.IdBrand).Plain(p.Label).Plain(p.Ref).Plain(p.MatrixH).Plain(p.MatrixV);
    b.Plain(p.Width).Plain(p.Height).Plain(p.Depth).E(p.Model3DName).Plain(p.StackMaxWNF);
    // These two identifiers are text in the record but integers in the table, hence T: "7" is
    // stored as 7, an empty text as NULL.
    b.T(p.IdChipTechnology).N(p.ChipSizeD).T(p.IdLampType);
    b.N(p.LumensNormalISO).N(p.LumensNormalANSI).N(p.LumensEcoISO).N(p.LumensEcoANSI);
    b.Plain(p.ImageRatioH).Plain(p.ImageRatioV).N(p.Weight).N(p.PowerNormal220).N(p.PowerEco220);
    b.Flag(p.HasQuadPixelDrive).R(p.IdPbrMaterial).N(p.RefreshRate).C(p.ContrastRatio);
    b.N(p.VInclination).N(p.HInclination).N(p.PowerStrike220).N(p.ChipSizeL).N(p.StackHeightWNF);
    b.R(p.IdChassisColor).R(p.IdLensMounting).R(p.IdSerie);
}

// Fills nine parameters, in the column order shared by the three lens statements. An empty Ref
// becomes NULL here, while a projector's empty Ref is stored as empty text. The two F values are
// written unchanged, negative ones too.
void BindLens(Binder& b, const LensRecord& l) {
    b.E(l.Ref).Plain(l.Label).E(l.Model3DName).R(l.IdBrand).N(l.Weight).R(l.IdPbrMaterial).R(l.IdLensType);
    b.Plain(l.MinFValue).Plain(l.MaxFValue);
}

// The thirteen value columns of a relation.
void BindRelationValues(Binder& b, const RelationRecord& r) {
    b.Plain(r.CommercialRatioMin).Plain(r.CommercialRatioMax);
    b.Plain(r.FormulaRatioLWSW).Plain(r.FormulaRatioLTSW).Plain(r.FormulaRatioLWL).Plain(r.FormulaRatioLTL);
    b.Plain(r.ImageCirclePolygon).Flag(r.IsDefault).Plain(r.CenterLensX).Plain(r.CenterLensY);
    b.Plain(r.PriorityLensesRange).N(r.LuminosityLossW).N(r.LuminosityLossT);
}

// Fills seven parameters; the identifier isn't among them, so the insert can leave it to SQLite,
// the upsert can bind it first and the update last.
void BindAccessory(Binder& b, const AccessoryRecord& a) {
    b.Plain(a.Label).E(a.Ref).R(a.IdAccessoryType).R(a.IdBrand).E(a.Model3DName).R(a.IdPbrMaterial).N(a.Weight);
}

// Shared by the insert and the upsert so that both keep one column order. It has 34 names, which
// must match the number of placeholders in each statement and the binds of BindProjector.
constexpr const char* kProjectorColumns =
    "IdBrand, Label, Ref, MatrixH, MatrixV, Width, Height, Depth, Model3DName,  StackMaxWNF,  IdChipTechnology, "
    "ChipSizeD, IdLampType,  LumensNormalISO, LumensNormalANSI, LumensEcoISO, LumensEcoANSI,  ImageRatioH, "
    "ImageRatioV, Weight,  PowerNormal220, PowerEco220,  HasQuadPixelDrive, IdPbrMaterial,  RefreshRate, "
    "ContrastRatio, VInclination, HInclination, PowerStrike220,  ChipSizeL, StackHeightWNF, IdChassisColor, "
    "IdLensMounting, IdSerie";

// The lookup tables a lookup row may be written to, and their identifier columns. Only these names ever reach
// SQL text.
struct LookupTable {
    std::string_view table;
    const char* insert_by_label;
    const char* select_id;
    const char* upsert_by_id;
};

// Builds the statements from the table name by the rule that the identifier column is "Id" plus
// that name. For LampType the select becomes "SELECT IdLampType FROM LampType WHERE Label=?;". ON
// CONFLICT(Label) compiles only if the table has a unique constraint or index on Label, so a table
// added here needs one.
#define HALYX_LOOKUP_TABLE(name)                                                                        \
    LookupTable {                                                                                      \
        #name, "INSERT INTO " #name " (Label) VALUES (?) ON CONFLICT(Label) DO NOTHING;",              \
            "SELECT Id" #name " FROM " #name " WHERE Label=?;",                                         \
            "INSERT INTO " #name " (Id" #name ", Label) VALUES (?, ?) ON CONFLICT(Id" #name             \
            ") DO UPDATE SET Label=excluded.Label;"                                                     \
    }

// Raise the size together with the list: with too few entries the rest of the array would be
// filled with null statements, with too many it doesn't compile.
constexpr std::array<LookupTable, 7> kLookupTables = {
    HALYX_LOOKUP_TABLE(ChassisColor), HALYX_LOOKUP_TABLE(LensMounting), HALYX_LOOKUP_TABLE(ChipTechnology),
    HALYX_LOOKUP_TABLE(LampType),     HALYX_LOOKUP_TABLE(LensType),     HALYX_LOOKUP_TABLE(AccessoryType),
    HALYX_LOOKUP_TABLE(FrameType)};

#undef HALYX_LOOKUP_TABLE

// The match is exact and case-sensitive, so "lamptype" finds nothing although SQLite itself would
// accept that spelling. The pointer refers to a constant table and stays valid for the whole run.
const LookupTable* FindLookupTable(const std::string& name) {
    for (const LookupTable& t : kLookupTables) {
        if (t.table == name) return &t;
    }
    return nullptr;
}

// Callers may pass null when they don't want the reason. The string is written only on failure, so
// after a success it still holds whatever it held before.
void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

// Only stores the settings; the constructor itself neither opens nor creates the file.
DatabaseWriter::DatabaseWriter(std::filesystem::path path, WriteDurability durability)
    : path_(std::move(path)), durability_(durability) {}

// SQLite rolls back a transaction that is still open when its connection closes, so work that
// wasn't committed before destruction is lost.
DatabaseWriter::~DatabaseWriter() { Close(); }

// May be called repeatedly: the null check and the reset below make a second call, or the
// destructor after an explicit close, do nothing. SQLite refuses to close a connection that still
// has unfinalized statements, so they must be gone by now.
void DatabaseWriter::Close() {
    if (!handle_) return;
    sqlite3_close(handle_);
    handle_ = nullptr;
}

// For SQL without parameters or results. The text may hold several statements; they run in order
// and stop at the first error.
bool DatabaseWriter::Execute(const char* sql, std::string* error) {
    char* message = nullptr;
    if (sqlite3_exec(handle_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    // The message belongs to SQLite, so it is copied before it is freed. It can be null, and then
    // the fixed text stands in; freeing null does nothing.
    SetError(error, message ? message : "unknown error");
    sqlite3_free(message);
    return false;
}

// Takes over the statement and finalizes it whether the step succeeds or fails, so callers must
// not touch it afterwards. Success means SQLITE_DONE, which suits statements without result rows;
// one that yields a row would be reported as a failure.
bool DatabaseWriter::StepStatement(sqlite3_stmt* statement, std::string* error) {
    const int rc = sqlite3_step(statement);
    // Finalizing before reading the message is fine, because the connection goes on reporting the
    // error of the failed step.
    sqlite3_finalize(statement);
    if (rc == SQLITE_DONE) return true;
    SetError(error, sqlite3_errmsg(handle_));
    return false;
}

// The caller owns the returned statement and has to finalize it. Only the first statement of the
// text is compiled, unlike in Execute. After a failed compile the pointer is null, and finalizing
// null does nothing.
sqlite3_stmt* DatabaseWriter::Prepare(const char* sql, std::string* error) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle_, sql, -1, &statement, nullptr) != SQLITE_OK) {
        SetError(error, sqlite3_errmsg(handle_));
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

// The common path of nearly all row methods. The callback runs before this function returns, so
// the lambdas may capture their arguments by reference. It isn't called when the connection is
// closed or the SQL doesn't compile.
bool DatabaseWriter::RunBound(const char* sql, std::string* error, const std::function<void(sqlite3_stmt*)>& bind) {
    if (!handle_) {
        SetError(error, "database not open");
        return false;
    }
    sqlite3_stmt* statement = Prepare(sql, error);
    if (!statement) return false;
    bind(statement);
    return StepStatement(statement, error);
}

// Meant for plain INSERT statements only: an upsert that updates an existing row, or does nothing,
// leaves the last rowid at an earlier insert, and the returned identifier would then belong to
// some other row. Returns -1 on failure.
std::int32_t DatabaseWriter::InsertBound(const char* sql, std::string* error,
                                         const std::function<void(sqlite3_stmt*)>& bind) {
    if (!RunBound(sql, error, bind)) return -1;
    return static_cast<std::int32_t>(sqlite3_last_insert_rowid(handle_));
}

// SQLite doesn't nest transactions, so a second BEGIN before a commit or rollback fails. Outside a
// transaction every statement commits on its own, which makes long runs of writes much slower.
bool DatabaseWriter::BeginTransaction(std::string* error) { return Execute("BEGIN TRANSACTION;", error); }
bool DatabaseWriter::CommitTransaction(std::string* error) { return Execute("COMMIT;", error); }
bool DatabaseWriter::RollbackTransaction(std::string* error) { return Execute("ROLLBACK;", error); }

// Execution stops at the first failing statement, and tables made before it remain unless the
// caller has a transaction open and rolls it back.
bool DatabaseWriter::CreateCatalogueTables(std::string* error) {
    if (!handle_) {
        SetError(error, "database not open");
        return false;
    }
    return Execute(kCatalogueTablesSql, error);
}

// Has to be called outside a transaction, since SQLite won't switch out of write-ahead logging
// within one.
bool DatabaseWriter::LeaveWriteAheadLog(std::string* error) {
    if (!handle_) {
        SetError(error, "database not open");
        return false;
    }
    SqliteStatement statement = PrepareStatement(handle_, "PRAGMA journal_mode=DELETE;");
    if (!statement) {
        SetError(error, sqlite3_errmsg(handle_));
        return false;
    }
    if (sqlite3_step(statement.get()) != SQLITE_ROW || ColumnText(statement.get(), 0) != "delete") {
        SetError(error, "the file stays in write-ahead-log mode");
        return false;
    }
    return true;
}

// Brands.

std::int32_t DatabaseWriter::InsertBrand(const std::string& label, std::string* error) {
    return InsertBound("INSERT INTO Brands (Label) VALUES (?);", error,
                       [&](sqlite3_stmt* s) { Binder(s).Plain(label); });
}

bool DatabaseWriter::UpsertBrand(std::int32_t idBrand, const std::string& label, std::string* error) {
    return RunBound("INSERT OR REPLACE INTO Brands (IdBrand, Label) VALUES (?, ?);", error,
                    [&](sqlite3_stmt* s) { Binder(s).Plain(idBrand).Plain(label); });
}

// Success means that the statement ran, not that a row changed: an unknown identifier gives true
// with nothing updated. The same holds for the other update and delete methods.
bool DatabaseWriter::UpdateBrand(std::int32_t idBrand, const std::string& label, std::string* error) {
    return RunBound("UPDATE Brands SET Label=? WHERE IdBrand=?;", error,
                    [&](sqlite3_stmt* s) { Binder(s).Plain(label).Plain(idBrand); });
}

bool DatabaseWriter::DeleteBrand(std::int32_t idBrand, std::string* error) {
    return RunBound("DELETE FROM Brands WHERE IdBrand=?;", error, [&](sqlite3_stmt* s) { Binder(s).Plain(idBrand); });
}

// Projectors.

std::int32_t DatabaseWriter::InsertProjector(const ProjectorRecord& projector, std::string* error) {
    static const std::string sql = std::string("INSERT INTO Projectors (") + kProjectorColumns +
                                   ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";
    return InsertBound(sql.c_str(), error, [&](sqlite3_stmt* s) {
        Binder b(s);
        BindProjector(b, projector);
    });
}

// Inserts under the given identifier or, if it is taken, overwrites the 34 value columns in place.
// In the conflict clause, "excluded" stands for the row that the INSERT tried to write. A column
// left out of that list would be set on new rows but silently keep its old value on existing ones.
bool DatabaseWriter::UpsertProjector(std::int32_t idProjector, const ProjectorRecord& projector, std::string* error) {
    static const std::string sql =
        std::string("INSERT INTO Projectors (IdProjector, ") + kProjectorColumns +
        ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT(IdProjector) DO "
        "UPDATE SET IdBrand=excluded.IdBrand, Label=excluded.Label, Ref=excluded.Ref, MatrixH=excluded.MatrixH, "
        "MatrixV=excluded.MatrixV, Width=excluded.Width, Height=excluded.Height, Depth=excluded.Depth, "
        "Model3DName=excluded.Model3DName, StackMaxWNF=excluded.StackMaxWNF, "
        "IdChipTechnology=excluded.IdChipTechnology, ChipSizeD=excluded.ChipSizeD, IdLampType=excluded.IdLampType, "
        "LumensNormalISO=excluded.LumensNormalISO, LumensNormalANSI=excluded.LumensNormalANSI, "
        "LumensEcoISO=excluded.LumensEcoISO, LumensEcoANSI=excluded.LumensEcoANSI, "
        "ImageRatioH=excluded.ImageRatioH, ImageRatioV=excluded.ImageRatioV, Weight=excluded.Weight, "
        "PowerNormal220=excluded.PowerNormal220, PowerEco220=excluded.PowerEco220, "
        "HasQuadPixelDrive=excluded.HasQuadPixelDrive, IdPbrMaterial=excluded.IdPbrMaterial, "
        "RefreshRate=excluded.RefreshRate, ContrastRatio=excluded.ContrastRatio, "
        "VInclination=excluded.VInclination, HInclination=excluded.HInclination, "
        "PowerStrike220=excluded.PowerStrike220, ChipSizeL=excluded.ChipSizeL, "
        "StackHeightWNF=excluded.StackHeightWNF, IdChassisColor=excluded.IdChassisColor, "
        "IdLensMounting=excluded.IdLensMounting, IdSerie=excluded.IdSerie;";
    return RunBound(sql.c_str(), error, [&](sqlite3_stmt* s) {
        Binder b(s);
        // The identifier is the first of 35 parameters and has to be bound before the shared ones.
        b.Plain(idProjector);
        BindProjector(b, projector);
    });
}

bool DatabaseWriter::UpdateProjector(std::int32_t idProjector, const ProjectorRecord& projector, std::string* error) {
    return RunBound(
        "UPDATE Projectors SET IdBrand=?, Label=?, Ref=?, MatrixH=?, MatrixV=?, Width=?, Height=?, Depth=?, "
        "Model3DName=?, StackMaxWNF=?, IdChipTechnology=?, ChipSizeD=?, IdLampType=?, LumensNormalISO=?, "
        "LumensNormalANSI=?, LumensEcoISO=?, LumensEcoANSI=?, ImageRatioH=?, ImageRatioV=?, Weight=?, "
        "PowerNormal220=?, PowerEco220=?, HasQuadPixelDrive=?, IdPbrMaterial=?, RefreshRate=?, ContrastRatio=?, "
        "VInclination=?, HInclination=?, PowerStrike220=?, ChipSizeL=?, StackHeightWNF=?, IdChassisColor=?, "
        "IdLensMounting=?, IdSerie=? WHERE IdProjector=?;",
        error, [&](sqlite3_stmt* s) {
            Binder b(s);
            BindProjector(b, projector);
            // The WHERE clause comes last in the SQL, so the identifier is parameter 35 here,
            // where the upsert has it first.
            b.Plain(idProjector);
        });
}

bool DatabaseWriter::DeleteProjector(std::int32_t idProjector, std::string* error) {
    return RunBound("DELETE FROM Projectors WHERE IdProjector=?;", error,
                    [&](sqlite3_stmt* s) { Binder(s).Plain(idProjector); });
}

// Lenses.

std::int32_t DatabaseWriter::InsertLens(const LensRecord& lens, std::string* error) {
    return InsertBound(
        "INSERT INTO Lenses (Ref, Label, Model3DName, IdBrand, Weight, IdPbrMaterial, IdLensType, MinFValue, "
        "MaxFValue) VALUES (?,?,?,?,?,?,?,?,?);",
        error, [&](sqlite3_stmt* s) {
            Binder b(s);
            BindLens(b, lens);
        });
}

// The identifier is parameter 1 and the nine lens values take 2 to 10; in UpdateLens the values
// take 1 to 9 and the identifier 10.
bool DatabaseWriter::UpsertLens(std::int32_t idLens, const LensRecord& lens, std::string* error) {
    return RunBound(
        "INSERT INTO Lenses (IdLens, Ref, Label, Model3DName, IdBrand, Weight, IdPbrMaterial, IdLensType, "
        "MinFValue, MaxFValue) VALUES (?,?,?,?,?,?,?,?,?,?) ON CONFLICT(IdLens) DO UPDATE SET Ref=excluded.Ref, "
        "Label=excluded.Label, Model3DName=excluded.Model3DName, IdBrand=excluded.IdBrand, Weight=excluded.Weight, "
        "IdPbrMaterial=excluded.IdPbrMaterial, IdLensType=excluded.IdLensType, MinFValue=excluded.MinFValue, "
        "MaxFValue=excluded.MaxFValue;",
        error, [&](sqlite3_stmt* s) {
            Binder b(s);
            b.Plain(idLens);
            BindLens(b, lens);
        });
}

bool DatabaseWriter::UpdateLens(std::int32_t idLens, const LensRecord& lens, std::string* error) {
    return RunBound(
        "UPDATE Lenses SET Ref=?, Label=?, Model3DName=?, IdBrand=?, Weight=?, IdPbrMaterial=?, IdLensType=?, "
        "MinFValue=?, MaxFValue=? WHERE IdLens=?;",
        error, [&](sqlite3_stmt* s) {
            Binder b(s);
            BindLens(b, lens);
            b.Plain(idLens);
        });
}

bool DatabaseWriter::DeleteLens(std::int32_t idLens, std::string* error) {
    return RunBound("DELETE FROM Lenses WHERE IdLens=?;", error, [&](sqlite3_stmt* s) { Binder(s).Plain(idLens); });
}

// Relations. The upsert updates an existing row in place: replacing it would delete it first, and the
// deletion would cascade to the relation's accessory links and conflicts.

bool DatabaseWriter::UpsertRelation(const RelationRecord& relation, std::string* error) {
    return RunBound(
        "INSERT INTO Relations (IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax,  FormulaRatioLWSW, "
        "FormulaRatioLTSW, FormulaRatioLWL, FormulaRatioLTL,  ImageCirclePolygon, IsDefault, CenterLensX, "
        "CenterLensY, PriorityLensesRange,  LuminosityLossW, LuminosityLossT) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) "
        "ON CONFLICT(IdProjector, IdLens) DO UPDATE SET CommercialRatioMin=excluded.CommercialRatioMin, "
        "CommercialRatioMax=excluded.CommercialRatioMax, FormulaRatioLWSW=excluded.FormulaRatioLWSW, "
        "FormulaRatioLTSW=excluded.FormulaRatioLTSW, FormulaRatioLWL=excluded.FormulaRatioLWL, "
        "FormulaRatioLTL=excluded.FormulaRatioLTL, ImageCirclePolygon=excluded.ImageCirclePolygon, "
        "IsDefault=excluded.IsDefault, CenterLensX=excluded.CenterLensX, CenterLensY=excluded.CenterLensY, "
        "PriorityLensesRange=excluded.PriorityLensesRange, LuminosityLossW=excluded.LuminosityLossW, "
        "LuminosityLossT=excluded.LuminosityLossT;",
        error, [&](sqlite3_stmt* s) {
            Binder b(s);
            b.Plain(relation.IdProjector).Plain(relation.IdLens);
            BindRelationValues(b, relation);
        });
}

// The row is chosen by the two arguments; the identifiers inside the record are ignored, so this
// can't move a relation to another projector or lens. The values take parameters 1 to 13, the key
// 14 and 15.
bool DatabaseWriter::UpdateRelation(std::int32_t idProjector, std::int32_t idLens, const RelationRecord& relation,
                                    std::string* error) {
    return RunBound(
        "UPDATE Relations SET CommercialRatioMin=?, CommercialRatioMax=?, FormulaRatioLWSW=?, FormulaRatioLTSW=?, "
        "FormulaRatioLWL=?, FormulaRatioLTL=?, ImageCirclePolygon=?, IsDefault=?, CenterLensX=?, CenterLensY=?, "
        "PriorityLensesRange=?, LuminosityLossW=?, LuminosityLossT=? WHERE IdProjector=? AND IdLens=?;",
        error, [&](sqlite3_stmt* s) {
            Binder b(s);
            BindRelationValues(b, relation);
            b.Plain(idProjector).Plain(idLens);
        });
}

bool DatabaseWriter::DeleteRelation(std::int32_t idProjector, std::int32_t idLens, std::string* error) {
    return RunBound("DELETE FROM Relations WHERE IdProjector=? AND IdLens=?;", error,
                    [&](sqlite3_stmt* s) { Binder(s).Plain(idProjector).Plain(idLens); });
}

// Accessories; the upsert updates in place like the relation's.

std::int32_t DatabaseWriter::InsertAccessory(const AccessoryRecord& accessory, std::string* error) {
    return InsertBound(
        "INSERT INTO Accessories (Label, Ref, IdAccessoryType, IdBrand, Model3DName, IdPbrMaterial, Weight) VALUES "
        "(?,?,?,?,?,?,?);",
        error, [&](sqlite3_stmt* s) {
            Binder b(s);
            BindAccessory(b, accessory);
        });
}

// The caller chooses the identifier, where InsertAccessory lets SQLite choose it.
bool DatabaseWriter::UpsertAccessory(std::int32_t idAccessory, const AccessoryRecord& accessory, std::string* error) {
    return RunBound(
        "INSERT INTO Accessories (IdAccessory, Label, Ref, IdAccessoryType, IdBrand, Model3DName, IdPbrMaterial, "
        "Weight) VALUES (?,?,?,?,?,?,?,?) ON CONFLICT(IdAccessory) DO UPDATE SET Label=excluded.Label, "
        "Ref=excluded.Ref, IdAccessoryType=excluded.IdAccessoryType, IdBrand=excluded.IdBrand, "
        "Model3DName=excluded.Model3DName, IdPbrMaterial=excluded.IdPbrMaterial, Weight=excluded.Weight;",
        error, [&](sqlite3_stmt* s) {
            Binder b(s);
            b.Plain(idAccessory);
            BindAccessory(b, accessory);
        });
}

bool DatabaseWriter::UpdateAccessory(std::int32_t idAccessory, const AccessoryRecord& accessory, std::string* error) {
    return RunBound(
        "UPDATE Accessories SET Label=?, Ref=?, IdAccessoryType=?, IdBrand=?, Model3DName=?, IdPbrMaterial=?, "
        "Weight=? WHERE IdAccessory=?;",
        error, [&](sqlite3_stmt* s) {
            Binder b(s);
            BindAccessory(b, accessory);
            b.Plain(idAccessory);
        });
}

bool DatabaseWriter::DeleteAccessory(std::int32_t idAccessory, std::string* error) {
    return RunBound("DELETE FROM Accessories WHERE IdAccessory=?;", error,
                    [&](sqlite3_stmt* s) { Binder(s).Plain(idAccessory); });
}

// Link, frame and conflict rows.

bool DatabaseWriter::UpsertRelationAccessory(const RelationAccessoryRow& row, std::string* error) {
    return RunBound("INSERT OR REPLACE INTO RelationAccessories (IdProjector, IdLens, IdAccessory) VALUES (?,?,?);",
                    error, [&](sqlite3_stmt* s) { Binder(s).Plain(row.IdProjector).Plain(row.IdLens).Plain(row.IdAccessory); });
}

bool DatabaseWriter::DeleteRelationAccessory(std::int32_t idProjector, std::int32_t idLens, std::int32_t idAccessory,
                                             std::string* error) {
    return RunBound("DELETE FROM RelationAccessories WHERE IdProjector=? AND IdLens=? AND IdAccessory=?;", error,
                    [&](sqlite3_stmt* s) { Binder(s).Plain(idProjector).Plain(idLens).Plain(idAccessory); });
}

bool DatabaseWriter::UpsertProjectorAccessory(const ProjectorAccessoryRow& row, std::string* error) {
    return RunBound("INSERT OR REPLACE INTO ProjectorAccessories (IdProjector, IdAccessory) VALUES (?,?);", error,
                    [&](sqlite3_stmt* s) { Binder(s).Plain(row.IdProjector).Plain(row.IdAccessory); });
}

bool DatabaseWriter::DeleteProjectorAccessory(std::int32_t idProjector, std::int32_t idAccessory, std::string* error) {
    return RunBound("DELETE FROM ProjectorAccessories WHERE IdProjector=? AND IdAccessory=?;", error,
                    [&](sqlite3_stmt* s) { Binder(s).Plain(idProjector).Plain(idAccessory); });
}

// Checks the values before any SQL runs, so a bad row gets a message naming the column. The
// connection is tested first, although RunBound tests it again, so that a closed database is
// reported ahead of a bad value.
bool DatabaseWriter::UpsertAccessoryFrame(const AccessoryFrameRow& row, std::string* error) {
    if (!handle_) {
        SetError(error, "database not open");
        return false;
    }
    // Rules out only 0 and below; whether the frame type exists isn't looked up here.
    if (row.IdFrameType <= 0) {
        SetError(error, "IdFrameType must name a FrameType row, got " + std::to_string(row.IdFrameType));
        return false;
    }
    // Zero is refused because C would store it as a real count, while "unknown" has to be NULL.
    if (row.StackMaxTableMount == 0) {
        SetError(error, "StackMaxTableMount must be at least 1, or -1 when unknown, got 0");
        return false;
    }
    if (row.StackMaxCeilingMount == 0) {
        SetError(error, "StackMaxCeilingMount must be at least 1, or -1 when unknown, got 0");
        return false;
    }
    return RunBound(
        "INSERT OR REPLACE INTO AccessoryFrame (IdAccessory, IdFrameType, StackMaxTableMount, StackMaxCeilingMount, "
        "StackHeight) VALUES (?,?,?,?,?);",
        error, [&](sqlite3_stmt* s) {
            // After the checks, a count of 3 is stored as 3 and -1 as NULL. A StackHeight of 0.0
            // is kept, a negative one becomes NULL.
            Binder(s).Plain(row.IdAccessory).Plain(row.IdFrameType).C(row.StackMaxTableMount).C(row.StackMaxCeilingMount).N(row.StackHeight);
        });
}

bool DatabaseWriter::DeleteAccessoryFrame(std::int32_t idAccessory, std::string* error) {
    return RunBound("DELETE FROM AccessoryFrame WHERE IdAccessory=?;", error,
                    [&](sqlite3_stmt* s) { Binder(s).Plain(idAccessory); });
}

// Accepts only the two known conflict types and checks them before any SQL runs, so a wrong value
// is reported by name and number.
bool DatabaseWriter::UpsertRelationAccessoryConflict(const ConflictRow& row, std::string* error) {
    if (!handle_) {
        SetError(error, "database not open");
        return false;
    }
    if (row.ConflictType != kShadowConflict && row.ConflictType != kBodyConflict) {
        SetError(error, "ConflictType must be 1 (shadow) or 2 (body), got " + std::to_string(row.ConflictType));
        return false;
    }
    return RunBound(
        "INSERT OR REPLACE INTO RelationAccessoryConflict (IdProjector, IdLens, IdAccessory, ConflictType) VALUES "
        "(?,?,?,?);",
        error, [&](sqlite3_stmt* s) {
            Binder(s).Plain(row.IdProjector).Plain(row.IdLens).Plain(row.IdAccessory).Plain(row.ConflictType);
        });
}

// The type isn't part of the condition, so the conflict is removed whichever of the two types it
// has.
bool DatabaseWriter::DeleteRelationAccessoryConflict(std::int32_t idProjector, std::int32_t idLens,
                                                     std::int32_t idAccessory, std::string* error) {
    return RunBound("DELETE FROM RelationAccessoryConflict WHERE IdProjector=? AND IdLens=? AND IdAccessory=?;", error,
                    [&](sqlite3_stmt* s) { Binder(s).Plain(idProjector).Plain(idLens).Plain(idAccessory); });
}

// Lookup rows, series, materials and models.

std::int32_t DatabaseWriter::EnsureLookupRow(const std::string& table, const std::string& label, std::string* error) {
    if (!handle_) {
        SetError(error, "database not open");
        return -1;
    }
    const LookupTable* lookup = FindLookupTable(table);
    if (!lookup) {
        SetError(error, "not a lookup table: " + table);
        return -1;
    }
    if (label.empty()) {
        SetError(error, "a lookup row needs a Label");
        return -1;
    }
    sqlite3_stmt* insert = Prepare(lookup->insert_by_label, error);
    if (!insert) return -1;
    Binder(insert).Plain(label);
    // A label that already exists isn't an error: DO NOTHING still ends in SQLITE_DONE.
    // StepStatement has finalized the statement either way, so nothing is left to release on
    // return.
    if (!StepStatement(insert, error)) return -1;

    // The identifier is read back by label and not taken from the last rowid, which an insert that
    // did nothing leaves unchanged.
    SqliteStatement select(Prepare(lookup->select_id, error));
    if (!select) return -1;
    Binder(select.get()).Plain(label);
    if (sqlite3_step(select.get()) != SQLITE_ROW) {
        SetError(error, "lookup row vanished after insert: " + table + " / " + label);
        return -1;
    }
    const std::int32_t id = sqlite3_column_int(select.get(), 0);
    if (id < 0) {
        SetError(error, "lookup row vanished after insert: " + table + " / " + label);
        return id;
    }
    return id;
}

// Sets the label of a given identifier, adding the row if it is new. Only a clash on the
// identifier is resolved by updating: if "A" already belongs to row 3, writing "A" under 5 breaks
// the uniqueness of Label and returns false.
bool DatabaseWriter::UpsertLookupRow(const std::string& table, std::int32_t id, const std::string& label,
                                     std::string* error) {
    if (!handle_) {
        SetError(error, "database not open");
        return false;
    }
    const LookupTable* lookup = FindLookupTable(table);
    if (!lookup) {
        SetError(error, "not a lookup table: " + table);
        return false;
    }
    if (label.empty()) {
        SetError(error, "a lookup row needs a Label");
        return false;
    }
    return RunBound(lookup->upsert_by_id, error, [&](sqlite3_stmt* s) { Binder(s).Plain(id).Plain(label); });
}

// The brand is bound with Plain, so 0 is stored as 0 and not turned into NULL as it is for a lens
// or an accessory.
bool DatabaseWriter::UpsertSeries(const SeriesRow& series, std::string* error) {
    return RunBound(
        "INSERT INTO Series (IdSerie, IdBrand, Label) VALUES (?,?,?) ON CONFLICT(IdSerie) DO UPDATE SET "
        "IdBrand=excluded.IdBrand, Label=excluded.Label;",
        error, [&](sqlite3_stmt* s) { Binder(s).Plain(series.IdSerie).Plain(series.IdBrand).Plain(series.Label); });
}

// Thirteen parameters in column order. Texture references of 0 or below become NULL, but a
// roughness, metalness or intensity of 0.0 is a value and is kept; only a negative one is stored
// as NULL.
bool DatabaseWriter::UpsertPbrMaterial(const PbrMaterialRecord& m, std::string* error) {
    return RunBound(
        "INSERT INTO PbrMaterial (IdPbrMaterial, Label, AlbedoTextureId, AlbedoColor, NormalTextureId, "
        "RoughnessTextureId, RoughnessValue, MetalnessTextureId, MetalnessValue, OcclusionTextureId, "
        "EmissiveTextureId, EmissiveColor, EmissiveIntensity) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?) "
        "ON CONFLICT(IdPbrMaterial) DO UPDATE SET Label=excluded.Label, AlbedoTextureId=excluded.AlbedoTextureId, "
        "AlbedoColor=excluded.AlbedoColor, NormalTextureId=excluded.NormalTextureId, "
        "RoughnessTextureId=excluded.RoughnessTextureId, RoughnessValue=excluded.RoughnessValue, "
        "MetalnessTextureId=excluded.MetalnessTextureId, MetalnessValue=excluded.MetalnessValue, "
        "OcclusionTextureId=excluded.OcclusionTextureId, EmissiveTextureId=excluded.EmissiveTextureId, "
        "EmissiveColor=excluded.EmissiveColor, EmissiveIntensity=excluded.EmissiveIntensity;",
        error, [&](sqlite3_stmt* s) {
            Binder(s).Plain(m.IdPbrMaterial).Plain(m.Label).R(m.AlbedoTextureId).E(m.AlbedoColor).R(m.NormalTextureId)
                .R(m.RoughnessTextureId).N(m.RoughnessValue).R(m.MetalnessTextureId).N(m.MetalnessValue)
                .R(m.OcclusionTextureId).R(m.EmissiveTextureId).E(m.EmissiveColor).N(m.EmissiveIntensity);
        });
}

// Model name and slot index together are the key, so writing a slot again replaces its name and
// materials and leaves the model's other slots alone. The index is bound with Plain, which keeps
// slot 0.
bool DatabaseWriter::UpsertModel3DMaterial(const Model3DMaterialRow& slot, std::string* error) {
    return RunBound(
        "INSERT INTO Model3DMaterial (Model3DName, SlotIndex, SlotName, IdPbrMaterial, IdPbrMaterialOn) VALUES "
        "(?,?,?,?,?) ON CONFLICT(Model3DName, SlotIndex) DO UPDATE SET SlotName=excluded.SlotName, "
        "IdPbrMaterial=excluded.IdPbrMaterial, IdPbrMaterialOn=excluded.IdPbrMaterialOn;",
        error, [&](sqlite3_stmt* s) {
            Binder(s).Plain(slot.Model3DName).Plain(slot.SlotIndex).E(slot.SlotName).R(slot.IdPbrMaterial)
                .R(slot.IdPbrMaterialOn);
        });
}

// The key is name plus format, so one model can be stored once in each format; writing the same
// pair again replaces its content.
bool DatabaseWriter::UpsertModel3D(const std::string& model_name, const std::string& file_format,
                                   const std::string& document, std::string* error) {
    return RunBound(
        "INSERT INTO Model3D (Model3DName, FileFormat, ModelFile) VALUES (?,?,?) ON CONFLICT(Model3DName, FileFormat) "
        "DO UPDATE SET ModelFile=excluded.ModelFile;",
        error, [&](sqlite3_stmt* s) {
            Binder(s).Plain(model_name).Plain(file_format);
            // Bound directly because Binder has no blob rule. The position 3 is written out and
            // must follow the two parameters above. As a blob the document may contain zero bytes,
            // and an empty one is stored as a blob of length zero, not as NULL.
            sqlite3_bind_blob(s, 3, document.data(), static_cast<int>(document.size()), SQLITE_TRANSIENT);
        });
}

}  // namespace common_ketra
