// The process-wide cache of the loaded catalogue. It holds the ordered candidate files handed over at
// start-up and the catalogue last loaded from one of them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace common_ketra {

class ProjectorDatabase;

class ProjectorDatabaseCache {
public:
    // The one instance of the process; never destroyed, so that detached threads may still use it at exit.
    static ProjectorDatabaseCache& Instance();

    // Replaces the candidate list and forgets the loaded catalogue.
    void SetCandidates(std::vector<std::filesystem::path> candidates);
    std::vector<std::filesystem::path> Candidates() const;

    // Forgets the loaded catalogue; the next reader loads afresh. Load status and key change count stay.
    void Reset();

    // The file the current catalogue was loaded from; empty when there is none.
    std::filesystem::path CurrentPath() const;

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
    std::set<std::int32_t> prefetched_ids_;
};

}  // namespace common_ketra
