/*
 * Reads TrueType files and turns UTF-8 text into widths and rows of pixel coverage through
 * stb_truetype. TextWidth and Render decode the text to code points, then move a fractional pen
 * along by advance plus kerning, so a measured width agrees with what is drawn. Advances, kerning
 * pairs and rasterised glyphs are cached per face under one lock, which those two methods take for
 * their whole run. A face has to have loaded properly before it is measured or drawn with, and the
 * shared faces are handed out only when it has.
 */
#include "font.h"

#include <stb_truetype.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include "host/module.h"
#include "missing_glyph_note.h"

namespace cinema::detail {

namespace {

constexpr const char* kSystemFontFolder = "/usr/share/fonts/truetype/dejavu";

std::vector<unsigned char> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// The lead byte gives the number of continuation bytes, each of which adds six bits: E2 82 AC
// starts as 0x02, becomes 0x82, then 0x20AC. A malformed or cut-off sequence moves i by one byte
// only, so decoding resumes at the very next byte and still always advances.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    const auto c = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t cp = c;
    if (c >= 0xF0 && c < 0xF8) {
        extra = 3;
        cp = c & 0x07;
    } else if (c >= 0xE0 && c < 0xF0) {
        extra = 2;
        cp = c & 0x0F;
    } else if (c >= 0xC0 && c < 0xE0) {
        extra = 1;
        cp = c & 0x1F;
    } else if (c >= 0x80) {
        extra = -1;  // a stray continuation byte or an invalid lead byte
    }
    // The test for a negative count has to come first; the second half then makes sure that the
    // last continuation byte lies inside the text before the loop reads it.
    bool ok = extra >= 0 && i + extra < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) ok = false;
        cp = (cp << 6) | (next & 0x3F);
    }
    if (!ok) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

std::vector<char32_t> DecodeUtf8(std::string_view text) {
    std::vector<char32_t> out;
    // Each call consumes at least one byte, so there are never more code points than bytes and the
    // vector does not grow again.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) out.push_back(NextCodePoint(text, i));
    return out;
}

namespace {

// Entries each cache keeps; it starts again beyond them.
constexpr std::size_t kFontCacheLimit = 1 << 14;

// A glyph's coverage at a scale and sub-pixel shift: its box relative to the pen and its pixels.
struct GlyphPixels {
    int x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<unsigned char> coverage;
    bool missing = false;  // the face lacks the code point: its missing-glyph box
};

// Scale and shift are compared as bit patterns, so a glyph is reused only at exactly the same size
// and sub-pixel position.
struct GlyphKey {
    char32_t cp;
    std::uint32_t scale;  // the float's bits
    std::uint32_t shift;
    bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& k) const {
        // The shifted fields overlap in the 64 bits, so different keys may hash alike; the key's
        // equality tells them apart.
        return std::hash<std::uint64_t>()((std::uint64_t(k.cp) << 40) ^ (std::uint64_t(k.scale) << 16) ^
                                          k.shift);
    }
};

// Drops the whole map at 16384 entries rather than choosing one to evict. It has to run before the
// insertion, or it could throw away the entry just added, and it invalidates references into the
// map.
template <typename Map>
void MakeRoom(Map& map) {
    if (map.size() >= kFontCacheLimit) map.clear();
}

}  // namespace

// The face, with what its lookups answered so far (in font units, or pixels at a scale and shift).
struct Font::Impl {
    // Holds a pointer into the Font's data_ rather than a copy, so those bytes must stay unchanged
    // and in place as long as the face is used.
    stbtt_fontinfo info;
    // Guards the three maps. Advance, Kerning and Glyph do not take it themselves; their caller
    // must already hold it.
    std::mutex lock;
    std::unordered_map<char32_t, int> advances;
    std::unordered_map<std::uint64_t, int> kerning;
    std::unordered_map<GlyphKey, GlyphPixels, GlyphKeyHash> glyphs;

    int Advance(char32_t cp) {
        if (auto it = advances.find(cp); it != advances.end()) return it->second;
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, static_cast<int>(cp), &advance, &bearing);
        MakeRoom(advances);
        advances.emplace(cp, advance);
        return advance;
    }

    int Kerning(char32_t a, char32_t b) {
        // The order of the pair matters, so the left code point fills the high half: 0x41 then
        // 0x56 gives 0x4100000056.
        const std::uint64_t key = (std::uint64_t(a) << 32) | b;
        if (auto it = kerning.find(key); it != kerning.end()) return it->second;
        const int k = stbtt_GetCodepointKernAdvance(&info, static_cast<int>(a), static_cast<int>(b));
        MakeRoom(kerning);
        kerning.emplace(key, k);
        return k;
    }

    // The returned reference points into the cache and is good until the next call, which may
    // clear the map.
    const GlyphPixels& Glyph(char32_t cp, float scale, float shift) {
        const GlyphKey key{cp, std::bit_cast<std::uint32_t>(scale), std::bit_cast<std::uint32_t>(shift)};
        if (auto it = glyphs.find(key); it != glyphs.end()) return it->second;
        GlyphPixels g;
        int x1 = 0, y1 = 0;
        const int c = static_cast<int>(cp);
        g.missing = stbtt_FindGlyphIndex(&info, c) == 0;
        stbtt_GetCodepointBitmapBoxSubpixel(&info, c, scale, scale, shift, 0, &g.x0, &g.y0, &x1, &y1);
        g.w = x1 - g.x0;
        g.h = y1 - g.y0;
        // A glyph without ink, such as a space, has an empty box; it is cached with no coverage
        // and Render skips it.
        if (g.w > 0 && g.h > 0) {
            g.coverage.assign(static_cast<std::size_t>(g.w) * g.h, 0);
            stbtt_MakeCodepointBitmapSubpixel(&info, g.coverage.data(), g.w, g.h, g.w, scale, scale, shift, 0,
                                              c);
        }
        MakeRoom(glyphs);
        return glyphs.emplace(key, std::move(g)).first->second;
    }
};

Font::Font(std::vector<unsigned char> data) : data_(std::move(data)), impl_(std::make_unique<Impl>()) {
    // The emptiness test comes first so that stb_truetype never reads from an empty buffer.
    valid_ = !data_.empty() &&
             stbtt_InitFont(&impl_->info, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0));
}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
Font::~Font() = default;

namespace {

// The face from the plugin's "res/fonts", else from the system's font folder; kept for the life of the
// process. Null when neither reads.
const Font* LoadBundled(const char* name) {
    std::vector<std::filesystem::path> candidates;
    const Filename plugin = GeGetPluginPath();
    if (plugin.IsPopulated()) candidates.push_back(plugin.ToPath() / "res" / "fonts" / name);
    candidates.push_back(std::filesystem::path(kSystemFontFolder) / name);
    for (const auto& path : candidates) {
        // An unreadable file yields no bytes and hence an invalid face, so a missing file and an
        // unusable one both lead on to the next candidate.
        auto* f = new Font(ReadFile(path));
        if (f->IsValid()) return f;
        delete f;
    }
    return nullptr;
}

}  // namespace

const Font* Font::Default() {
    // Initialised once, even with several threads calling; a null result is kept too, so a failed
    // load is not tried again.
    static const Font* font = LoadBundled("DejaVuSans.ttf");
    return font;
}

const Font* Font::Bold() {
    static const Font* font = LoadBundled("DejaVuSans-Bold.ttf");
    return font;
}

FontMetrics Font::Metrics(Float pixel_height) const {
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&impl_->info, &ascent, &descent, &gap);
    const float scale = stbtt_ScaleForPixelHeight(&impl_->info, static_cast<float>(pixel_height));
    FontMetrics m;
    m.ascent = static_cast<Int32>(std::lround(ascent * scale));
    // The descent is negative below the baseline, so subtracting it adds its depth: ascent 1600
    // and descent -400 at 20 pixels give scale 0.01, an ascent of 16 and a line height of 20.
    m.line_height = static_cast<Int32>(std::lround((ascent - descent) * scale));
    return m;
}

Int32 Font::TextWidth(std::string_view utf8, Float pixel_height) const {
    const float scale = stbtt_ScaleForPixelHeight(&impl_->info, static_cast<float>(pixel_height));
    const auto cps = DecodeUtf8(utf8);
    std::lock_guard guard(impl_->lock);
    float pen = 0;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        pen += impl_->Advance(cps[i]) * scale;
        if (i + 1 < cps.size()) pen += scale * impl_->Kerning(cps[i], cps[i + 1]);
    }
    // Rounded once at the end, so that errors do not add up: three advances of 5.4 give 16, where
    // rounding each would give 15.
    return static_cast<Int32>(std::lround(pen));
}

void Font::Render(std::string_view utf8, Float pixel_height, Int32 x, Int32 y, const CoverageRow& row) const {
    const float scale = stbtt_ScaleForPixelHeight(&impl_->info, static_cast<float>(pixel_height));
    const Int32 baseline = y + Metrics(pixel_height).ascent;
    const auto cps = DecodeUtf8(utf8);
    // Held while `row` is called, so the callback must not measure or draw with this same face.
    std::lock_guard guard(impl_->lock);
    float pen = 0;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        // Floor keeps the shift from 0 up to 1 even for a negative pen: -0.25 splits into column
        // -1 and shift 0.75, and 12.75 into 12 and 0.75.
        const float shift = pen - std::floor(pen);
        const GlyphPixels& g = impl_->Glyph(cps[i], scale, shift);
        if (g.missing) NoteMissingGlyph(cps[i], utf8);
        if (g.w > 0 && g.h > 0) {
            const Int32 gx = x + static_cast<Int32>(std::floor(pen)) + g.x0;
            const Int32 gy = baseline + g.y0;
            for (int j = 0; j < g.h; ++j)
                row(gx, gy + j, &g.coverage[static_cast<std::size_t>(j) * g.w], g.w);
        }
        pen += impl_->Advance(cps[i]) * scale;
        if (i + 1 < cps.size()) pen += scale * impl_->Kerning(cps[i], cps[i + 1]);
    }
}

}  // namespace cinema::detail
