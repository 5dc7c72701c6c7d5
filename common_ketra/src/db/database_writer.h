// The only code that changes rows of a catalogue file. One fixed statement per operation, every value bound;
// SQL text is never built from values, and table names come only from a fixed whitelist. On failure an
// operation hands SQLite's message (or its own) to the caller and changes nothing else: transactions belong to
// the caller. The values that stand for "no value" are stored as NULL (see the binding rules in the .cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "db/catalogue_records.h"

struct sqlite3;
struct sqlite3_stmt;

namespace common_ketra {

// Whether each commit waits until the disk holds it. Only a file thrown away after use (a scratch copy) may
// skip the waits: a crash may then leave it corrupt.
enum class WriteDurability { kSynced, kUnsynced };

class DatabaseWriter {
public:
    explicit DatabaseWriter(std::filesystem::path path, WriteDurability durability = WriteDurability::kSynced);
    ~DatabaseWriter();
    DatabaseWriter(const DatabaseWriter&) = delete;
    DatabaseWriter& operator=(const DatabaseWriter&) = delete;

    // Opens the file for reading and writing (creating it when missing) and brings its schema to the current
    // layout; true at once when already open. False only when the file can't be opened.
    bool MigrateDatabaseSchema(std::string* error = nullptr);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }

    bool BeginTransaction(std::string* error = nullptr);
    bool CommitTransaction(std::string* error = nullptr);
    bool RollbackTransaction(std::string* error = nullptr);

    // Creates the tables the migrations take as given (brands, projectors, lenses, relations, ...) where they
    // are missing, so that a fresh file holds the whole current layout.
    bool CreateCatalogueTables(std::string* error = nullptr);
    // Leaves write-ahead logging for a rollback journal, so that the file reads back the same way through a
    // plain read-only open and as an in-memory image.
    bool LeaveWriteAheadLog(std::string* error = nullptr);

    std::int32_t InsertBrand(const std::string& label, std::string* error = nullptr);
    bool UpsertBrand(std::int32_t idBrand, const std::string& label, std::string* error = nullptr);
    bool UpdateBrand(std::int32_t idBrand, const std::string& label, std::string* error = nullptr);
    bool DeleteBrand(std::int32_t idBrand, std::string* error = nullptr);

    // The record's own IdProjector is not used.
    std::int32_t InsertProjector(const ProjectorRecord& projector, std::string* error = nullptr);
    bool UpsertProjector(std::int32_t idProjector, const ProjectorRecord& projector, std::string* error = nullptr);
    bool UpdateProjector(std::int32_t idProjector, const ProjectorRecord& projector, std::string* error = nullptr);
    bool DeleteProjector(std::int32_t idProjector, std::string* error = nullptr);

    // The record's own IdLens and its LuminosityLoss are not written.
    std::int32_t InsertLens(const LensRecord& lens, std::string* error = nullptr);
    bool UpsertLens(std::int32_t idLens, const LensRecord& lens, std::string* error = nullptr);
    bool UpdateLens(std::int32_t idLens, const LensRecord& lens, std::string* error = nullptr);
    bool DeleteLens(std::int32_t idLens, std::string* error = nullptr);

    // Keeps the relation's accessory links and conflicts when the relation exists already.
    bool UpsertRelation(const RelationRecord& relation, std::string* error = nullptr);
    bool UpdateRelation(std::int32_t idProjector, std::int32_t idLens, const RelationRecord& relation,
                        std::string* error = nullptr);
    bool DeleteRelation(std::int32_t idProjector, std::int32_t idLens, std::string* error = nullptr);

    // The record's own IdAccessory is not used. An upsert keeps the accessory's frame row, links and conflicts.
    std::int32_t InsertAccessory(const AccessoryRecord& accessory, std::string* error = nullptr);
    bool UpsertAccessory(std::int32_t idAccessory, const AccessoryRecord& accessory, std::string* error = nullptr);
    bool UpdateAccessory(std::int32_t idAccessory, const AccessoryRecord& accessory, std::string* error = nullptr);
    bool DeleteAccessory(std::int32_t idAccessory, std::string* error = nullptr);

    bool UpsertRelationAccessory(const RelationAccessoryRow& row, std::string* error = nullptr);
    bool DeleteRelationAccessory(std::int32_t idProjector, std::int32_t idLens, std::int32_t idAccessory,
                                 std::string* error = nullptr);
    bool UpsertProjectorAccessory(const ProjectorAccessoryRow& row, std::string* error = nullptr);
    bool DeleteProjectorAccessory(std::int32_t idProjector, std::int32_t idAccessory, std::string* error = nullptr);
    bool UpsertAccessoryFrame(const AccessoryFrameRow& row, std::string* error = nullptr);
    bool DeleteAccessoryFrame(std::int32_t idAccessory, std::string* error = nullptr);
    bool UpsertRelationAccessoryConflict(const ConflictRow& row, std::string* error = nullptr);
    bool DeleteRelationAccessoryConflict(std::int32_t idProjector, std::int32_t idLens, std::int32_t idAccessory,
                                         std::string* error = nullptr);

    // The id of the lookup row with that Label, inserting it when missing; negative on failure. Lookup tables:
    // ChassisColor, LensMounting, ChipTechnology, LampType, LensType, AccessoryType, FrameType.
    std::int32_t EnsureLookupRow(const std::string& table, const std::string& label, std::string* error = nullptr);
    // A lookup row with a given id (inserted, or its Label replaced).
    bool UpsertLookupRow(const std::string& table, std::int32_t id, const std::string& label,
                         std::string* error = nullptr);
    bool UpsertSeries(const SeriesRow& series, std::string* error = nullptr);
    bool UpsertPbrMaterial(const PbrMaterialRecord& material, std::string* error = nullptr);
    bool UpsertModel3DMaterial(const Model3DMaterialRow& slot, std::string* error = nullptr);
    // A 3D model document (FileFormat "json" or "procedural").
    bool UpsertModel3D(const std::string& model_name, const std::string& file_format, const std::string& document,
                       std::string* error = nullptr);

private:
    bool Execute(const char* sql, std::string* error);
    bool StepStatement(sqlite3_stmt* statement, std::string* error);
    sqlite3_stmt* Prepare(const char* sql, std::string* error);
    bool RunBound(const char* sql, std::string* error, const std::function<void(sqlite3_stmt*)>& bind);
    std::int32_t InsertBound(const char* sql, std::string* error, const std::function<void(sqlite3_stmt*)>& bind);
    bool MigrateAccessoryTables();
    bool MigrateLensLoss();
    bool AccessoryFrameHas(const char* column, bool not_null_only = false);
    bool LensesHave(const char* column);

    std::filesystem::path path_;
    WriteDurability durability_ = WriteDurability::kSynced;
    sqlite3* handle_ = nullptr;
};

}  // namespace common_ketra
