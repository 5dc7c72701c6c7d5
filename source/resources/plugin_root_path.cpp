#include "resources/plugin_root_path.h"

namespace cinema {

namespace {

// Written once by the start action, read afterwards from any thread without a lock.
std::filesystem::path& RootPathStorage() {
    static std::filesystem::path* root = new std::filesystem::path();
    return *root;
}
bool g_root_path_set = false;

}  // namespace

const std::filesystem::path& GetPluginRootPath() {
    return RootPathStorage();
}

void RecordPluginRootPath(const std::filesystem::path& root) {
    if (g_root_path_set) return;
    RootPathStorage() = root;
    g_root_path_set = true;
}

void SetPluginRootPathForTesting(const std::filesystem::path& root) {
    RootPathStorage() = root;
    g_root_path_set = !root.empty();
}

}  // namespace cinema
