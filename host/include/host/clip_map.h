// The host's clip map: an offscreen 32-bit drawing surface (RGB with alpha). Drawing calls between
// BeginDraw and EndDraw paint with the current colour, blended by its alpha; calls outside are ignored.
// Shapes are pixel exact, without anti-aliasing; text is anti-aliased.
#pragma once

#include <span>

#include "host/bitmap.h"
#include "host/string.h"
#include "host/types.h"

namespace cinema {

struct ClipPoint {
    Int32 x = 0;
    Int32 y = 0;
};

// Default text size of clip maps and user areas: the height from the font's ascent to its descent.
inline constexpr Float kDefaultFontPixelHeight = 14.0;

class GeClipMap {
public:
    GeClipMap() = default;

    // Null when the host refuses (see FailNextClipMapAllocations).
    static GeClipMap* Alloc();
    static void Free(GeClipMap*& map);

    // A transparent black surface of the size; only 32 bits are offered.
    ImageResult Init(Int32 width, Int32 height, Int32 bits = 32);
    Int32 GetBw() const { return surface_.GetBw(); }
    Int32 GetBh() const { return surface_.GetBh(); }

    void BeginDraw() { drawing_ = surface_.GetBw() > 0; }
    void EndDraw() { drawing_ = false; }
    bool IsDrawing() const { return drawing_; }

    // Channels 0 to 255.
    void SetColor(Int32 r, Int32 g, Int32 b, Int32 a = 255);

    void SetPixel(Int32 x, Int32 y);
    // Rectangles and ellipse boxes include both corners, given in any order.
    void FillRect(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
    void Rect(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
    void FillEllipse(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
    void Ellipse(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
    // Fills the pixels whose centres lie inside or on the polygon (even-odd rule, points at pixel centres).
    void FillPolygon(std::span<const ClipPoint> points);
    void Line(Int32 x1, Int32 y1, Int32 x2, Int32 y2);

    // Text size in pixels (ascent to descent); false for a size outside 4 to 512.
    bool SetFontSize(Float pixel_height);
    Float GetFontSize() const { return font_size_; }
    Int32 TextWidth(const String& text) const;
    Int32 TextHeight() const;
    Int32 TextAscent() const;
    // Draws the text with its top-left corner at (x, y).
    void TextAt(Int32 x, Int32 y, const String& text);

    // Draws the bitmap scaled into the box (x, y, width, height), blended by its alpha channel.
    void Blit(const BaseBitmap& source, Int32 x, Int32 y, Int32 width, Int32 height);

    void GetPixelRGBA(Int32 x, Int32 y, Int32& r, Int32& g, Int32& b, Int32& a) const;
    // The surface, with its alpha channel.
    const BaseBitmap& GetBitmap() const { return surface_; }

private:
    void Plot(Int32 x, Int32 y, Int32 coverage = 255);
    void Span(Int32 y, Int32 x1, Int32 x2);

    BaseBitmap surface_;
    bool drawing_ = false;
    Int32 r_ = 0, g_ = 0, b_ = 0, a_ = 255;
    Float font_size_ = kDefaultFontPixelHeight;
};

// Failure injection: the next `count` calls of GeClipMap::Alloc answer null.
void FailNextClipMapAllocations(int count);

}  // namespace cinema
