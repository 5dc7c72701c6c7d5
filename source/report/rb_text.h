// Report text as the PDF draws it: what Helvetica and Helvetica-Bold print, folded into WinAnsi (code page
// 1252) bytes and measured with their standard glyph widths, and every other character drawn by an
// installed face (rb_text_faces.h) and measured with its advance; and word wrap to a width. Texts are UTF-8
// everywhere else; none of these fails: malformed UTF-8 prints as "?", and a character no installed face
// holds as the first face's missing glyph.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cinema {

// The WinAnsi bytes of a UTF-8 text: a tab becomes a space, other control characters are dropped, a few
// typographic characters fold to ASCII ("-", "->", "<=", ...), a character outside the code page is "?".
std::string RbWinAnsi(std::string_view utf8);

// One glyph of an installed face.
struct RbRunGlyph {
    std::uint32_t glyph = 0;  // 0: the face's missing glyph
    char32_t code_point = 0;
    std::int32_t advance = 0;  // 1/1000 em
    bool missing = false;      // no installed face holds the code point

    bool operator==(const RbRunGlyph&) const = default;
};

// A piece of a text that one font draws: the core font of the weight (Helvetica, or Helvetica-Bold) in
// WinAnsi bytes, or an installed face in its glyphs.
struct RbTextRun {
    std::int32_t face = -1;  // -1: the core font; else the installed face (RbTextFace)
    std::string winansi;     // the core font's bytes
    std::vector<RbRunGlyph> glyphs;
    std::int64_t units = 0;  // width in 1/1000 em

    bool operator==(const RbTextRun&) const = default;
};

// The text's runs in order, each as long as one font draws it; control characters are dropped as
// RbWinAnsi drops them, so an empty text or one of controls only has no run.
std::vector<RbTextRun> RbTextRuns(std::string_view utf8, bool bold);

// The characters of the text that no installed face holds, in order, repeats included.
std::vector<char32_t> RbMissingCharacters(std::string_view utf8, bool bold);

// The code point of the UTF-8 character at `pos` (below the text's size), moving `pos` past it: U+FFFD for
// bytes that are no character, a surrogate or beyond U+10FFFF.
char32_t RbNextCodePoint(std::string_view utf8, std::size_t& pos);

// The width of the text at `size` as the PDF draws it (Helvetica-Bold and the bold faces with `bold`), in the
// unit of the size: the sum of its runs' widths.
double RbTextWidth(std::string_view utf8, double size, bool bold);

// The text's lines when wrapped at `width`: RbWrapLines with one width for every line.
std::vector<std::string> RbWrap(std::string_view utf8, double size, bool bold, double width);

// The text's lines: every "\n" breaks (a "\r" before it is dropped), an empty hard line stays an empty line,
// words break at single spaces and a word wider than the line is cut at character boundaries. The first
// line that is output is limited to `first_width`, every later one to `other_width`. A width of 0, below 0
// or NaN gives a character a line.
std::vector<std::string> RbWrapLines(std::string_view utf8, double size, bool bold, double first_width,
                                     double other_width);

}  // namespace cinema
