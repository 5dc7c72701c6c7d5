// Runs the host program with the stand-in module as a user would, from a shell, and collects its exit code
// and what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include "halyx_build_paths.h"

namespace halyx_host::testing {

struct ProgramRun {
    int exit_code = -1;
    std::string output;  // standard output and standard error
};

// `environment` (shell text such as "NAME='value' ") goes in front of the command; the program runs in
// `folder` when one is given.
inline ProgramRun RunHostWithStandIn(const std::string& environment, const std::string& arguments,
                                     const std::filesystem::path& folder = {}) {
    std::string command = environment + "'" + HALYX_HOST_BIN + "' -plugin_root '" + HALYX_STANDIN_ROOT +
                          "' " + arguments + " 2>&1";
    if (!folder.empty()) command = "cd '" + folder.string() + "' && " + command;
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    const int status = pclose(pipe);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace halyx_host::testing
