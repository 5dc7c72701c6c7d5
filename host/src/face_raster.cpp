#include "face_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "coverage_blend.h"
#include "face_fallback.h"
#include "font.h"
#include "glyph_run.h"
#include "missing_glyph_note.h"

namespace cinema::detail {

namespace {

struct Glyph {
    long advance = 0;  // 26.6 fixed point
    Int32 left = 0;
    Int32 top = 0;
    GlyphImage image;
    std::vector<std::uint8_t> pixels;  // the image's coverage rows
    // Loaded for drawing: the place and the image are set. A glyph only measured so far has its advance
    // alone (the outline is loaded, not rasterised: the advance is the same).
    bool drawn = false;
    // Neither the face nor a fallback face holds the code point: the face's missing-glyph box.
    bool missing = false;
};

// Keeps the bitmap's rows with zeros around them and points the image at them.
void KeepCoverage(const FT_Bitmap& bitmap, Glyph& glyph) {
    GlyphImage& image = glyph.image;
    image.width = static_cast<Int32>(bitmap.width);
    image.rows = static_cast<Int32>(bitmap.rows);
    image.stride = kGlyphRowLead + (image.width + 15) / 16 * 16;
    glyph.pixels.assign(std::size_t(image.stride) * image.rows + 2 * kGlyphRowLead, 0);
    std::uint8_t* first = glyph.pixels.data() + kGlyphRowLead;
    for (Int32 j = 0; j < image.rows; ++j) {
        const unsigned char* row = bitmap.buffer + static_cast<long>(j) * bitmap.pitch;
        std::copy(row, row + image.width, first + std::size_t(j) * image.stride);
    }
    image.coverage = first;
}

// A drawn text's glyphs, placed from the pen's start on the baseline at (0, 0): a text drawn again at the
// same size takes them as they are, moved to its place, without decoding, looking glyphs up or kerning.
struct TextLayout {
    std::string text;
    std::vector<GlyphRun::Placed> glyphs;
    Int32 left = 0, top = 0, right = -1, bottom = -1;  // the glyphs' box, when there are glyphs
    long pen = 0;
    std::vector<char32_t> missing;  // the code points drawn as the missing-glyph box
};

// Layouts are found by their text's hash (odd, so that 0 marks an empty slot), and then compared.
std::size_t TextHash(std::string_view text) {
    return std::hash<std::string_view>{}(text) | 1;
}
struct HashedAlready {
    std::size_t operator()(std::size_t hash) const { return hash; }
};

// Texts longer than this are laid out every time; beyond the bytes held the layouts start again.
constexpr std::size_t kLayoutTextLimit = 1024;
constexpr std::size_t kLayoutByteLimit = std::size_t(4) << 20;
constexpr std::size_t kDrawnOnceSlots = 4096;

struct SizeCache {
    long key = 0;  // see SizeKey
    Int32 ascent = 0;
    Int32 line_height = 0;
    std::unordered_map<char32_t, Glyph> glyphs;
    // The glyphs of the first 256 code points once looked up (elements of `glyphs`, which keep their place):
    // for drawing, and for measuring (those may not be drawn yet).
    std::array<const Glyph*, 256> latin{};
    std::array<const Glyph*, 256> latin_measured{};
    // The kerning of the pairs looked up so far, by (first << 32 | second); pairs of the first 256 code
    // points in a table of their own (first << 8 | second), kNoKerning where not looked up yet or where
    // the kerning does not fit (those pairs are kept with the others). The table is made when the size
    // first draws: a size that is only measured keeps its pairs with the others.
    std::unordered_map<std::uint64_t, long> kerning;
    std::vector<std::int16_t> latin_kerning;
    // Texts drawn at this size more than once, laid out once (see TextLayout). A text is kept when it is
    // drawn again soon after: each text drawn and not kept leaves its hash in the slot its hash picks (0:
    // none), so that texts drawn only once cost one look at a small table.
    std::unordered_map<std::size_t, TextLayout, HashedAlready> layouts;
    std::size_t layout_bytes = 0;  // about what they hold
    std::vector<std::size_t> drawn_once;
};

constexpr std::int16_t kNoKerning = std::numeric_limits<std::int16_t>::min();

// Kerning pairs kept per size, and fallback choices per face; each cache starts again beyond them.
constexpr std::size_t kKerningCacheLimit = 1 << 16;
constexpr std::size_t kFallbackCacheLimit = 1 << 16;

// Sizes are cached by 1/64 pixel; larger sizes are refused as the clip map refuses them.
long SizeKey(Float pixel_size) {
    return std::lround(std::clamp(pixel_size, 1.0, 1024.0) * 64.0);
}

// An installed face by its file and index, opened on first use; null when the file does not read as a
// scalable face. The caller holds the faces' lock.
FaceRaster* OpenFace(const std::string& file, Int32 face_index);

}  // namespace

struct FaceRaster::Impl {
    FT_Face face = nullptr;
    std::map<long, SizeCache> sizes;
    long current = -1;
    SizeCache* current_cache = nullptr;  // the cache of the current size once looked up (map nodes stay)
    std::unique_ptr<FallbackFaces> fallbacks;
    // The face that draws each code point looked up so far that this face lacks; null: none does.
    std::unordered_map<char32_t, Impl*> fallback_of;

    SizeCache& Size(long key) {
        if (current == key && current_cache) return *current_cache;
        auto it = sizes.find(key);
        if (current != key) {
            FT_Set_Char_Size(face, 0, key, 72, 72);
            current = key;
        }
        if (it != sizes.end()) return *(current_cache = &it->second);
        SizeCache& cache = sizes[key];
        current_cache = &cache;
        cache.key = key;
        cache.ascent = static_cast<Int32>((face->size->metrics.ascender + 32) >> 6);
        cache.line_height =
            static_cast<Int32>((face->size->metrics.ascender - face->size->metrics.descender + 32) >> 6);
        return cache;
    }

    const Glyph& GlyphOf(SizeCache& cache, char32_t cp, bool draw) {
        if (cp < cache.latin.size()) {
            const Glyph*& held = draw ? cache.latin[cp] : cache.latin_measured[cp];
            if (!held) held = &FindGlyph(cache, cp, draw);
            return *held;
        }
        return FindGlyph(cache, cp, draw);
    }

    // The first face of the fallback list that draws the code point, chosen once per code point.
    Impl* Fallback(char32_t cp) {
        if (const auto it = fallback_of.find(cp); it != fallback_of.end()) return it->second;
        Impl* chosen = nullptr;
        fallbacks->FaceFor(cp, [&](const FallbackFace& candidate) {
            const FaceRaster* raster = OpenFace(candidate.file, candidate.face_index);
            if (!raster || raster->impl_ == this || FT_Get_Char_Index(raster->impl_->face, cp) == 0) {
                return false;
            }
            chosen = raster->impl_;
            return true;
        });
        if (fallback_of.size() >= kFallbackCacheLimit) fallback_of.clear();
        fallback_of.emplace(cp, chosen);
        return chosen;
    }

    // The face's own glyph; for a code point the face lacks, a fallback face's at the same size on the same
    // baseline; when no face holds it, the face's missing-glyph box.
    const Glyph& FindGlyph(SizeCache& cache, char32_t cp, bool draw) {
        auto [it, added] = cache.glyphs.try_emplace(cp);
        Glyph& glyph = it->second;
        if (!added && (glyph.drawn || !draw)) return glyph;
        FT_Face from = face;
        FT_UInt index = FT_Get_Char_Index(face, cp);
        if (index == 0) {
            if (Impl* fallback = Fallback(cp)) {
                fallback->Size(cache.key);
                from = fallback->face;
                index = FT_Get_Char_Index(from, cp);
            } else {
                glyph.missing = true;
            }
        }
        if (FT_Load_Glyph(from, index, FT_LOAD_NO_HINTING | (draw ? FT_LOAD_RENDER : 0)) == 0) {
            const FT_GlyphSlot slot = from->glyph;
            glyph.advance = slot->advance.x;
            if (draw) {
                glyph.left = slot->bitmap_left;
                glyph.top = slot->bitmap_top;
                if (slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && slot->bitmap.width > 0 &&
                    slot->bitmap.rows > 0) {
                    KeepCoverage(slot->bitmap, glyph);
                }
            }
        }
        glyph.drawn = draw;
        return glyph;
    }

    // The kerning at the cache's size (the face's current one), for a face that has kerning. A pair kept
    // with the others while the size was only measured moves to the table once there is one.
    long Kerning(SizeCache& cache, char32_t a, char32_t b) {
        const bool table = a < 256 && b < 256 && !cache.latin_kerning.empty();
        if (table) {
            if (const std::int16_t held = cache.latin_kerning[(a << 8) | b]; held != kNoKerning) return held;
        }
        const std::uint64_t key = (std::uint64_t(a) << 32) | b;
        const auto it = cache.kerning.find(key);
        const bool kept = it != cache.kerning.end();
        long value = 0;
        if (kept) {
            value = it->second;
        } else {
            // No kerning with a glyph the face lacks (drawn by a fallback face or as the box).
            const FT_UInt first = FT_Get_Char_Index(face, a), second = FT_Get_Char_Index(face, b);
            FT_Vector delta{};
            if (first != 0 && second != 0) FT_Get_Kerning(face, first, second, FT_KERNING_UNFITTED, &delta);
            value = delta.x;
        }
        if (table && value > kNoKerning && value <= std::numeric_limits<std::int16_t>::max()) {
            cache.latin_kerning[(a << 8) | b] = static_cast<std::int16_t>(value);
        } else if (!kept) {
            if (cache.kerning.size() >= kKerningCacheLimit) cache.kerning.clear();
            cache.kerning.emplace(key, value);
        }
        return value;
    }
};

namespace {

std::mutex g_mutex;
FT_Library g_library = nullptr;
std::map<std::pair<std::string, Int32>, std::unique_ptr<FaceRaster>> g_faces;

FaceRaster* OpenFace(const std::string& file, Int32 face_index) {
    const auto key = std::make_pair(file, face_index);
    if (auto it = g_faces.find(key); it != g_faces.end()) return it->second.get();
    if (!g_library && FT_Init_FreeType(&g_library) != 0) return nullptr;
    FT_Face face = nullptr;
    if (file.empty() || face_index < 0 || FT_New_Face(g_library, file.c_str(), face_index, &face) != 0) {
        return nullptr;
    }
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    auto* impl = new FaceRaster::Impl;
    impl->face = face;
    impl->fallbacks = std::make_unique<FallbackFaces>(file, face_index);
    return g_faces.emplace(key, std::make_unique<FaceRaster>(impl)).first->second.get();
}

}  // namespace

FaceRaster::~FaceRaster() {
    FT_Done_Face(impl_->face);
    delete impl_;
}

FaceRaster* FaceRaster::Get(const std::string& file, Int32 face_index) {
    std::lock_guard lock(g_mutex);
    return OpenFace(file, face_index);
}

Int32 FaceRaster::TextWidth(std::string_view utf8, Float pixel_size) {
    return Render(utf8, pixel_size, 0, 0, nullptr);
}

Int32 FaceRaster::Ascent(Float pixel_size) {
    std::lock_guard lock(g_mutex);
    return impl_->Size(SizeKey(pixel_size)).ascent;
}

Int32 FaceRaster::LineHeight(Float pixel_size) {
    std::lock_guard lock(g_mutex);
    return impl_->Size(SizeKey(pixel_size)).line_height;
}

namespace {

// The pen through the text, each glyph with pixels placed on `run` when kPlace, and their box kept in
// `box` (left > right when none has pixels); answers the pen's end.
template <bool kPlace>
long LayOut(FaceRaster::Impl& impl, SizeCache& cache, std::string_view utf8, Int32 x, Int32 baseline,
            GlyphRun* run, TextLayout* box) {
    const bool kerns = FT_HAS_KERNING(impl.face);
    if (kPlace && kerns && cache.latin_kerning.empty()) cache.latin_kerning.assign(256 * 256, kNoKerning);
    const std::int16_t* const latin_kerning =
        cache.latin_kerning.empty() ? nullptr : cache.latin_kerning.data();
    const std::array<const Glyph*, 256>& latin = kPlace ? cache.latin : cache.latin_measured;
    long pen = 0;
    char32_t previous = 0;
    bool pair = false;  // a glyph before this one, with kerning to apply
    // The run's box, kept here.
    Int32 left = std::numeric_limits<Int32>::max(), top = left;
    Int32 right = std::numeric_limits<Int32>::min(), bottom = right;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        char32_t cp = byte;
        if (byte < 0x80) {
            ++i;
        } else {
            // A copy of the index for the decoder, so that the loop's own stays in a register.
            std::size_t at = i;
            cp = NextCodePoint(utf8, at);
            i = at;
        }
        if (pair) {
            const std::int16_t held =
                (previous | cp) < 256 && latin_kerning ? latin_kerning[(previous << 8) | cp] : kNoKerning;
            pen += held != kNoKerning ? held : impl.Kerning(cache, previous, cp);
        }
        const Glyph* held = cp < 256 ? latin[cp] : nullptr;
        const Glyph& glyph = held ? *held : impl.GlyphOf(cache, cp, kPlace);
        if (kPlace && glyph.missing) [[unlikely]] {
            NoteMissingGlyph(cp, utf8);
            box->missing.push_back(cp);
        }
        if (kPlace && glyph.image.rows > 0) {
            const Int32 gx = x + static_cast<Int32>((pen + 32) >> 6) + glyph.left, gy = baseline - glyph.top;
            run->Place(gx, gy, glyph.image);
            left = std::min(left, gx);
            top = std::min(top, gy);
            right = std::max(right, gx + glyph.image.width - 1);
            bottom = std::max(bottom, gy + glyph.image.rows - 1);
        }
        pen += glyph.advance;
        previous = cp;
        pair = kerns;
    }
    if (kPlace && left <= right) {
        run->Extend(left, top, right, bottom);
        box->left = left;
        box->top = top;
        box->right = right;
        box->bottom = bottom;
    }
    return pen;
}

// Draws the text from its layout at this size; a text drawn for the second time is laid out and kept.
long PlaceText(FaceRaster::Impl& impl, SizeCache& cache, std::string_view utf8, Int32 x, Int32 baseline,
               GlyphRun& run) {
    const bool kept = utf8.size() <= kLayoutTextLimit;
    const std::size_t hash = kept ? TextHash(utf8) : 0;
    const auto held = kept ? cache.layouts.find(hash) : cache.layouts.end();
    if (held != cache.layouts.end() && held->second.text == utf8) {
        const TextLayout& layout = held->second;
        for (const char32_t missing : layout.missing) NoteMissingGlyph(missing, utf8);
        if (layout.left <= layout.right) {
            run.PlaceMoved(layout.glyphs, x, baseline);
            run.Extend(x + layout.left, baseline + layout.top, x + layout.right, baseline + layout.bottom);
        }
        return layout.pen;
    }
    const std::size_t first = run.Glyphs().size();
    TextLayout layout;
    layout.pen = LayOut<true>(impl, cache, utf8, x, baseline, &run, &layout);
    if (!kept) return layout.pen;
    if (cache.drawn_once.empty()) cache.drawn_once.assign(kDrawnOnceSlots, 0);
    std::size_t& slot = cache.drawn_once[(hash >> 1) % kDrawnOnceSlots];
    if (slot != hash) {
        slot = hash;
        return layout.pen;
    }
    slot = 0;
    if (layout.left <= layout.right) {
        layout.left -= x;
        layout.right -= x;
        layout.top -= baseline;
        layout.bottom -= baseline;
        layout.glyphs.assign(run.Glyphs().begin() + std::ptrdiff_t(first), run.Glyphs().end());
        for (GlyphRun::Placed& glyph : layout.glyphs) {
            glyph.x -= x;
            glyph.y -= baseline;
        }
        MarkGlyphsAlone(layout.glyphs);
    }
    const std::size_t bytes = sizeof(TextLayout) + utf8.size() +
                              layout.glyphs.size() * sizeof(GlyphRun::Placed) +
                              layout.missing.size() * sizeof(char32_t);
    if (cache.layout_bytes + bytes > kLayoutByteLimit) {
        cache.layouts.clear();
        cache.layout_bytes = 0;
    }
    cache.layout_bytes += bytes;
    const long pen = layout.pen;
    layout.text = utf8;
    // A text whose hash another one holds replaces it.
    cache.layouts.insert_or_assign(hash, std::move(layout));
    return pen;
}

}  // namespace

Int32 FaceRaster::Render(std::string_view utf8, Float pixel_size, Int32 x, Int32 y, GlyphRun* run) {
    std::lock_guard lock(g_mutex);
    SizeCache& cache = impl_->Size(SizeKey(pixel_size));
    const Int32 baseline = y + cache.ascent;
    const long pen = run ? PlaceText(*impl_, cache, utf8, x, baseline, *run)
                         : LayOut<false>(*impl_, cache, utf8, x, baseline, nullptr, nullptr);
    return static_cast<Int32>((pen + 32) >> 6);
}

}  // namespace cinema::detail
