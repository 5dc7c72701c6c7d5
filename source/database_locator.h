// The catalogue file candidates handed to the database cache at start-up.
#pragma once

#include <filesystem>
#include <vector>

namespace cinema {

// The ordered candidate catalogue files: the installed one under the plugin root (when the root is known),
// then, in development and test builds only, the two catalogues of the build tree.
std::vector<std::filesystem::path> DatabaseCandidates(const std::filesystem::path& plugin_root);

// Hands the candidates under the plugin root to the database cache.
void LocateDatabaseFiles();

}  // namespace cinema
