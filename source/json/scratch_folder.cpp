/*
 * Makes a temporary folder only when it is first asked for and deletes it when its owner goes
 * away. Path() creates the folder once and returns the stored path after that; an empty path_
 * marks a folder not yet made, and then the destructor does nothing.
 */
#include "json/scratch_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

namespace cinema {

namespace {

std::function<void(const std::filesystem::path&)>& RemovalWatcher() {
    static std::function<void(const std::filesystem::path&)> watcher;
    return watcher;
}

}  // namespace

void WatchScratchFolderRemovals(std::function<void(const std::filesystem::path&)> watcher) {
    RemovalWatcher() = std::move(watcher);
}

ScratchFolder::ScratchFolder(std::string prefix) : prefix_(std::move(prefix)) {}

ScratchFolder::~ScratchFolder() {
    if (path_.empty()) return;
    if (const auto& watcher = RemovalWatcher()) watcher(path_);
    // With an error_code a failed removal is reported in ec instead of thrown; an exception
    // leaving a destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

const std::filesystem::path& ScratchFolder::Path() {
    if (!path_.empty()) return path_;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    const std::string pattern = (base / (prefix_ + "XXXXXX")).string();
    // mkdtemp writes the final name over the six X characters, so it needs a writable,
    // null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes the folder with mode 0700 under a name that did not exist.
    if (!::mkdtemp(name.data())) {
        throw std::filesystem::filesystem_error("mkdtemp", std::filesystem::path(pattern),
                                                std::error_code(errno, std::generic_category()));
    }
    path_ = std::filesystem::path(name.data());
    return path_;
}

}  // namespace cinema
