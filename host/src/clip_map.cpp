/*
 * Draws shapes, text and bitmaps on a 32-bit surface with a pen colour, a pen alpha and a clip
 * rectangle. Outlines and fills come down to Plot and Span, text arrives as coverage in CoverRow
 * or CoverRun, Blit blends a bitmap and BlitRect copies pixels between maps. Drawing calls do
 * nothing while drawing_ is off, and both Init methods turn it off. A map may also record the
 * texts it draws with their boxes; it then lists itself under its surface, so that OfSurface can
 * find it from the bitmap alone.
 */
#include "host/clip_map.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "coverage_blend.h"
#include "face_raster.h"
#include "failure_injection.h"
#include "font.h"
#include "glyph_run.h"

namespace cinema {

namespace {

std::atomic<int> g_fail_allocations{0};

using detail::BlendColour;
using detail::Div255;

inline std::uint8_t Blend(std::uint32_t src, std::uint32_t dst, std::uint32_t alpha) {
    return detail::BlendByte(src, dst, alpha);
}

using detail::OpaqueBytes;

// The bundled font's face: the bold one when asked for and readable, else the regular one.
const detail::Font* Bundled(bool bold) {
    const detail::Font* face = bold ? detail::Font::Bold() : nullptr;
    return face ? face : detail::Font::Default();
}

// A text's box composed at once holds at most this many pixels (a larger one is drawn glyph by glyph).
constexpr Int64 kMaxRunPixels = Int64(1) << 22;

// A text being drawn: its map and the pen's colour.
struct TextDrawing {
    GeClipMap* map;
    BlendColour colour;
};

// Paints a colour at an alpha of 1 to 255 over one pixel's bytes; at 255 the colour replaces the pixel.
inline void PaintPixel(std::uint8_t* rgb, std::uint8_t* alpha, Int32 r, Int32 g, Int32 b, Int32 a) {
    if (a >= 255) {
        rgb[0] = static_cast<std::uint8_t>(r);
        rgb[1] = static_cast<std::uint8_t>(g);
        rgb[2] = static_cast<std::uint8_t>(b);
        *alpha = 255;
        return;
    }
    // The colour is blended over the old pixel and the alpha accumulates: 128 painted over an
    // alpha of 100 gives 128 + 50 = 178.
    rgb[0] = Blend(r, rgb[0], a);
    rgb[1] = Blend(g, rgb[1], a);
    rgb[2] = Blend(b, rgb[2], a);
    *alpha = static_cast<std::uint8_t>(a + Div255(std::uint32_t(*alpha) * (255 - a) + 127));
}

// Repeats the first pixel's three bytes over `count` pixels.
void RepeatPixel(std::uint8_t* rgb, std::size_t count) {
    // The finished part is copied onto the rest, so it doubles each time: 7 pixels take copies of
    // 1, 2 and 3. The source never overlaps the target because n is at most done.
    std::size_t done = 1;
    while (done < count) {
        const std::size_t n = std::min(done, count - done);
        std::memcpy(rgb + done * 3, rgb, n * 3);
        done += n;
    }
}

// The clip maps that drew texts, by surface: a user area that draws one's bitmap takes its texts.
std::mutex g_surfaces_mutex;
// The map is built on first use, so it does not depend on the order in which statics are set up.
// Use it only with g_surfaces_mutex held.
std::map<const BaseBitmap*, const GeClipMap*>& Surfaces() {
    static std::map<const BaseBitmap*, const GeClipMap*> surfaces;
    return surfaces;
}

}  // namespace

// Takes the map off the list, or OfSurface could hand out a pointer to a destroyed map.
GeClipMap::~GeClipMap() {
    ForgetSurface();
}

// A copy draws on a surface of its own, listed once it draws a text.
GeClipMap::GeClipMap(const GeClipMap& other)
    : surface_(other.surface_),
      drawing_(other.drawing_),
      r_(other.r_),
      g_(other.g_),
      b_(other.b_),
      a_(other.a_),
      font_size_(other.font_size_),
      face_(other.face_),
      bold_(other.bold_),
      clip_x1_(other.clip_x1_),
      clip_y1_(other.clip_y1_),
      clip_x2_(other.clip_x2_),
      clip_y2_(other.clip_y2_),
      record_texts_(other.record_texts_),
      texts_(other.texts_) {}

GeClipMap& GeClipMap::operator=(const GeClipMap& other) {
    // Without this test, assigning a map to itself would take it off the surface list.
    if (this == &other) return *this;
    // The listing stood for the texts that are now replaced. It is not copied from the other map;
    // the next recorded text lists this one again.
    ForgetSurface();
    surface_ = other.surface_;
    drawing_ = other.drawing_;
    r_ = other.r_;
    g_ = other.g_;
    b_ = other.b_;
    a_ = other.a_;
    font_size_ = other.font_size_;
    face_ = other.face_;
    bold_ = other.bold_;
    clip_x1_ = other.clip_x1_;
    clip_y1_ = other.clip_y1_;
    clip_x2_ = other.clip_x2_;
    clip_y2_ = other.clip_y2_;
    record_texts_ = other.record_texts_;
    texts_ = other.texts_;
    return *this;
}

void GeClipMap::ForgetSurface() {
    if (!listed_surface_) return;
    std::lock_guard lock(g_surfaces_mutex);
    const auto it = Surfaces().find(listed_surface_);
    // Erases the entry only if it still names this map.
    if (it != Surfaces().end() && it->second == this) Surfaces().erase(it);
    listed_surface_ = nullptr;
}

// Gives null for a bitmap that is no listed surface. The lock covers the lookup alone, so the
// caller has to keep the map alive while it uses the pointer.
const GeClipMap* GeClipMap::OfSurface(const BaseBitmap* bitmap) {
    std::lock_guard lock(g_surfaces_mutex);
    const auto it = Surfaces().find(bitmap);
    return it == Surfaces().end() ? nullptr : it->second;
}

// Stores a text with its inclusive box and the clip in force when it was drawn. An empty box,
// where an end lies before its start, is not recorded.
void GeClipMap::RecordText(const String& text, Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
    if (!record_texts_ || x2 < x1 || y2 < y1) return;
    if (listed_surface_ != &surface_) {
        // Has to finish before the lock below is taken: ForgetSurface locks the same mutex, which
        // is not recursive.
        ForgetSurface();
        std::lock_guard lock(g_surfaces_mutex);
        Surfaces()[&surface_] = this;
        listed_surface_ = &surface_;
    }
    texts_.push_back({text, x1, y1, x2, y2, clip_x1_, clip_y1_, clip_x2_, clip_y2_, false});
}

// Marks the recorded texts that an opaque fill hides. They stay in the list with covered set, and
// a text that is only partly overlapped stays uncovered.
void GeClipMap::CoverTexts(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
    // What the clip keeps of the fill.
    x1 = std::max(x1, clip_x1_);
    y1 = std::max(y1, clip_y1_);
    x2 = std::min(x2, clip_x2_);
    y2 = std::min(y2, clip_y2_);
    if (x1 > x2 || y1 > y2) return;
    // A text is covered where the fill covers what the surface shows of it.
    const Int32 w = GetBw() - 1, h = GetBh() - 1;
    // Parts beyond the surface do not count: a text from x -5 to 20 is covered across by a fill
    // from 0 to 20. Each fill is judged by itself.
    for (ClipMapText& t : texts_) {
        if (!t.covered && x1 <= std::max(t.x1, 0) && y1 <= std::max(t.y1, 0) && std::min(t.x2, w) <= x2 &&
            std::min(t.y2, h) <= y2)
            t.covered = true;
    }
}

// The caller owns the map and releases it with Free; null means the allocation failed.
GeClipMap* GeClipMap::Alloc() {
    if (detail::TakeInjectedFailure(g_fail_allocations)) return nullptr;
    return new (std::nothrow) GeClipMap();
}

void GeClipMap::Free(GeClipMap*& map) {
    delete map;
    map = nullptr;
}

ImageResult GeClipMap::Init(Int32 width, Int32 height, Int32 bits) {
    // Done before the checks, so even a failed Init stops drawing and drops the recorded texts.
    drawing_ = false;
    texts_.clear();
    if (bits != 32) return ImageResult::WrongType;
    const ImageResult r = surface_.Init(width, height, 32);
    if (r != ImageResult::Ok) return r;
    // The bitmap starts out opaque; a clip map starts as transparent black instead.
    std::memset(surface_.AlphaRow(0), 0, std::size_t(width) * height);
    // The old clip may reach beyond the new surface, and drawing writes to the rows without a
    // further bounds check.
    ResetClip();
    return r;
}

ImageResult GeClipMap::Init(const BaseBitmap& source) {
    drawing_ = false;
    texts_.clear();
    if (source.GetBw() <= 0 || source.GetBh() <= 0) return ImageResult::WrongType;
    surface_ = source;
    // Drawing writes to alpha rows unasked, so a source without alpha gets an opaque channel here.
    if (!surface_.HasAlphaChannel()) surface_.AddAlphaChannel();
    ResetClip();
    return ImageResult::Ok;
}

void GeClipMap::ResetClip() {
    clip_x1_ = 0;
    clip_y1_ = 0;
    clip_x2_ = GetBw() - 1;
    clip_y2_ = GetBh() - 1;
}

// Corners are inclusive and cut to the surface. A clip wholly outside ends up with its start after
// its end, for example 200 and 99 on a surface 100 wide, and then nothing is drawn.
void GeClipMap::SetDrawClip(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
    clip_x1_ = std::max(x1, 0);
    clip_y1_ = std::max(y1, 0);
    clip_x2_ = std::min(x2, GetBw() - 1);
    clip_y2_ = std::min(y2, GetBh() - 1);
}

void GeClipMap::SetColor(Int32 r, Int32 g, Int32 b, Int32 a) {
    // The range 0 to 255 lets later casts to a byte keep the value.
    r_ = std::clamp(r, 0, 255);
    g_ = std::clamp(g, 0, 255);
    b_ = std::clamp(b, 0, 255);
    a_ = std::clamp(a, 0, 255);
}

// The clip lies within the surface (SetDrawClip and ResetClip clamp it), and a drawing surface always has
// an alpha channel, so a pixel inside the clip is painted on the raw rows.
void GeClipMap::Plot(Int32 x, Int32 y, Int32 coverage) {
    if (!drawing_ || !InClip(x, y)) return;
    // Scales the pen's alpha by the coverage, rounded: 128 at coverage 128 gives 64. A result of 0
    // paints nothing, as PaintPixel expects at least 1.
    const Int32 alpha = (a_ * coverage + 127) / 255;
    if (alpha <= 0) return;
    PaintPixel(surface_.RgbRow(y) + std::size_t(x) * 3, surface_.AlphaRow(y) + x, r_, g_, b_, alpha);
}

// Paints x1 to x2 inclusive on one row after cutting them to the clip. The ends must come in
// order; reversed ones draw nothing.
void GeClipMap::Span(Int32 y, Int32 x1, Int32 x2) {
    if (!drawing_ || y < clip_y1_ || y > clip_y2_ || a_ <= 0) return;
    x1 = std::max(x1, clip_x1_);
    x2 = std::min(x2, clip_x2_);
    if (x1 > x2) return;
    std::uint8_t* rgb = surface_.RgbRow(y) + std::size_t(x1) * 3;
    std::uint8_t* alpha = surface_.AlphaRow(y) + x1;
    const std::size_t count = std::size_t(x2 - x1) + 1;
    if (a_ >= 255) {
        // With an opaque pen all pixels end up equal, so one is painted and then repeated.
        PaintPixel(rgb, alpha, r_, g_, b_, 255);
        RepeatPixel(rgb, count);
        std::memset(alpha, 255, count);
        return;
    }
    // A translucent pen blends with what lies below, which may differ from pixel to pixel.
    for (std::size_t i = 0; i < count; ++i) PaintPixel(rgb + i * 3, alpha + i, r_, g_, b_, a_);
}

// coverage[0] belongs to pixel x, so cutting on the left also skips coverage: with x -3, count 10
// and a clip from 0, painting starts at coverage[3] and ends at pixel 6.
void GeClipMap::CoverRow(Int32 x, Int32 y, const std::uint8_t* coverage, Int32 count,
                         const BlendColour& colour) {
    if (!drawing_ || y < clip_y1_ || y > clip_y2_ || a_ <= 0) return;
    const Int64 first = std::max<Int64>(x, clip_x1_), end = std::min<Int64>(Int64(x) + count - 1, clip_x2_);
    if (first > end) return;
    std::uint8_t* rgb = surface_.RgbRow(y) + first * 3;
    std::uint8_t* alpha = surface_.AlphaRow(y) + first;
    const detail::BlendCoverage blend = detail::ActiveBlendKernel().coverage;
    if (a_ >= 255) {
        // At full pen alpha the coverages serve directly as alphas.
        blend(rgb, alpha, coverage + (first - x), std::size_t(end - first + 1), colour, false);
        return;
    }
    // The pen's alpha scaled by the coverages, in pieces.
    constexpr Int64 kPiece = 64;
    // A small stack buffer keeps the row free of allocations; 150 pixels go as 64, 64 and 22.
    std::uint8_t alphas[kPiece];
    for (Int64 px = first; px <= end; px += kPiece) {
        const Int64 n = std::min(kPiece, end - px + 1);
        for (Int64 k = 0; k < n; ++k)
            alphas[k] = static_cast<std::uint8_t>(Div255(std::uint32_t(a_) * coverage[px + k - x] + 127));
        blend(rgb + (px - first) * 3, alpha + (px - first), alphas, std::size_t(n), colour, false);
    }
}

// The target must point to a TextDrawing. Rows of the glyph lie stride bytes apart, which need not
// equal its width.
void GeClipMap::CoverGlyph(void* target, Int32 x, Int32 y, const detail::GlyphImage& glyph) {
    TextDrawing& text = *static_cast<TextDrawing*>(target);
    for (Int32 j = 0; j < glyph.rows; ++j)
        text.map->CoverRow(x, y + j, glyph.coverage + std::size_t(j) * glyph.stride, glyph.width,
                           text.colour);
}

// Blends a composed text box straight onto the surface. There is no clip test and the pen's alpha
// is not applied, so the box must lie inside the clip, the pen must be opaque and Compose must
// have succeeded; TextAt checks all three.
void GeClipMap::CoverRun(detail::GlyphRun& run, const BlendColour& colour) {
    const Int32 w = GetBw();
    const std::uint8_t* rgb_end = surface_.RgbRow(0) + std::size_t(w) * GetBh() * 3;
    const std::uint8_t* alpha_end = surface_.AlphaRow(0) + std::size_t(w) * GetBh();
    const std::size_t count = std::size_t(run.Right() - run.Left() + 1);
    // Rounds the width up to a whole number of padding blocks; were the padding 16, a width of 20
    // would become 32.
    const std::size_t padded =
        (count + detail::kCoveragePadding - 1) / detail::kCoveragePadding * detail::kCoveragePadding;
    // The box's coverage is zeroed as it is read, which leaves the run's buffer clear for the next text.
    // Rows go to the kernel together while the padding fits after each of them.
    const detail::BlendClearingRows blend = detail::ActiveBlendKernel().clearing_rows;
    const std::size_t rgb_step = std::size_t(w) * 3, alpha_step = std::size_t(w);
    for (Int32 y = run.Top(); y <= run.Bottom();) {
        std::uint8_t* rgb = surface_.RgbRow(y) + std::size_t(run.Left()) * 3;
        std::uint8_t* alpha = surface_.AlphaRow(y) + run.Left();
        // The padding rewrites the pixels after the box unchanged (coverage 0), where the surface has them.
        const auto room = [&](Int32 row) {
            const std::size_t k = std::size_t(row - y);
            // Compares with the end of the whole surface, not of the row: padding may run into the
            // next row's pixels, which it leaves unchanged, but not past the last byte of either
            // plane.
            return rgb + k * rgb_step + padded * 3 <= rgb_end && alpha + k * alpha_step + padded <= alpha_end;
        };
        // Going down, room can only turn from true to false, so the rows split into at most two
        // batches.
        const bool fits = room(y);
        Int32 last = y;
        while (last < run.Bottom() && room(last + 1) == fits) ++last;
        blend({rgb, rgb_step, alpha, alpha_step, run.Row(y), run.Pitch(), count, std::size_t(last - y) + 1},
              colour, fits);
        y = last + 1;
    }
    run.Blended();
    // These pixels go on top of the blended box, so they must follow the kernel calls. Their
    // coverage is used as the alpha as it is, which is right because the pen is opaque here.
    for (const detail::GlyphRun::Later& later : run.LaterCoverage()) {
        PaintPixel(surface_.RgbRow(later.y) + std::size_t(later.x) * 3, surface_.AlphaRow(later.y) + later.x,
                   r_, g_, b_, later.coverage);
    }
}

void GeClipMap::SetPixel(Int32 x, Int32 y) {
    Plot(x, y);
}

// Corners are inclusive and may come in any order. Rows are cut to the clip here and columns in
// Span.
void GeClipMap::FillRect(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
    if (!drawing_) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // Only an opaque fill hides text; a translucent one leaves it showing through.
    if (a_ >= 255 && !texts_.empty()) CoverTexts(x1, y1, x2, y2);
    for (Int32 y = std::max(y1, clip_y1_); y <= std::min(y2, clip_y2_); ++y) Span(y, x1, x2);
}

void GeClipMap::Rect(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
    if (!drawing_) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    Span(y1, x1, x2);
    // A rectangle one row high is drawn once; a second pass would blend a translucent pen twice.
    if (y2 != y1) Span(y2, x1, x2);
    // The sides leave out the top and bottom rows, so the corners are not blended twice either.
    for (Int32 y = y1 + 1; y < y2; ++y) {
        Plot(x1, y);
        if (x2 != x1) Plot(x2, y);
    }
}

namespace {

// Whether the centre of pixel (x, y) lies in the ellipse inscribed in the box.
struct EllipseBox {
    // Centre and radii in pixel units. Both box edges are inclusive, so 0 to 3 gives a centre of 2
    // and a radius of 2. Even a box one pixel wide has a radius of 0.5, so Contains does not
    // divide by zero as long as the corners are in order.
    double cx, cy, rx, ry;
    EllipseBox(Int32 x1, Int32 y1, Int32 x2, Int32 y2)
        : cx((x1 + x2 + 1) / 2.0),
          cy((y1 + y2 + 1) / 2.0),
          rx((x2 - x1 + 1) / 2.0),
          ry((y2 - y1 + 1) / 2.0) {}
    bool Contains(Int32 x, Int32 y) const {
        const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    }
};

}  // namespace

// Tests the centre of each pixel in the clipped box; the ellipse itself comes from the full box,
// so clipping does not change its shape.
void GeClipMap::FillEllipse(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
    if (!drawing_) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const EllipseBox e(x1, y1, x2, y2);
    for (Int32 y = std::max(y1, clip_y1_); y <= std::min(y2, clip_y2_); ++y) {
        for (Int32 x = std::max(x1, clip_x1_); x <= std::min(x2, clip_x2_); ++x) {
            if (e.Contains(x, y)) Plot(x, y);
        }
    }
}

void GeClipMap::Ellipse(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
    if (!drawing_) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const EllipseBox e(x1, y1, x2, y2);
    for (Int32 y = std::max(y1, clip_y1_); y <= std::min(y2, clip_y2_); ++y) {
        for (Int32 x = std::max(x1, clip_x1_); x <= std::min(x2, clip_x2_); ++x) {
            if (!e.Contains(x, y)) continue;
            // An inside pixel belongs to the outline when one of its four direct neighbours is
            // outside, or when it touches the box's border.
            const bool edge = !e.Contains(x - 1, y) || !e.Contains(x + 1, y) || !e.Contains(x, y - 1) ||
                              !e.Contains(x, y + 1) || x == x1 || x == x2 || y == y1 || y == y2;
            if (edge) Plot(x, y);
        }
    }
}

// Fills row by row: the crossings of each row with the edges are sorted and filled in pairs, so
// areas that the outline encloses twice stay empty. The last point joins the first.
void GeClipMap::FillPolygon(std::span<const ClipPoint> points) {
    if (!drawing_ || points.size() < 3) return;
    Int32 top = points[0].y, bottom = points[0].y;
    for (const ClipPoint& p : points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // Rows are cut to the surface here so that far-off points cost nothing; Span applies the clip.
    top = std::max(top, 0);
    bottom = std::min(bottom, GetBh() - 1);
    std::vector<double> xs;
    for (Int32 y = top; y <= bottom; ++y) {
        xs.clear();
        const std::size_t n = points.size();
        for (std::size_t i = 0; i < n; ++i) {
            const ClipPoint& a = points[i];
            const ClipPoint& b = points[(i + 1) % n];
            // An edge counts from its upper end up to, but not including, its lower end: one from
            // y 0 to 10 crosses rows 0 to 9. A corner shared by two edges is thus not counted
            // twice, and level edges are skipped.
            if ((a.y <= y) == (b.y <= y)) continue;
            // Where the edge meets the row: from (0, 0) to (10, 20), row 5 gives x 2.5.
            xs.push_back(a.x + double(y - a.y) * (b.x - a.x) / double(b.y - a.y));
        }
        // The bottom row of the polygon: edges ending there still bound it.
        if (y == bottom && xs.empty()) {
            // By the rule above no edge crosses the lowest row, so its level edges are drawn as
            // spans and its single corners as dots.
            for (std::size_t i = 0; i < n; ++i) {
                const ClipPoint& a = points[i];
                const ClipPoint& b = points[(i + 1) % n];
                if (a.y == y && b.y == y)
                    Span(y, std::min(a.x, b.x), std::max(a.x, b.x));
                else if (a.y == y)
                    Plot(a.x, y);
            }
            continue;
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
            // Fills the whole pixels between two crossings, so 2.5 to 7.5 gives 3 to 7. The small
            // tolerance keeps a pixel whose crossing was rounded slightly past a whole number.
            Span(y, static_cast<Int32>(std::ceil(xs[i] - 1e-9)),
                 static_cast<Int32>(std::floor(xs[i + 1] + 1e-9)));
        }
    }
}

// Bresenham's line with both ends included. Each step moves along x, y or both, as err decides:
// (0, 0) to (4, 2) plots (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2). No pixel is plotted twice, so
// a translucent line stays even.
void GeClipMap::Line(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
    if (!drawing_) return;
    const Int32 dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const Int32 sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    Int32 err = dx + dy;
    for (;;) {
        Plot(x1, y1);
        if (x1 == x2 && y1 == y2) break;
        const Int32 e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

bool GeClipMap::SetFontSize(Float pixel_height, bool bold) {
    // Written as a negated range test so that NaN is refused too. A refused size leaves the font
    // as it was.
    if (!(pixel_height >= 4.0 && pixel_height <= 512.0)) return false;
    font_size_ = pixel_height;
    // Without a face the text methods use the bundled font.
    face_ = nullptr;
    bold_ = bold;
    return true;
}

bool GeClipMap::SetFont(const FontDescription& font, Float size) {
    detail::FaceRaster* face =
        font.file.empty() ? nullptr : detail::FaceRaster::Get(font.file, font.face_index);
    // An empty file name or a face that cannot be had falls back to the bundled font, whose
    // smallest size is 4 instead of 1.
    if (!face) return SetFontSize(size);
    if (!(size >= 1.0 && size <= 512.0)) return false;
    font_size_ = size;
    // The map does not own the face: copies share the pointer and the destructor leaves it alone.
    face_ = face;
    return true;
}

Int32 GeClipMap::TextWidth(const String& text) const {
    if (!text.IsPopulated()) return 0;
    if (face_) return static_cast<detail::FaceRaster*>(face_)->TextWidth(text.Utf8(), font_size_);
    const detail::Font* font = Bundled(bold_);
    return font ? font->TextWidth(text.Utf8(), font_size_) : 0;
}

Int32 GeClipMap::TextHeight() const {
    if (face_) return static_cast<detail::FaceRaster*>(face_)->LineHeight(font_size_);
    const detail::Font* font = Bundled(bold_);
    // With no font to ask, the pixel size itself serves as line height.
    return font ? font->Metrics(font_size_).line_height : static_cast<Int32>(font_size_);
}

Int32 GeClipMap::TextAscent() const {
    if (face_) return static_cast<detail::FaceRaster*>(face_)->Ascent(font_size_);
    const detail::Font* font = Bundled(bold_);
    return font ? font->Metrics(font_size_).ascent : static_cast<Int32>(font_size_);
}

Int32 GeClipMap::TextAt(Int32 x, Int32 y, const String& text) {
    // The width is returned even when nothing is painted, so a caller can measure or advance in
    // the same way.
    if (!drawing_ || a_ <= 0 || !text.IsPopulated()) return TextWidth(text);
    TextDrawing drawing{this,
                        detail::MakeBlendColour(static_cast<std::uint8_t>(r_), static_cast<std::uint8_t>(g_),
                                                static_cast<std::uint8_t>(b_))};
    if (face_) {
        // The glyphs gathered first: a text wholly inside the clip at the pen's full alpha is blended as one
        // box, any other glyph by glyph.
        thread_local detail::GlyphRun run;
        // The run is kept per thread and reused, so it still holds the last text's glyphs until it
        // is cleared.
        run.Clear();
        const Int32 width =
            static_cast<detail::FaceRaster*>(face_)->Render(text.Utf8(), font_size_, x, y, &run);
        const bool inside = run.Left() >= clip_x1_ && run.Right() <= clip_x2_ && run.Top() >= clip_y1_ &&
                            run.Bottom() <= clip_y2_;
        // Recorded even when the clip cuts the text; the clip is stored beside the box.
        if (!run.Empty()) RecordText(text, run.Left(), run.Top(), run.Right(), run.Bottom());
        // Compose comes last, so it is tried only when the other conditions hold. If it refuses,
        // for instance because of the pixel limit, the glyphs are drawn one by one with clipping
        // and the pen's alpha.
        if (!run.Empty() && inside && a_ >= 255 && run.Compose(kMaxRunPixels)) {
            CoverRun(run, drawing.colour);
        } else {
            for (const detail::GlyphRun::Placed& glyph : run.Glyphs())
                CoverGlyph(&drawing, glyph.x, glyph.y, *glyph.image);
        }
        return width;
    }
    const detail::Font* font = Bundled(bold_);
    if (!font) return 0;
    const auto plot = [this, &drawing](Int32 px, Int32 py, const std::uint8_t* coverage, Int32 count) {
        CoverRow(px, py, coverage, count, drawing.colour);
    };
    font->Render(text.Utf8(), font_size_, x, y, plot);
    const Int32 width = font->TextWidth(text.Utf8(), font_size_);
    // The bundled font's box is the whole line box, not the painted area: a width of 40 at x 10 is
    // recorded as 10 to 49.
    RecordText(text, x, y, x + width - 1, y + TextHeight() - 1);
    return width;
}

// Draws the whole source scaled into the box by picking the nearest lower source pixel, blended by
// the source's own alpha. The pen's colour and alpha play no part.
void GeClipMap::Blit(const BaseBitmap& source, Int32 x, Int32 y, Int32 width, Int32 height) {
    if (!drawing_ || width <= 0 || height <= 0 || source.GetBw() <= 0) return;
    // The box's pixels inside the clip, as offsets i, j into the box.
    const Int64 i1 = std::max<Int64>(0, Int64(clip_x1_) - x),
                i2 = std::min<Int64>(width, Int64(clip_x2_) - x + 1);
    // Offsets run from j1 up to but not including j2: a box at y -10 with height 50 and a clip of
    // 0 to 29 gives 10 to 40.
    const Int64 j1 = std::max<Int64>(0, Int64(clip_y1_) - y),
                j2 = std::min<Int64>(height, Int64(clip_y2_) - y + 1);
    if (i1 >= i2 || j1 >= j2) return;
    const BaseBitmap* from = &source;
    BaseBitmap own;
    if (from == &surface_) {  // drawn onto itself: read the pixels as they were before
        own = source;
        from = &own;
    }
    const Int32 sw = from->GetBw(), sh = from->GetBh();
    const bool unscaled = width == sw;
    std::vector<Int32> columns;
    if (!unscaled) {
        columns.resize(static_cast<std::size_t>(i2 - i1));
        // Source columns are worked out once for all rows, and only for the visible part: 100
        // source pixels in a box 200 wide map offset 101 to column 50.
        for (Int64 i = i1; i < i2; ++i) columns[i - i1] = static_cast<Int32>(i * sw / width);
    }
    const std::size_t count = static_cast<std::size_t>(i2 - i1);
    const Int32 tx = static_cast<Int32>(x + i1);
    for (Int64 j = j1; j < j2; ++j) {
        // Rows are scaled separately, so this also holds when only the height differs; at equal
        // heights it gives j itself.
        const Int32 sy = static_cast<Int32>(j * sh / height);
        const Int32 ty = static_cast<Int32>(y + j);
        const std::uint8_t* src = from->RgbRow(sy);
        const std::uint8_t* src_alpha = from->AlphaRow(sy);
        std::uint8_t* rgb = surface_.RgbRow(ty) + std::size_t(tx) * 3;
        std::uint8_t* alpha = surface_.AlphaRow(ty) + tx;
        // An opaque row unscaled (no alpha, or all of it 255) is copied as it is.
        if (unscaled && (!src_alpha || std::all_of(src_alpha + i1, src_alpha + i1 + count,
                                                   [](std::uint8_t a) { return a == 255; }))) {
            std::memcpy(rgb, src + i1 * 3, count * 3);
            std::memset(alpha, 255, count);
            continue;
        }
        for (std::size_t k = 0; k < count; ++k) {
            const Int32 sx = unscaled ? static_cast<Int32>(i1 + k) : columns[k];
            const Int32 a = src_alpha ? src_alpha[sx] : 255;
            // A transparent source pixel leaves the target as it is.
            if (a <= 0) continue;
            const std::uint8_t* p = src + std::size_t(sx) * 3;
            PaintPixel(rgb + k * 3, alpha + k, p[0], p[1], p[2], a);
        }
    }
}

// Copies pixels with their alpha and without blending, so transparent source pixels replace the
// target's. Source corners are inclusive, and modes other than 0 draw nothing.
void GeClipMap::BlitRect(const GeClipMap& source, Int32 x, Int32 y, Int32 sx1, Int32 sy1, Int32 sx2,
                         Int32 sy2, Int32 mode) {
    if (!drawing_ || mode != 0) return;
    sx1 = std::max(sx1, 0);
    sy1 = std::max(sy1, 0);
    sx2 = std::min(sx2, source.GetBw() - 1);
    sy2 = std::min(sy2, source.GetBh() - 1);
    if (sx1 > sx2 || sy1 > sy2) return;
    const BaseBitmap& from = source.surface_;
    if (&source == this) {  // onto itself: pixel by pixel in reading order, as overlapping rows expect
        for (Int32 sy = sy1; sy <= sy2; ++sy) {
            for (Int32 sx = sx1; sx <= sx2; ++sx) {
                const Int32 tx = x + sx - sx1, ty = y + sy - sy1;
                if (!InClip(tx, ty)) continue;
                Int32 r = 0, g = 0, b = 0;
                from.GetPixel(sx, sy, r, g, b);
                surface_.SetPixel(tx, ty, r, g, b);
                surface_.SetAlphaPixel(tx, ty, from.GetAlphaPixel(sx, sy));
            }
        }
        return;
    }
    // The target rectangle cut by the clip, and the source columns and rows it takes.
    const Int64 tx1 = std::max<Int64>(x, clip_x1_), tx2 = std::min<Int64>(Int64(x) + sx2 - sx1, clip_x2_);
    const Int64 ty1 = std::max<Int64>(y, clip_y1_), ty2 = std::min<Int64>(Int64(y) + sy2 - sy1, clip_y2_);
    if (tx1 > tx2 || ty1 > ty2) return;
    const std::size_t count = static_cast<std::size_t>(tx2 - tx1 + 1);
    // Columns cut off on the left are skipped in the source as well: with x -4, sx1 10 and a clip
    // from 0, copying starts at source column 14.
    const Int32 first = static_cast<Int32>(sx1 + (tx1 - x));
    for (Int64 ty = ty1; ty <= ty2; ++ty) {
        const Int32 sy = static_cast<Int32>(sy1 + (ty - y));
        const Int32 row = static_cast<Int32>(ty), column = static_cast<Int32>(tx1);
        std::memcpy(surface_.RgbRow(row) + std::size_t(column) * 3, from.RgbRow(sy) + std::size_t(first) * 3,
                    count * 3);
        std::uint8_t* alpha = surface_.AlphaRow(row) + column;
        if (const std::uint8_t* src_alpha = from.AlphaRow(sy)) {
            std::memcpy(alpha, src_alpha + first, count);
        } else {
            // A source row without alpha counts as opaque.
            std::memset(alpha, 255, count);
        }
    }
}

// Outside the surface all four values are 0.
void GeClipMap::GetPixelRGBA(Int32 x, Int32 y, Int32& r, Int32& g, Int32& b, Int32& a) const {
    surface_.GetPixel(x, y, r, g, b);
    a = surface_.GetAlphaPixel(x, y);
}

void FailNextClipMapAllocations(int count) {
    g_fail_allocations = count;
}

}  // namespace cinema
