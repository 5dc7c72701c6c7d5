#include "face_fallback.h"

#include <fontconfig/fontconfig.h>
// After fontconfig.h, which it needs.
#include <fontconfig/fcfreetype.h>

#include <utility>

namespace cinema::detail {

// A face of the sorted list with a copy of its character set (the configuration it came from is gone).
struct FallbackFaces::Candidate {
    FallbackFace face;
    FcCharSet* charset = nullptr;  // owned
};

namespace {

// The pattern to sort for: the face's first family name and its weight, slant and width.
FcPattern* PatternFor(const std::string& file, Int32 face_index) {
    int count = 0;
    FcPattern* face =
        FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()), face_index, nullptr, &count);
    if (!face) return nullptr;
    FcPattern* pattern = FcPatternCreate();
    for (const char* object : {FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_WIDTH}) {
        FcValue value;
        if (pattern && FcPatternGet(face, object, 0, &value) == FcResultMatch) {
            FcPatternAdd(pattern, object, value, FcTrue);
        }
    }
    FcPatternDestroy(face);
    return pattern;
}

}  // namespace

FallbackFaces::FallbackFaces(std::string file, Int32 face_index)
    : file_(std::move(file)), face_index_(face_index) {}

FallbackFaces::~FallbackFaces() {
    for (Candidate& candidate : candidates_) FcCharSetDestroy(candidate.charset);
}

void FallbackFaces::Sort() {
    sorted_ = true;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return;
    FcPattern* pattern = PatternFor(file_, face_index_);
    FcFontSet* set = nullptr;
    if (pattern) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // Trimmed: a face whose characters the faces before it all hold is left out.
        set = FcFontSort(config, pattern, FcTrue, nullptr, &result);
    }
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FcCharSet* charset = nullptr;
        FcChar8* file = nullptr;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch ||
            FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) {
            continue;
        }
        Candidate candidate;
        candidate.face.file = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch)
            candidate.face.face_index = index;
        if (candidate.face.file == file_ && candidate.face.face_index == face_index_) continue;
        candidate.charset = FcCharSetCreate();
        if (!candidate.charset) continue;
        FcCharSetMerge(candidate.charset, charset, nullptr);
        candidates_.push_back(std::move(candidate));
    }
    if (set) FcFontSetDestroy(set);
    if (pattern) FcPatternDestroy(pattern);
    FcConfigDestroy(config);
}

bool FallbackFaces::FaceFor(char32_t code_point, const std::function<bool(const FallbackFace&)>& take) {
    if (!sorted_) Sort();
    for (const Candidate& candidate : candidates_) {
        if (FcCharSetHasChar(candidate.charset, code_point) && take(candidate.face)) return true;
    }
    return false;
}

}  // namespace cinema::detail
