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

}  // namespace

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
    if (shown && s.echo.load()) {
        std::fprintf(stdout, "%s\n", text.c_str());
        std::fflush(stdout);
    }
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
    std::fprintf(stdout, "%s\n", text.c_str());
    std::fflush(stdout);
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
