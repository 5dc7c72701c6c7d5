// The glyphs clip maps drew as the missing-glyph box: a code point that neither the face nor an installed
// fallback face holds, or one the bundled font lacks.
#pragma once

#include <string>
#include <vector>

#include "host/types.h"

namespace cinema {

struct MissingGlyph {
    char32_t code_point = 0;
    std::string text;  // the text it was drawn in
};

struct MissingGlyphs {
    Int64 count = 0;
    std::vector<MissingGlyph> first;  // the first 64
};

// The glyphs drawn as the box since the last call; the record starts again.
MissingGlyphs TakeMissingGlyphs();

}  // namespace cinema
