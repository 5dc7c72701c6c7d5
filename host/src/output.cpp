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

// The length of the well-formed UTF-8 sequence at text[i] with its code point; 0 for a byte that starts
// none (a stray continuation byte, an overlong or surrogate form, a sequence cut short).
std::size_t Utf8Sequence(std::string_view text, std::size_t i, char32_t& code) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = at(i);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        code = c & 0x0F;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        code = c & 0x07;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = at(i + k);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    return length;
}

// The C1 controls, the marks that turn the direction of what follows (U+061C, U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069): a name holding U+202E would print the rest of its line backwards; the line and
// paragraph separators (U+2028, U+2029), which break a line where none is; and the format characters that
// show nothing (U+00AD, U+200B, U+FEFF, U+FFF9 to U+FFFB, U+E0001), which would make two names look alike.
bool IsEscapedCodePoint(char32_t code) {
    return (code >= 0x80 && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x2028 ||
           code == 0x2029 || code == 0x00AD || code == 0x200B || code == 0xFEFF ||
           (code >= 0xFFF9 && code <= 0xFFFB) || code == 0xE0001;
}

}  // namespace

std::string PrintableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            char32_t code = 0;
            const std::size_t length = Utf8Sequence(text, i, code);
            if (length == 0) {
                out += "\\x";
                out += kHexDigits[c >> 4];
                out += kHexDigits[c & 15];
            } else if (IsEscapedCodePoint(code)) {
                // \u and four digits; beyond U+FFFF \U and eight.
                const bool wide = code > 0xFFFF;
                out += wide ? "\\U" : "\\u";
                for (int shift = wide ? 28 : 12; shift >= 0; shift -= 4)
                    out += kHexDigits[(code >> shift) & 15];
                i += length - 1;
            } else {
                out.append(text.substr(i, length));
                i += length - 1;
            }
            continue;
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
