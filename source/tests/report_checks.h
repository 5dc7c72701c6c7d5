// What must hold for any input of the report's text services and of its loading from a document, shared by
// the random-input tests and the fuzz targets.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/container.h"
#include "host/document.h"
#include "report/rb_model.h"
#include "report/rb_text.h"

namespace cinema::report_checks {

// The length of the UTF-8 character at `pos` when it is well formed (shortest form, no surrogate, at most
// U+10FFFF); 0 otherwise.
inline std::size_t WellFormedLength(std::string_view s, std::size_t pos) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = b(pos);
    if (lead < 0x80) return 1;
    std::size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (n == 0 || pos + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(pos + k) & 0xC0) != 0x80) return 0;
    }
    if (lead == 0xE0 && b(pos + 1) < 0xA0) return 0;
    if (lead == 0xED && b(pos + 1) >= 0xA0) return 0;
    if (lead == 0xF0 && b(pos + 1) < 0x90) return 0;
    if (lead == 0xF4 && b(pos + 1) >= 0x90) return 0;
    return n;
}

inline bool IsWellFormed(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t n = WellFormedLength(s, pos);
        if (n == 0) return false;
        pos += n;
    }
    return true;
}

// The bytes RbWinAnsi may write: printable ASCII, the 27 printable characters of 0x80 to 0x9F and 0xA0 to
// 0xFF.
inline bool IsWinAnsiByte(unsigned char c) {
    if (c >= 0x20 && c <= 0x7E) return true;
    if (c >= 0xA0) return true;
    return c >= 0x80 && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D;
}

inline std::string WithoutBytes(std::string_view s, std::string_view drop) {
    std::string out;
    for (const char c : s) {
        if (drop.find(c) == std::string_view::npos) out += c;
    }
    return out;
}

// Wraps the text at the widths and checks the lines: every line is within its limit unless it is one
// character; nothing but the breaking spaces, line feeds and carriage returns is lost; a well-formed text
// gives well-formed lines. Empty when they hold; else what went wrong.
inline std::string WrapFault(std::string_view text, double size, bool bold, double first, double other) {
    const std::vector<std::string> lines = RbWrapLines(text, size, bold, first, other);
    if (lines.empty()) return "no line";
    if (lines.size() > text.size() + 1) return "more lines than bytes";
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        joined += line;
        const double limit = i == 0 ? first : other;
        const double width = RbTextWidth(line, size, bold);
        const bool one_character = RbWrapLines(line, size, bold, -1.0, -1.0).size() == 1;
        if (!(width <= limit) && !one_character && !line.empty())
            return "line " + std::to_string(i) + " is wider than its limit: \"" + line + "\"";
        if (IsWellFormed(text) && !IsWellFormed(line))
            return "line " + std::to_string(i) + " cuts a character";
    }
    if (WithoutBytes(joined, " \r\n") != WithoutBytes(text, " \r\n")) return "the lines do not hold the text";
    return "";
}

// RbWinAnsi and RbTextWidth of any bytes, and wraps of them at widths taken from the first bytes.
inline std::string TextFault(std::string_view bytes) {
    const std::string winansi = RbWinAnsi(bytes);
    for (const char c : winansi) {
        if (!IsWinAnsiByte(static_cast<unsigned char>(c)))
            return "RbWinAnsi wrote byte " + std::to_string(c & 0xff);
    }
    if (winansi.size() > 2 * bytes.size()) return "RbWinAnsi grew more than twice";
    const double width = RbTextWidth(bytes, 10.0, false);
    if (!(width >= 0.0) || width > 25.0 * static_cast<double>(bytes.size())) return "an impossible width";
    std::int64_t run_units = 0;
    for (const RbTextRun& run : RbTextRuns(bytes, false)) {
        if ((run.face < 0) != run.glyphs.empty() || (run.face < 0 && run.winansi.empty()))
            return "a run that holds nothing or both kinds";
        run_units += run.units;
    }
    if (static_cast<double>(run_units) * 10.0 / 1000.0 != width)
        return "the runs are not as wide as the text";
    if (bytes.size() < 2) return WrapFault(bytes, 10.0, false, 50.0, 100.0);
    static constexpr double kWidths[] = {
        0.0, -5.0, std::numeric_limits<double>::quiet_NaN(), 3.0, 20.0, 60.0, 150.0, 1e300};
    const auto pick = [&](unsigned char b) { return kWidths[b % std::size(kWidths)]; };
    const auto head = static_cast<unsigned char>(bytes[0]);
    const auto second = static_cast<unsigned char>(bytes[1]);
    return WrapFault(bytes.substr(2), 4.0 + head % 12, (head & 0x80) != 0, pick(second), pick(second >> 4));
}

// ---- loading what a person may have written ----

// A container tree decoded from bytes: each step sets an entry (a number, a text, a bool) or opens or
// closes a sub-container, with ids near those the report uses. Bounded in depth and size.
inline BaseContainer DecodeContainer(std::string_view bytes) {
    std::vector<BaseContainer> stack(1);
    std::vector<Int32> opened;
    std::size_t pos = 0;
    const auto next = [&]() -> unsigned char {
        return pos < bytes.size() ? static_cast<unsigned char>(bytes[pos++]) : 0;
    };
    const auto close = [&] {
        BaseContainer done = std::move(stack.back());
        stack.pop_back();
        stack.back().SetContainer(opened.back(), done);
        opened.pop_back();
    };
    while (pos < bytes.size()) {
        const unsigned char op = next();
        const Int32 id = static_cast<Int32>(next() % 24) - 2;
        BaseContainer& top = stack.back();
        switch (op % 6) {
            case 0:
                top.SetInt32(id, static_cast<Int32>(static_cast<signed char>(next())));
                break;
            case 1:
                top.SetInt32(id, static_cast<Int32>(next() & 1 ? 0x7fffffff : 0x3fffffff + next()));
                break;
            case 2: {
                const std::size_t length = std::min<std::size_t>(next() % 16, bytes.size() - pos);
                top.SetString(id, String(std::string(bytes.substr(pos, length))));
                pos += length;
                break;
            }
            case 3:
                top.SetFloat(id, static_cast<double>(next()));
                break;
            case 4:
                if (stack.size() < 8) {
                    opened.push_back(id);
                    stack.emplace_back();
                }
                break;
            default:
                if (stack.size() > 1) close();
                break;
        }
    }
    while (stack.size() > 1) close();
    return std::move(stack.front());
}

// Checks a loaded report: unique ids above 0 among the sections and among the blocks, and a next id above
// all of them.
inline std::string IdFault(const RbReport& report) {
    std::set<Int32> sections;
    std::set<Int32> blocks;
    for (const RbSection& section : report.sections) {
        if (section.id <= 0 || !sections.insert(section.id).second)
            return "section id " + std::to_string(section.id);
        if (section.id >= report.next_id) return "section id not below the next id";
        for (const RbBlock& block : section.blocks) {
            if (block.id <= 0 || !blocks.insert(block.id).second)
                return "block id " + std::to_string(block.id);
            if (block.id >= report.next_id) return "block id not below the next id";
        }
    }
    if (report.next_id > (1 << 30) + static_cast<Int64>(sections.size() + blocks.size()) + 1)
        return "no room left for new ids";
    return "";
}

// The decoded tree as a document's report: loading must not fail badly, must give sound ids, and what it
// loads must save and load back unchanged.
inline std::string StorageFault(std::string_view bytes) {
    BaseDocument document;
    document.GetDataInstance()->SetContainer(kInstallationReportId, DecodeContainer(bytes));
    RbReport report;
    if (!RbLoadReport(&document, report)) return "";
    if (std::string fault = IdFault(report); !fault.empty()) return fault;
    BaseDocument again;
    RbSaveReport(&again, report);
    RbReport back;
    if (!RbLoadReport(&again, back)) return "a saved report does not load";
    if (!(back == report)) return "a saved report loads back changed";
    return "";
}

}  // namespace cinema::report_checks
