/*
 * Keeps one loaded projector catalogue for all threads and loads it again when the file's write
 * time changes. Acquire copies the state under the lock, checks and loads the file without it,
 * then publishes the result under the lock again. Readers hold shared pointers, so a replaced
 * catalogue lives until the last of them lets go. A failed load is remembered as well, which stops
 * an unchanged file from being read on every call. Between BeginPass and EndPass one successful
 * check of a loaded file serves all further calls.
 */
#include "db/database_cache.h"

#include <exception>
#include <system_error>

#include "db/catalogue_cipher.h"
#include "db/database_connection.h"
#include "db/database_files.h"
#include "db/database_key_holder.h"
#include "db/database_manifest.h"
#include "db/projector_database.h"
#include "db/schema_version.h"

namespace common_ketra {

namespace {

std::string DescribeFailedLoad(const std::filesystem::path& path, std::int32_t status) {
    switch (status) {
        case kDatabaseStatusMissing:
            return "Projector catalogue missing or unreadable: " + path.string();
        case kDatabaseStatusUnsupportedSchema:
            return "Projector catalogue has an unsupported schema: " + path.string();
        case kDatabaseStatusUnreadable:
            return "Projector catalogue could not be deciphered: " + path.string();
        case kDatabaseStatusTooLarge:
            return "Projector catalogue is too large to be read (more than " +
                   std::to_string(kMaxCatalogueFileBytes >> 30) + " GiB): " + path.string();
        default:
            return "Projector catalogue could not be loaded: " + path.string();
    }
}

}  // namespace

ProjectorDatabaseCache& ProjectorDatabaseCache::Instance() {
    // Never deleted, so threads that still run during process exit do not meet a destroyed cache.
    static ProjectorDatabaseCache* instance = new ProjectorDatabaseCache();
    return *instance;
}

void ProjectorDatabaseCache::SetCandidates(std::vector<std::filesystem::path> candidates) {
    {
        // The inner block ends the lock before Reset, which takes the same mutex; std::mutex is
        // not recursive, so holding it across the call would deadlock.
        std::lock_guard<std::mutex> guard(lock_);
        candidates_ = std::move(candidates);
    }
    Reset();
}

std::vector<std::filesystem::path> ProjectorDatabaseCache::Candidates() const {
    std::lock_guard<std::mutex> guard(lock_);
    return candidates_;
}

void ProjectorDatabaseCache::Reset() {
    std::shared_ptr<ProjectorDatabase> dropped;
    {
        std::lock_guard<std::mutex> guard(lock_);
        dropped = std::move(database_);
        database_.reset();
        path_.clear();
        write_time_ = 0;
        loaded_ = false;
        // Forgetting the check makes the next Acquire look at the files again, even inside an open
        // pass.
        checked_pass_ = 0;
        ++generation_;
        // Prefetch marks belong to one loaded catalogue; with them cleared, MarkPrefetched accepts
        // each projector again.
        prefetched_ids_.clear();
    }
    // A file replaced in place may keep its size and write time; its old image must not be reused. Outside
    // the cache's lock: the two locks are never held together.
    ResetDecipheredDatabaseCache();
    // The dropped catalogue is released outside the lock; readers that hold it keep it alive.
}

// Returns the loaded catalogue, or null when there is none. Loading runs without the lock, so two
// threads may each load a copy; the later one to publish stays in the cache, and each caller keeps
// the copy it loaded.
std::shared_ptr<ProjectorDatabase> ProjectorDatabaseCache::Acquire() {
    std::shared_ptr<ProjectorDatabase> database;
    std::filesystem::path path;
    std::int64_t write_time = 0;
    bool loaded = false;
    std::int64_t key_change_count = 0;
    std::int32_t load_status = 0;
    std::vector<std::filesystem::path> candidates;
    std::uint64_t pass = 0;  // the pass open now, or 0
    bool checked = false;    // the file was checked in this pass already
    {
        std::lock_guard<std::mutex> guard(lock_);
        pass = open_passes_ > 0 ? pass_serial_ : 0;
        checked = pass != 0 && checked_pass_ == pass;
        // Checked in this pass already and loaded: the hit costs the lock alone.
        if (checked && loaded_ && database_ && !path_.empty()) return database_;
        database = database_;
        path = path_;
        write_time = write_time_;
        loaded = loaded_;
        key_change_count = key_change_count_;
        load_status = load_status_;
        candidates = candidates_;
    }

    try {
        if (database && !path.empty()) {
            std::int64_t current_time = 0;
            // Outside a pass each call reads the write time. A failed read counts as a change and
            // leads to a new choice among the candidates.
            if (checked || (ReadFileWriteTime(path, current_time) && current_time == write_time)) {
                if (pass != 0 && !checked) {
                    std::lock_guard<std::mutex> guard(lock_);
                    // The lock was released in between, so the catalogue may have been replaced or
                    // the pass closed. The check is recorded only if both are still the ones
                    // examined.
                    if (database_ == database && pass_serial_ == pass && open_passes_ > 0)
                        checked_pass_ = pass;
                }
                if (loaded) return database;
                // A file that could not be deciphered is tried again once the key holder's change
                // count has moved. Other failures wait for a new write time or a Reset.
                const bool key_arrived = load_status == kDatabaseStatusUnreadable &&
                                         DatabaseKeyHolder::Instance().ChangeCount() != key_change_count;
                if (!key_arrived) return nullptr;
            }
        }

        // Reached when nothing is cached, the file changed or a key arrived. The whole list is
        // searched again, so a candidate earlier in the list can take over from the current file.
        const std::optional<std::filesystem::path> chosen = SelectDatabaseCandidate(candidates);
        if (!chosen) {
            std::lock_guard<std::mutex> guard(lock_);
            database_.reset();
            path_.clear();
            loaded_ = false;
            // Clears the status of an earlier failed load, as no file is left for it to describe.
            load_status_ = 0;
            checked_pass_ = 0;
            ++generation_;
            return nullptr;
        }

        // Read before the load, so a file rewritten while loading shows a different time at the
        // next check and is loaded again.
        std::int64_t chosen_time = 0;
        if (!ReadFileWriteTime(*chosen, chosen_time)) chosen_time = 0;
        // Also taken before the load. If the count is 3 here and a key arrives during a failing
        // load, the holder stands at 4 and the next Acquire retries; a count read afterwards would
        // already be 4 and the failure would stick.
        const std::int64_t chosen_key_count = DatabaseKeyHolder::Instance().ChangeCount();
        auto fresh = std::make_shared<ProjectorDatabase>(*chosen);
        bool fresh_loaded = false;
        std::string error;
        try {
            fresh_loaded = fresh->Load();
        } catch (const std::exception& e) {
            // Empties the half-filled catalogue, since the object is published below even when its
            // load failed.
            fresh->Reset();
            error = e.what();
        }
        // A load that threw with a message is reported as kDatabaseStatusMissing, whatever status
        // the object holds; otherwise the object's own status stands.
        const std::int32_t status =
            fresh_loaded ? fresh->Status() : (error.empty() ? fresh->Status() : kDatabaseStatusMissing);

        // The pointer is copied under the lock and the logger called after it is released. The
        // logger may therefore call back into the cache, and stays alive if another one is set
        // meanwhile.
        std::shared_ptr<const std::function<void(const std::string&)>> logger;
        {
            std::lock_guard<std::mutex> guard(lock_);
            database_ = fresh;
            path_ = *chosen;
            write_time_ = chosen_time;
            loaded_ = fresh_loaded;
            ++generation_;
            key_change_count_ = chosen_key_count;
            load_status_ = status;
            load_error_ = error;
            prefetched_ids_.clear();
            // The file was just examined: it counts as this pass's check.
            checked_pass_ = pass != 0 && pass_serial_ == pass && open_passes_ > 0 ? pass : 0;
            logger = logger_;
        }
        // Logged once per load attempt, because later calls for the same unchanged file return
        // before reaching this point.
        if (!fresh_loaded && logger && *logger) {
            (*logger)(error.empty() ? DescribeFailedLoad(*chosen, status)
                                    : DescribeFailedLoad(*chosen, status) + " (" + error + ")");
        }
        return fresh_loaded ? fresh : nullptr;
    } catch (...) {
        // Render and evaluation threads call this: nothing escapes. Only allocation can fail here.
        return nullptr;
    }
}

std::filesystem::path ProjectorDatabaseCache::CurrentPath() const {
    std::lock_guard<std::mutex> guard(lock_);
    return path_;
}

// Path and write time are read under one lock, so they belong together. Both are filled in even
// when the answer is false; a null `of` accepts whatever is current.
bool ProjectorDatabaseCache::CurrentFile(std::filesystem::path& path, std::int64_t& write_time,
                                         const ProjectorDatabase* of) const {
    std::lock_guard<std::mutex> guard(lock_);
    path = path_;
    write_time = write_time_;
    return !of || database_.get() == of;
}

// Compares the path text, so another spelling of the same file does not match. The write time is
// set in either case.
bool ProjectorDatabaseCache::CurrentFileIs(const std::filesystem::path& path,
                                           std::int64_t& write_time) const {
    std::lock_guard<std::mutex> guard(lock_);
    write_time = write_time_;
    return !path_.empty() && path_.native() == path.native();
}

void ProjectorDatabaseCache::BeginPass() {
    std::lock_guard<std::mutex> guard(lock_);
    // Only the outermost call starts a new pass. From serial 7, two nested calls give serial 8 and
    // a depth of 2, and the pass stays open until the second EndPass.
    if (open_passes_++ == 0) ++pass_serial_;
}

void ProjectorDatabaseCache::EndPass() {
    std::lock_guard<std::mutex> guard(lock_);
    // A surplus EndPass is ignored, so the depth stays at 0 and the next BeginPass still opens a
    // new pass.
    if (open_passes_ > 0) --open_passes_;
}

// Gives a number that changes whenever the catalogue is replaced or dropped, for comparing with
// one noted earlier. 0 means no answer: no pass is open, the file is not yet checked in it,
// nothing is loaded, or `of` is not the current catalogue.
std::uint64_t ProjectorDatabaseCache::CheckedGeneration(const ProjectorDatabase* of) const {
    std::lock_guard<std::mutex> guard(lock_);
    const bool checked = open_passes_ > 0 && checked_pass_ == pass_serial_;
    if (!checked || !loaded_ || !database_ || path_.empty() || (of && database_.get() != of)) return 0;
    return generation_;
}

std::int32_t ProjectorDatabaseCache::LoadStatus() const {
    std::lock_guard<std::mutex> guard(lock_);
    return load_status_;
}

std::string ProjectorDatabaseCache::LoadError() const {
    std::lock_guard<std::mutex> guard(lock_);
    return load_error_;
}

void ProjectorDatabaseCache::SetLoadLogger(std::function<void(const std::string&)> logger) {
    auto shared = std::make_shared<const std::function<void(const std::string&)>>(std::move(logger));
    std::lock_guard<std::mutex> guard(lock_);
    logger_ = std::move(shared);
}

std::function<void(const std::string&)> ProjectorDatabaseCache::LoadLogger() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Without a logger the result is an empty function; calling that throws, so callers must test
    // it first.
    return logger_ ? *logger_ : std::function<void(const std::string&)>();
}

// True only for the first call with a given id since the last load or Reset, so one caller alone
// starts the prefetch.
bool ProjectorDatabaseCache::MarkPrefetched(std::int32_t projector_id) {
    if (projector_id <= 0) return false;
    std::lock_guard<std::mutex> guard(lock_);
    return prefetched_ids_.insert(projector_id).second;
}

std::optional<std::filesystem::path> SelectDatabaseCandidate(
    const std::vector<std::filesystem::path>& candidates) {
    for (const std::filesystem::path& candidate : candidates) {
        if (candidate.empty()) continue;
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(candidate, error);
        // The error_code overload reports a missing or inaccessible path without throwing, and
        // directories are passed over.
        if (error || !std::filesystem::is_regular_file(status)) continue;
        // A file whose version cannot be read is still accepted, so that Load can examine it and
        // report a precise status. Only a version known to be unsupported moves on to the next
        // candidate.
        if (TestDatabaseSchema(candidate) != kSchemaUnsupported) return candidate;
    }
    return std::nullopt;
}

std::int32_t TestDatabaseSchema(const std::filesystem::path& path) {
    SchemaVersion version;
    if (!ReadDatabaseSchemaVersion(path, version)) return kSchemaUndetermined;
    return version.major == kSupportedSchemaMajor ? kSchemaSupported : kSchemaUnsupported;
}

bool IsDatabaseSchemaUsable(const std::filesystem::path& path) {
    return TestDatabaseSchema(path) != kSchemaUnsupported;
}

// The version comes from the manifest, not from the database itself. An empty path or an
// unreadable manifest gives an empty text.
std::string ReadLocalDatabaseVersion(const std::filesystem::path& database_path) {
    if (database_path.empty()) return std::string();
    DatabaseManifest manifest;
    if (!ReadDatabaseManifest(ManifestPathFor(database_path), manifest)) return std::string();
    return manifest.version;
}

}  // namespace common_ketra
