#include "db/database_cache.h"

namespace common_ketra {

ProjectorDatabaseCache& ProjectorDatabaseCache::Instance() {
    static ProjectorDatabaseCache* instance = new ProjectorDatabaseCache();
    return *instance;
}

void ProjectorDatabaseCache::SetCandidates(std::vector<std::filesystem::path> candidates) {
    {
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
        prefetched_ids_.clear();
    }
    // The dropped catalogue is released outside the lock; readers that hold it keep it alive.
}

std::filesystem::path ProjectorDatabaseCache::CurrentPath() const {
    std::lock_guard<std::mutex> guard(lock_);
    return path_;
}

bool ProjectorDatabaseCache::MarkPrefetched(std::int32_t projector_id) {
    if (projector_id <= 0) return false;
    std::lock_guard<std::mutex> guard(lock_);
    return prefetched_ids_.insert(projector_id).second;
}

}  // namespace common_ketra
