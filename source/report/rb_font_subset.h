// A subset of an installed face that holds only the glyphs a file draws, made with HarfBuzz's subsetter,
// and what a PDF font needs of it: the program to embed, the code of each glyph kept and the face's metrics.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "report/rb_text_faces.h"

namespace cinema {

struct RbFontSubset {
    // A CFF face: `program` is the subset's bare CFF table and each code its glyph's CID; else a TrueType
    // face: `program` is the whole subset font and each code its glyph id in the subset.
    bool cff = false;
    std::string program;
    std::map<std::uint32_t, std::uint16_t> codes;  // by the glyph id of the installed face
    // The character collection of a CID-keyed CFF program; Adobe-Identity-0 for any other.
    std::string registry = "Adobe";
    std::string ordering = "Identity";
    std::int32_t supplement = 0;
    std::string postscript_name;  // letters, digits, "-" and "_" only; never empty
    // In 1/1000 em.
    std::array<std::int32_t, 4> bbox{};  // x min, y min, x max, y max
    std::int32_t ascent = 0;
    std::int32_t descent = 0;  // below the baseline: negative
    std::int32_t cap_height = 0;
    double italic_angle = 0.0;  // degrees, counter-clockwise from vertical
    std::int32_t stem_v = 0;    // an estimate from the face's weight
};

// The subset of the face with the glyphs (its missing glyph, 0, is always kept) and, in its character map,
// the characters; none when the face cannot be read or subset, or its subset has more than 65535 glyphs.
std::optional<RbFontSubset> RbSubsetFace(const RbFaceSource& face, const std::set<std::uint32_t>& glyphs,
                                         const std::set<char32_t>& characters);

}  // namespace cinema
