// The plugin's access to the process-wide catalogue: the current catalogue, its file, and the background
// prefetch of a projector's lens models.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "db/projector_database.h"

namespace cinema {

// The current catalogue of the database cache, loaded or reloaded when needed; empty when none can be loaded.
// Callers keep the reference for one operation. Never throws.
std::shared_ptr<common_ketra::ProjectorDatabase> AcquireProjectorDatabase();

// The file the current catalogue was loaded from; empty when there is none.
std::filesystem::path ProjectorDatabasePath();
// That file and its write time (0 when unknown), as the cache last found them; false when there is none, or
// when `of` is given and the cache holds another catalogue now.
bool ProjectorDatabaseFile(std::filesystem::path& path, std::int64_t& write_time,
                           const common_ketra::ProjectorDatabase* of = nullptr);
// Whether that file is `path`, with its write time, without copying the path.
bool ProjectorDatabaseFileIs(const std::filesystem::path& path, std::int64_t& write_time);

// An evaluation of a document, from Begin to End: meanwhile the catalogue file is checked once (by the first
// acquire) rather than on every acquire.
void BeginCatalogueCheckPass();
void EndCatalogueCheckPass();
// The catalogue's generation once the open pass has checked its file (of `of` when given); 0 otherwise
// (ProjectorDatabaseCache::CheckedGeneration).
std::uint64_t CheckedCatalogueGeneration(const common_ketra::ProjectorDatabase* of = nullptr);

// Once per projector model and loaded catalogue, loads the 3D models of the model's lenses, except the one it
// mounts, in a background job of the host that keeps the catalogue alive while it works.
void PrefetchProjectorModels(std::int32_t id_projector, std::int32_t skip_lens);

// Takes the catalogue key and IV from the embedding program's settings (the environment) and routes failed
// catalogue loads to the diagnostic console. Run once at start-up, before the first catalogue is loaded.
void ConfigureDatabaseAccess();

}  // namespace cinema
