// What must hold for the PDF content stream of any page items, shared by the random-input test and the fuzz
// target: the items are decoded from bytes (any numbers, NaN, infinities and huge values among them, any
// text bytes), and the content must have LF line ends only, finite numbers, balanced q and Q, and every
// text a run of well-escaped literal strings and hexadecimal strings of two-byte codes, each shown with Tj,
// whose embedded fonts the page lists once each.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "report/rb_pdf_content.h"
#include "report/rb_text.h"

namespace cinema::pdf_checks {

// Reads bytes one after the other; past the end it reads zeros.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    std::uint8_t Byte() { return AtEnd() ? 0 : static_cast<std::uint8_t>(bytes_[pos_++]); }
    // A selector byte, then either the bits of a double (any value) or a small multiple of 7.5.
    double Number() {
        const std::uint8_t selector = Byte();
        if ((selector & 1) == 0) return static_cast<std::int8_t>(selector) * 7.5;
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = bits << 8 | Byte();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::string Text() {
        const std::size_t length = Byte();
        std::string text;
        for (std::size_t i = 0; i < length && !AtEnd(); ++i) text += static_cast<char>(Byte());
        return text;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// At most 64 items of any kind, numbers and text.
inline RbPageItems DecodeItems(std::string_view bytes) {
    ByteReader in(bytes);
    RbPageItems items;
    while (!in.AtEnd() && items.size() < 64) {
        RbPageItem& item = items.emplace_back();
        item.kind = in.Byte() % 7;
        const std::uint8_t flags = in.Byte();
        item.dashed = flags & 1;
        item.bold = flags & 2;
        item.clip = flags & 4;
        item.block_id = flags >> 4 & 3;
        item.frame_index = flags >> 6 & 1;
        for (double* v :
             {&item.x, &item.y, &item.w, &item.h, &item.colour.r, &item.colour.g, &item.colour.b,
              &item.line_width, &item.font_size, &item.clip_x, &item.clip_y, &item.clip_w, &item.clip_h}) {
            *v = in.Number();
        }
        item.text = in.Text();
    }
    return items;
}

// The pictures the decoded items may name: (1, 0) and (1, 1) drawable, (2, 0) without pixels.
inline RbPdfImageTable ImageTable() {
    RbPdfImageTable table;
    table[{1, 0}] = {6, 1920, 1080, "Im1"};
    table[{1, 1}] = {15, 1000, 2000, "Im10"};
    table[{2, 0}] = {7, 0, 50, "Im2"};
    return table;
}

// A string is shown with Tj, and then the text ends or selects its next font.
inline bool ShownThenEnded(const std::string& c, std::size_t at) {
    return c.compare(at, 7, " Tj ET\n") == 0 || c.compare(at, 6, " Tj /F") == 0;
}

// The content's faults: empty when it holds.
inline std::string ContentFault(const RbPdfPageStream& page) {
    const std::string& c = page.content;
    if (c.find('\r') != std::string::npos) return "a CR byte";
    if (!c.empty() && c.back() != '\n') return "the content does not end its last line";
    int depth = 0;
    bool in_string = false;
    std::string line;  // the current line outside its strings
    std::set<std::string> fonts;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const auto b = static_cast<unsigned char>(c[i]);
        if (in_string) {
            if (b < 32 || b > 126) return "a byte outside printable ASCII in a string";
            if (b == '\\') {
                if (i + 1 >= c.size()) return "a backslash at the end";
                const char next = c[i + 1];
                if (next == '(' || next == ')' || next == '\\') {
                    ++i;
                } else if (i + 3 < c.size() && next >= '0' && next <= '3' && c[i + 2] >= '0' &&
                           c[i + 2] <= '7' && c[i + 3] >= '0' && c[i + 3] <= '7') {
                    i += 3;
                } else {
                    return "a backslash that escapes nothing";
                }
            } else if (b == '(') {
                return "an unescaped ( in a string";
            } else if (b == ')') {
                in_string = false;
                if (!ShownThenEnded(c, i + 1)) return "a string not followed by Tj, then ET or a font";
            }
            continue;
        }
        if (b == '<') {
            std::size_t end = i + 1;
            while (end < c.size() && std::isxdigit(static_cast<unsigned char>(c[end]))) ++end;
            if (end >= c.size() || c[end] != '>') return "a hexadecimal string that does not close";
            if ((end - i - 1) % 4 != 0) return "a hexadecimal string of odd codes";
            if (!ShownThenEnded(c, end + 1))
                return "a hexadecimal string not followed by Tj, then ET or a font";
            i = end;
            continue;
        }
        if (b == '(') {
            in_string = true;
        } else if (b == ')') {
            return "a ) outside a string";
        } else if (b == '\n') {
            // The fonts the line's text selects, outside its strings.
            for (std::size_t at = line.find("/F"); at != std::string::npos; at = line.find("/F", at + 1)) {
                std::size_t end = at + 2;
                while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
                if (end > at + 2 && line.compare(end, 1, " ") == 0) fonts.insert(line.substr(at, end - at));
            }
            if (line == "q") ++depth;
            if (line == "Q" && --depth < 0) return "Q without q";
            if (line.find("nan") != std::string::npos || line.find("inf") != std::string::npos)
                return "a number that is not finite: " + line;
            line.clear();
        } else if (b < 32 || b > 126) {
            return "a byte outside printable ASCII outside a string";
        } else {
            line += static_cast<char>(b);
        }
    }
    if (in_string) return "an unterminated string";
    if (depth != 0) return "q without Q";
    // Each embedded font the page draws with is listed once; Helvetica's F1 and F2 never are.
    for (const std::string& name : fonts) {
        if (name == "/F1" || name == "/F2") continue;
        const std::size_t listed = page.fonts.find(name + " ");
        if (listed == std::string::npos) return "a font drawn with but not listed: " + name;
        if (page.fonts.find(name + " ", listed + 1) != std::string::npos) return "a font listed twice";
    }
    for (std::size_t at = page.fonts.find('/'); at != std::string::npos; at = page.fonts.find('/', at + 1)) {
        if (!fonts.count(page.fonts.substr(at, page.fonts.find(' ', at) - at)))
            return "a font listed but not drawn";
    }
    // Each picture the page draws is listed once.
    for (const auto& [key, image] : ImageTable()) {
        const std::string entry = "/" + image.name + " " + std::to_string(image.object_number) + " 0 R ";
        const std::size_t first = page.xobjects.find(entry);
        if (first != std::string::npos && page.xobjects.find(entry, first + 1) != std::string::npos)
            return "a picture listed twice";
        const bool drawn = c.find("cm /" + image.name + " Do\n") != std::string::npos;
        if (drawn != (first != std::string::npos)) return "a picture drawn and listed apart";
    }
    return {};
}

// A font table for the faces the items' texts draw with, as the file writer would make it, without
// subsetting: each glyph drawn with its own id as its code. The faces of texts whose first byte is even
// are left out, so that their characters print as "?".
inline RbPdfFontTable FontTable(const RbPageItems& items) {
    RbPdfFontTable table;
    for (const RbPageItem& item : items) {
        if (item.kind != kRbItemText || item.text.empty() || (item.text[0] & 1) == 0) continue;
        for (const RbTextRun& run : RbTextRuns(item.text, item.bold)) {
            if (run.face < 0) continue;
            RbPdfFont& font = table[run.face];
            if (font.name.empty()) {
                font.name = "F" + std::to_string(3 + table.size() - 1);
                font.object_number = 100 + static_cast<Int32>(table.size());
            }
            for (const RbRunGlyph& glyph : run.glyphs) font.codes[glyph.glyph] = glyph.glyph & 0xFFFF;
        }
    }
    return table;
}

inline std::string ItemsFault(std::string_view bytes) {
    const RbPageItems items = DecodeItems(bytes);
    return ContentFault(RbPdfPageContent(items, ImageTable(), FontTable(items)));
}

}  // namespace cinema::pdf_checks
