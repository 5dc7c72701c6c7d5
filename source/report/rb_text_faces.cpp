/*
 * Finds the installed font that draws a character and the width it takes, with fontconfig choosing
 * the files and HarfBuzz reading them. One Registry does the work for the process: the first
 * lookup at a weight builds that weight's list of faces, and later ones walk the list in order and
 * remember the answer. A face's number is its position in `faces_`, which both weights share and
 * which only grows, so a number stays valid after the lists are replaced. One mutex guards all of
 * this.
 */
#include "report/rb_text_faces.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>

#include <array>
#include <cmath>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace cinema {

namespace {

// The family whose fallback list draws the report's other characters.
constexpr const char* kTextFamily = "DejaVu Sans";
// Code points looked up per weight before the record starts again: bounds what a hostile text can hold.
constexpr std::size_t kKeptGlyphs = 1 << 16;

// HarfBuzz answers an absent table with an empty blob, so the length tells whether it is there.
// The blob is a reference of its own and must be released either way.
bool HasTable(hb_face_t* face, hb_tag_t tag) {
    hb_blob_t* table = hb_face_reference_table(face, tag);
    const bool found = hb_blob_get_length(table) > 0;
    hb_blob_destroy(table);
    return found;
}

// A face as the report measures it; `font` is null when the file holds no face a PDF can embed.
struct LoadedFace {
    RbFaceSource source;
    // The registry's destructor releases it; LoadedFace does not, so copying one shares the
    // pointer.
    hb_font_t* font = nullptr;
    unsigned units_per_em = 1000;
};

LoadedFace Load(const RbFaceSource& source) {
    // The source is kept even when loading fails, so List can recognise the file and not open it
    // again.
    LoadedFace loaded{source};
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(source.file.c_str());
    if (!blob) return loaded;
    hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(source.index));
    // The face holds its own reference to the blob, as the font does to the face, so the local
    // references can be dropped early.
    hb_blob_destroy(blob);
    const bool outlines =
        HasTable(face, HB_TAG('g', 'l', 'y', 'f')) || HasTable(face, HB_TAG('C', 'F', 'F', ' '));
    // The file itself is checked for `fvar`, because sources given to Replace do not pass through
    // the filters of SortedFaces. The units per em must be above 0, as Advance divides by them.
    const bool embeddable = outlines && !HasTable(face, HB_TAG('f', 'v', 'a', 'r')) &&
                            hb_face_get_glyph_count(face) > 0 && hb_face_get_upem(face) > 0;
    if (embeddable) {
        loaded.font = hb_font_create(face);
        loaded.units_per_em = hb_face_get_upem(face);
    }
    hb_face_destroy(face);
    return loaded;
}

// The string belongs to the pattern, so it is copied before the font set is destroyed. An absent
// property gives an empty string, and SortedFaces leaves out a face whose format or file is empty.
std::string PatternString(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

bool PatternFlag(FcPattern* pattern, const char* object) {
    FcBool value = FcFalse;
    return FcPatternGetBool(pattern, object, 0, &value) == FcResultMatch && value;
}

// fontconfig's trimmed fallback list for the family at the weight: each face adds characters the faces
// before it lack.
std::vector<RbFaceSource> SortedFaces(bool bold) {
    std::vector<RbFaceSource> faces;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return faces;
    FcPattern* pattern = FcPatternCreate();
    FcFontSet* set = nullptr;
    if (pattern) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kTextFamily));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        // FcFontSort expects a pattern already completed by the configuration's rules and then by
        // the defaults.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        set = FcFontSort(config, pattern, FcTrue, nullptr, &result);
    }
    // Without a set the list stays empty, and lookups then answer face -1.
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        const std::string format = PatternString(font, FC_FONTFORMAT);
        if (format != "TrueType" && format != "CFF") continue;
        if (PatternFlag(font, FC_VARIABLE) || PatternFlag(font, FC_COLOR)) continue;
        RbFaceSource source{PatternString(font, FC_FILE), 0};
        int index = 0;
        if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) source.index = index;
        if (!source.file.empty()) faces.push_back(std::move(source));
    }
    if (set) FcFontSetDestroy(set);
    if (pattern) FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return faces;
}

class Registry {
public:
    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;
    ~Registry() {
        // Unusable faces are in the vector with a null font, which hb_font_destroy accepts.
        for (LoadedFace& face : faces_) hb_font_destroy(face.font);
    }

    RbFaceGlyph Find(char32_t code_point, bool bold) {
        std::lock_guard lock(mutex_);
        Weight& weight = weights_[bold ? 1 : 0];
        // Built under the lock, so two threads cannot both build it; others wait while fontconfig
        // sorts.
        if (!weight.listed) List(weight, bold);
        if (const auto found = weight.glyphs.find(code_point); found != weight.glyphs.end())
            return found->second;
        const RbFaceGlyph glyph = LookUp(weight, code_point);
        // A full record is emptied as a whole, which costs no more than repeated lookups.
        if (weight.glyphs.size() >= kKeptGlyphs) weight.glyphs.clear();
        weight.glyphs.emplace(code_point, glyph);
        return glyph;
    }

    RbFaceSource Source(std::int32_t face) {
        std::lock_guard lock(mutex_);
        if (face < 0 || static_cast<std::size_t>(face) >= faces_.size()) return {};
        return faces_[static_cast<std::size_t>(face)].source;
    }

    void Replace(std::optional<std::array<std::vector<RbFaceSource>, 2>> lists) {
        std::lock_guard lock(mutex_);
        replaced_ = std::move(lists);
        // Clears the lists and remembered glyphs, so the next lookup lists again. `faces_` is
        // kept, so numbers already handed out still name the same faces.
        for (Weight& weight : weights_) weight = Weight();
    }

private:
    struct Weight {
        bool listed = false;
        std::vector<std::int32_t> faces;  // the embeddable faces, in order
        std::unordered_map<char32_t, RbFaceGlyph> glyphs;
    };

    // The weight's faces, each loaded once for the process.
    void List(Weight& weight, bool bold) {
        // Set even if the list turns out empty, so that fontconfig is not asked again at each
        // lookup.
        weight.listed = true;
        const std::vector<RbFaceSource> sources = replaced_ ? (*replaced_)[bold ? 1 : 0] : SortedFaces(bold);
        for (const RbFaceSource& source : sources) {
            // A face listed at both weights, or again after Replace, is found here and keeps its
            // one number.
            std::size_t at = 0;
            while (at < faces_.size() && !(faces_[at].source == source)) ++at;
            if (at == faces_.size()) faces_.push_back(Load(source));
            if (faces_[at].font) weight.faces.push_back(static_cast<std::int32_t>(at));
        }
    }

    std::int32_t Advance(std::int32_t face, hb_codepoint_t glyph) const {
        const LoadedFace& loaded = faces_[static_cast<std::size_t>(face)];
        const double units = hb_font_get_glyph_h_advance(loaded.font, glyph);
        // Brings the font's own units to 1/1000 em: an advance of 1229 at 2048 units per em is
        // 600.1, rounded to 600.
        return static_cast<std::int32_t>(std::lround(units * 1000.0 / loaded.units_per_em));
    }

    RbFaceGlyph LookUp(const Weight& weight, char32_t code_point) const {
        for (const std::int32_t face : weight.faces) {
            hb_codepoint_t glyph = 0;
            // List admits only faces with a font, so the pointer is not null here. Glyph 0 is the
            // missing glyph, so a mapping to it does not count as holding the character.
            if (hb_font_get_nominal_glyph(faces_[static_cast<std::size_t>(face)].font, code_point, &glyph) &&
                glyph != 0) {
                return {face, glyph, Advance(face, glyph), false};
            }
        }
        if (weight.faces.empty()) return {-1, 0, 0, true};
        return {weight.faces.front(), 0, Advance(weight.faces.front(), 0), true};
    }

    std::mutex mutex_;
    std::vector<LoadedFace> faces_;
    std::array<Weight, 2> weights_;
    std::optional<std::array<std::vector<RbFaceSource>, 2>> replaced_;
};

Registry& Faces() {
    static Registry registry;
    return registry;
}

}  // namespace

RbFaceGlyph RbFindFaceGlyph(char32_t code_point, bool bold) {
    return Faces().Find(code_point, bold);
}

RbFaceSource RbTextFace(std::int32_t face) {
    return Faces().Source(face);
}

// The order, regular then bold, must match the `bold ? 1 : 0` index used in the registry.
void RbSetTextFacesForTesting(std::vector<RbFaceSource> regular, std::vector<RbFaceSource> bold) {
    Faces().Replace(std::array<std::vector<RbFaceSource>, 2>{std::move(regular), std::move(bold)});
}

void RbResetTextFacesForTesting() {
    Faces().Replace(std::nullopt);
}

}  // namespace cinema
