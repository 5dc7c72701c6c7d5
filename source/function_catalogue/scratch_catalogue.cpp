/*
 * Each recipe takes the same path: CopyLoadedCatalogue makes the file, a DatabaseWriter adds the
 * probe rows and is closed, and then the copy is loaded into the record's `database`. The load
 * comes last because rows written after it would not be part of what it read. Status and id checks
 * go through ScratchDatabaseError, so the first failed step ends the recipe by exception and may
 * leave the record partly filled. Process-wide counters without a lock number the copies and count
 * down the injected failures.
 */
#include "function_catalogue/scratch_catalogue.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "database_access.h"
#include "db/catalogue_records.h"
#include "db/database_connection.h"
#include "db/database_writer.h"
#include "json/json_int32.h"
#include "json/json_list.h"

namespace cinema {

namespace {

namespace fs = std::filesystem;
using common_ketra::DatabaseWriter;
using common_ketra::ProjectorDatabase;
using nlohmann::json;

// Used for both the scratch folder and the file name: the first accessory copy is
// "halyx_parity_l7_1.db".
constexpr const char* kAccessoryPrefix = "halyx_parity_l7_";
constexpr const char* kAutoNamePrefix = "halyx_parity_l8_";

// The copies made in this process, per recipe: the next copy takes the next number, from 1. Main thread
// only; never reset, so that two copies of one recipe never share a name.
std::uint64_t g_accessory_copies = 0;
std::uint64_t g_auto_name_copies = 0;
// Copies still to fail. One is used up only when a copy has opened its destination, so a copy
// refused earlier leaves the count as it was.
int g_failing_copies = 0;

// The deleter drops the status of sqlite3_close, so CopyCatalogueFile closes a finished
// destination by hand, where a failed close must be reported.
struct CloseConnection {
    void operator()(sqlite3* connection) const { sqlite3_close(connection); }
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;

// Removes a destination this code made, with its journal files, unless kept.
class NewFileGuard {
public:
    // Make the guard only after this code has created the file itself; made earlier, it would
    // delete a file that was already there.
    explicit NewFileGuard(fs::path file) : file_(std::move(file)) {}
    ~NewFileGuard() {
        if (file_.empty()) return;
        std::error_code ignored;
        // The empty suffix is the database file itself. The error_code form of remove is needed
        // because this runs while an exception may be unwinding, and companion files are often
        // absent.
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            fs::path companion = file_;
            companion += suffix;
            fs::remove(companion, ignored);
        }
    }
    NewFileGuard(const NewFileGuard&) = delete;
    NewFileGuard& operator=(const NewFileGuard&) = delete;
    // An empty path is the mark for "kept" that the destructor tests.
    void Keep() { file_.clear(); }

private:
    fs::path file_;
};

// With a count of 2 the next two calls return true and the third false; a count of zero or less
// fails nothing.
bool TakeCopyFailure() {
    if (g_failing_copies <= 0) return false;
    --g_failing_copies;
    return true;
}

// Loads the database on the copy; a failed load raises "load" with the status it left.
void LoadScratchCopy(ProjectorDatabase& database) {
    const bool loaded = database.Load();
    ScratchDatabaseError(loaded, "load", std::to_string(database.Status()));
}

// The record holds the database before it is loaded, so after a failed load `database` is set but
// not usable; the exception is the only sign of it.
void LoadIntoRecord(ScratchCatalogue& scratch) {
    scratch.database = std::make_shared<ProjectorDatabase>(scratch.File());
    LoadScratchCopy(*scratch.database);
}

// The writer on the copy, opened and migrated ("open").
void OpenWriter(DatabaseWriter& writer) {
    std::string error;
    // `error` is passed by reference, so the text the call writes into it is seen whatever order
    // the arguments are evaluated in. The other checks in this file rely on the same.
    ScratchDatabaseError(writer.MigrateDatabaseSchema(&error), "open", error);
}

// Back to a rollback journal before closing, so that both a plain read-only open and an in-memory image read
// what was written.
void CloseWriter(DatabaseWriter& writer) {
    std::string error;
    ScratchDatabaseError(writer.LeaveWriteAheadLog(&error), "close", error);
    writer.Close();
}

// An id of zero or less counts as failure. `brand_id` may be 0, which the auto-name recipe passes
// for a projector without a brand.
std::int32_t InsertProbeProjector(DatabaseWriter& writer, std::int32_t brand_id, std::string label,
                                  std::string ref) {
    common_ketra::ProjectorRecord projector;
    projector.IdBrand = brand_id;
    projector.Label = std::move(label);
    projector.Ref = std::move(ref);
    std::string error;
    const std::int32_t id = writer.InsertProjector(projector, &error);
    ScratchDatabaseError(id > 0, "projector", error);
    return id;
}

std::int32_t InsertProbeLens(DatabaseWriter& writer, std::int32_t brand_id, std::string label,
                             std::string ref) {
    common_ketra::LensRecord lens;
    lens.Ref = std::move(ref);
    lens.Label = std::move(label);
    lens.IdBrand = brand_id;
    lens.Weight = -1.0;
    std::string error;
    const std::int32_t id = writer.InsertLens(lens, &error);
    ScratchDatabaseError(id > 0, "lens", error);
    return id;
}

// Does not look for a brand of the same label first; a caller that wants to reuse one must search
// before calling.
std::int32_t InsertProbeBrand(DatabaseWriter& writer, const std::string& label) {
    std::string error;
    const std::int32_t id = writer.InsertBrand(label, &error);
    ScratchDatabaseError(id > 0, "brand", error);
    return id;
}

// A missing key gives an empty string, but a key that is present with null or a number raises the
// JSON library's type error.
std::string Text(const json& row, const char* key) {
    return row.value(key, std::string());
}

// One accessory row of the accessory recipe, written with its type, frame, link and conflict.
void WriteAccessoryRow(ScratchCatalogue& scratch, DatabaseWriter& writer, std::int32_t brand_id,
                       const json& row) {
    // The only required key of a row: at() raises when it is missing, while the other keys fall
    // back to a default.
    const std::int32_t probe = JsonToInt32(row.at("id_accessory"));
    const std::string probe_text = std::to_string(probe);
    const std::string type_label = Text(row, "type_label");
    common_ketra::AccessoryRecord accessory;
    accessory.Label = Text(row, "label");
    accessory.Ref = Text(row, "ref");
    accessory.IdBrand = brand_id;
    accessory.Weight = -1.0;
    std::string error;
    // Without a label the accessory keeps its record's default type id. ReadAccessoryRowBack later
    // expects such a row to have no type, or one with an empty label.
    if (!type_label.empty()) {
        accessory.IdAccessoryType = writer.EnsureLookupRow("AccessoryType", type_label, &error);
        ScratchDatabaseError(accessory.IdAccessoryType >= 0, "accessory type " + type_label, error);
    }
    // Inserted before the frame, link and conflict, since all three name the id it returns.
    const std::int32_t id = writer.InsertAccessory(accessory, &error);
    ScratchDatabaseError(id > 0, "accessory " + probe_text, error);
    // If a case gives probe id 5 twice and the rows get ids 40 and 41, then 5 leads to 41 only,
    // while 40 and 41 both lead back to 5.
    scratch.probe_to_catalogue[probe] = id;
    scratch.catalogue_to_probe[id] = probe;

    if (row.value("is_frame", false)) {
        const std::string frame_type_label = Text(row, "frame_type_label");
        // Unlike the accessory type, an empty frame type label is still looked up, and an id of 0
        // is refused.
        const std::int32_t frame_type = writer.EnsureLookupRow("FrameType", frame_type_label, &error);
        ScratchDatabaseError(frame_type > 0, "frame type " + frame_type_label, error);
        common_ketra::AccessoryFrameRow frame;
        frame.IdAccessory = id;
        frame.IdFrameType = frame_type;
        ScratchDatabaseError(writer.UpsertAccessoryFrame(frame, &error), "frame " + probe_text, error);
    }
    ScratchDatabaseError(writer.UpsertProjectorAccessory({scratch.projector_id, id}, &error),
                         "link " + probe_text, error);
    // Zero, a negative number or a missing key writes no conflict row; a value of 3 is stored as 3
    // for this projector, lens and accessory.
    const std::int32_t conflict = JsonInt32Value(row, "conflict", 0);
    if (conflict > 0) {
        const common_ketra::ConflictRow row_conflict{scratch.projector_id, scratch.lens_id, id, conflict};
        ScratchDatabaseError(writer.UpsertRelationAccessoryConflict(row_conflict, &error),
                             "conflict " + probe_text, error);
    }
}

// Each accessory row found in the loaded copy with the type label the case gave it.
void ReadAccessoryRowBack(const ScratchCatalogue& scratch, const json& row) {
    const std::int32_t probe = JsonToInt32(row.at("id_accessory"));
    const auto id = scratch.probe_to_catalogue.find(probe);
    // A probe id absent from the map and an id absent from the loaded copy both end as null, and
    // so raise the same error.
    const common_ketra::AccessoryRecord* accessory =
        id == scratch.probe_to_catalogue.end() ? nullptr : scratch.database->FindAccessory(id->second);
    ScratchDatabaseError(accessory != nullptr, "accessory read back", "");
    const std::string type_label = Text(row, "type_label");
    const common_ketra::LookupRow* type = scratch.database->FindAccessoryType(accessory->IdAccessoryType);
    const bool same = type ? type->Label == type_label : type_label.empty();
    ScratchDatabaseError(same,
                         "type label \"" + type_label + "\" read back as \"" +
                             (type ? type->Label : std::string("<none>")) + "\"",
                         "");
}

}  // namespace

ScratchCatalogue::~ScratchCatalogue() {
    // Members are destroyed in reverse order of declaration, so `folder_` would go before
    // `database`. Dropping the database here lets go of the file before its folder is removed,
    // provided no other owner shares it.
    database.reset();
}

void ScratchDatabaseError(bool ok, const std::string& what, const std::string& detail) {
    if (ok) return;
    std::string text = "scratch database: " + what;
    if (!detail.empty()) text += ": " + detail;
    throw std::runtime_error(text);
}

void CopyCatalogueFile(const fs::path& source, const fs::path& destination) {
    const std::string what = "copy of " + source.string();
    // Opened before the destination is created, so an unreadable source leaves no file behind.
    const Connection from(common_ketra::OpenDatabaseConnection(source));
    ScratchDatabaseError(from != nullptr, what, "the catalogue cannot be read");

    // Made here and only here: an existing file, or a link, is refused before anything is written.
    const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) ScratchDatabaseError(false, what, std::generic_category().message(errno));
    ::close(fd);
    // Declared before the destination's connection, so on an error the connection closes first and
    // the files are removed after it.
    NewFileGuard guard(destination);

    sqlite3* opened = nullptr;
    // Opened without the create flag: the file just made must still be there. SQLite takes an
    // empty file as an empty database.
    const int open_code = sqlite3_open_v2(destination.c_str(), &opened, SQLITE_OPEN_READWRITE, nullptr);
    // SQLite can return a handle even when opening fails, and it must be closed too, so it gets
    // its owner before the code is tested. The handle is null only when memory ran out, hence the
    // two sources of the message.
    Connection to(opened);
    if (open_code != SQLITE_OK) {
        ScratchDatabaseError(false, what, to ? sqlite3_errmsg(to.get()) : sqlite3_errstr(open_code));
    }
    // A scratch copy goes with its case: no commit waits for the disk.
    sqlite3_exec(to.get(), "PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    // A destination of one page stands in for a full disk.
    if (TakeCopyFailure()) sqlite3_exec(to.get(), "PRAGMA max_page_count=1;", nullptr, nullptr, nullptr);

    sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    // SQLite leaves an error of sqlite3_backup_init in the destination connection, so the message
    // is read from there.
    ScratchDatabaseError(backup != nullptr, what, sqlite3_errmsg(to.get()));
    // -1 copies all pages in one step. Anything but SQLITE_DONE is a failure, a busy source or a
    // full destination included; nothing is retried.
    const int step_code = sqlite3_backup_step(backup, -1);
    // Finish releases the backup and must run whatever the step returned, so both codes are
    // collected before either is tested.
    const int finish_code = sqlite3_backup_finish(backup);
    ScratchDatabaseError(step_code == SQLITE_DONE, what, sqlite3_errstr(step_code));
    ScratchDatabaseError(finish_code == SQLITE_OK, what, sqlite3_errstr(finish_code));
    // release() gives up ownership, so the deleter cannot close the handle again. Keep() follows
    // the close, so a copy that fails to close is still removed.
    ScratchDatabaseError(sqlite3_close(to.release()) == SQLITE_OK, what, "the copy cannot be closed");
    guard.Keep();
}

void FailNextCatalogueCopies(int count) {
    // Replaces the earlier count rather than adding to it; 0 ends the injection.
    g_failing_copies = count;
}

void ScratchCatalogue::CopyLoadedCatalogue(const std::string& prefix, std::uint64_t number) {
    // The database goes before the folder that holds its file. `file_` is set again only after a
    // complete copy, so File() is empty after a failure.
    database.reset();
    file_.clear();
    folder_.reset();

    fs::path source;
    // Only the path is taken and the shared catalogue is let go at once; the copy is made from the
    // file on disk, not from the rows in memory.
    if (const std::shared_ptr<ProjectorDatabase> loaded = AcquireProjectorDatabase()) source = loaded->Path();
    ScratchDatabaseError(!source.empty(), "copy of the catalogue", "no catalogue is loaded");

    folder_.emplace(prefix);
    fs::path folder;
    try {
        folder = folder_->Path();
    } catch (const fs::filesystem_error& e) {
        // Turns the folder's filesystem error into the "scratch database: " form that callers
        // expect.
        ScratchDatabaseError(false, "copy of " + source.string(),
                             "no private folder for it in the temporary folder: " + e.code().message());
    }
    const fs::path file = folder / (prefix + std::to_string(number) + ".db");
    CopyCatalogueFile(source, file);
    file_ = file;
}

void PrepareAccessoryScratchDatabase(ScratchCatalogue& scratch, const json& links) {
    // The number is used up even when the copy fails.
    scratch.CopyLoadedCatalogue(kAccessoryPrefix, ++g_accessory_copies);
    scratch.database.reset();
    scratch.projector_id = 0;
    scratch.lens_id = 0;
    scratch.probe_to_catalogue.clear();
    scratch.catalogue_to_probe.clear();

    DatabaseWriter writer(scratch.File(), common_ketra::WriteDurability::kUnsynced);
    OpenWriter(writer);
    // One transaction for every row: a list of many links costs its rows, not a commit each.
    std::string error;
    ScratchDatabaseError(writer.BeginTransaction(&error), "transaction", error);
    const std::int32_t brand_id = InsertProbeBrand(writer, "ParityL7Brand");
    scratch.projector_id = InsertProbeProjector(writer, brand_id, "ParityL7Projector", "PL7");
    scratch.lens_id = InsertProbeLens(writer, brand_id, "ParityL7Lens", "PL7L");
    common_ketra::RelationRecord relation;
    relation.IdProjector = scratch.projector_id;
    relation.IdLens = scratch.lens_id;
    relation.IsDefault = true;
    ScratchDatabaseError(writer.UpsertRelation(relation, &error), "relation", error);
    ForEachJsonListItem(links, [&](const json& row) { WriteAccessoryRow(scratch, writer, brand_id, row); });
    // SQLite does not leave write-ahead logging inside an open transaction, so the commit must
    // come before CloseWriter.
    ScratchDatabaseError(writer.CommitTransaction(&error), "transaction", error);
    CloseWriter(writer);

    LoadIntoRecord(scratch);
    ForEachJsonListItem(links, [&](const json& row) { ReadAccessoryRowBack(scratch, row); });
}

void PrepareAutoNameScratchDatabase(ScratchCatalogue& scratch, const json& input) {
    scratch.CopyLoadedCatalogue(kAutoNamePrefix, ++g_auto_name_copies);
    const std::string brand_label = Text(input, "brand_label");
    // 0 means "not found" for a labelled brand and names the unlabelled brand row when the label
    // is empty.
    std::int32_t brand_id = 0;
    // The scope drops this first load before the writer opens the same file.
    bool has_brand_row_0 = false;
    {
        // The brand as the copied catalogue holds it: the last row of that label, byte for byte.
        ProjectorDatabase copy(scratch.File());
        LoadScratchCopy(copy);
        if (!brand_label.empty()) {
            for (const common_ketra::LookupRow& brand : copy.Brands()) {
                // No break, so the last match wins: with rows 4 and 9 of the same label the result
                // is 9.
                if (brand.Label == brand_label) brand_id = brand.Id;
            }
        }
        has_brand_row_0 = copy.FindBrand(0) != nullptr;
    }
    scratch.database.reset();
    scratch.projector_id = 0;
    scratch.lens_id = 0;

    DatabaseWriter writer(scratch.File(), common_ketra::WriteDurability::kUnsynced);
    OpenWriter(writer);
    if (!brand_label.empty() && brand_id == 0) brand_id = InsertProbeBrand(writer, brand_label);
    if (brand_label.empty() && !has_brand_row_0) {
        // A projector row must name a brand row: one without brand names the unlabelled brand 0.
        std::string error;
        ScratchDatabaseError(writer.UpsertBrand(0, std::string(), &error), "brand", error);
    }
    std::string projector_label = Text(input, "projector_label");
    std::string projector_ref = Text(input, "projector_ref");
    scratch.projector_id =
        InsertProbeProjector(writer, brand_id, std::move(projector_label), std::move(projector_ref));
    if (input.value("has_lens", false)) {
        std::string lens_label = Text(input, "lens_label");
        std::string lens_ref = Text(input, "lens_ref");
        scratch.lens_id = InsertProbeLens(writer, brand_id, std::move(lens_label), std::move(lens_ref));
    }
    CloseWriter(writer);

    // A second load is needed because the first was made before the probe rows existed.
    LoadIntoRecord(scratch);
}

}  // namespace cinema
