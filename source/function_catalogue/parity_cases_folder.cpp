/*
 * Keeps one folder for the whole process, which a guard object sets and path lookups read. Guards
 * nest by saving the previous folder, so they must end in reverse order of their creation.
 */
#include "function_catalogue/parity_cases_folder.h"

#include <system_error>
#include <utility>

#include "host/string.h"

namespace cinema {

namespace {

namespace fs = std::filesystem;

// Used on the runner's thread only.
fs::path g_cases_folder;

}  // namespace

const fs::path& ParityCasesFolder() {
    return g_cases_folder;
}

ScopedParityCasesFolder::ScopedParityCasesFolder(const std::string& cases_path)
    : previous_(std::move(g_cases_folder)) {
    // A moved-from path has an unspecified value, so it is emptied before anything below can fail.
    g_cases_folder.clear();
    try {
        const fs::path folder = Filename(cases_path).ToPath().parent_path();
        std::error_code error;
        const fs::path absolute = folder.empty() ? fs::current_path(error) : fs::absolute(folder, error);
        g_cases_folder = error ? folder : absolute.lexically_normal();
    } catch (...) {
        // Without a folder the paths of the cases are taken as given.
        g_cases_folder.clear();
    }
}

ScopedParityCasesFolder::~ScopedParityCasesFolder() {
    g_cases_folder = std::move(previous_);
}

// With the folder /cases, "scenes/a" becomes "/cases/scenes/a".
std::string ParityCasePath(const std::string& path) {
    const fs::path given = Filename(path).ToPath();
    if (g_cases_folder.empty() || given.empty() || given.is_absolute()) return path;
    return Filename::FromPath(g_cases_folder / given).Utf8();
}

}  // namespace cinema
