// Runs halyx-host and other programs as a user would, from a shell, and collects their exit code and what
// they printed.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "halyx_build_paths.h"

struct HostRunResult {
    int exit_code = -1;
    std::string output;           // standard output and standard error, less the start-up notices
    std::string startup_notices;  // lines the plugin's start-up prints on every run (the shader banner)
};

// The plugin's start-up notices begin with this.
inline constexpr const char* kStartupNoticePrefix = "HalyxEngine: ";

// Runs a shell command and collects its exit code and everything it printed (standard error too).
inline HostRunResult RunProgram(const std::string& command) {
    HostRunResult r;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), buf.size(), pipe)) r.output += buf.data();
    const int status = pclose(pipe);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// `args` is shell text; the host runs in `folder` when one is given, with `environment` (shell text such as
// "NAME=value " or "env -u NAME ") in front of the command.
inline HostRunResult RunHostProgram(const std::string& args, const std::filesystem::path& folder = {},
                                    const std::string& environment = {}) {
    std::string command = environment + std::string(HALYX_HOST_BIN) + " " + args;
    if (!folder.empty()) command = "cd '" + folder.string() + "' && " + command;
    HostRunResult run = RunProgram(command);
    // The start-up notices go apart, line by line.
    HostRunResult r;
    r.exit_code = run.exit_code;
    std::size_t begin = 0;
    while (begin < run.output.size()) {
        const std::size_t end = std::min(run.output.find('\n', begin), run.output.size() - 1) + 1;
        const std::string line = run.output.substr(begin, end - begin);
        (line.back() == '\n' && line.rfind(kStartupNoticePrefix, 0) == 0 ? r.startup_notices : r.output) +=
            line;
        begin = end;
    }
    return r;
}

// A path as one word of shell text.
inline std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// Whether a result file of the report batch's self test (-qz_report_test) ends with every check passed.
inline bool EndsAllPassed(const std::string& text) {
    return text.size() >= 13 && text.substr(text.size() - 13) == "\n\nALL PASSED\n";
}

// Width and height from a PNG file's header; zeros when it cannot be read.
inline std::pair<int, int> PngFileSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const auto big_endian = [&header](int at) {
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    return {big_endian(16), big_endian(20)};
}
