/*
 * Lists the installed font faces through fontconfig, grouped by family, and answers a face's names
 * and the default font. GetInstalledFonts takes its faces either from a list set for tests or from
 * a fresh fontconfig query, then sorts and groups them. The test list is shared state, read and
 * written under its mutex.
 */
#include "host/fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <mutex>
#include <optional>

namespace cinema {

namespace {

std::mutex g_test_mutex;
// Unset means the system is asked; a list that is set but empty still replaces the system's faces.
std::optional<std::vector<FontDescription>> g_test_faces;

// Takes the first value only, and copies it because the pattern owns the string; a property that
// is absent gives an empty string.
std::string PatternString(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

std::vector<FontDescription> SystemFaces() {
    std::vector<FontDescription> faces;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return faces;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_FILE, FC_INDEX, nullptr);
    FcFontSet* set = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FontDescription face;
        face.family = PatternString(font, FC_FAMILY);
        face.style = PatternString(font, FC_STYLE);
        face.display = PatternString(font, FC_FULLNAME);
        face.file = PatternString(font, FC_FILE);
        int index = 0;
        if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) face.face_index = index;
        // A face without a full name is shown as its family and style, such as "DejaVu Sans Book".
        if (face.display.empty()) face.display = face.family + " " + face.style;
        if (!face.file.empty()) faces.push_back(std::move(face));
    }
    // Released only now, since the patterns read in the loop belong to the set.
    if (set) FcFontSetDestroy(set);
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return faces;
}

}  // namespace

std::string GetFontName(const FontDescription& font, Int32 type) {
    switch (type) {
        case kFontNameDisplay:
            return font.display;
        case kFontNameFamily:
            return font.family;
        case kFontNameStyle:
            return font.style;
        default:
            return {};
    }
}

bool GetInstalledFonts(Int32 sort_mode, FontContainer& out) {
    // Emptied before the mode is checked, so a refused call leaves no old families behind.
    out = {};
    if (sort_mode != 0) return false;
    std::vector<FontDescription> faces;
    bool replaced = false;
    {
        // The lock covers only the copy; the slower system query and the sorting run without it.
        std::lock_guard lock(g_test_mutex);
        replaced = g_test_faces.has_value();
        if (replaced) faces = *g_test_faces;
    }
    if (!replaced) faces = SystemFaces();
    std::stable_sort(faces.begin(), faces.end(), [](const FontDescription& a, const FontDescription& b) {
        return a.family != b.family ? a.family < b.family : a.style < b.style;
    });
    for (auto& face : faces) {
        // Comparing with the last group alone is enough because sorting made equal families
        // adjacent. Each new group receives its face at once, so front() always has one to read.
        if (out.children.empty() || out.children.back().faces.front().family != face.family) {
            out.children.emplace_back();
        }
        out.children.back().faces.push_back(std::move(face));
    }
    return !out.children.empty();
}

FontDescription GetDefaultFont(Int32 kind) {
    FontDescription font;
    // Any other kind gets a description with its names left empty.
    if (kind != 0) return font;
    font.display = "DejaVu Sans";
    font.family = "DejaVu Sans";
    font.style = "Book";
    return font;
}

void SetInstalledFontsForTest(std::vector<FontDescription> faces) {
    std::lock_guard lock(g_test_mutex);
    g_test_faces = std::move(faces);
}

void ResetInstalledFontsForTest() {
    std::lock_guard lock(g_test_mutex);
    g_test_faces.reset();
}

}  // namespace cinema
