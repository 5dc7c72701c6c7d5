// The host's console: a diagnostic channel (shown only when diagnostic output is switched on) and the
// application output. Both are captured so that tests can read what was written.
#pragma once

#include <charconv>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

#include "host/string.h"

namespace maxon {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// Where a call was written, for a standard library without std::source_location (clang 14 with libstdc++).
struct SourceLocation {
    static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
        return SourceLocation{file, line};
    }
    constexpr const char* file_name() const { return file_; }
    constexpr unsigned line() const { return line_; }
    const char* file_ = "";
    unsigned line_ = 0;
};
#endif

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
    SourceLocation where;
    OutputFormat(const char* t, SourceLocation w = SourceLocation::current()) : text(t), where(w) {}
    OutputFormat(std::string_view t, SourceLocation w = SourceLocation::current()) : text(t), where(w) {}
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

void WriteOutput(OutputChannel channel, std::string text, const SourceLocation& where);

template <typename... Args>
void DiagnosticOutput(OutputFormat format, const Args&... args) {
    WriteOutput(OutputChannel::Diagnostic, FormatOutput(format.text, {OutputText(args)...}), format.where);
}

template <typename... Args>
void ApplicationOutput(OutputFormat format, const Args&... args) {
    WriteOutput(OutputChannel::Application, FormatOutput(format.text, {OutputText(args)...}), format.where);
}

// The text with its control characters written out, so that a name printed on a console neither cuts the
// line, nor drives the terminal, nor turns the direction of the line: \n, \t, \r and \x1b-style escapes
// for the C0 controls, DEL and every byte that is not part of well-formed UTF-8, \u009b-style ones for the
// C1 controls (U+0080 to U+009F), the direction marks (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
// U+2069), the line and paragraph separators (U+2028, U+2029) and the invisible format characters (U+00AD,
// U+200B, U+FEFF, U+FFF9 to U+FFFB; U+E0001 as \U000e0001). Everything else is kept byte for byte.
std::string PrintableText(std::string_view text);
// The text in double quotes, through PrintableText: how a name is printed.
std::string QuotedPrintable(std::string_view text);

// Host side controls.
void SetDiagnosticOutputEnabled(bool on);
bool IsDiagnosticOutputEnabled();
// Lines are echoed to standard output as they are written (the host program switches this on), each line of
// a text through PrintableText.
void SetOutputEcho(bool on);
// Prints a line to standard output when echo is on, without capturing it (dialogs, host notices).
void EchoLine(const std::string& text);
std::vector<OutputLine> CapturedOutput();
std::vector<std::string> CapturedLines(OutputChannel channel);
void ClearCapturedOutput();

}  // namespace maxon
