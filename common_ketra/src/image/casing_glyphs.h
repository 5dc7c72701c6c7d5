// Stroke letters of the brand word on the casing's name plate. Glyph coordinates: x from 0 to the advance,
// y from the baseline (0) up to the letter height (1); descenders reach a little below the baseline.
#pragma once

#include <string_view>
#include <vector>

namespace common_ketra {

inline constexpr std::string_view kCasingBrandWord = "HalyxEngine";

struct CasingGlyphPoint {
    double x = 0.0;
    double y = 0.0;
};

struct CasingGlyph {
    double advance = 0.3;
    std::vector<std::vector<CasingGlyphPoint>> strokes;  // polylines
};

// The glyph of a character of the brand word, else the blank glyph (advance 0.3, no strokes). The table is
// built once, on first use, and read-only afterwards.
const CasingGlyph& CasingGlyphFor(char c);

// Width of the brand word in glyph units: the advances plus 0.22 between consecutive characters.
double CasingWordWidth();

}  // namespace common_ketra
