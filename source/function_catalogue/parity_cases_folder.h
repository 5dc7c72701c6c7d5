// The folder of the cases file the runner is replaying: a relative file path that a case names (a scene file)
// is taken from there, so that a cases file replays the same from any working directory.
#pragma once

#include <filesystem>
#include <string>

namespace cinema {

// The folder of the cases file being replayed, made absolute; empty outside a run.
const std::filesystem::path& ParityCasesFolder();

// Sets the folder of `cases_path` (UTF-8) for its lifetime and puts back the one before. Raises nothing.
class ScopedParityCasesFolder {
public:
    explicit ScopedParityCasesFolder(const std::string& cases_path);
    ~ScopedParityCasesFolder();
    ScopedParityCasesFolder(const ScopedParityCasesFolder&) = delete;
    ScopedParityCasesFolder& operator=(const ScopedParityCasesFolder&) = delete;

private:
    std::filesystem::path previous_;
};

// A path a case names (UTF-8): a relative one inside the cases folder when a run has one, else as given.
std::string ParityCasePath(const std::string& path);

}  // namespace cinema
