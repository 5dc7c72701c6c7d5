// The installed fonts: each face a description with its names (type 0 display, 1 family, 2 style), its file
// and face index, listed through the system's font configuration. Clip maps draw with a description
// (GeClipMap::SetFont).
#pragma once

#include <string>
#include <vector>

#include "host/types.h"

namespace cinema {

inline constexpr Int32 kFontNameDisplay = 0;
inline constexpr Int32 kFontNameFamily = 1;
inline constexpr Int32 kFontNameStyle = 2;

struct FontDescription {
    std::string display;  // UTF-8, as the font names itself
    std::string family;
    std::string style;
    std::string file;  // empty: the bundled interface font
    Int32 face_index = 0;
};

// The installed fonts as the host hands them out: a container per family holding one description per
// face, families sorted by name, faces by style (sort mode 0).
struct FontContainer {
    std::vector<FontContainer> children;
    std::vector<FontDescription> faces;
};

// The name of the type (kFontNameDisplay, ...); empty for another type.
std::string GetFontName(const FontDescription& font, Int32 type);
// False when the system lists no fonts; `sort_mode` 0 is the only order offered.
bool GetInstalledFonts(Int32 sort_mode, FontContainer& out);
// Kind 0: the default system font, the bundled DejaVu Sans.
FontDescription GetDefaultFont(Int32 kind);

// Test hook: the faces GetInstalledFonts answers from now on (grouped by family as the system's list is);
// ResetInstalledFontsForTest goes back to the system's list.
void SetInstalledFontsForTest(std::vector<FontDescription> faces);
void ResetInstalledFontsForTest();

}  // namespace cinema
