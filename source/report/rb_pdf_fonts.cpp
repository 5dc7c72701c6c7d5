/*
 * Collects the glyphs that the pages' non-ASCII texts draw from each installed face, subsets each
 * face to those glyphs and appends its PDF objects to the shared buffer. The table it returns
 * carries each face's resource name, object number and glyph codes, so embedding has to run before
 * the page contents are made. Widths and the ToUnicode map are keyed by the subset's codes, not by
 * the face's own glyph ids. The list of missing characters and its notes walk the same texts on
 * their own and leave the buffer alone.
 */
#include "report/rb_pdf_fonts.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "report/rb_font_subset.h"
#include "report/rb_numbers.h"
#include "report/rb_text.h"
#include "report/rb_text_faces.h"

namespace cinema {

namespace {

// F1 and F2 are Helvetica and Helvetica-Bold.
constexpr Int32 kFirstFaceName = 3;
constexpr std::size_t kNotesListed = 16;
// Counts bytes, not characters: 60 bytes hold 20 characters of three bytes each.
constexpr std::size_t kNoteTextBytes = 60;
// What the ToUnicode map gives for the missing glyph, so that text copied from the file does not
// pass for one particular character.
constexpr char32_t kReplacementCharacter = 0xFFFD;

// The cast matters where char is signed: a byte such as 0xE4 would be negative there and pass for
// ASCII. An empty text counts as ASCII.
bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Calls `take` with each text item of the pages that an installed face may draw a part of.
template <typename Take>
void ForEachFaceText(const RbPageList& pages, const Take& take) {
    for (const RbPageItems& page : pages) {
        for (const RbPageItem& item : page) {
            // Embedding and the missing-character list both depend on this filter, so a change
            // here alters both.
            if (item.kind == kRbItemText && !IsAscii(item.text)) take(item);
        }
    }
}

// A glyph the pages draw: the character it stands for, or the first of those it stands in for when it is
// the missing glyph, and its width.
struct UsedGlyph {
    char32_t code_point = 0;
    // Goes into /W unscaled, where PDF reads it in thousandths of the text size.
    std::int32_t advance = 0;
    bool missing = false;
};

// The map keeps the glyphs in id order, so the subset tag depends on which glyphs are used and not
// on where they first appear.
struct UsedFace {
    std::int32_t face = -1;
    std::map<std::uint32_t, UsedGlyph> glyphs;
};

std::vector<UsedFace> UsedFaces(const RbPageList& pages) {
    std::vector<UsedFace> used;
    ForEachFaceText(pages, [&used](const RbPageItem& item) {
        for (const RbTextRun& run : RbTextRuns(item.text, item.bold)) {
            // A negative face marks a run with no installed face to embed.
            if (run.face < 0) continue;
            // A linear search in a vector keeps the faces in order of first use, which decides
            // which one becomes F3, F4 and so on.
            auto face =
                std::find_if(used.begin(), used.end(), [&](const UsedFace& u) { return u.face == run.face; });
            if (face == used.end()) face = used.insert(used.end(), UsedFace{run.face, {}});
            // try_emplace keeps the first entry: when two characters share one glyph, the code
            // maps back to the one met first.
            for (const RbRunGlyph& glyph : run.glyphs)
                face->glyphs.try_emplace(glyph.glyph,
                                         UsedGlyph{glyph.code_point, glyph.advance, glyph.missing});
        }
    });
    return used;
}

std::string Decimal(Int64 value) {
    return std::to_string(value);
}

std::string Reference(Int32 object) {
    return Decimal(object) + " 0 R";
}

// The font program's stream: compressed with Flate where that can be done.
void WriteProgram(RbPdfBuffer& buffer, Int32 object, const RbFontSubset& subset) {
    // A bare CFF program is named by its subtype, while a TrueType program needs /Length1, its
    // size before compression.
    std::string entries =
        subset.cff ? "/Subtype /CIDFontType0C" : "/Length1 " + Decimal(subset.program.size());
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(9);
    std::string packed;
    if (compressor) {
        // Sized to the compressor's worst case first, then cut to the bytes it really produced; a
        // result of 0 leaves the string empty.
        packed.resize(libdeflate_zlib_compress_bound(compressor, subset.program.size()));
        packed.resize(libdeflate_zlib_compress(compressor, subset.program.data(), subset.program.size(),
                                               packed.data(), packed.size()));
        libdeflate_free_compressor(compressor);
    }
    // Empty when there was no compressor or it gave nothing. The program then goes in as it is,
    // and /Filter must be left out.
    if (packed.empty()) {
        RbPdfWriteStream(buffer, object, entries, subset.program);
        return;
    }
    RbPdfWriteStream(buffer, object, entries + " /Filter /FlateDecode", packed);
}

// Six capital letters that tell this subset from another of the same face.
std::string SubsetTag(const std::string& name, const std::map<std::uint32_t, UsedGlyph>& glyphs) {
    std::uint64_t hash = 14695981039346656037ull;
    // XOR, then a multiplication that wraps in 64 bits. The result rests only on the name and the
    // glyph ids, so the same subset gets the same tag in every run.
    const auto mix = [&hash](std::uint64_t byte) { hash = (hash ^ byte) * 1099511628211ull; };
    for (const char c : name) mix(static_cast<unsigned char>(c));
    for (const auto& [glyph, used] : glyphs) {
        for (int shift = 0; shift < 32; shift += 8) mix((glyph >> shift) & 0xFF);
    }
    std::string tag;
    // Base-26 digits, lowest first: a hash of 27 would give "BBAAAA".
    for (int i = 0; i < 6; ++i, hash /= 26) tag += static_cast<char>('A' + hash % 26);
    return tag;
}

// Takes no object number until the subset exists, so a face that fails leaves no unwritten object
// behind in the cross-reference table.
bool WriteFace(RbPdfBuffer& buffer, const UsedFace& used, Int32 name_number, RbPdfFont& font) {
    std::set<std::uint32_t> glyphs;
    std::set<char32_t> characters;
    for (const auto& [glyph, use] : used.glyphs) {
        glyphs.insert(glyph);
        // A missing glyph is still subset so that it can be drawn, but its character is not passed
        // on as one the face holds.
        if (!use.missing) characters.insert(use.code_point);
    }
    const std::optional<RbFontSubset> subset = RbSubsetFace(RbTextFace(used.face), glyphs, characters);
    if (!subset) return false;
    std::map<std::uint16_t, std::int32_t> widths;
    std::map<std::uint16_t, char32_t> text;
    for (const auto& [glyph, use] : used.glyphs) {
        // The subset must give a code to each glyph asked for; at() throws if one is absent.
        const std::uint16_t code = subset->codes.at(glyph);
        widths[code] = use.advance;
        text[code] = use.missing ? kReplacementCharacter : use.code_point;
    }
    const std::string base = SubsetTag(subset->postscript_name, used.glyphs) + "+" + subset->postscript_name;

    font.name = "F" + Decimal(name_number);
    font.codes = subset->codes;
    // All five numbers are taken before any body is written, because the first objects refer to
    // ones that come later.
    font.object_number = buffer.NewObject();
    const Int32 descendant = buffer.NewObject();
    const Int32 descriptor = buffer.NewObject();
    const Int32 program = buffer.NewObject();
    const Int32 to_unicode = buffer.NewObject();

    RbPdfWriteObject(buffer, font.object_number,
                     "<< /Type /Font /Subtype /Type0 /BaseFont /" + base +
                         (subset->cff ? "-Identity-H" : "") + " /Encoding /Identity-H /DescendantFonts [" +
                         Reference(descendant) + "] /ToUnicode " + Reference(to_unicode) + " >>");
    // Identity-H makes each two-byte code a CID. For TrueType the identity map then makes the CID
    // the glyph index in the subset; a CFF font takes no such map.
    RbPdfWriteObject(
        buffer, descendant,
        "<< /Type /Font /Subtype " + std::string(subset->cff ? "/CIDFontType0" : "/CIDFontType2") +
            " /BaseFont /" + base + " /CIDSystemInfo << /Registry " + RbPdfEscape(subset->registry) +
            " /Ordering " + RbPdfEscape(subset->ordering) + " /Supplement " + Decimal(subset->supplement) +
            " >> /FontDescriptor " + Reference(descriptor) + " /W " + RbPdfWidths(widths) +
            (subset->cff ? "" : " /CIDToGIDMap /Identity") + " >>");
    const auto& box = subset->bbox;
    // The key that names the program, /FontFile3 or /FontFile2, must agree with the stream entries
    // WriteProgram chooses from the same cff flag.
    RbPdfWriteObject(buffer, descriptor,
                     "<< /Type /FontDescriptor /FontName /" + base + " /Flags 4 /FontBBox [" +
                         Decimal(box[0]) + " " + Decimal(box[1]) + " " + Decimal(box[2]) + " " +
                         Decimal(box[3]) + "] /ItalicAngle " + RbFixed(subset->italic_angle, 2) +
                         " /Ascent " + Decimal(subset->ascent) + " /Descent " + Decimal(subset->descent) +
                         " /CapHeight " + Decimal(subset->cap_height) + " /StemV " + Decimal(subset->stem_v) +
                         (subset->cff ? " /FontFile3 " : " /FontFile2 ") + Reference(program) + " >>");
    WriteProgram(buffer, program, *subset);
    RbPdfWriteStream(buffer, to_unicode, "", RbPdfToUnicodeMap(text));
    return true;
}

// Keeps the low 16 bits only, so a character above U+FFFF has to be split into surrogates first.
std::string Hex4(std::uint32_t value) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(value & 0xFFFF));
    return digits;
}

std::string Utf16Hex(char32_t c) {
    if (c <= 0xFFFF) return Hex4(c);
    // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
    const char32_t v = c - 0x10000;
    return Hex4(0xD800 + (v >> 10)) + Hex4(0xDC00 + (v & 0x3FF));
}

std::string CodePointName(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

// The text's first bytes, cut at a character boundary, with "..." where it was cut.
std::string Shortened(const std::string& text) {
    if (text.size() <= kNoteTextBytes) return text;
    // Steps back while the byte at the cut is a UTF-8 continuation byte. With one ASCII letter
    // before three-byte characters, byte 60 lies inside a character and the cut moves to 58.
    std::size_t end = kNoteTextBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "...";
}

}  // namespace

RbPdfFontTable RbPdfEmbedFonts(RbPdfBuffer& buffer, const RbPageList& pages) {
    RbPdfFontTable table;
    Int32 name_number = kFirstFaceName;
    for (const UsedFace& used : UsedFaces(pages)) {
        RbPdfFont font;
        // A face left out uses up no name, so the names stay consecutive.
        if (!WriteFace(buffer, used, name_number, font)) continue;
        ++name_number;
        table.emplace(used.face, std::move(font));
    }
    return table;
}

std::string RbPdfToUnicodeMap(const std::map<std::uint16_t, char32_t>& characters) {
    std::string map =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    auto entry = characters.begin();
    while (entry != characters.end()) {
        // 250 characters make blocks of 100, 100 and 50; an empty map makes no block, only the
        // frame around them.
        const std::size_t count =
            std::min<std::size_t>(100, static_cast<std::size_t>(std::distance(entry, characters.end())));
        map += Decimal(static_cast<Int64>(count)) + " beginbfchar\n";
        for (std::size_t i = 0; i < count; ++i, ++entry)
            map += "<" + Hex4(entry->first) + "> <" + Utf16Hex(entry->second) + ">\n";
        map += "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return map;
}

// Widths 500, 600 and 1000 for codes 1, 2 and 5 give "[1 [500 600] 5 [1000]]"; an empty map gives
// "[]".
std::string RbPdfWidths(const std::map<std::uint16_t, std::int32_t>& widths) {
    std::string out = "[";
    // Wider than a code, so that -1 matches none and 65535 + 1 does not wrap to 0.
    Int64 next = -1;  // the code that would continue the open inner array
    for (const auto& [code, width] : widths) {
        if (code != next) {
            if (next >= 0) out += "] ";
            out += Decimal(code) + " [";
        } else {
            out += ' ';
        }
        out += Decimal(width);
        next = static_cast<Int64>(code) + 1;
    }
    if (next >= 0) out += ']';
    return out + "]";
}

std::vector<RbMissingGlyph> RbPdfMissingGlyphs(const RbPageList& pages) {
    std::vector<RbMissingGlyph> missing;
    std::set<char32_t> seen;
    ForEachFaceText(pages, [&](const RbPageItem& item) {
        for (const char32_t c : RbMissingCharacters(item.text, item.bold)) {
            // The set lets each character in once, while the vector keeps the order and the text
            // of the first use.
            if (seen.insert(c).second) missing.push_back({c, item.text});
        }
    });
    return missing;
}

std::vector<std::string> RbPdfMissingGlyphNotes(const RbPageList& pages) {
    const std::vector<RbMissingGlyph> missing = RbPdfMissingGlyphs(pages);
    std::vector<std::string> notes;
    for (std::size_t i = 0; i < missing.size() && i < kNotesListed; ++i) {
        notes.push_back(CodePointName(missing[i].code_point) +
                        " is drawn as the missing glyph: no installed font holds it (in \"" +
                        Shortened(missing[i].text) + "\")");
    }
    // With 20 missing characters, 16 get a note of their own and the last line counts 4 more.
    if (missing.size() > kNotesListed)
        notes.push_back("and " + Decimal(static_cast<Int64>(missing.size() - kNotesListed)) +
                        " more characters that no installed font holds");
    return notes;
}

}  // namespace cinema
