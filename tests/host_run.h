// Runs halyx-host as a user would, from a shell, and collects its exit code and what it printed.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include "halyx_build_paths.h"

struct HostRunResult {
    int exit_code = -1;
    std::string output;           // standard output and standard error, less the start-up notices
    std::string startup_notices;  // lines the plugin's start-up prints on every run (the shader banner)
};

// The plugin's start-up notices begin with this.
inline constexpr const char* kStartupNoticePrefix = "HalyxEngine: ";

// `args` is shell text; the host runs in `folder` when one is given, with `environment` (shell text such as
// "NAME=value " or "env -u NAME ") in front of the command.
inline HostRunResult RunHostProgram(const std::string& args, const std::filesystem::path& folder = {},
                                    const std::string& environment = {}) {
    std::string command = environment + std::string(HALYX_HOST_BIN) + " " + args + " 2>&1";
    if (!folder.empty()) command = "cd '" + folder.string() + "' && " + command;
    HostRunResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    std::string line;
    while (std::fgets(buf.data(), buf.size(), pipe)) {
        line += buf.data();
        if (line.back() != '\n') continue;
        (line.rfind(kStartupNoticePrefix, 0) == 0 ? r.startup_notices : r.output) += line;
        line.clear();
    }
    r.output += line;
    const int status = pclose(pipe);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
