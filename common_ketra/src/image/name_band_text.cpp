// FitNameBandText: the text a name band shows, at a cost that follows what the band can show.
//
// The band renders the name with RenderTextCoverage's rules for its style (no halo, left-aligned, centred
// vertically) and, while the ink is shorter than the band wants, drops the name's first character, at most
// 128 times. A long name is drawn at the smallest pixel size and overflows the band: only its first band
// width of ink is seen. Here every attempt computes what decides its outcome and no more: the pixel size and
// the buffer size from the name's metrics (summed exactly as the raster sums them), whether it has ink from
// its first inked glyph, and for the attempt that is drawn the glyphs that reach the band's columns, plus the
// few whose boxes could widen the ink's rows, which place the text vertically. The pixels are the ones the
// whole raster gives.
#include <stb_truetype.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "image/rgba_image.h"
#include "image/text_raster.h"

namespace common_ketra {

namespace {

std::atomic<std::int64_t> g_rasterised{0};

// A sum of at most this many font units (absolute values added) times a single-precision scale is exact
// in double precision at every partial sum: 2^53 / 2^24.
constexpr std::int64_t kExactUnits = std::int64_t{1} << 29;
// Smallest pixel size of the raster.
constexpr double kMinPixelSize = 4.0;
// Rasterisations of one glyph, beyond the band, that may look for ink rows its box promises before its
// later copies are taken to add none.
constexpr int kRowProbesPerGlyph = 8;

struct Glyph {
    int index = 0;
    int advance = 0;
    bool box = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The font and its per-glyph and per-pair look-ups, each made once.
class FontCache {
public:
    bool Init(const std::uint8_t* bytes, std::int32_t count) {
        if (!bytes || count < 1) return false;
        const int offset = stbtt_GetFontOffsetForIndex(bytes, 0);
        if (offset < 0 || offset >= count || !stbtt_InitFont(&font, bytes, offset)) return false;
        stbtt_GetFontVMetrics(&font, &ascent, &descent, &lineGap);
        kerning = font.kern != 0 || font.gpos != 0;
        return true;
    }
    const Glyph& Of(std::uint32_t codePoint) {
        const auto [at, added] = glyphs_.try_emplace(codePoint);
        if (added) {
            Glyph& g = at->second;
            g.index = stbtt_FindGlyphIndex(&font, static_cast<int>(codePoint));
            int bearing = 0;
            stbtt_GetGlyphHMetrics(&font, g.index, &g.advance, &bearing);
            g.box = stbtt_GetGlyphBox(&font, g.index, &g.x0, &g.y0, &g.x1, &g.y1) != 0;
        }
        return at->second;
    }
    int Kern(int first, int second) {
        if (!kerning) return 0;
        const std::uint64_t key = (std::uint64_t(std::uint32_t(first)) << 32) | std::uint32_t(second);
        const auto [at, added] = kerns_.try_emplace(key, 0);
        if (added) at->second = stbtt_GetGlyphKernAdvance(&font, first, second);
        return at->second;
    }

    stbtt_fontinfo font{};
    int ascent = 0, descent = 0, lineGap = 0;
    bool kerning = false;

private:
    std::unordered_map<std::uint32_t, Glyph> glyphs_;
    std::unordered_map<std::uint64_t, int> kerns_;
};

// The code points of the whole name, decoded once, with what each attempt's suffix needs. An attempt's
// text is name[offset:]; DecodeTextCodePoints of it is a few code points of its own until the decoding meets
// a position the whole decoding passed, then the whole decoding's code points from there.
struct DecodedName {
    std::vector<std::uint32_t> codePoints;
    std::vector<std::size_t> starts;  // byte offset of each code point
    std::vector<char> visited;        // byte offsets where the whole decoding stood
    std::size_t end = 0;              // where the whole decoding stopped
};

DecodedName DecodeWhole(const std::string& text) {
    DecodedName d;
    d.visited.assign(text.size() + 1, 0);
    std::size_t i = 0;
    std::uint32_t cp = 0;
    bool produced = false;
    for (;;) {
        d.visited[i] = 1;
        const std::size_t at = i;
        if (!DecodeTextStep(text, i, cp, produced)) break;
        if (produced) {
            d.codePoints.push_back(cp);
            d.starts.push_back(at);
        }
    }
    d.end = i;
    return d;
}

// One attempt's glyph sequence: its own head, then the whole name's glyphs from `tail`.
struct Sequence {
    std::vector<Glyph> head;
    std::size_t tail = 0;
    std::size_t size = 0;
};

class NameGlyphs {
public:
    NameGlyphs(const std::string& name, FontCache& font)
        : name_(name), font_(font), decoded_(DecodeWhole(name)) {
        const std::size_t n = decoded_.codePoints.size();
        glyphs_.reserve(n);
        for (const std::uint32_t cp : decoded_.codePoints) glyphs_.push_back(font_.Of(cp));
        kernNext_.assign(n, 0);
        for (std::size_t i = 0; i + 1 < n; ++i)
            kernNext_[i] = font_.Kern(glyphs_[i].index, glyphs_[i + 1].index);
        units_.assign(n + 1, 0);
        absolute_.assign(n + 1, 0);
        for (std::size_t i = n; i-- > 0;) {
            const std::int64_t kern = i + 1 < n ? kernNext_[i] : 0;
            units_[i] = units_[i + 1] + glyphs_[i].advance + kern;
            absolute_[i] = absolute_[i + 1] + std::abs(glyphs_[i].advance) + std::abs(kern);
        }
        // Glyphs between which the pen stays put stand at one place in every attempt that holds them; a
        // glyph met again there draws the same pixels again.
        repeated_.assign(n, 0);
        std::unordered_map<int, std::size_t> seen;
        for (std::size_t i = n; i-- > 0;) {
            if (i + 1 < n && !Still(i)) seen.clear();
            repeated_[i] = !seen.try_emplace(glyphs_[i].index, i).second;
        }
    }

    // Whether the pen stays where it is from the whole name's glyph i to i + 1.
    bool Still(std::size_t i) const { return glyphs_[i].advance == 0 && kernNext_[i] == 0; }
    // Whether glyph i of the sequence is drawn again, at the same place, by a later glyph of the sequence.
    bool DrawnAgain(const Sequence& s, std::size_t i) const {
        return i >= s.head.size() && repeated_[s.tail + (i - s.head.size())];
    }
    // Whether the attempt after this one, whose text lacks only the first glyph, comes out the same: the
    // glyph moves no pen and draws what a later glyph draws at the same place.
    bool NextIsTheSame(const Sequence& s, const Sequence& next) const {
        return s.head.empty() && next.head.empty() && next.tail == s.tail + 1 &&
               s.tail + 1 < glyphs_.size() && Still(s.tail) && repeated_[s.tail];
    }

    Sequence At(std::size_t offset) const {
        Sequence s;
        std::size_t i = offset;
        std::uint32_t cp = 0;
        bool produced = false;
        while (i < decoded_.visited.size() && !decoded_.visited[i]) {
            if (!DecodeTextStep(name_, i, cp, produced)) {
                i = std::string::npos;
                break;
            }
            if (produced) s.head.push_back(font_.Of(cp));
        }
        if (i == std::string::npos || i >= decoded_.end) {
            s.tail = glyphs_.size();
        } else {
            s.tail =
                static_cast<std::size_t>(std::lower_bound(decoded_.starts.begin(), decoded_.starts.end(), i) -
                                         decoded_.starts.begin());
        }
        s.size = s.head.size() + glyphs_.size() - s.tail;
        return s;
    }

    const Glyph& Get(const Sequence& s, std::size_t i) const {
        return i < s.head.size() ? s.head[i] : glyphs_[s.tail + (i - s.head.size())];
    }
    // The kerning between glyph i and i + 1 of the sequence.
    int KernAfter(const Sequence& s, std::size_t i) const {
        if (i >= s.head.size()) return kernNext_[s.tail + (i - s.head.size())];
        return font_.Kern(Get(s, i).index, Get(s, i + 1).index);
    }
    // The font units of the pen's whole run (advances and kernings) and their absolute sum.
    void Units(const Sequence& s, std::int64_t& sum, std::int64_t& absolute) const {
        sum = units_[s.tail];
        absolute = absolute_[s.tail];
        for (std::size_t i = 0; i < s.head.size(); ++i) {
            const std::int64_t kern = i + 1 < s.size ? KernAfter(s, i) : 0;
            sum += s.head[i].advance + kern;
            absolute += std::abs(s.head[i].advance) + std::abs(kern);
        }
    }
    // Whether no glyph moves the pen back: every advance with its kerning is at least 0.
    bool PenNeverGoesBack(const Sequence& s) const {
        for (std::size_t i = 0; i < s.size; ++i) {
            if (Get(s, i).advance + (i + 1 < s.size ? KernAfter(s, i) : 0) < 0) return false;
        }
        return true;
    }
    FontCache& Font() const { return font_; }

private:
    const std::string& name_;
    FontCache& font_;
    DecodedName decoded_;
    std::vector<Glyph> glyphs_;
    std::vector<int> kernNext_;
    std::vector<std::int64_t> units_, absolute_;  // suffix sums
    std::vector<char> repeated_;
};

// MeasureText of the sequence at `scale`, summed as it sums.
double MeasureSequence(const NameGlyphs& g, const Sequence& s, double scale) {
    double total = 0.0;
    for (std::size_t i = 0; i < s.size; ++i) {
        total += g.Get(s, i).advance * scale;
        if (i > 0 && g.Font().kerning) total += g.KernAfter(s, i - 1) * scale;
    }
    return total;
}

// The measure from the font units: exact when every partial sum is (then it is the units times the scale),
// else within `error` of it.
struct Measured {
    double value = 0.0;
    bool exact = true;
    double error = 0.0;
};

Measured MeasureUnits(const NameGlyphs& g, const Sequence& s, float scale) {
    std::int64_t units = 0, absolute = 0;
    g.Units(s, units, absolute);
    Measured m;
    m.value = static_cast<double>(units) * scale;
    m.exact = absolute < kExactUnits;
    if (!m.exact)
        m.error = static_cast<double>(absolute) * scale * (static_cast<double>(s.size) + 2.0) * 0x1p-52;
    return m;
}

// What RenderTextCoverage decides for one text before it rasterises. With `estimated`, the buffer's width
// is within a pixel or two of the raster's (its use and the pixel size are the raster's all the same).
struct Layout {
    double P = 0.0;
    float s = 0.0f;
    std::int64_t bw = 0, bh = 0;
    bool usable = false;  // a buffer of at least one pixel within the limit
    bool estimated = false;
};

Layout LayoutOf(const NameGlyphs& g, const Sequence& s, double tw, double th, std::int32_t height,
                bool mayEstimate) {
    const double E = double(g.Font().ascent) - double(g.Font().descent);
    const double size = 0.75 * height / tw;
    Layout l;
    double P = std::max(kMinPixelSize, size * tw);
    const double V = E;
    const auto singleScale = [&](double pixelSize) {
        return static_cast<float>(pixelSize) / static_cast<float>(E);
    };
    for (int step = 0; step < 2; ++step) {
        const float sc = singleScale(P);
        // A text far wider than the band is drawn at the smallest size whatever its last digits.
        const Measured m = MeasureUnits(g, s, sc);
        const double low = m.value - m.error;
        if (!m.exact && low > tw - 2.0 && P * ((tw - 2.0) / low) < kMinPixelSize * (1.0 - 1e-9)) {
            P = kMinPixelSize;
            continue;
        }
        const double T = m.exact ? m.value : MeasureSequence(g, s, sc);
        double f = 1.0;
        if (T > tw - 2.0 && T > 0.0) f = std::min((tw - 2.0) / T, 1.0);
        const double X = V * sc;
        if (X > 0.0 && X > th - 2.0) f = std::min((th - 2.0) / X, f);
        if (!(f < 1.0)) break;
        P = std::max(kMinPixelSize, P * f);
    }
    const auto pixels = [](std::int64_t w, std::int64_t h) {
        return static_cast<double>(w) * static_cast<double>(h);
    };
    const auto within = [&](std::int64_t w, std::int64_t h) {
        return !(pixels(w, h) > double(kMaxTextRasterPixels) || w > INT32_MAX || h > INT32_MAX);
    };
    const auto extent = [](double v) {
        return v > 4e18 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(v);
    };
    const auto layoutAt = [&](double pixelSize) {
        l.s = singleScale(pixelSize);
        l.bh = extent(std::ceil(E * l.s) + 2.0);
        const Measured m = MeasureUnits(g, s, l.s);
        l.estimated = false;
        if (!m.exact && mayEstimate) {
            const std::int64_t low = extent(std::ceil(m.value - m.error) + 2.0);
            const std::int64_t high = extent(std::ceil(m.value + m.error) + 2.0);
            if (within(low, l.bh) == within(high, l.bh)) {
                l.bw = high;
                l.estimated = low != high;
                return;
            }
        }
        l.bw = extent(std::ceil(m.exact ? m.value : MeasureSequence(g, s, l.s)) + 2.0);
    };
    layoutAt(P);
    if (l.bw < 1 || l.bh < 1) return l;
    for (int attempt = 0;
         attempt < 16 && pixels(l.bw, l.bh) > double(kMaxTextRasterPixels) && P > kMinPixelSize; ++attempt) {
        P = std::max(kMinPixelSize, P * std::sqrt(double(kMaxTextRasterPixels) / pixels(l.bw, l.bh)) * 0.98);
        layoutAt(P);
    }
    l.P = P;
    l.usable = within(l.bw, l.bh);
    return l;
}

// The buffer of one attempt, or of its columns from `left` on; glyphs are drawn as RenderTextCoverage draws
// them (the greater coverage wins), clipped to the whole buffer's bw x bh.
class Raster {
public:
    Raster(FontCache& font, const Layout& l) : font_(font), s_(l.s), bw_(l.bw), bh_(l.bh) {
        baseline_ = static_cast<int>(std::floor(font.ascent * l.s + 0 + 1));
    }

    // The glyph at the pen position into the buffer (which widens to hold it); false when it draws no pixel
    // of the whole buffer.
    bool Draw(const Glyph& g, double penX) {
        return ForEachInk(g, penX, [&](long long row, long long col, std::uint8_t v) {
            Widen(col);
            std::uint8_t& dst =
                buffer_[static_cast<std::size_t>(row) * width_ + static_cast<std::size_t>(col - left_)];
            dst = std::max(dst, v);
            inkLeft_ = std::min(inkLeft_, col);
        });
    }
    // The rows (within the buffer) in which the glyph at the pen position leaves ink, without drawing it,
    // and the rightmost column it inks.
    bool InkRows(const Glyph& g, double penX, long long& top, long long& bottom, long long& right) {
        bool any = false;
        ForEachInk(g, penX, [&](long long row, long long col, std::uint8_t) {
            top = any ? std::min(top, row) : row;
            bottom = any ? std::max(bottom, row) : row;
            right = any ? std::max(right, col) : col;
            any = true;
        });
        return any;
    }
    // The rows the glyph's box reaches, as the raster rounds it.
    void BoxRows(const Glyph& g, long long& top, long long& bottom) const {
        top = static_cast<long long>(baseline_) + static_cast<int>(std::floor(-g.y1 * s_));
        bottom = static_cast<long long>(baseline_) + static_cast<int>(std::ceil(-g.y0 * s_)) - 1;
    }
    float Scale() const { return s_; }
    std::int64_t Height() const { return bh_; }
    bool Empty() const { return width_ == 0; }
    long long Left() const { return left_; }
    long long InkLeft() const { return inkLeft_; }
    long long Width() const { return width_; }
    std::vector<std::uint8_t>& Buffer() { return buffer_; }

private:
    // Every pixel of the glyph at the pen position that holds ink within the whole buffer: (row, column,
    // coverage); false when there is none.
    template <typename Pixel>
    bool ForEachInk(const Glyph& g, double penX, Pixel pixel) {
        int row0 = 0, rows = 0, cols = 0;
        long long col0 = 0;
        if (!Rasterise(g, penX, col0, row0, cols, rows)) return false;
        bool any = false;
        for (int r = 0; r < rows; ++r) {
            const long long row = static_cast<long long>(baseline_) + row0 + r;
            if (row < 0 || row >= bh_) continue;
            for (int c = 0; c < cols; ++c) {
                const long long col = col0 + c;
                const std::uint8_t v = bitmap_[static_cast<std::size_t>(r) * cols + c];
                if (col < 0 || col >= bw_ || v == 0) continue;
                pixel(row, col, v);
                any = true;
            }
        }
        return any;
    }
    bool Rasterise(const Glyph& g, double penX, long long& col0, int& row0, int& cols, int& rows) {
        if (!g.box) return false;
        const double penFloor = std::floor(penX);
        const float phi = static_cast<float>(penX - penFloor);
        const int ix0 = static_cast<int>(std::floor(g.x0 * s_ + phi));
        const int iy0 = static_cast<int>(std::floor(-g.y1 * s_));
        const int ix1 = static_cast<int>(std::ceil(g.x1 * s_ + phi));
        const int iy1 = static_cast<int>(std::ceil(-g.y0 * s_));
        cols = ix1 - ix0;
        rows = iy1 - iy0;
        if (cols <= 0 || rows <= 0) return false;
        bitmap_.assign(static_cast<std::size_t>(cols) * rows, 0);
        g_rasterised.fetch_add(1, std::memory_order_relaxed);
        stbtt_MakeGlyphBitmapSubpixel(&font_.font, bitmap_.data(), cols, rows, cols, s_, s_, phi, 0.0f,
                                      g.index);
        col0 = static_cast<long long>(penFloor) + ix0;
        row0 = iy0;
        return true;
    }
    // Makes room for the column: the buffer holds columns [left_, left_ + width_) of every row.
    void Widen(long long col) {
        if (width_ > 0 && col >= left_ && col < left_ + width_) return;
        const long long left = width_ == 0 ? col : std::min(left_, col);
        const long long right = width_ == 0 ? col + 1 : std::max(left_ + width_, col + 1);
        // Grown by half again, so that a glyph at a time costs no more than a copy now and then.
        long long newLeft = left, newRight = right;
        if (width_ > 0) {
            const long long extra = std::max<long long>(64, (right - left) / 2);
            if (left < left_) newLeft = std::max<long long>(0, left - extra);
            if (right > left_ + width_) newRight = std::min<long long>(bw_, right + extra);
        }
        const long long newWidth = newRight - newLeft;
        std::vector<std::uint8_t> grown(static_cast<std::size_t>(newWidth * bh_), 0);
        for (long long r = 0; r < bh_ && width_ > 0; ++r) {
            std::copy_n(buffer_.begin() + r * width_, width_,
                        grown.begin() + r * newWidth + (left_ - newLeft));
        }
        buffer_ = std::move(grown);
        left_ = newLeft;
        width_ = newWidth;
    }

    FontCache& font_;
    float s_;
    std::int64_t bw_, bh_;
    int baseline_ = 0;
    std::vector<std::uint8_t> bitmap_;
    std::vector<std::uint8_t> buffer_;
    long long left_ = 0, width_ = 0;
    long long inkLeft_ = std::numeric_limits<long long>::max();
};

// The pen position of each glyph of the sequence as the raster moves it.
class Pen {
public:
    Pen(const NameGlyphs& g, const Sequence& s, float scale) : g_(g), s_(s), scale_(scale) {}
    double X() const { return x_; }
    std::size_t Index() const { return i_; }
    bool Done() const { return i_ >= s_.size; }
    void Next() {
        x_ += g_.Get(s_, i_).advance * scale_;
        if (i_ + 1 < s_.size && g_.Font().kerning) x_ += g_.KernAfter(s_, i_) * scale_;
        ++i_;
    }

private:
    const NameGlyphs& g_;
    const Sequence& s_;
    float scale_;
    double x_ = 1.0;  // margin 0, plus one
    std::size_t i_ = 0;
};

// Whether the attempt's text inks any pixel of its buffer: its glyphs drawn from the first until one does.
// `right` gets the rightmost column of that glyph's ink.
bool HasInk(const NameGlyphs& g, const Sequence& s, const Layout& l, long long& right) {
    Raster raster(g.Font(), l);
    for (Pen pen(g, s, l.s); !pen.Done(); pen.Next()) {
        if (g.DrawnAgain(s, pen.Index())) continue;
        long long top = 0, bottom = 0;
        if (raster.InkRows(g.Get(s, pen.Index()), pen.X(), top, bottom, right)) return true;
    }
    return false;
}

// The coverage RenderTextCoverage gives for the attempt. Unless `whole`, only the columns the band can show
// are kept when the line is wider than the band, and the glyphs beyond them only count for the rows of the
// ink. `inkFirst` and `inkLast` get the first and last rows that hold a value above 16 (-1 without).
TextCoverage Render(const NameGlyphs& g, const Sequence& s, const Layout& l, double tw, double th, bool whole,
                    int& inkFirst, int& inkLast) {
    TextCoverage result;
    inkFirst = inkLast = -1;
    Raster raster(g.Font(), l);
    const bool crop = !whole && g.PenNeverGoesBack(s);
    int leftmost = 0;  // the least x0 of the text's glyphs, at most 0
    for (std::size_t i = 0; crop && i < s.size; ++i) {
        const Glyph& glyph = g.Get(s, i);
        if (glyph.box) leftmost = std::min(leftmost, glyph.x0);
    }
    const long long reach = static_cast<long long>(std::floor(leftmost * l.s)) - 2;
    Pen pen(g, s, l.s);
    // Every glyph that can reach the columns the band shows, [ink's left, ink's left + band width).
    for (; !pen.Done(); pen.Next()) {
        if (crop && !raster.Empty() &&
            static_cast<long long>(std::floor(pen.X())) + reach >=
                raster.InkLeft() + static_cast<long long>(tw))
            break;
        if (!g.DrawnAgain(s, pen.Index())) raster.Draw(g.Get(s, pen.Index()), pen.X());
    }
    if (raster.Empty()) return result;
    std::vector<std::uint8_t>& buffer = raster.Buffer();
    const long long width = raster.Width(), height = raster.Height();
    long long minRow = height, maxRow = -1;
    for (long long r = 0; r < height; ++r) {
        const std::uint8_t* row = buffer.data() + r * width;
        if (std::any_of(row, row + width, [](std::uint8_t v) { return v != 0; })) {
            minRow = std::min(minRow, r);
            maxRow = r;
        }
        if (std::any_of(row, row + width, [](std::uint8_t v) { return v > 16; })) {
            if (inkFirst < 0) inkFirst = static_cast<int>(r);
            inkLast = static_cast<int>(r);
        }
    }
    // The rows of the whole line's ink place it: the glyphs beyond the band count where their boxes could
    // widen them. A glyph whose box promised rows its ink never held, tried at several places, is taken
    // to hold none there further on.
    std::unordered_map<int, int> tries;
    for (; !pen.Done() && (minRow > 0 || maxRow < height - 1); pen.Next()) {
        const Glyph& glyph = g.Get(s, pen.Index());
        if (!glyph.box || g.DrawnAgain(s, pen.Index())) continue;
        long long boxTop = 0, boxBottom = 0;
        raster.BoxRows(glyph, boxTop, boxBottom);
        if (boxTop >= minRow && boxBottom <= maxRow) continue;
        int& tried = tries[glyph.index];
        if (tried >= kRowProbesPerGlyph) continue;
        ++tried;
        long long top = 0, bottom = 0, right = 0;
        if (!raster.InkRows(glyph, pen.X(), top, bottom, right)) continue;
        if (top < minRow || bottom > maxRow) tried = 0;
        minRow = std::min(minRow, top);
        maxRow = std::max(maxRow, bottom);
    }
    const double freeY = std::max(0.0, th - static_cast<double>(maxRow - minRow + 1));
    const long oy = std::lround(freeY * 0.5);
    result.x = static_cast<std::int32_t>(raster.Left() - raster.InkLeft());
    result.y = static_cast<std::int32_t>(oy - minRow);
    result.width = static_cast<std::int32_t>(width);
    result.height = static_cast<std::int32_t>(height);
    result.coverage = std::move(buffer);
    result.ok = true;
    return result;
}

}  // namespace

std::int64_t NameBandGlyphsRasterised() {
    return g_rasterised.load(std::memory_order_relaxed);
}

TextCoverage FitNameBandText(const std::string& name, std::int32_t textWidth, std::int32_t height,
                             const std::uint8_t* fontBytes, std::int32_t fontByteCount) {
    TextCoverage none;
    FontCache font;
    if (name.empty() || textWidth < 1 || height < 1 || !font.Init(fontBytes, fontByteCount)) return none;
    const double E = double(font.ascent) - double(font.descent);
    if (!(E > 0.0)) return none;
    const NameGlyphs glyphs(name, font);
    const double tw = textWidth, th = height;
    const int minimumInk = std::max(9, static_cast<int>(std::floor(height * 52.0 / 100.0)));

    std::size_t offset = 0;
    Sequence sequence = glyphs.At(offset);
    for (int attempt = 0; attempt < 128; ++attempt) {
        if (sequence.size == 0) return none;
        const bool last = attempt == 127 || name.size() - offset < 2;
        Layout layout = LayoutOf(glyphs, sequence, tw, th, height, !last);
        if (layout.bw < 1 || layout.bh < 1 || !layout.usable) return none;
        if (!last && layout.bh < minimumInk) {
            // A line too low for the ink the band wants goes on to the next attempt when it has ink at all.
            long long right = 0;
            bool ink = HasInk(glyphs, sequence, layout, right);
            if (ink && layout.estimated && right >= layout.bw - 3) {
                layout = LayoutOf(glyphs, sequence, tw, th, height, false);
                ink = HasInk(glyphs, sequence, layout, right);
            }
            if (!ink) return none;
        } else {
            int inkFirst = -1, inkLast = -1;
            TextCoverage coverage = Render(glyphs, sequence, layout, tw, th, !last, inkFirst, inkLast);
            if (!coverage.ok || last) return coverage;
            if (inkFirst >= 0 && inkLast - inkFirst + 1 >= minimumInk) return coverage;
        }
        // The next attempt drops the first character; while that moves no pen and draws nothing new, it
        // comes out as this one did.
        for (;;) {
            std::size_t cut = 1;
            while (offset + cut < name.size() &&
                   (static_cast<std::uint8_t>(name[offset + cut]) & 0xC0u) == 0x80u)
                ++cut;
            offset += cut;
            Sequence next = glyphs.At(offset);
            const bool same =
                glyphs.NextIsTheSame(sequence, next) && attempt + 1 < 127 && name.size() - offset >= 2;
            sequence = std::move(next);
            if (!same) break;
            ++attempt;
        }
    }
    return none;
}

}  // namespace common_ketra
