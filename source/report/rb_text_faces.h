// The installed faces that draw the report's characters which Helvetica cannot print in WinAnsi bytes:
// fontconfig's list for DejaVu Sans at the weight, sorted and trimmed as fontconfig sorts fallbacks (so
// DejaVu Sans first, then Noto Sans CJK for ideographs and kana, then whatever else holds a character), and
// in it the first face that holds a code point. A code point that no face of the list holds is drawn as the
// first face's missing glyph. Only outline faces a PDF can embed are listed: TrueType and CFF, neither
// variable nor colour. Thread-safe; the lists are sorted once per process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cinema {

// An installed face: its file and its index in the file (a collection holds several).
struct RbFaceSource {
    std::string file;
    std::int32_t index = 0;

    bool operator==(const RbFaceSource&) const = default;
};

// How a code point is drawn by the installed faces.
struct RbFaceGlyph {
    std::int32_t face = -1;    // the face (RbTextFace); -1 when no face is installed at all
    std::uint32_t glyph = 0;   // its glyph id; 0 is the face's missing glyph
    std::int32_t advance = 0;  // in 1/1000 em, rounded as the PDF's widths are written
    bool missing = false;      // no installed face holds the code point
};

// The glyph of the first face of the weight's list that holds the code point, else the first face's
// missing glyph.
RbFaceGlyph RbFindFaceGlyph(char32_t code_point, bool bold);

// The source of a face that RbFindFaceGlyph answered; an empty source for any other number.
RbFaceSource RbTextFace(std::int32_t face);

// Test hook: the weights' lists from now on hold these faces, in order (a source that cannot be read is
// left out); RbResetTextFacesForTesting goes back to fontconfig's lists.
void RbSetTextFacesForTesting(std::vector<RbFaceSource> regular, std::vector<RbFaceSource> bold);
void RbResetTextFacesForTesting();

}  // namespace cinema
