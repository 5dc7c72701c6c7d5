// The process-wide cache of the loaded catalogue. It holds the ordered candidate files handed over at
// start-up and the catalogue last loaded from one of them, reused while that file's last-write time is
// unchanged. Readers keep the shared pointer they get for one operation; a replaced catalogue stays alive
// until its last reader lets it go.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace common_ketra {

class ProjectorDatabase;

// Schema test results of a candidate file.
inline constexpr std::int32_t kSchemaSupported = 0;
inline constexpr std::int32_t kSchemaUndetermined = 1;  // not readable as SQLite, e.g. enciphered
inline constexpr std::int32_t kSchemaUnsupported = 2;

class ProjectorDatabaseCache {
public:
    // The one instance of the process; never destroyed, so that detached threads may still use it at exit.
    static ProjectorDatabaseCache& Instance();

    // Replaces the candidate list and forgets the loaded catalogue.
    void SetCandidates(std::vector<std::filesystem::path> candidates);
    std::vector<std::filesystem::path> Candidates() const;

    // Forgets the loaded catalogue and the deciphered image; the next reader loads afresh. Load status and
    // key change count stay.
    void Reset();

    // The current catalogue, loading or reloading it when its file changed; empty when none can be loaded.
    // Never throws: a failed load is kept as the cache's status and not retried until the file's write time
    // changes, the candidates change, the cache is reset or (for an undecipherable file) the key changes.
    std::shared_ptr<ProjectorDatabase> Acquire();

    // The file the current catalogue was loaded from; empty when there is none.
    std::filesystem::path CurrentPath() const;
    // That file and its write time when it was loaded (0 when it could not be read), which every hit since
    // found unchanged. False when `of` is given and is no longer the current catalogue.
    bool CurrentFile(std::filesystem::path& path, std::int64_t& write_time,
                     const ProjectorDatabase* of = nullptr) const;
    // Whether that file is `path` (spelled alike), with its write time; no copy of the path is made.
    bool CurrentFileIs(const std::filesystem::path& path, std::int64_t& write_time) const;

    // An evaluation pass of the host, from Begin to End (passes that nest or overlap are counted): while one
    // is open, the catalogue file is checked once, by the first Acquire, and later ones answer from that
    // check; a pass that opens when none is open checks anew. Outside passes every Acquire checks the file.
    void BeginPass();
    void EndPass();
    // While an open pass has checked the file and the catalogue is loaded: the catalogue's generation, a
    // number that every change of the catalogue, its file or its write time renews; 0 otherwise, and 0 when
    // `of` is given and is not the current catalogue. A record filled from a catalogue of a generation
    // stays good while later passes answer the same generation.
    std::uint64_t CheckedGeneration(const ProjectorDatabase* of = nullptr) const;

    // The status of the last load (the database's load status) and, when the load raised an error, its text.
    std::int32_t LoadStatus() const;
    std::string LoadError() const;

    // Receives one line per failed load (a missing or unreadable file, another schema, an error while
    // loading). Set once by the embedding program; called outside the cache's lock.
    void SetLoadLogger(std::function<void(const std::string&)> logger);
    // The logger in use (empty when none); a test restores it after changing it.
    std::function<void(const std::string&)> LoadLogger() const;

    // Notes that the 3D models of a projector were prefetched for the current catalogue; answers whether
    // the id was new. False for ids of 0 or less.
    bool MarkPrefetched(std::int32_t projector_id);

private:
    ProjectorDatabaseCache() = default;

    mutable std::mutex lock_;
    std::vector<std::filesystem::path> candidates_;
    std::shared_ptr<ProjectorDatabase> database_;
    std::filesystem::path path_;
    std::int64_t write_time_ = 0;
    bool loaded_ = false;
    std::int64_t key_change_count_ = 0;
    std::int32_t load_status_ = 0;
    std::int64_t open_passes_ = 0;
    std::uint64_t pass_serial_ = 0;   // counts the passes opened while none was open
    std::uint64_t checked_pass_ = 0;  // the pass in which the file was checked; 0 for none
    std::uint64_t generation_ = 1;    // renewed with every change of the catalogue, its file or time
    std::set<std::int32_t> prefetched_ids_;
    std::string load_error_;
    std::shared_ptr<const std::function<void(const std::string&)>> logger_;
};

// The first candidate that is a regular file whose schema is supported or can't be read; none otherwise.
std::optional<std::filesystem::path> SelectDatabaseCandidate(
    const std::vector<std::filesystem::path>& candidates);

// kSchemaSupported for major 1, kSchemaUnsupported for another major, kSchemaUndetermined when the version
// can't be read.
std::int32_t TestDatabaseSchema(const std::filesystem::path& path);
bool IsDatabaseSchemaUsable(const std::filesystem::path& path);

// The `version` of the manifest beside the catalogue; empty when the path is empty or the manifest
// unreadable.
std::string ReadLocalDatabaseVersion(const std::filesystem::path& database_path);

}  // namespace common_ketra
