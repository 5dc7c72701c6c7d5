/*
 * Builds a 256-entry table of stroke letters, indexed by the character's unsigned byte value, and
 * hands out references into it. Curves are sampled by Arc and chained to straight parts by Join,
 * so a painter only has to draw line segments.
 */
#include "image/casing_glyphs.h"

#include <array>
#include <cmath>
#include <numbers>

namespace common_ketra {

namespace {

using Polyline = std::vector<CasingGlyphPoint>;

// An elliptic arc from angle a0 to a1 (degrees, counter-clockwise from +x).
Polyline Arc(double cx, double cy, double rx, double ry, double a0, double a1, int steps = 16) {
    // The line has steps + 1 points. An a1 below a0 runs the arc clockwise, as the n and g do.
    Polyline line;
    for (int i = 0; i <= steps; ++i) {
        const double a = (a0 + (a1 - a0) * i / steps) * std::numbers::pi / 180.0;
        line.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return line;
}

// The last point of a and the first of b become neighbours, so a gap between them is drawn as a
// straight line.
Polyline Join(Polyline a, const Polyline& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr double kXHeight = 0.62;

std::array<CasingGlyph, 256> BuildTable() {
    std::array<CasingGlyph, 256> table{};
    const auto set = [&](char c, double advance, std::vector<Polyline> strokes) {
        table[static_cast<unsigned char>(c)] = CasingGlyph{advance, std::move(strokes)};
    };
    // Half the x-height serves as both centre and vertical radius of the bowls, so they touch the
    // baseline and the x-height. In the e the bar ends at (0.5, 0.31), where its arc starts;
    // stopping at 310 degrees leaves the opening.
    const double bowlY = kXHeight / 2;
    set('H', 0.7, {{{0, 0}, {0, 1}}, {{0.7, 0}, {0.7, 1}}, {{0, 0.5}, {0.7, 0.5}}});
    set('E', 0.6, {{{0.6, 1}, {0, 1}, {0, 0}, {0.6, 0}}, {{0, 0.52}, {0.5, 0.52}}});
    set('a', 0.5, {{{0.5, kXHeight}, {0.5, 0}}, Arc(0.25, bowlY, 0.25, bowlY, 0, 360, 24)});
    set('l', 0.2, {{{0.1, 0}, {0.1, 1}}});
    set('y', 0.55, {{{0, kXHeight}, {0.3, 0}}, {{0.55, kXHeight}, {0.12, -0.28}}});
    set('x', 0.55, {{{0, kXHeight}, {0.55, 0}}, {{0, 0}, {0.55, kXHeight}}});
    set('n', 0.5, {{{0, 0}, {0, kXHeight}}, Join(Arc(0.25, 0.37, 0.25, 0.25, 180, 0, 12), {{0.5, 0}})});
    set('g', 0.5,
        {Arc(0.25, bowlY, 0.25, bowlY, 0, 360, 24),
         Join({{0.5, kXHeight}, {0.5, -0.08}}, Arc(0.27, -0.08, 0.23, 0.2, 0, -150, 8))});
    set('i', 0.2, {{{0.1, 0}, {0.1, kXHeight}}, {{0.1, 0.82}, {0.1, 0.9}}});
    set('e', 0.5, {Join({{0.0, bowlY}, {0.5, bowlY}}, Arc(0.25, bowlY, 0.25, bowlY, 0, 310, 20))});
    return table;
}

}  // namespace

const CasingGlyph& CasingGlyphFor(char c) {
    // Never destroyed: painters on render threads may still read it while the process ends.
    static const std::array<CasingGlyph, 256>* table = new std::array<CasingGlyph, 256>(BuildTable());
    return (*table)[static_cast<unsigned char>(c)];
}

double CasingWordWidth() {
    double width = 0.0;
    for (std::size_t i = 0; i < kCasingBrandWord.size(); ++i) {
        width += CasingGlyphFor(kCasingBrandWord[i]).advance;
        // No gap follows the last letter: advances of 5.3 plus ten gaps of 0.22 give 7.5.
        if (i + 1 < kCasingBrandWord.size()) width += 0.22;
    }
    return width;
}

}  // namespace common_ketra
