/*
 * Cuts an installed font face down to the glyphs a report uses, for embedding in a PDF, and
 * returns the font program with the code of each glyph and the face's metrics. HarfBuzz makes the
 * subset and renumbers the glyphs; where the result has CFF outlines, FreeType then translates the
 * new numbers into CIDs if the program is keyed by them. The codes therefore pass through up to
 * two translations, in that order, before they are stored. Name and metrics are read from the
 * installed face, not from the subset. A step that fails ends in nullopt rather than in a partial
 * subset.
 */
#include "report/rb_font_subset.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <cmath>
#include <memory>

namespace cinema {

namespace {

constexpr hb_tag_t kCff = HB_TAG('C', 'F', 'F', ' ');
constexpr hb_tag_t kHead = HB_TAG('h', 'e', 'a', 'd');
// Tables a PDF font does not read: layout (the report draws one glyph per character) and vertical metrics.
constexpr hb_tag_t kDropped[] = {
    HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
    HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'), HB_TAG('M', 'A', 'T', 'H'),
    HB_TAG('v', 'h', 'e', 'a'), HB_TAG('v', 'm', 't', 'x'), HB_TAG('V', 'O', 'R', 'G')};

// One overload for each HarfBuzz type held in Hb; another type needs its own here. Each call gives
// up one reference, which matches the create and reference functions used below.
struct HbDeleter {
    void operator()(hb_blob_t* p) const { hb_blob_destroy(p); }
    void operator()(hb_face_t* p) const { hb_face_destroy(p); }
    void operator()(hb_font_t* p) const { hb_font_destroy(p); }
    void operator()(hb_subset_input_t* p) const { hb_subset_input_destroy(p); }
    void operator()(hb_subset_plan_t* p) const { hb_subset_plan_destroy(p); }
};
template <typename T>
using Hb = std::unique_ptr<T, HbDeleter>;

// Copies the bytes, so the result outlives the blob. A table the face lacks comes back as an empty
// string.
std::string TableBytes(hb_face_t* face, hb_tag_t tag) {
    const Hb<hb_blob_t> table(hb_face_reference_table(face, tag));
    unsigned length = 0;
    const char* data = hb_blob_get_data(table.get(), &length);
    return data ? std::string(data, length) : std::string();
}

// Rounds to the nearest whole number: 1900 units at 2048 per em give 927.7, so 928. units_per_em
// must not be 0, which RbSubsetFace checks before it reads the metrics.
std::int32_t Thousandths(double units, unsigned units_per_em) {
    return static_cast<std::int32_t>(std::lround(units * 1000.0 / units_per_em));
}

std::string PostScriptName(hb_face_t* face) {
    char name[128] = {};
    // Goes in as the buffer's size; HarfBuzz cuts a longer name to fit and ends it with a zero,
    // which the loop below stops at.
    unsigned size = sizeof name;
    hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, name);
    std::string kept;
    for (const char* c = name; *c; ++c) {
        // Keeps only ASCII letters, digits, hyphen and underscore, so the name needs no escaping
        // as a PDF name: "Foo Sans-Bold" becomes "FooSans-Bold". A name with nothing left becomes
        // "Face".
        const bool plain = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') ||
                           *c == '-' || *c == '_';
        if (plain) kept += *c;
    }
    return kept.empty() ? std::string("Face") : kept;
}

// The metrics of the installed face, in 1/1000 em.
void ReadMetrics(hb_face_t* face, RbFontSubset& subset) {
    const unsigned upem = hb_face_get_upem(face);
    const Hb<hb_font_t> font(hb_font_create(face));
    const std::string head = TableBytes(face, kHead);
    // The bounding box is four signed 16-bit big-endian numbers at bytes 36 to 43, in the order
    // xMin, yMin, xMax, yMax. The bytes FF 38 read as -200, which at 2000 units per em becomes
    // -100. A shorter table leaves bbox as it was.
    if (head.size() >= 44) {
        for (std::size_t i = 0; i < 4; ++i) {
            const auto high = static_cast<unsigned char>(head[36 + 2 * i]);
            const auto low = static_cast<unsigned char>(head[37 + 2 * i]);
            subset.bbox[i] = Thousandths(static_cast<std::int16_t>(high << 8 | low), upem);
        }
    }
    hb_position_t position = 0;
    // A new HarfBuzz font is scaled to the face's units per em, so positions arrive in font units
    // and can go straight to Thousandths. The fallback supplies a value where the face states
    // none.
    hb_ot_metrics_get_position_with_fallback(font.get(), HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &position);
    subset.ascent = Thousandths(position, upem);
    hb_ot_metrics_get_position_with_fallback(font.get(), HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &position);
    subset.descent = Thousandths(position, upem);
    hb_ot_metrics_get_position_with_fallback(font.get(), HB_OT_METRICS_TAG_CAP_HEIGHT, &position);
    subset.cap_height = Thousandths(position, upem);
    // An angle in degrees, so it is not scaled by the em.
    subset.italic_angle = hb_style_get_value(font.get(), HB_STYLE_TAG_SLANT_ANGLE);
    // The stem width is estimated from the weight: 400 gives 10 + 220 x 350 / 900 = 95.6, so 96,
    // and 700 gives 169. Weights of 50 or less give 10.
    const double weight = hb_style_get_value(font.get(), HB_STYLE_TAG_WEIGHT);
    subset.stem_v =
        static_cast<std::int32_t>(std::lround(10.0 + 220.0 * std::max(weight - 50.0, 0.0) / 900.0));
}

// The CID of each glyph of a CID-keyed CFF program, and its character collection; each glyph's own id for
// any other.
bool ReadCids(const std::string& program, std::map<std::uint32_t, std::uint16_t>& codes,
              RbFontSubset& subset) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    FT_Face face = nullptr;
    // FreeType reads from this memory without copying it, so `program` has to stay unchanged until
    // the face is closed below.
    bool read = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(program.data()),
                                   static_cast<FT_Long>(program.size()), 0, &face) == 0;
    FT_Bool cid_keyed = 0;
    // An error from this query means a face without CIDs, not a failed read: the codes stay glyph
    // ids and the function still returns true.
    if (read && FT_Get_CID_Is_Internally_CID_Keyed(face, &cid_keyed) == 0 && cid_keyed) {
        const char* registry = nullptr;
        const char* ordering = nullptr;
        FT_Int supplement = 0;
        if (FT_Get_CID_Registry_Ordering_Supplement(face, &registry, &ordering, &supplement) == 0 &&
            registry && ordering) {
            subset.registry = registry;
            subset.ordering = ordering;
            subset.supplement = supplement;
        }
        for (auto& [glyph, code] : codes) {
            FT_UInt cid = 0;
            // A code has 16 bits, so a larger CID cannot be stored. Leaving by break still reaches
            // the clean-up below.
            if (FT_Get_CID_From_Glyph_Index(face, code, &cid) != 0 || cid > 0xFFFF) {
                read = false;
                break;
            }
            code = static_cast<std::uint16_t>(cid);
        }
    }
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return read;
}

}  // namespace

std::optional<RbFontSubset> RbSubsetFace(const RbFaceSource& source, const std::set<std::uint32_t>& glyphs,
                                         const std::set<char32_t>& characters) {
    const Hb<hb_blob_t> blob(hb_blob_create_from_file_or_fail(source.file.c_str()));
    if (!blob) return std::nullopt;
    const Hb<hb_face_t> face(hb_face_create(blob.get(), static_cast<unsigned>(source.index)));
    const unsigned glyph_count = hb_face_get_glyph_count(face.get());
    // HarfBuzz hands out an empty face rather than null for data it cannot use, so the glyph count
    // is what shows the failure.
    if (glyph_count == 0 || hb_face_get_upem(face.get()) == 0) return std::nullopt;

    const Hb<hb_subset_input_t> input(hb_subset_input_create_or_fail());
    if (!input) return std::nullopt;
    hb_set_t* kept_glyphs = hb_subset_input_glyph_set(input.get());
    // Glyph 0 is the missing glyph and is kept even when the caller does not ask for it.
    hb_set_add(kept_glyphs, 0);
    for (const std::uint32_t glyph : glyphs) {
        if (glyph >= glyph_count) return std::nullopt;
        hb_set_add(kept_glyphs, glyph);
    }
    hb_set_t* kept_characters = hb_subset_input_unicode_set(input.get());
    // The characters bring in their own glyphs as well, so the subset may hold more glyphs than
    // `glyphs` lists.
    for (const char32_t c : characters) hb_set_add(kept_characters, c);
    // The missing glyph keeps its outline: it draws the characters no installed face holds.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const hb_tag_t tag : kDropped) hb_set_add(dropped, tag);

    // Plan and execution are separate steps because the plan holds the glyph mapping; old_to_new
    // belongs to it and is valid only while it lives.
    const Hb<hb_subset_plan_t> plan(hb_subset_plan_create_or_fail(face.get(), input.get()));
    if (!plan) return std::nullopt;
    const hb_map_t* old_to_new = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
    const Hb<hb_face_t> result(hb_subset_plan_execute_or_fail(plan.get()));
    // At most 65536 glyphs, so that the highest id, 65535, fits the 16-bit codes assigned below.
    if (!result || hb_face_get_glyph_count(result.get()) > 0x10000) return std::nullopt;

    RbFontSubset subset;
    std::map<std::uint32_t, std::uint16_t> codes;
    codes[0] = 0;
    for (const std::uint32_t glyph : glyphs) {
        // Kept glyphs are renumbered without holes: if only 0, 36 and 68 were kept they would
        // become 0, 1 and 2. The map is keyed by the old id, which the caller knows.
        const hb_codepoint_t kept = hb_map_get(old_to_new, glyph);
        if (kept == HB_MAP_VALUE_INVALID) return std::nullopt;
        codes[glyph] = static_cast<std::uint16_t>(kept);
    }
    subset.cff = hb_blob_get_length(Hb<hb_blob_t>(hb_face_reference_table(result.get(), kCff)).get()) > 0;
    if (subset.cff) {
        // For CFF outlines the program is the bare table, not a whole font file; the other branch
        // stores the complete font.
        subset.program = TableBytes(result.get(), kCff);
        if (!ReadCids(subset.program, codes, subset)) return std::nullopt;
    } else {
        const Hb<hb_blob_t> font(hb_face_reference_blob(result.get()));
        unsigned length = 0;
        const char* data = hb_blob_get_data(font.get(), &length);
        if (!data || length == 0) return std::nullopt;
        subset.program.assign(data, length);
    }
    subset.codes = std::move(codes);
    subset.postscript_name = PostScriptName(face.get());
    ReadMetrics(face.get(), subset);
    return subset;
}

}  // namespace cinema
