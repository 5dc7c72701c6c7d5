#include "host/clip_map.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <vector>

#include "face_raster.h"
#include "failure_injection.h"
#include "font.h"

namespace cinema {

namespace {

std::atomic<int> g_fail_allocations{0};

Int32 Blend(Int32 src, Int32 dst, Int32 alpha) {
    return (src * alpha + dst * (255 - alpha) + 127) / 255;
}

}  // namespace

GeClipMap* GeClipMap::Alloc() {
    if (detail::TakeInjectedFailure(g_fail_allocations)) return nullptr;
    return new (std::nothrow) GeClipMap();
}

void GeClipMap::Free(GeClipMap*& map) {
    delete map;
    map = nullptr;
}

ImageResult GeClipMap::Init(Int32 width, Int32 height, Int32 bits) {
    drawing_ = false;
    if (bits != 32) return ImageResult::WrongType;
    const ImageResult r = surface_.Init(width, height, 32);
    if (r != ImageResult::Ok) return r;
    for (Int32 y = 0; y < height; ++y) {
        for (Int32 x = 0; x < width; ++x) surface_.SetAlphaPixel(x, y, 0);
    }
    ResetClip();
    return r;
}

ImageResult GeClipMap::Init(const BaseBitmap& source) {
    drawing_ = false;
    if (source.GetBw() <= 0 || source.GetBh() <= 0) return ImageResult::WrongType;
    surface_ = source;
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

void GeClipMap::SetDrawClip(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
    clip_x1_ = std::max(x1, 0);
    clip_y1_ = std::max(y1, 0);
    clip_x2_ = std::min(x2, GetBw() - 1);
    clip_y2_ = std::min(y2, GetBh() - 1);
}

void GeClipMap::SetColor(Int32 r, Int32 g, Int32 b, Int32 a) {
    r_ = std::clamp(r, 0, 255);
    g_ = std::clamp(g, 0, 255);
    b_ = std::clamp(b, 0, 255);
    a_ = std::clamp(a, 0, 255);
}

void GeClipMap::Plot(Int32 x, Int32 y, Int32 coverage) {
    if (!drawing_ || !InClip(x, y)) return;
    const Int32 alpha = (a_ * coverage + 127) / 255;
    if (alpha <= 0) return;
    Int32 r = 0, g = 0, b = 0;
    surface_.GetPixel(x, y, r, g, b);
    const Int32 a = surface_.GetAlphaPixel(x, y);
    surface_.SetPixel(x, y, Blend(r_, r, alpha), Blend(g_, g, alpha), Blend(b_, b, alpha));
    surface_.SetAlphaPixel(x, y, alpha + (a * (255 - alpha) + 127) / 255);
}

void GeClipMap::Span(Int32 y, Int32 x1, Int32 x2) {
    if (y < 0 || y >= GetBh()) return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, GetBw() - 1);
    for (Int32 x = x1; x <= x2; ++x) Plot(x, y);
}

void GeClipMap::SetPixel(Int32 x, Int32 y) {
    Plot(x, y);
}

void GeClipMap::FillRect(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
    if (!drawing_) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    for (Int32 y = std::max(y1, 0); y <= std::min(y2, GetBh() - 1); ++y) Span(y, x1, x2);
}

void GeClipMap::Rect(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
    if (!drawing_) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    Span(y1, x1, x2);
    if (y2 != y1) Span(y2, x1, x2);
    for (Int32 y = y1 + 1; y < y2; ++y) {
        Plot(x1, y);
        if (x2 != x1) Plot(x2, y);
    }
}

namespace {

// Whether the centre of pixel (x, y) lies in the ellipse inscribed in the box.
struct EllipseBox {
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

void GeClipMap::FillEllipse(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
    if (!drawing_) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const EllipseBox e(x1, y1, x2, y2);
    for (Int32 y = std::max(y1, 0); y <= std::min(y2, GetBh() - 1); ++y) {
        for (Int32 x = std::max(x1, 0); x <= std::min(x2, GetBw() - 1); ++x) {
            if (e.Contains(x, y)) Plot(x, y);
        }
    }
}

void GeClipMap::Ellipse(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
    if (!drawing_) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const EllipseBox e(x1, y1, x2, y2);
    for (Int32 y = std::max(y1, 0); y <= std::min(y2, GetBh() - 1); ++y) {
        for (Int32 x = std::max(x1, 0); x <= std::min(x2, GetBw() - 1); ++x) {
            if (!e.Contains(x, y)) continue;
            const bool edge = !e.Contains(x - 1, y) || !e.Contains(x + 1, y) || !e.Contains(x, y - 1) ||
                              !e.Contains(x, y + 1) || x == x1 || x == x2 || y == y1 || y == y2;
            if (edge) Plot(x, y);
        }
    }
}

void GeClipMap::FillPolygon(std::span<const ClipPoint> points) {
    if (!drawing_ || points.size() < 3) return;
    Int32 top = points[0].y, bottom = points[0].y;
    for (const ClipPoint& p : points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    top = std::max(top, 0);
    bottom = std::min(bottom, GetBh() - 1);
    std::vector<double> xs;
    for (Int32 y = top; y <= bottom; ++y) {
        xs.clear();
        const std::size_t n = points.size();
        for (std::size_t i = 0; i < n; ++i) {
            const ClipPoint& a = points[i];
            const ClipPoint& b = points[(i + 1) % n];
            if ((a.y <= y) == (b.y <= y)) continue;
            xs.push_back(a.x + double(y - a.y) * (b.x - a.x) / double(b.y - a.y));
        }
        // The bottom row of the polygon: edges ending there still bound it.
        if (y == bottom && xs.empty()) {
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
            Span(y, static_cast<Int32>(std::ceil(xs[i] - 1e-9)),
                 static_cast<Int32>(std::floor(xs[i + 1] + 1e-9)));
        }
    }
}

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

bool GeClipMap::SetFontSize(Float pixel_height) {
    if (!(pixel_height >= 4.0 && pixel_height <= 512.0)) return false;
    font_size_ = pixel_height;
    face_ = nullptr;
    return true;
}

bool GeClipMap::SetFont(const FontDescription& font, Float size) {
    detail::FaceRaster* face =
        font.file.empty() ? nullptr : detail::FaceRaster::Get(font.file, font.face_index);
    if (!face) return SetFontSize(size);
    if (!(size >= 1.0 && size <= 512.0)) return false;
    font_size_ = size;
    face_ = face;
    return true;
}

Int32 GeClipMap::TextWidth(const String& text) const {
    if (!text.IsPopulated()) return 0;
    if (face_) return static_cast<detail::FaceRaster*>(face_)->TextWidth(text.Utf8(), font_size_);
    const detail::Font* font = detail::Font::Default();
    return font ? font->TextWidth(text.Utf8(), font_size_) : 0;
}

Int32 GeClipMap::TextHeight() const {
    if (face_) return static_cast<detail::FaceRaster*>(face_)->LineHeight(font_size_);
    const detail::Font* font = detail::Font::Default();
    return font ? font->Metrics(font_size_).line_height : static_cast<Int32>(font_size_);
}

Int32 GeClipMap::TextAscent() const {
    if (face_) return static_cast<detail::FaceRaster*>(face_)->Ascent(font_size_);
    const detail::Font* font = detail::Font::Default();
    return font ? font->Metrics(font_size_).ascent : static_cast<Int32>(font_size_);
}

void GeClipMap::TextAt(Int32 x, Int32 y, const String& text) {
    if (!drawing_) return;
    const auto plot = [this](Int32 px, Int32 py, Int32 c) { Plot(px, py, c); };
    if (face_) {
        static_cast<detail::FaceRaster*>(face_)->Render(text.Utf8(), font_size_, x, y, plot);
        return;
    }
    const detail::Font* font = detail::Font::Default();
    if (font) font->Render(text.Utf8(), font_size_, x, y, plot);
}

void GeClipMap::Blit(const BaseBitmap& source, Int32 x, Int32 y, Int32 width, Int32 height) {
    if (!drawing_ || width <= 0 || height <= 0 || source.GetBw() <= 0) return;
    const Int32 keep_r = r_, keep_g = g_, keep_b = b_, keep_a = a_;
    for (Int32 j = 0; j < height; ++j) {
        const Int32 sy = static_cast<Int32>(Int64(j) * source.GetBh() / height);
        for (Int32 i = 0; i < width; ++i) {
            const Int32 sx = static_cast<Int32>(Int64(i) * source.GetBw() / width);
            source.GetPixel(sx, sy, r_, g_, b_);
            a_ = source.GetAlphaPixel(sx, sy);
            Plot(x + i, y + j);
        }
    }
    r_ = keep_r;
    g_ = keep_g;
    b_ = keep_b;
    a_ = keep_a;
}

void GeClipMap::BlitRect(const GeClipMap& source, Int32 x, Int32 y, Int32 sx1, Int32 sy1, Int32 sx2,
                         Int32 sy2, Int32 mode) {
    if (!drawing_ || mode != 0) return;
    sx1 = std::max(sx1, 0);
    sy1 = std::max(sy1, 0);
    sx2 = std::min(sx2, source.GetBw() - 1);
    sy2 = std::min(sy2, source.GetBh() - 1);
    const BaseBitmap& from = source.surface_;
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
}

void GeClipMap::GetPixelRGBA(Int32 x, Int32 y, Int32& r, Int32& g, Int32& b, Int32& a) const {
    surface_.GetPixel(x, y, r, g, b);
    a = surface_.GetAlphaPixel(x, y);
}

void FailNextClipMapAllocations(int count) {
    g_fail_allocations = count;
}

}  // namespace cinema
