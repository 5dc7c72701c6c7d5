/*
 * Forwards the plugin's catalogue requests to the single shared database cache. The path queries
 * turn exceptions into an empty or false answer, so callers need no handlers of their own.
 * Prefetching takes a reference from the cache and moves it into a background job.
 */
#include "database_access.h"

#include <exception>

#include "db/database_cache.h"
#include "db/database_key_holder.h"
#include "host/background.h"
#include "host/output.h"

namespace cinema {

std::shared_ptr<common_ketra::ProjectorDatabase> AcquireProjectorDatabase() {
    return common_ketra::ProjectorDatabaseCache::Instance().Acquire();
}

std::filesystem::path ProjectorDatabasePath() {
    try {
        return common_ketra::ProjectorDatabaseCache::Instance().CurrentPath();
    } catch (...) {
        return {};
    }
}

bool ProjectorDatabaseFile(std::filesystem::path& path, std::int64_t& write_time,
                           const common_ketra::ProjectorDatabase* of) {
    try {
        const bool current =
            common_ketra::ProjectorDatabaseCache::Instance().CurrentFile(path, write_time, of);
        // An empty path counts as no file, even when the cache reports the catalogue as current.
        return current && !path.empty();
    } catch (...) {
        // The cache may have filled one output before throwing, so both are reset and a failure
        // leaves no half-written pair.
        path.clear();
        write_time = 0;
        return false;
    }
}

bool ProjectorDatabaseFileIs(const std::filesystem::path& path, std::int64_t& write_time) {
    try {
        return common_ketra::ProjectorDatabaseCache::Instance().CurrentFileIs(path, write_time);
    } catch (...) {
        return false;
    }
}

// No guard object ties the two calls together, so the caller has to reach EndCatalogueCheckPass on
// every way out, exceptions included.
void BeginCatalogueCheckPass() {
    common_ketra::ProjectorDatabaseCache::Instance().BeginPass();
}

void EndCatalogueCheckPass() {
    common_ketra::ProjectorDatabaseCache::Instance().EndPass();
}

std::uint64_t CheckedCatalogueGeneration(const common_ketra::ProjectorDatabase* of) {
    return common_ketra::ProjectorDatabaseCache::Instance().CheckedGeneration(of);
}

void PrefetchProjectorModels(std::int32_t id_projector, std::int32_t skip_lens) {
    common_ketra::ProjectorDatabaseCache& cache = common_ketra::ProjectorDatabaseCache::Instance();
    // Repeated requests for the same projector stop here, before a catalogue is acquired or a job
    // started.
    if (!cache.MarkPrefetched(id_projector)) return;
    std::shared_ptr<common_ketra::ProjectorDatabase> db = cache.Acquire();
    if (!db) return;
    // A background job of the host; when none can be started the models load on first use instead.
    maxon::StartBackgroundJob([db = std::move(db), id_projector, skip_lens]() mutable {
        try {
            db->LoadProjectorModels(id_projector, skip_lens);
        } catch (...) {
            // A failed prefetch only means the models load later, on demand.
        }
        // Drops the job's reference as soon as the work ends, rather than when the host destroys
        // the job object; the lambda is mutable for this.
        db.reset();
    });
}

void ConfigureDatabaseAccess() {
    common_ketra::LoadDatabaseKeyFromEnvironment();
    common_ketra::ProjectorDatabaseCache::Instance().SetLoadLogger(
        [](const std::string& line) { maxon::DiagnosticOutput("@", line); });
}

}  // namespace cinema
