// A private folder for the scratch files of one engine case: made on first use inside the system's folder for
// temporary files, with a name no other process can have taken and access for this user only, and removed
// with everything in it when the case ends. So two runs at once never share a file, and no other user can
// put a file or link where a case writes.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace cinema {

class ScratchFolder {
public:
    // `prefix` starts the folder's name; six random characters follow it.
    explicit ScratchFolder(std::string prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder, made on the first call. Raises std::filesystem::filesystem_error when the system's
    // temporary folder cannot be determined or the folder cannot be made.
    const std::filesystem::path& Path();
    bool Made() const { return !path_.empty(); }

private:
    std::string prefix_;
    std::filesystem::path path_;
};

// Called with each folder that was made, just before it is removed, so that a test can see what a case wrote
// into it; an empty function (the default) watches nothing. For the runner's thread only.
void WatchScratchFolderRemovals(std::function<void(const std::filesystem::path&)> watcher);

}  // namespace cinema
