// Where the host's font rasterisers note a glyph drawn as the missing-glyph box (host/missing_glyphs.h).
#pragma once

#include <string_view>

namespace cinema::detail {

// The code point, in the text, was drawn as the box.
void NoteMissingGlyph(char32_t code_point, std::string_view text);

}  // namespace cinema::detail
