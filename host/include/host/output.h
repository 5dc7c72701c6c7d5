// The host's console: a diagnostic channel (shown only when diagnostic output is switched on) and the
// application output. Both are captured so that tests can read what was written.
#pragma once

#include <charconv>
#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "host/string.h"

namespace maxon {

enum class OutputChannel { Diagnostic, Application };

struct OutputLine {
    OutputChannel channel;
    std::string text;
    std::string file;
    int line = 0;
};

// A format text with "@" placeholders and the place it was written from.
struct OutputFormat {
    std::string_view text;
    std::source_location where;
    OutputFormat(const char* t, std::source_location w = std::source_location::current()) : text(t), where(w) {}
    OutputFormat(std::string_view t, std::source_location w = std::source_location::current()) : text(t), where(w) {}
};

// Text of one placeholder argument.
inline std::string OutputText(const std::string& v) { return v; }
inline std::string OutputText(std::string_view v) { return std::string(v); }
inline std::string OutputText(const char* v) { return v ? v : ""; }
inline std::string OutputText(const String& v) { return v.Utf8(); }
inline std::string OutputText(const cinema::Filename& v) { return v.Utf8(); }
inline std::string OutputText(const std::filesystem::path& v) {
    const auto u8 = v.u8string();
    return std::string(u8.begin(), u8.end());
}
inline std::string OutputText(bool v) { return v ? "true" : "false"; }
template <typename T>
    requires std::is_arithmetic_v<T>
std::string OutputText(T v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// Replaces each "@" of the format, in order, by the text of the next argument.
std::string FormatOutput(std::string_view format, const std::vector<std::string>& args);

void WriteOutput(OutputChannel channel, std::string text, const std::source_location& where);

template <typename... Args>
void DiagnosticOutput(OutputFormat format, const Args&... args) {
    WriteOutput(OutputChannel::Diagnostic, FormatOutput(format.text, {OutputText(args)...}), format.where);
}

template <typename... Args>
void ApplicationOutput(OutputFormat format, const Args&... args) {
    WriteOutput(OutputChannel::Application, FormatOutput(format.text, {OutputText(args)...}), format.where);
}

// Host side controls.
void SetDiagnosticOutputEnabled(bool on);
bool IsDiagnosticOutputEnabled();
// Lines are echoed to standard output as they are written (the host program switches this on).
void SetOutputEcho(bool on);
// Prints a line to standard output when echo is on, without capturing it (dialogs, host notices).
void EchoLine(const std::string& text);
std::vector<OutputLine> CapturedOutput();
std::vector<std::string> CapturedLines(OutputChannel channel);
void ClearCapturedOutput();

}  // namespace maxon
