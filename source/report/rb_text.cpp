/*
 * Turns UTF-8 report text into printable bytes and glyphs, and measures and wraps it by the same
 * rules. Characters are decoded one at a time by DecodeCharacter; ReadCharacter then chooses
 * between core-font bytes and an installed face, while RbNextCodePoint reports just the code point
 * and CharacterUnits has a shortcut for ASCII. Widths stay whole thousandths of an em until they
 * are compared or returned, so a line can be built up or cut by adding and subtracting. The width
 * tables are computed at compile time, and no function here keeps state between calls; installed
 * faces are reached through RbFindFaceGlyph.
 */
#include "report/rb_text.h"

#include <array>
#include <cstdint>

#include "report/rb_text_faces.h"

namespace cinema {

namespace {

// Glyph widths in 1/1000 em of the bytes 32 to 127 under WinAnsiEncoding: Helvetica-Bold, then Helvetica.
// Entry 127 is never read.
constexpr std::int16_t kCoreFontWidths[2][96] = {
    {278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278,   // 32-47
     556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611,   // 48-63
     975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778,   // 64-79
     667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556,   // 80-95
     333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611,   // 96-111
     611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584, 0},    // 112-127
    {278,  278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  // 32-47
     556,  556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 48-63
     1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // 64-79
     667,  778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,  // 80-95
     333,  556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,  // 96-111
     556,  556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584, 0},   // 112-127
};

// The base letter whose width each byte 0xC0 to 0xFF borrows.
constexpr std::string_view kFoldLetters = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPsaaaaaaaceeeeiiiionooooo/ouuuuypy";
// ByteWidth indexes the string with b - 0xC0, so it needs a letter for each of the 64 bytes up to
// 0xFF.
static_assert(kFoldLetters.size() == 64);

// Tries the table for printable ASCII, then the switch for bytes with a width of their own, then
// the borrowed letter. For example, 0xC9 is entry 9 of kFoldLetters, "E", and table entry 69 - 32
// = 37 is 667 in both weights.
constexpr int ByteWidth(unsigned char b, bool bold) {
    if (b >= 32 && b <= 126) return kCoreFontWidths[bold ? 0 : 1][b - 32];
    switch (b) {
        case 0x80:
        case 0x86:
        case 0x87:
        case 0x96:
        case 0xAB:
        case 0xBB:
            return 556;
        case 0x82:
        case 0x91:
        case 0x92:
            return bold ? 278 : 222;
        case 0x84:
        case 0x93:
        case 0x94:
            return bold ? 500 : 333;
        case 0x85:
        case 0x89:
        case 0x97:
        case 0x99:
        case 0xC6:
            return 1000;
        case 0x8B:
        case 0x9B:
        case 0xB2:
        case 0xB3:
        case 0xB9:
            return 333;
        case 0x95:
            return 350;
        case 0xA0:
        case 0xB7:
            return 278;
        case 0xA9:
        case 0xAE:
            return 737;
        case 0xB0:
            return 400;
        case 0xBC:
        case 0xBD:
        case 0xBE:
            return 834;
        case 0xD7:
        case 0xF7:
            return 584;
        case 0xDF:
            return 611;
        case 0xE6:
            return 889;
        // In Helvetica a plain "i" is 222 wide but these accented forms take 278, so they must be
        // answered before the fold to "i" below.
        case 0xEC:
        case 0xED:
        case 0xEE:
        case 0xEF:
            return 278;
        default:
            break;
    }
    // The entries "x", "s" and "/" of kFoldLetters are not reached, because the switch has already
    // answered 0xD7, 0xDF and 0xF7. They hold the place, so that the letters after them keep the
    // right index.
    if (b >= 0xC0)
        return kCoreFontWidths[bold ? 0 : 1][static_cast<unsigned char>(kFoldLetters[b - 0xC0]) - 32];
    return 556;
}

using WidthTable = std::array<std::int16_t, 256>;

constexpr WidthTable MakeWidthTable(bool bold) {
    WidthTable table{};
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never reach 256.
    for (int b = 0; b < 256; ++b)
        table[b] = static_cast<std::int16_t>(ByteWidth(static_cast<unsigned char>(b), bold));
    return table;
}

// Index 0 is the regular weight and 1 the bold one, the reverse of kCoreFontWidths, which has bold
// first. Mixing up the two orders would measure each weight with the widths of the other.
constexpr WidthTable kWidths[2] = {MakeWidthTable(false), MakeWidthTable(true)};

// Appends the WinAnsi form of a code point; false, with nothing appended, for a character the code page
// does not hold (an installed face draws it).
bool AppendCodePoint(char32_t c, std::string& out) {
    // The tab has to be tested before the other controls. Those return true with nothing appended:
    // they count as handled, so callers do not go on to look for a face.
    if (c == 0x09) {
        out += ' ';
        return true;
    }
    if (c < 0x20) return true;
    if (c <= 0x7E) {
        out += static_cast<char>(c);
        return true;
    }
    // DEL (0x7F) ends up here too. These code points cannot be copied as bytes, because WinAnsi
    // uses 0x80 to 0x9F for other characters: byte 0x80 is the euro sign.
    if (c <= 0x9F) {
        out += '?';  // C1 controls
        return true;
    }
    // From 0xA0 to 0xFF the code page and Unicode agree, so the code point is the byte.
    if (c <= 0xFF) {
        out += static_cast<char>(c);
        return true;
    }
    const auto put = [&out](unsigned char b) { out += static_cast<char>(b); };
    switch (c) {
        case 0x0152:
            put(0x8C);
            return true;
        case 0x0153:
            put(0x9C);
            return true;
        case 0x0160:
            put(0x8A);
            return true;
        case 0x0161:
            put(0x9A);
            return true;
        case 0x0178:
            put(0x9F);
            return true;
        case 0x017D:
            put(0x8E);
            return true;
        case 0x017E:
            put(0x9E);
            return true;
        case 0x0192:
            put(0x83);
            return true;
        case 0x02C6:
            put(0x88);
            return true;
        case 0x02DC:
            put(0x98);
            return true;
        case 0x2002:
        case 0x2003:
        case 0x2007:
        case 0x2009:
        case 0x200A:
        case 0x202F:
            put(' ');
            return true;
        case 0x2010:
        case 0x2011:
        case 0x2212:
            put('-');
            return true;
        case 0x2013:
            put(0x96);
            return true;
        case 0x2014:
            put(0x97);
            return true;
        case 0x2018:
            put(0x91);
            return true;
        case 0x2019:
            put(0x92);
            return true;
        case 0x201A:
            put(0x82);
            return true;
        case 0x201C:
            put(0x93);
            return true;
        case 0x201D:
            put(0x94);
            return true;
        case 0x201E:
            put(0x84);
            return true;
        case 0x2020:
            put(0x86);
            return true;
        case 0x2021:
            put(0x87);
            return true;
        case 0x2022:
            put(0x95);
            return true;
        case 0x2026:
            put(0x85);
            return true;
        case 0x2030:
            put(0x89);
            return true;
        case 0x2039:
            put(0x8B);
            return true;
        case 0x203A:
            put(0x9B);
            return true;
        case 0x20AC:
            put(0x80);
            return true;
        case 0x2122:
            put(0x99);
            return true;
        // The arrows and the two comparison signs give two bytes for one character, so their width
        // has to be summed over the bytes: "<-" in Helvetica is 584 + 333 = 917.
        case 0x2190:
            out += "<-";
            return true;
        case 0x2192:
            out += "->";
            return true;
        case 0x2248:
            out += "~";
            return true;
        case 0x2264:
            out += "<=";
            return true;
        case 0x2265:
            out += ">=";
            return true;
        default:
            return false;
    }
}

constexpr bool IsContinuation(unsigned char b) {
    return b >= 0x80 && b <= 0xBF;
}

// Reads the character at `pos`: its code point in `code` and how many bytes it took (at least 1); false
// when the bytes are no character. A sequence cut short by a byte that does not continue it ends before
// that byte.
bool DecodeCharacter(std::string_view s, std::size_t pos, char32_t& code, std::size_t& taken) {
    // `pos` must be below the size, as this byte is read unchecked. The bytes E2 82 AC show the
    // steps: the lead leaves 2, the second byte makes it 0x82 and the third 0x20AC, with `taken`
    // 3.
    const auto lead = static_cast<unsigned char>(s[pos]);
    std::size_t length = 0;
    taken = 1;
    if (lead < 0x80) {
        code = lead;
        return true;
    }
    if (lead >= 0xC0 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        length = 4;
        code = lead & 0x07;
    } else {
        // A continuation byte without a lead, or a byte from 0xF8 up, is taken alone, since
        // `taken` is still 1.
        return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (pos + k >= s.size() || !IsContinuation(static_cast<unsigned char>(s[pos + k]))) {
            // In E2 82 41 the third byte stops the loop at k = 2, so the first two bytes count as
            // one bad character and 41 is read next as "A".
            taken = k;
            return false;
        }
        code = (code << 6) | (static_cast<unsigned char>(s[pos + k]) & 0x3F);
    }
    taken = length;
    return true;
}

// Reads the character at `pos` as the page draws it, `taken` bytes long (at least 1): true with its WinAnsi
// bytes appended to `out` when the core fonts print it (bytes that are no character, surrogates and code
// points beyond U+10FFFF print as "?"); false with its code point in `code` when an installed face draws it.
bool ReadCharacter(std::string_view s, std::size_t pos, std::string& out, char32_t& code,
                   std::size_t& taken) {
    // Decoding has to come first because it fills `code`. The bit patterns of three bytes can
    // spell surrogates and those of four bytes values above U+10FFFF, so both ranges are turned
    // into "?" here and no face is asked for them.
    if (!DecodeCharacter(s, pos, code, taken) || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        out += '?';
        return true;
    }
    return AppendCodePoint(code, out);
}

// Widths in 1/1000 em, summed exactly so that the widths of pieces add up to the width of the whole.
using Units = std::int64_t;

Units WinAnsiUnits(std::string_view winansi, bool bold) {
    Units sum = 0;
    // The cast matters where char is signed: a byte from 0x80 up would otherwise be a negative
    // index.
    for (const char c : winansi) sum += kWidths[bold ? 1 : 0][static_cast<unsigned char>(c)];
    return sum;
}

// The width of an ASCII byte as the conversion prints it: a tab as a space, other controls as nothing,
// DEL as "?".
constexpr std::int16_t AsciiUnits(unsigned char b, bool bold) {
    // The cases below must match what AppendCodePoint prints for the same byte. A change to one
    // needs the same change in the other, or text would be measured differently from how it is
    // drawn.
    const WidthTable& widths = kWidths[bold ? 1 : 0];
    if (b == 0x09) return widths[' '];
    if (b < 0x20) return 0;
    if (b == 0x7F) return widths['?'];
    return widths[b];
}

using AsciiTable = std::array<std::int16_t, 128>;

constexpr AsciiTable MakeAsciiTable(bool bold) {
    AsciiTable table{};
    for (int b = 0; b < 128; ++b) table[b] = AsciiUnits(static_cast<unsigned char>(b), bold);
    return table;
}

constexpr AsciiTable kAsciiWidths[2] = {MakeAsciiTable(false), MakeAsciiTable(true)};

// What an installed face draws for the code point; "?" in the core font where no face is installed.
Units FaceUnits(char32_t code, bool bold) {
    // RbTextRuns prints the same "?" when no face is installed, which keeps the measured width
    // equal to the sum of the runs.
    const RbFaceGlyph glyph = RbFindFaceGlyph(code, bold);
    return glyph.face < 0 ? kWidths[bold ? 1 : 0]['?'] : glyph.advance;
}

// The width of the character at `pos`, and its length in `length`.
Units CharacterUnits(std::string_view s, std::size_t pos, bool bold, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(s[pos]);
    // In UTF-8 a byte below 0x80 is a whole character, so its width comes straight from the table
    // without building a string.
    if (lead < 0x80) {
        length = 1;
        return kAsciiWidths[bold ? 1 : 0][lead];
    }
    std::string bytes;
    char32_t code = 0;
    if (ReadCharacter(s, pos, bytes, code, length)) return WinAnsiUnits(bytes, bold);
    return FaceUnits(code, bold);
}

Units TextUnits(std::string_view utf8, bool bold) {
    Units sum = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        // CharacterUnits sets this to at least 1, even for malformed bytes, so the loop moves
        // forward on every pass.
        std::size_t length = 1;
        sum += CharacterUnits(utf8, pos, bold, length);
        pos += length;
    }
    return sum;
}

// For example, 722 units at size 10 are 7.22.
double UnitsToWidth(Units units, double size) {
    return static_cast<double>(units) * size / 1000.0;
}

// Breaks one non-empty hard line into `lines`; `limit` answers the width of the next line to output.
template <typename Limit>
void WrapHardLine(std::string_view hard, double size, bool bold, const Limit& limit,
                  std::vector<std::string>& lines) {
    // Not "<=" negated: a NaN limit fits nothing.
    const auto fits = [&](Units units) { return UnitsToWidth(units, size) <= limit(); };
    const Units space = TextUnits(" ", bold);
    std::string line;
    Units line_units = 0;
    // Tells a line that already holds an empty word, as after a leading space, from one that holds
    // nothing yet. `line` is empty in both cases, but just the first needs a space before the next
    // word.
    bool started = false;
    std::size_t begin = 0;
    while (true) {
        // When no space is left, find returns npos and min turns it into the end of the line. Two
        // spaces in a row give an empty word between them, so "a  b" keeps both spaces if it fits.
        const std::size_t end = std::min(hard.find(' ', begin), hard.size());
        const std::string_view word = hard.substr(begin, end - begin);
        const Units word_units = TextUnits(word, bold);
        const Units candidate = started ? line_units + space + word_units : word_units;
        if (fits(candidate)) {
            if (started) line += ' ';
            line += word;
            line_units = candidate;
            started = true;
        } else {
            // Storing a line can switch `limit` from the first width to the later one, so the word
            // is tested again below against the line it will really start. The space at the break
            // is printed on neither line.
            if (started) lines.push_back(std::move(line));
            std::string_view rest = word;
            Units rest_units = word_units;
            std::size_t first_length = 0;
            Units first_units = rest.empty() ? 0 : CharacterUnits(rest, 0, bold, first_length);
            // A single character stays whole, however wide it is.
            while (!rest.empty() && first_length < rest.size() && !fits(rest_units)) {
                std::size_t cut = 0;
                Units cut_units = 0;
                // Takes as many characters as fit. In Helvetica at size 10 with a limit of 12,
                // "abcd" takes "ab" at 1112 units, or 11.12, and stops at "c", which would make it
                // 16.12.
                while (cut < rest.size()) {
                    std::size_t length = 0;
                    const Units units = CharacterUnits(rest, cut, bold, length);
                    if (!fits(cut_units + units)) break;
                    cut += length;
                    cut_units += units;
                }
                // Not even the first character fits, so it gets a line of its own; without this
                // the loop would cut nothing and never end.
                if (cut == 0) {
                    cut = first_length;
                    cut_units = first_units;
                }
                lines.emplace_back(rest.substr(0, cut));
                rest.remove_prefix(cut);
                // Whole units make the subtraction exact, so the rest need not be measured again.
                // For "abcd" above, 2168 - 1112 leaves 1056 units, or 10.56, and "cd" fits.
                rest_units -= cut_units;
                first_units = rest.empty() ? 0 : CharacterUnits(rest, 0, bold, first_length);
            }
            // The tail of the word becomes the current line instead of being stored, so that the
            // next words can still join it. The assignment also gives `line` a known value again
            // after the move above.
            line.assign(rest);
            line_units = rest_units;
            started = true;
        }
        if (end >= hard.size()) break;
        begin = end + 1;
    }
    if (started) lines.push_back(std::move(line));
}

}  // namespace

char32_t RbNextCodePoint(std::string_view utf8, std::size_t& pos) {
    char32_t code = 0;
    std::size_t taken = 1;
    const bool ok = DecodeCharacter(utf8, pos, code, taken);
    // The position moves on for malformed bytes too, so a caller's loop reaches the end. A
    // sequence cut short yields one U+FFFD for all the bytes it took.
    pos += taken;
    return ok && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) ? code : char32_t{0xFFFD};
}

std::string RbWinAnsi(std::string_view utf8) {
    std::string out;
    // The result is never longer than the input, so one reservation is enough: even the two-byte
    // folds such as "->" replace characters of three bytes.
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t code = 0;
        std::size_t taken = 1;
        // No face is asked here: a character outside the code page becomes "?" even if an
        // installed face could draw it. RbTextRuns is the function that keeps such characters.
        if (!ReadCharacter(utf8, pos, out, code, taken)) out += '?';
        pos += taken;
    }
    return out;
}

std::vector<char32_t> RbMissingCharacters(std::string_view utf8, bool bold) {
    std::vector<char32_t> missing;
    std::string bytes;
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t code = 0;
        std::size_t taken = 1;
        bytes.clear();
        // ReadCharacter answers true for what the core fonts print, malformed bytes included, so
        // those are not reported. `bytes` is just scratch space. With no face installed, the other
        // characters all count as missing.
        if (!ReadCharacter(utf8, pos, bytes, code, taken) && RbFindFaceGlyph(code, bold).missing)
            missing.push_back(code);
        pos += taken;
    }
    return missing;
}

std::vector<RbTextRun> RbTextRuns(std::string_view utf8, bool bold) {
    std::vector<RbTextRun> runs;
    const auto run_of = [&runs](std::int32_t face) -> RbTextRun& {
        // Continues the last run while the face stays the same. The reference is good only until
        // another run is added, since the vector may then move its elements, so it is used at
        // once.
        if (runs.empty() || runs.back().face != face) runs.emplace_back().face = face;
        return runs.back();
    };
    std::string bytes;
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t code = 0;
        std::size_t taken = 1;
        bytes.clear();
        if (ReadCharacter(utf8, pos, bytes, code, taken)) {
            // A dropped control leaves `bytes` empty and must not ask for a run: it would split a
            // face's run in two or leave a run with nothing in it.
            if (!bytes.empty()) run_of(-1).winansi += bytes;
        } else if (const RbFaceGlyph glyph = RbFindFaceGlyph(code, bold); glyph.face < 0) {
            run_of(-1).winansi += '?';
        } else {
            RbTextRun& run = run_of(glyph.face);
            run.glyphs.push_back({glyph.glyph, code, glyph.advance, glyph.missing});
            run.units += glyph.advance;
        }
        pos += taken;
    }
    for (RbTextRun& run : runs) {
        // Core-font runs are measured once their bytes are complete; the runs of a face were
        // summed glyph by glyph above.
        if (run.face < 0) run.units = WinAnsiUnits(run.winansi, bold);
    }
    return runs;
}

double RbTextWidth(std::string_view utf8, double size, bool bold) {
    return UnitsToWidth(TextUnits(utf8, bold), size);
}

std::vector<std::string> RbWrap(std::string_view utf8, double size, bool bold, double width) {
    return RbWrapLines(utf8, size, bold, width, width);
}

std::vector<std::string> RbWrapLines(std::string_view utf8, double size, bool bold, double first_width,
                                     double other_width) {
    std::vector<std::string> lines;
    // Reads `lines` by reference each time it is called, so the first width applies until a line
    // is stored, whichever hard line that comes from. An empty first hard line uses it up.
    const auto limit = [&] { return lines.empty() ? first_width : other_width; };
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = std::min(utf8.find('\n', begin), utf8.size());
        std::string_view hard = utf8.substr(begin, end - begin);
        if (!hard.empty() && hard.back() == '\r') hard.remove_suffix(1);
        if (hard.empty())
            lines.emplace_back();
        else
            WrapHardLine(hard, size, bold, limit, lines);
        // Tested after the line is stored, so an empty text gives one empty line, and a text that
        // ends in a line break gives an empty last line.
        if (end >= utf8.size()) break;
        begin = end + 1;
    }
    return lines;
}

}  // namespace cinema
