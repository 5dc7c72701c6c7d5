#include "glyph_run.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "coverage_blend.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#define HALYX_RUN_SSE2 1
#endif

namespace cinema::detail {

void GlyphRun::Clear() {
    glyphs_.clear();
    later_.clear();
    left_ = top_ = std::numeric_limits<Int32>::max();
    right_ = bottom_ = std::numeric_limits<Int32>::min();
}

bool GlyphRun::Compose(Int64 max_pixels) {
    later_.clear();
    if (glyphs_.empty()) return true;
    origin_ = left_ - (((left_ % 16) + 16) % 16);
    // Room for the blend's padding after the right edge, read from the left edge.
    const Int64 columns = Int64(right_) - origin_ + 1 + 16 + Int64(kCoveragePadding);
    const Int64 rows = Int64(bottom_) - top_ + 1;
    if (columns * rows > max_pixels) return false;
    pitch_ = static_cast<std::size_t>((columns + 15) / 16 * 16);
    // The buffer stays zero outside what a composing used, and a blend that clears leaves it all zero.
    if (!clean_) std::memset(buffer_.data(), 0, used_);
    used_ = pitch_ * static_cast<std::size_t>(rows);
    if (buffer_.size() < used_) buffer_.resize(used_, 0);
    clean_ = false;
    Merge();
    return true;
}

namespace {

#ifdef HALYX_RUN_SSE2
inline __m128i Load16(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
inline void Store16(std::uint8_t* at, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
}
#endif

// Lays the glyph's coverage `from` (16 pixels) over the buffer's block `to`; answers the pixels, as bits,
// that both cover (the buffer keeps its own there).
inline std::uint32_t Lay(const std::uint8_t* from, std::uint8_t* to) {
#ifdef HALYX_RUN_SSE2
    const __m128i g = Load16(from);
    const __m128i held = Load16(to);
    const __m128i zero = _mm_setzero_si128();
    const __m128i empty = _mm_cmpeq_epi8(held, zero);
    Store16(to, _mm_or_si128(held, _mm_and_si128(g, empty)));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(g, zero), empty))) ^
           0xFFFFu;
#else
    std::uint32_t both = 0;
    for (int i = 0; i < 16; ++i) {
        if (to[i] == 0) {
            to[i] = from[i];
        } else if (from[i] != 0) {
            both |= 1u << i;
        }
    }
    return both;
#endif
}

// The same where the buffer is empty under the glyph's pixels.
inline void LayApart(const std::uint8_t* from, std::uint8_t* to) {
#ifdef HALYX_RUN_SSE2
    Store16(to, _mm_or_si128(Load16(to), Load16(from)));
#else
    for (int i = 0; i < 16; ++i) to[i] |= from[i];
#endif
}

// Lays each of a glyph's rows with `lay`, two rows a step.
template <typename Lay>
inline void ForRows(Int32 rows, const std::uint8_t* from, std::size_t stride, std::uint8_t* to,
                    std::size_t pitch, Lay lay) {
    if (rows & 1) {
        lay(from, to);
        from += stride;
        to += pitch;
    }
    for (Int32 n = rows >> 1; n > 0; --n, from += 2 * stride, to += 2 * pitch) {
        lay(from, to);
        lay(from + stride, to + pitch);
    }
}

}  // namespace

// Glyph by glyph, each row lands on the buffer's 16-pixel blocks, read from the glyph's row shifted by its
// place in the first block (the zeros around the row fill the rest). A glyph right of every earlier
// glyph's box cannot meet their coverage.
void GlyphRun::Merge() {
    Int32 reach = std::numeric_limits<Int32>::min();  // the rightmost column of the boxes so far
    // Locals: the buffer's stores may alias the members.
    std::uint8_t* const buffer = buffer_.data();
    const std::size_t pitch = pitch_;
    // The buffer's offset of column 0 on row 0 (the origin is a multiple of 16, so each glyph's first
    // block starts on its own column rounded down to one).
    const std::ptrdiff_t zero = -(std::ptrdiff_t(top_) * std::ptrdiff_t(pitch) + origin_);
    const Placed* const end = glyphs_.data() + glyphs_.size();
    for (const Placed* placed = glyphs_.data(); placed != end; ++placed) {
        const Placed& glyph = *placed;
        const GlyphImage image = *glyph.image;
        const Int32 shift = glyph.x & 15;
        const Int32 block = glyph.x - shift;
        const Int32 blocks = static_cast<Int32>(static_cast<std::uint32_t>(shift + image.width + 15) >> 4);
        const std::uint8_t* from = image.coverage - shift;
        std::uint8_t* to = buffer + (zero + std::ptrdiff_t(glyph.y) * std::ptrdiff_t(pitch) + block);
        const std::size_t stride = std::size_t(image.stride);
        const Int32 rows = image.rows;
        const bool apart = glyph.x > reach;
        // The first block holds no earlier glyph's pixels when the boxes so far end left of it.
        const bool fresh = reach < block;
        // The later blocks hold none when the boxes so far end in the first.
        const bool first_only = reach < block + 16;
        reach = std::max(reach, glyph.x + image.width - 1);
        if ((apart || glyph.alone) && blocks <= 2) {
            // No pixel both cover: the glyph's rows are laid over the buffer's, or copied into blocks the
            // earlier boxes do not reach (a glyph right of them all reaches only its first block with them).
            if (blocks == 1) {
                if (fresh) {
                    ForRows(rows, from, stride, to, pitch,
                            [](const std::uint8_t* f, std::uint8_t* t) { std::memcpy(t, f, 16); });
                } else {
                    ForRows(rows, from, stride, to, pitch, LayApart);
                }
            } else if (fresh) {
                ForRows(rows, from, stride, to, pitch,
                        [](const std::uint8_t* f, std::uint8_t* t) { std::memcpy(t, f, 32); });
            } else if (first_only) {
                ForRows(rows, from, stride, to, pitch, [](const std::uint8_t* f, std::uint8_t* t) {
                    LayApart(f, t);
                    std::memcpy(t + 16, f + 16, 16);
                });
            } else {
                ForRows(rows, from, stride, to, pitch, [](const std::uint8_t* f, std::uint8_t* t) {
                    LayApart(f, t);
                    LayApart(f + 16, t + 16);
                });
            }
            continue;
        }
        MergeMeeting(glyph, from, to, blocks, first_only);
    }
}

// A glyph that meets earlier glyphs' boxes, kept apart from the common case so that its loop stays lean.
void GlyphRun::MergeMeeting(const Placed& glyph, const std::uint8_t* from, std::uint8_t* to, Int32 blocks,
                            bool first_only) {
    const std::size_t pitch = pitch_;
    const std::size_t stride = std::size_t(glyph.image->stride);
    const Int32 rows = glyph.image->rows;
    const auto lay_first = [this](const std::uint8_t* f, std::uint8_t* t) {
        if (const std::uint32_t both = Lay(f, t)) Keep(both, f, t);
    };
    if (first_only && blocks == 1) {
        ForRows(rows, from, stride, to, pitch, lay_first);
    } else if (first_only && blocks == 2) {
        // Met in the first block only: the second, untouched, takes the glyph's as they are.
        ForRows(rows, from, stride, to, pitch, [&lay_first](const std::uint8_t* f, std::uint8_t* t) {
            lay_first(f, t);
            std::memcpy(t + 16, f + 16, 16);
        });
    } else {
        // Two blocks always (the rows' zeros reach that far), more for a wide glyph.
        ForRows(rows, from, stride, to, pitch, [this, blocks](const std::uint8_t* f, std::uint8_t* t) {
            const std::uint32_t both = Lay(f, t) | (Lay(f + 16, t + 16) << 16);
            for (Int32 k = 2; k < blocks; ++k) {
                if (const std::uint32_t more = Lay(f + 16 * k, t + 16 * k))
                    Keep(more, f + 16 * k, t + 16 * k);
            }
            if (both) Keep(both, f, t);
        });
    }
}

void GlyphRun::Keep(std::uint32_t both, const std::uint8_t* from, const std::uint8_t* to) {
    const auto at = static_cast<std::size_t>(to - buffer_.data());
    const Int32 x = origin_ + static_cast<Int32>(at % pitch_), y = top_ + static_cast<Int32>(at / pitch_);
    while (both) {
        const int i = __builtin_ctz(both);
        both &= both - 1;
        later_.push_back({x + i, y, from[i]});
    }
}

namespace {

// Whether a pixel has ink in both glyphs.
bool ShareInk(const GlyphRun::Placed& a, const GlyphRun::Placed& b) {
    const GlyphImage& ia = *a.image;
    const GlyphImage& ib = *b.image;
    const Int32 x1 = std::max(a.x, b.x), x2 = std::min(a.x + ia.width, b.x + ib.width);
    const Int32 y1 = std::max(a.y, b.y), y2 = std::min(a.y + ia.rows, b.y + ib.rows);
    if (x1 >= x2 || y1 >= y2) return false;
    for (Int32 y = y1; y < y2; ++y) {
        const std::uint8_t* ra = ia.coverage + std::size_t(y - a.y) * ia.stride;
        const std::uint8_t* rb = ib.coverage + std::size_t(y - b.y) * ib.stride;
        for (Int32 x = x1; x < x2; ++x) {
            if (ra[x - a.x] != 0 && rb[x - b.x] != 0) return true;
        }
    }
    return false;
}

}  // namespace

void MarkGlyphsAlone(std::vector<GlyphRun::Placed>& glyphs) {
    // Earlier glyphs are compared from the nearest back, while any of them still reaches the glyph's left
    // column; past a window of them, the glyph is left unmarked.
    constexpr std::size_t kWindow = 16;
    std::vector<Int32> reach(glyphs.size());  // the rightmost column of glyphs 0 to k
    for (std::size_t k = 0; k < glyphs.size(); ++k) {
        const Int32 right = glyphs[k].x + glyphs[k].image->width - 1;
        reach[k] = k == 0 ? right : std::max(reach[k - 1], right);
    }
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        GlyphRun::Placed& glyph = glyphs[i];
        glyph.alone = true;
        for (std::size_t j = i; glyph.alone && j > 0 && reach[j - 1] >= glyph.x; --j) {
            glyph.alone = i - j < kWindow && !ShareInk(glyphs[j - 1], glyph);
        }
    }
}

}  // namespace cinema::detail
