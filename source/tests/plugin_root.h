// Gives a test the plugin root folder it needs and restores the one before, so that no test depends on
// which test of the process started the plugin first.
#pragma once

#include <filesystem>

#include "resources/plugin_root_path.h"

namespace cinema {

class ScopedPluginRoot {
public:
    explicit ScopedPluginRoot(const std::filesystem::path& root) : previous_(GetPluginRootPath()) {
        SetPluginRootPathForTesting(root);
    }
    ~ScopedPluginRoot() { SetPluginRootPathForTesting(previous_); }
    ScopedPluginRoot(const ScopedPluginRoot&) = delete;
    ScopedPluginRoot& operator=(const ScopedPluginRoot&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace cinema
