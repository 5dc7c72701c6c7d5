// The plugin root folder: the folder the host loaded the module from, recorded once by the start action.
// Icons, fonts and the catalogue are found relative to it.
#pragma once

#include <filesystem>

namespace cinema {

// The recorded folder; empty until the start action. Read from any thread without a lock.
const std::filesystem::path& GetPluginRootPath();
// The start action's record: the first folder recorded stays.
void RecordPluginRootPath(const std::filesystem::path& root);
// Tests only, while no plugin thread runs: replaces the recorded folder (empty: as before the start action).
void SetPluginRootPathForTesting(const std::filesystem::path& root);

}  // namespace cinema
