/*
 * Turns a line of UTF-8 text into a buffer of 8-bit glyph coverage with an optional halo, and
 * blends such a buffer into RGBA pixels. RenderTextCoverage decodes the text, picks a pixel size,
 * shrinks it to fit the target and the memory limit, draws the glyphs with stb_truetype and places
 * the result by its ink rather than by its buffer. AddTextHalo derives the halo from the finished
 * coverage through an exact distance transform, whose lines are shared out among threads.
 * BlitCoverageRgba takes the result as it stands and draws the halo before the text.
 */
#include "image/text_raster.h"

#include <stb_truetype.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

namespace common_ketra {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Lines of a distance pass a thread takes at a time, and the fewest lines worth a second thread.
constexpr int kLinesPerTake = 16;
constexpr int kLinesPerThread = 64;
constexpr unsigned kMaxHaloThreads = 8;

// Runs line(i, scratch) for every i in [0, n) on this thread and a few more, each thread with its own
// scratch (made by `make`); the lines are independent, so the result does not depend on who runs which.
template <class Make, class Line>
void ForEachLine(int n, Make make, Line line) {
    // First line not yet taken. Each fetch_add claims a separate run of lines, so no line is done
    // twice, and a thread stops once its claim starts at or beyond n.
    std::atomic<int> next{0};
    const auto run = [&] {
        // Made once per thread and reused for each line it takes, which avoids an allocation per
        // line.
        auto scratch = make();
        for (int first; (first = next.fetch_add(kLinesPerTake)) < n;) {
            for (int i = first; i < std::min(n, first + kLinesPerTake); ++i) line(i, scratch);
        }
    };
    // hardware_concurrency may return 0 when the count is unknown; the calling thread counts as
    // one in any case.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // The calling thread is taken off the total: 200 lines give 200 / 64 + 1 = 4 threads, so at
    // most 3 helpers, and fewer than 64 lines give none.
    const auto helpers = static_cast<unsigned>(
        std::min<unsigned>({cores, kMaxHaloThreads, static_cast<unsigned>(n / kLinesPerThread + 1)}) - 1);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(run);
        } catch (const std::system_error&) {
            break;  // this thread takes the lines left
        }
    }
    run();
    // The helpers use `next` and `run` by reference, so they must end before this returns. Joining
    // also makes their writes visible to the caller, which the row pass needs after the column
    // pass.
    for (std::thread& t : threads) t.join();
}

// stb_truetype keeps the offsets of the two kerning tables here, 0 for a table the font lacks;
// without either, the lookup per glyph pair can be skipped.
bool HasKerning(const stbtt_fontinfo& font) {
    return font.kern != 0 || font.gpos != 0;
}

// Exact squared distance to the nearest site along one line (read with a stride, written to d contiguously)
// (lower envelope of parabolas); samples at +infinity are not sites, and a line without a site stays
// +infinity.
void DistanceTransform1D(const float* f, int n, int stride, float* d, std::vector<int>& v,
                         std::vector<double>& z) {
    // Index of the last parabola on the envelope, -1 while no site has been found. Parabola i
    // belongs to the site v[i] and is the lowest from z[i] to z[i + 1], so z needs one entry more
    // than the line has samples.
    int k = -1;
    for (int q = 0; q < n; ++q) {
        const float fq = f[q * stride];
        if (!(fq < kInf)) continue;
        if (k < 0) {
            k = 0;
            v[0] = q;
            z[0] = -std::numeric_limits<double>::infinity();
            z[1] = std::numeric_limits<double>::infinity();
            continue;
        }
        // Where the parabola of q crosses that of an earlier site p. Two sites of value 0 at 0 and
        // 4 meet at 16 / 8 = 2, halfway. Doubles keep the squares of large positions exact.
        const auto meet = [&](int p) {
            return ((double(fq) + double(q) * q) - (double(f[p * stride]) + double(p) * p)) / (2.0 * (q - p));
        };
        // If the new parabola gets below the last one no later than where that one's stretch
        // starts, the last one is nowhere the lowest and is dropped.
        double s = meet(v[k]);
        while (s <= z[k]) s = meet(v[--k]);  // z[0] is -infinity, so k stays >= 0
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = std::numeric_limits<double>::infinity();
    }
    if (k < 0) {
        for (int q = 0; q < n; ++q) d[q] = kInf;
        return;
    }
    // The second sweep reads f again at the sites, so d must not overlap f. Both q and the
    // boundaries rise, so j only moves forward and the whole line takes linear time.
    int j = 0;
    for (int q = 0; q < n; ++q) {
        while (z[j + 1] < q) ++j;
        const double dq = double(q) - v[j];
        d[q] = static_cast<float>(dq * dq + f[v[j] * stride]);
    }
}

// Font measures of one layout at a pixel size.
struct LineLayout {
    // The halo radius may be fractional; the margin is that radius rounded up to whole pixels and
    // is kept free on each side of the buffer.
    double radius = 0.0;
    int margin = 0;
    float scale = 0.0f;
    std::int64_t bufferWidth = 0;
    std::int64_t bufferHeight = 0;
};

}  // namespace

// Decodes at most one code point and moves `at` past it. False means the text is finished, either
// at its end or because fewer bytes remain than the lead byte calls for. True with `produced`
// false means that a byte was skipped and `codePoint` was left alone. Each true return advances
// `at`, so a loop over this ends.
bool DecodeTextStep(std::string_view text, std::size_t& at, std::uint32_t& codePoint, bool& produced) {
    const std::size_t n = text.size();
    produced = false;
    if (at >= n) return false;
    const auto lead = static_cast<std::uint8_t>(text[at]);
    if (lead < 0x80) {
        codePoint = lead;
        produced = true;
        ++at;
        return true;
    }
    std::size_t len = 4;
    // The lead byte gives the length and the top bits, and each following byte adds six more: E2
    // 82 AC starts with 2, becomes 130 and then 8364, which is U+20AC.
    std::uint32_t cp = lead & 0x07u;
    if (lead <= 0xDF) {
        len = 2;
        cp = lead & 0x1Fu;
    } else if (lead <= 0xEF) {
        len = 3;
        cp = lead & 0x0Fu;
    }
    if (at + len - 1 >= n) return false;
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<std::uint8_t>(text[at + k]);
        if ((c & 0xC0u) != 0x80u) {
            // Only the lead byte is skipped, so the byte that broke the sequence gets its own turn
            // as a lead.
            ++at;
            return true;
        }
        cp = (cp << 6) | (c & 0x3Fu);
    }
    codePoint = cp;
    produced = true;
    at += len;
    return true;
}

std::vector<std::uint32_t> DecodeTextCodePoints(std::string_view text) {
    std::vector<std::uint32_t> out;
    std::size_t at = 0;
    std::uint32_t cp = 0;
    bool produced = false;
    while (DecodeTextStep(text, at, cp, produced)) {
        if (produced) out.push_back(cp);
    }
    return out;
}

// Sums the advances, plus the kerning between neighbours, in font units times `scale`. This is the
// distance the pen travels, not the width of the ink, which can reach past it on either side.
double MeasureText(const stbtt_fontinfo& font, const std::vector<std::uint32_t>& codePoints, double scale) {
    double total = 0.0;
    const bool kerning = HasKerning(font);
    // No glyph precedes the first one, so it gets no kerning.
    int previous = -1;
    for (const std::uint32_t cp : codePoints) {
        const int glyph = stbtt_FindGlyphIndex(&font, static_cast<int>(cp));
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&font, glyph, &advance, &bearing);
        total += advance * scale;
        if (previous >= 0 && kerning) total += stbtt_GetGlyphKernAdvance(&font, previous, glyph) * scale;
        previous = glyph;
    }
    return total;
}

// `ok` is set only at the very end, so each early return hands back a result without it: unusable
// input, a font that cannot be read, text without ink, or a buffer over the limit.
TextCoverage RenderTextCoverage(const TextStyle& style, std::int32_t targetWidth, std::int32_t targetHeight,
                                const std::uint8_t* fontBytes, std::int32_t fontByteCount) {
    TextCoverage result;
    if (style.text.empty() || targetWidth < 1 || targetHeight < 1 || fontByteCount < 1 || !fontBytes ||
        !(style.opacity > 0.0))
        return result;
    stbtt_fontinfo font;
    const int offset = stbtt_GetFontOffsetForIndex(fontBytes, 0);
    if (offset < 0 || offset >= fontByteCount || !stbtt_InitFont(&font, fontBytes, offset)) return result;

    const std::vector<std::uint32_t> codePoints = DecodeTextCodePoints(style.text);
    if (codePoints.empty()) return result;
    std::vector<int> glyphs;
    glyphs.reserve(codePoints.size());
    for (const std::uint32_t cp : codePoints)
        glyphs.push_back(stbtt_FindGlyphIndex(&font, static_cast<int>(cp)));

    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &lineGap);
    // Descent is normally negative, so this is the height from the lowest descender to the highest
    // ascender in font units. A pixel size P means that this height spans P pixels: with 800 and
    // -200, P = 20 gives a scale of 0.02.
    const double E = double(ascent) - double(descent);
    if (!(E > 0.0)) return result;

    const double tw = targetWidth, th = targetHeight;
    // P is the pixel size and V the height in font units that must fit the target: the ink's own
    // when sized by ink, else the font's full line.
    double P = 0.0, V = 0.0;
    bool fromInk = false;
    if (style.inkHeight > 0.0) {
        int minY = std::numeric_limits<int>::max(), maxY = std::numeric_limits<int>::min();
        bool any = false;
        for (const int g : glyphs) {
            int x0, y0, x1, y1;
            // Glyphs without an outline, such as a space, must not affect the extent of the ink.
            if (stbtt_GetGlyphBox(&font, g, &x0, &y0, &x1, &y1) && y1 > y0) {
                minY = std::min(minY, y0);
                maxY = std::max(maxY, y1);
                any = true;
            }
        }
        if (any && maxY > minY) {
            V = double(maxY) - minY;
            // Solves V * P / E = inkHeight * th for P. With E = 1000, V = 700, inkHeight 0.5 and a
            // target 100 high, P is about 71.4 and the ink 50 pixels high.
            P = std::max(4.0, E * style.inkHeight * th / V);
            fromInk = true;
        }
    }
    if (!fromInk) {
        P = std::max(4.0, style.size * tw);
        V = E;
    }

    // Radii beyond any buffer the limit allows are held at 1e7 so that the margin stays an integer.
    const auto haloRadius = [&](double pixelSize) {
        // A positive haloScale ties the radius to the text size, up to 64 pixels; otherwise
        // haloPixels applies. The comparison below turns NaN into no halo.
        const double r = style.haloScale > 0.0 ? std::min(pixelSize * style.haloScale, 64.0)
                                               : std::max(style.haloPixels, 0.0);
        return r > 0.0 ? std::min(r, 1e7) : 0.0;
    };
    const auto singleScale = [&](double pixelSize) {
        return static_cast<float>(pixelSize) / static_cast<float>(E);
    };

    // Fit into the target, in at most two shrink steps.
    for (int step = 0; step < 2; ++step) {
        // The radius can depend on P, so it is worked out again for each step.
        const double R = haloRadius(P);
        const float s = singleScale(P);
        const double T = MeasureText(font, codePoints, s);
        double f = 1.0;
        // The 2R + 2 is the room for the halo and one spare pixel on each side. Text 300 wide in a
        // target of 200 with R = 4 gives f = 190 / 300, about 0.63. f never exceeds 1, so a step
        // cannot enlarge the text, and a halo wider than the target makes f negative, which the
        // floor of 4 pixels catches.
        if (T > tw - 2.0 * R - 2.0 && T > 0.0) f = std::min((tw - 2.0 * R - 2.0) / T, 1.0);
        const double X = V * s;
        if (X > 0.0 && X > th - 2.0 * R - 2.0) f = std::min((th - 2.0 * R - 2.0) / X, f);
        if (!(f < 1.0)) break;
        P = std::max(4.0, P * f);
    }

    const auto layoutAt = [&](double pixelSize) {
        LineLayout l;
        l.radius = haloRadius(pixelSize);
        l.margin = static_cast<int>(std::ceil(l.radius));
        l.scale = singleScale(pixelSize);
        const double textWidth = std::ceil(MeasureText(font, codePoints, l.scale));
        const double lineHeight = std::ceil(E * l.scale);
        // Kept in 64 bits: an absurd request must not overflow before the cap below sees it.
        const double bw = textWidth + 2.0 * l.margin + 2.0, bh = lineHeight + 2.0 * l.margin + 2.0;
        // The bound lies below 2^63, so the cast stays defined.
        l.bufferWidth = bw > 4e18 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(bw);
        l.bufferHeight = bh > 4e18 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(bh);
        return l;
    };
    const auto pixelCount = [](const LineLayout& l) {
        return static_cast<double>(l.bufferWidth) * static_cast<double>(l.bufferHeight);
    };

    LineLayout layout = layoutAt(P);
    if (layout.bufferWidth < 1 || layout.bufferHeight < 1) return result;
    // Bound the memory of one line: shrink the pixel size until the buffer fits the limit.
    for (int attempt = 0; attempt < 16 && pixelCount(layout) > double(kMaxTextRasterPixels) && P > 4.0;
         ++attempt) {
        // The pixel count grows roughly with the square of P, hence the root: four times the limit
        // gives a factor of 0.5 * 0.98 = 0.49. The 0.98 allows for the rounding up and for margins
        // that do not shrink with the text.
        P = std::max(4.0, P * std::sqrt(double(kMaxTextRasterPixels) / pixelCount(layout)) * 0.98);
        layout = layoutAt(P);
        result.capped = true;
    }
    // Even the smallest size tried is too large. The sides must also fit in 32 bits, since they
    // become int below.
    if (pixelCount(layout) > double(kMaxTextRasterPixels) || layout.bufferWidth > INT32_MAX ||
        layout.bufferHeight > INT32_MAX) {
        result.capped = true;
        return result;
    }

    const int m = layout.margin;
    const float s = layout.scale;
    const int bw = static_cast<int>(layout.bufferWidth), bh = static_cast<int>(layout.bufferHeight);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bw) * bh, 0);

    // The pen starts after the margin and the one spare pixel, matching the 2 * margin + 2 added
    // to the buffer's size.
    double penX = m + 1.0;
    const int baseline = static_cast<int>(std::floor(ascent * s + m + 1));
    const bool kerning = HasKerning(font);
    std::vector<std::uint8_t> glyphBitmap;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const int g = glyphs[i];
        const double penFloor = std::floor(penX);
        // The fraction of the pen position goes into the rasteriser, so glyph spacing is not
        // rounded to whole pixels: a pen at 12.3 draws at column 12 with a shift of 0.3.
        const float phi = static_cast<float>(penX - penFloor);
        int x0, y0, x1, y1;
        if (stbtt_GetGlyphBox(&font, g, &x0, &y0, &x1, &y1)) {
            // Font y runs upwards and buffer y downwards, so the glyph's top comes from -y1. Floor
            // and ceil enclose each pixel touched, and the shift must be the one passed to the
            // rasteriser, or the bitmap would not line up with col0.
            const int ix0 = static_cast<int>(std::floor(x0 * s + phi));
            const int iy0 = static_cast<int>(std::floor(-y1 * s));
            const int ix1 = static_cast<int>(std::ceil(x1 * s + phi));
            const int iy1 = static_cast<int>(std::ceil(-y0 * s));
            const int gw = ix1 - ix0, gh = iy1 - iy0;
            if (gw > 0 && gh > 0) {
                glyphBitmap.assign(static_cast<std::size_t>(gw) * gh, 0);
                stbtt_MakeGlyphBitmapSubpixel(&font, glyphBitmap.data(), gw, gh, gw, s, s, phi, 0.0f, g);
                const long long col0 = static_cast<long long>(penFloor) + ix0;
                const long long row0 = static_cast<long long>(baseline) + iy0;
                for (int r = 0; r < gh; ++r) {
                    const long long row = row0 + r;
                    // A glyph can reach beyond its advance or the font's ascent, so what falls
                    // outside the buffer is cut off.
                    if (row < 0 || row >= bh) continue;
                    for (int c = 0; c < gw; ++c) {
                        const long long col = col0 + c;
                        if (col < 0 || col >= bw) continue;
                        std::uint8_t& dst =
                            buffer[static_cast<std::size_t>(row) * bw + static_cast<std::size_t>(col)];
                        // Neighbouring boxes can overlap; the maximum keeps the earlier glyph's
                        // ink where this bitmap is empty.
                        dst = std::max(dst, glyphBitmap[static_cast<std::size_t>(r) * gw + c]);
                    }
                }
            }
        }
        // Outside the test for a box, so a space still moves the pen.
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&font, g, &advance, &bearing);
        penX += advance * s;
        if (i + 1 < glyphs.size() && kerning) penX += stbtt_GetGlyphKernAdvance(&font, g, glyphs[i + 1]) * s;
    }

    // Bounds of the ink, inclusive. They start inverted, so maxCol stays -1 when nothing was
    // drawn.
    int minCol = bw, maxCol = -1, minRow = bh, maxRow = -1;
    for (int r = 0; r < bh; ++r) {
        const std::uint8_t* row = buffer.data() + static_cast<std::size_t>(r) * bw;
        for (int c = 0; c < bw; ++c) {
            if (row[c] == 0) continue;
            minCol = std::min(minCol, c);
            maxCol = std::max(maxCol, c);
            minRow = std::min(minRow, r);
            maxRow = std::max(maxRow, r);
        }
    }
    if (maxCol < 0) return result;

    // The halo fades out at radius + 0.5, which is at most m + 0.5, so the ink's rectangle grown
    // by m + 1 holds all of it. AddTextHalo clips the rectangle to the buffer.
    if (m >= 1)
        AddTextHalo(buffer, bw, bh, layout.radius, minCol - m - 1, minRow - m - 1, maxCol + m + 1,
                    maxRow + m + 1, result.halo);

    // Room left around ink and halo, shared out by the alignment: 0 puts it all after the text, 1
    // all before. In a target 200 wide, ink in columns 5 to 84 with m = 3 leaves 114; alignX 0.5
    // gives ox = 57 and x = 57 + 3 - 5 = 55, so the ink starts at 60 with 60 pixels free on either
    // side.
    const double freeX = std::max(0.0, tw - (maxCol - minCol + 1) - 2.0 * m);
    const double freeY = std::max(0.0, th - (maxRow - minRow + 1) - 2.0 * m);
    const auto clamp01 = [](double v) { return v > 0.0 ? std::min(v, 1.0) : 0.0; };  // NaN gives 0
    const long ox = std::lround(freeX * clamp01(style.alignX));
    const long oy = std::lround(freeY * clamp01(style.alignY));
    // Position of the buffer's corner, not of the ink; it can be negative when the ink lies far
    // inside the buffer.
    result.x = static_cast<std::int32_t>(ox + m - minCol);
    result.y = static_cast<std::int32_t>(oy + m - minRow);
    result.width = bw;
    result.height = bh;
    result.coverage = std::move(buffer);
    result.textColour = style.textColour;
    result.haloColour = style.haloColour;
    result.opacity = std::clamp(style.opacity, 0.0, 1.0);
    result.ok = true;
    return result;
}

// Fills `halo`, the size of the buffer, from the distance of each pixel to the nearest one at
// least half covered. Only the inclusive rectangle is worked on and the rest stays 0, so the
// rectangle must hold all ink and its halo. Bad sizes or an empty rectangle leave a halo of zeros.
void AddTextHalo(const std::vector<std::uint8_t>& coverage, std::int32_t width, std::int32_t height,
                 double radius, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                 std::vector<std::uint8_t>& halo) {
    halo.assign(static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)),
                0);
    if (width < 1 || height < 1 || coverage.size() < halo.size()) return;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width - 1);
    bottom = std::min(bottom, height - 1);
    if (right < left || bottom < top) return;

    const int rw = right - left + 1, rh = bottom - top + 1;
    // Squared distances, 0 at a site and infinite elsewhere. The column pass leaves each pixel its
    // vertical distance squared, and the row pass adds the horizontal part, which yields the exact
    // two-dimensional minimum.
    std::vector<float> field(static_cast<std::size_t>(rw) * rh);
    for (int r = 0; r < rh; ++r)
        for (int c = 0; c < rw; ++c)
            field[static_cast<std::size_t>(r) * rw + c] =
                coverage[static_cast<std::size_t>(r + top) * width + (c + left)] >= 128 ? 0.0f : kInf;

    const int longest = std::max(rw, rh);
    // Working space for one line, sized for the longer side so that both passes can use it.
    struct Scratch {
        std::vector<float> line;
        std::vector<int> v;
        std::vector<double> z;
    };
    const auto make = [longest] {
        return Scratch{std::vector<float>(longest), std::vector<int>(longest),
                       std::vector<double>(longest + 1)};
    };
    // Columns, then rows, each line on its own: the threads write disjoint lines.
    ForEachLine(rw, make, [&](int c, Scratch& s) {
        DistanceTransform1D(field.data() + c, rh, rw, s.line.data(), s.v, s.z);
        for (int r = 0; r < rh; ++r) field[static_cast<std::size_t>(r) * rw + c] = s.line[r];
    });
    ForEachLine(rh, make, [&](int r, Scratch& s) {
        float* row = field.data() + static_cast<std::size_t>(r) * rw;
        DistanceTransform1D(row, rw, 1, s.line.data(), s.v, s.z);
        std::copy(s.line.begin(), s.line.begin() + rw, row);
    });

    // Compared with the squared distance, so pixels beyond the halo need no root.
    const float outer = static_cast<float>(radius + 0.5) * static_cast<float>(radius + 0.5);
    for (int r = 0; r < rh; ++r) {
        for (int c = 0; c < rw; ++c) {
            const float S = field[static_cast<std::size_t>(r) * rw + c];
            // Full up to radius - 0.5, then a ramp one pixel wide. With radius 3, a distance of 2
            // gives 255, 3 gives 0.5 * 255 rounded to 128, and 4 gives 0.
            int value = 0;
            if (S <= 0.0f)
                value = 255;
            else if (outer > S)
                value = static_cast<int>(
                    std::lround(std::clamp(radius + 0.5 - std::sqrt(double(S)), 0.0, 1.0) * 255.0));
            const std::size_t idx = static_cast<std::size_t>(r + top) * width + (c + left);
            // Faintly covered edge pixels are not sites, so the maximum makes sure the halo is
            // never weaker than the text above it.
            halo[idx] = static_cast<std::uint8_t>(std::max<int>(value, coverage[idx]));
        }
    }
}

// Expects tightly packed rows of four bytes per pixel. The first three are blended as stored and
// the fourth is left untouched. Nothing is written if the target is too small or the text is not
// ok.
void BlitCoverageRgba(const TextCoverage& text, std::span<std::uint8_t> target, std::int32_t targetWidth,
                      std::int32_t targetHeight) {
    if (targetWidth < 1 || targetHeight < 1 || !text.ok || text.width < 1 || text.height < 1) return;
    if (target.size() < static_cast<std::size_t>(targetWidth) * static_cast<std::size_t>(targetHeight) * 4)
        return;
    const std::size_t bufferSize =
        static_cast<std::size_t>(text.width) * static_cast<std::size_t>(text.height);
    const auto blendLayer = [&](const std::vector<std::uint8_t>& values, const Rgb& colour) {
        if (values.size() < bufferSize) return;
        const double cr = std::clamp(colour.r, 0.0, 1.0), cg = std::clamp(colour.g, 0.0, 1.0),
                     cb = std::clamp(colour.b, 0.0, 1.0);
        for (int i = 0; i < text.height; ++i) {
            // In 64 bits, so adding the offset cannot overflow; parts of the buffer outside the
            // target are skipped.
            const long long ty = static_cast<long long>(text.y) + i;
            if (ty < 0 || ty >= targetHeight) continue;
            for (int j = 0; j < text.width; ++j) {
                const long long tx = static_cast<long long>(text.x) + j;
                if (tx < 0 || tx >= targetWidth) continue;
                double a = values[static_cast<std::size_t>(i) * text.width + j] / 255.0 * text.opacity;
                if (!(a > 0.0)) continue;
                a = std::min(a, 1.0);
                std::uint8_t* px = target.data() + (static_cast<std::size_t>(ty) * targetWidth + tx) * 4;
                const double channels[3] = {cr, cg, cb};
                for (int k = 0; k < 3; ++k) {
                    const double mixed = std::clamp(px[k] / 255.0 * (1.0 - a) + channels[k] * a, 0.0, 1.0);
                    // Adding 0.5 before cutting off rounds to the nearest byte: white at half
                    // strength over 0 gives 127.5 + 0.5 = 128.
                    px[k] = static_cast<std::uint8_t>(std::trunc(mixed * 255.0 + 0.5));
                }
            }
        }
    };
    // The halo also covers the area under the glyphs, so it must go first or it would paint over
    // them. It is empty when the radius was 0.
    if (!text.halo.empty()) blendLayer(text.halo, text.haloColour);
    blendLayer(text.coverage, text.textColour);
}

}  // namespace common_ketra
