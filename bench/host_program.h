// The host program run as a planner runs it, a process of its own timed from the outside: its wall time, its
// CPU time (user and system, all its threads), its peak resident memory, its exit status and the last line it
// wrote to its error output. The peak comes from /usr/bin/time between us and it: a process spawned by this
// one directly would start from this one's memory.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "halyx_build_paths.h"

extern char** environ;

namespace halyx_bench {

struct HostRun {
    bool started = false;
    int exit_code = -1;  // 128 + the signal for a run a signal ended
    double seconds = 0.0;
    double cpu_seconds = 0.0;
    double peak_mb = 0.0;  // 0 when it cannot be known
    std::string complaint;

    bool Ok() const { return started && exit_code == 0; }
    // Why the run is no figure: the program that did not start, or its exit and its last complaint.
    std::string Failure() const {
        if (!started) return "halyx-host did not start";
        return "halyx-host exited with " + std::to_string(exit_code) +
               (complaint.empty() ? std::string() : ": " + complaint);
    }
};

inline constexpr const char* kTimeProgram = "/usr/bin/time";

// A file of this process in the temporary folder.
inline std::filesystem::path HostRunFile(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("halyx-host-run-" + std::to_string(::getpid()) + "-" + name);
}

// The last line of the file that begins with `prefix`, else its last line.
inline std::string LastLine(const std::filesystem::path& file, const std::string& prefix = std::string()) {
    std::ifstream in(file);
    std::string last, last_with_prefix;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        last = line;
        if (!prefix.empty() && line.rfind(prefix, 0) == 0) last_with_prefix = line;
    }
    return (last_with_prefix.empty() ? last : last_with_prefix).substr(0, 300);
}

// One run of halyx-host with the arguments, its standard output dropped.
inline HostRun RunHostProgram(const std::vector<std::string>& arguments) {
    const std::string peak_file = HostRunFile("peak.txt").string();
    const std::string error_file = HostRunFile("errors.txt").string();
    const bool timed = ::access(kTimeProgram, X_OK) == 0;
    std::vector<std::string> all;
    if (timed) all = {kTimeProgram, "-f", "%M", "-o", peak_file};
    all.push_back(HALYX_HOST_BIN);
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    HostRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};  // the waited process's and the children it waited for
    if (spawned != 0 || ::wait4(child, &status, 0, &usage) != child) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.started = true;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    // The time program writes the peak (kilobytes) last, after a line on a failed exit.
    if (timed) {
        try {
            run.peak_mb = std::stod(LastLine(peak_file)) / 1024.0;
        } catch (const std::exception&) {
            run.peak_mb = 0.0;
        }
    }
    run.complaint = LastLine(error_file, "halyx-host: ");
    std::error_code ignored;
    std::filesystem::remove(peak_file, ignored);
    std::filesystem::remove(error_file, ignored);
    return run;
}

// The median of each figure of the runs (wall time, CPU time, peak memory), each taken apart; `runs` must
// not be empty.
inline HostRun MedianRun(std::vector<HostRun> runs) {
    HostRun m;
    const auto mid = runs.size() / 2;
    std::sort(runs.begin(), runs.end(),
              [](const HostRun& a, const HostRun& b) { return a.seconds < b.seconds; });
    m.seconds = runs[mid].seconds;
    std::sort(runs.begin(), runs.end(),
              [](const HostRun& a, const HostRun& b) { return a.cpu_seconds < b.cpu_seconds; });
    m.cpu_seconds = runs[mid].cpu_seconds;
    std::sort(runs.begin(), runs.end(),
              [](const HostRun& a, const HostRun& b) { return a.peak_mb < b.peak_mb; });
    m.peak_mb = runs[mid].peak_mb;
    return m;
}

}  // namespace halyx_bench
