// Report text as the PDF's standard fonts see it: UTF-8 folded into WinAnsi (code page 1252) bytes, widths
// from the Helvetica and Helvetica-Bold glyph metrics, and word wrap to a width. Texts are UTF-8 everywhere
// else; none of these fails: malformed UTF-8 and characters outside the code page become "?".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cinema {

// The WinAnsi bytes of a UTF-8 text: a tab becomes a space, other control characters are dropped, a few
// typographic characters fold to ASCII ("-", "->", "<=", ...).
std::string RbWinAnsi(std::string_view utf8);

// The code point of the UTF-8 character at `pos` (below the text's size), moving `pos` past it: U+FFFD for
// bytes that are no character, a surrogate or beyond U+10FFFF.
char32_t RbNextCodePoint(std::string_view utf8, std::size_t& pos);

// The width of the text in Helvetica (Helvetica-Bold with `bold`) at `size`, in the unit of the size.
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
