/*
 * Keeps a process-wide list of the files the program asked to have opened, and hands them to the
 * desktop only when HALYX_OPEN_FILES is exactly "1". A request becomes an absolute, normalized
 * path that must exist, then goes through the optional launch, and is recorded last, so a failed
 * step leaves no entry. One mutex guards the list for recording, copying out and clearing.
 */
#include "host/open_file.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

extern char** environ;

namespace cinema {

namespace {

namespace fs = std::filesystem;

struct OpenedFiles {
    std::mutex lock;
    std::vector<std::string> paths;
};

OpenedFiles& State() {
    // Allocated once and never freed, so the list and its lock stay usable while static objects
    // are destroyed at exit.
    static OpenedFiles* state = new OpenedFiles();
    return *state;
}

bool OpeningAsked() {
    const char* value = std::getenv("HALYX_OPEN_FILES");
    return value && std::string_view(value) == "1";
}

// True when an executable `name` is in one of the PATH's folders.
bool OnPath(const char* name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string_view rest(path);
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string folder(rest.substr(0, colon));
        // An empty entry, as in "/bin::/usr/bin", is skipped rather than taken as the current
        // folder.
        if (!folder.empty()) {
            const std::string candidate = folder + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) return true;
        }
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

// Starts xdg-open on the path, which it receives as its one argument; the child is reaped in the background.
bool Launch(const std::string& path) {
    std::string program = "xdg-open";
    std::string argument = path;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace

bool GeExecuteFile(const Filename& file) {
    if (file.Utf8().empty()) return false;
    std::error_code ec;
    const fs::path absolute = fs::absolute(file.ToPath(), ec).lexically_normal();
    if (ec || !fs::exists(absolute, ec) || ec) return false;
    const std::string path = absolute.string();
    // Without xdg-open on the PATH the request still counts and is recorded; only a launch that
    // fails to start returns false.
    if (OpeningAsked() && OnPath("xdg-open") && !Launch(path)) return false;
    std::lock_guard<std::mutex> guard(State().lock);
    State().paths.push_back(path);
    return true;
}

std::vector<std::string> ExecutedFiles() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().paths;
}

void ClearExecutedFiles() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().paths.clear();
}

}  // namespace cinema
