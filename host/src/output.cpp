#include "host/output.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace maxon {

namespace {

struct OutputState {
    std::mutex lock;
    std::vector<OutputLine> lines;
    std::atomic<bool> diagnostic_on{false};
    std::atomic<bool> echo{false};
};

// Never destroyed: detached threads may still write while the process exits.
OutputState& State() {
    static OutputState* state = new OutputState();
    return *state;
}

const char kHexDigits[] = "0123456789abcdef";

// Line by line through PrintableText, then the line feed; the lock is held by the caller.
void Echo(const std::string& text) {
    std::string shown;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        shown += PrintableText(std::string_view(text).substr(start, end - start));
        if (end == std::string::npos) break;
        shown += '\n';
        start = end + 1;
    }
    shown += '\n';
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

std::string PrintableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0xC2 && i + 1 < text.size()) {
            // U+0080 to U+009F are written C2 80 to C2 9F.
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                out += "\\u00";
                out += kHexDigits[next >> 4];
                out += kHexDigits[next & 15];
                ++i;
                continue;
            }
        }
        if (c >= 0x20 && c != 0x7F) {
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += "\\x";
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 15];
        }
    }
    return out;
}

std::string QuotedPrintable(std::string_view text) {
    std::string out(1, '"');
    out += PrintableText(text);
    out += '"';
    return out;
}

std::string FormatOutput(std::string_view format, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(format.size() + 16);
    std::size_t next = 0;
    for (char c : format) {
        if (c == '@' && next < args.size()) {
            out += args[next++];
        } else {
            out += c;
        }
    }
    return out;
}

void WriteOutput(OutputChannel channel, std::string text, const SourceLocation& where) {
    OutputState& s = State();
    const bool shown = channel == OutputChannel::Application || s.diagnostic_on.load();
    std::lock_guard<std::mutex> guard(s.lock);
    if (shown && s.echo.load()) Echo(text);
    // Diagnostic lines are captured whether or not they are shown, so tests can read them.
    s.lines.push_back(OutputLine{channel, std::move(text), where.file_name(), static_cast<int>(where.line())});
}

void SetDiagnosticOutputEnabled(bool on) { State().diagnostic_on = on; }
bool IsDiagnosticOutputEnabled() { return State().diagnostic_on; }
void SetOutputEcho(bool on) { State().echo = on; }

void EchoLine(const std::string& text) {
    OutputState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.echo.load()) return;
    Echo(text);
}

std::vector<OutputLine> CapturedOutput() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().lines;
}

std::vector<std::string> CapturedLines(OutputChannel channel) {
    std::lock_guard<std::mutex> guard(State().lock);
    std::vector<std::string> out;
    for (const auto& l : State().lines) {
        if (l.channel == channel) out.push_back(l.text);
    }
    return out;
}

void ClearCapturedOutput() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().lines.clear();
}

}  // namespace maxon
