#include "face_fallback.h"

#include <fontconfig/fontconfig.h>
// After fontconfig.h, which it needs.
#include <fontconfig/fcfreetype.h>

#include <algorithm>
#include <array>
#include <utility>

namespace cinema::detail {

// A face of the sorted list with a copy of its character set in pages of 256 code points, ascending, so that
// nothing of fontconfig's outlives the sort (its character sets link their pages by offsets, which a leak
// checker cannot follow while a face is alive).
struct FallbackFaces::Candidate {
    struct Page {
        FcChar32 base = 0;
        std::array<FcChar32, FC_CHARSET_MAP_SIZE> bits{};
    };
    FallbackFace face;
    std::vector<Page> pages;

    bool Holds(char32_t code_point) const {
        const FcChar32 base = static_cast<FcChar32>(code_point) & ~FcChar32{0xFF};
        const auto page = std::lower_bound(pages.begin(), pages.end(), base,
                                           [](const Page& p, FcChar32 b) { return p.base < b; });
        if (page == pages.end() || page->base != base) return false;
        const FcChar32 low = static_cast<FcChar32>(code_point) & 0xFF;
        return (page->bits[low >> 5] >> (low & 31)) & 1;
    }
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

FallbackFaces::~FallbackFaces() = default;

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
        Candidate::Page page;
        FcChar32 next = 0;
        for (FcChar32 base = FcCharSetFirstPage(charset, page.bits.data(), &next); base != FC_CHARSET_DONE;
             base = FcCharSetNextPage(charset, page.bits.data(), &next)) {
            page.base = base;
            candidate.pages.push_back(page);
        }
        std::sort(candidate.pages.begin(), candidate.pages.end(),
                  [](const Candidate::Page& a, const Candidate::Page& b) { return a.base < b.base; });
        candidates_.push_back(std::move(candidate));
    }
    if (set) FcFontSetDestroy(set);
    if (pattern) FcPatternDestroy(pattern);
    FcConfigDestroy(config);
}

bool FallbackFaces::FaceFor(char32_t code_point, const std::function<bool(const FallbackFace&)>& take) {
    if (!sorted_) Sort();
    for (const Candidate& candidate : candidates_) {
        if (candidate.Holds(code_point) && take(candidate.face)) return true;
    }
    return false;
}

}  // namespace cinema::detail
