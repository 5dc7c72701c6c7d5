// The installed faces a report's pages draw with, embedded in its PDF file as subsets (rb_font_subset.h):
// each a Type0 font with the Identity-H encoding over a CIDFontType2 font (a TrueType face, its subset as
// FontFile2) or a CIDFontType0 font (a CFF face, its subset's bare CFF table as FontFile3 /CIDFontType0C),
// with the widths the layout measured with and a ToUnicode map that gives each code its character back. A
// report whose texts Helvetica prints embeds nothing.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "report/rb_pagination.h"
#include "report/rb_pdf_content.h"
#include "report/rb_pdf_writer.h"

namespace cinema {

// Writes every face the pages' texts draw with, once each in order of first use, five objects each (the
// Type0 font, its CIDFont, the font descriptor, the font program and the ToUnicode map), and answers the
// table the page contents draw with. A face whose subset cannot be made is left out: its characters
// print as "?" in Helvetica.
RbPdfFontTable RbPdfEmbedFonts(RbPdfBuffer& buffer, const RbPageList& pages);

// A ToUnicode CMap that maps each two-byte code to its character (UTF-16BE), in bfchar blocks of at most
// 100 entries.
std::string RbPdfToUnicodeMap(const std::map<std::uint16_t, char32_t>& characters);

// The /W array of the codes' widths: "[c [w w ...] ...]", codes in a row sharing one inner array.
std::string RbPdfWidths(const std::map<std::uint16_t, std::int32_t>& widths);

// A character of the pages' texts that no installed face holds, drawn as the missing glyph, and the first
// text it stands in.
struct RbMissingGlyph {
    char32_t code_point = 0;
    std::string text;

    bool operator==(const RbMissingGlyph&) const = default;
};

// Each such character once, in order of first use.
std::vector<RbMissingGlyph> RbPdfMissingGlyphs(const RbPageList& pages);

// A note for each of them (at most 16, then one that counts the rest): "U+4F1A is drawn as the missing
// glyph: no installed font holds it (in "...")".
std::vector<std::string> RbPdfMissingGlyphNotes(const RbPageList& pages);

}  // namespace cinema
