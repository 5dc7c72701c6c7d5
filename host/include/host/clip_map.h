// The host's clip map: an offscreen 32-bit drawing surface (RGB with alpha). Drawing calls between
// BeginDraw and EndDraw paint with the current colour, blended by its alpha; calls outside are ignored.
// Shapes are pixel exact, without anti-aliasing; text is anti-aliased.
#pragma once

#include <span>
#include <vector>

#include "host/bitmap.h"
#include "host/fonts.h"
#include "host/string.h"
#include "host/types.h"

namespace cinema {

namespace detail {
struct BlendColour;
struct GlyphImage;
class GlyphRun;
}  // namespace detail

struct ClipPoint {
    Int32 x = 0;
    Int32 y = 0;
};

// Default text size of clip maps and user areas: the height from the font's ascent to its descent.
inline constexpr Float kDefaultFontPixelHeight = 14.0;

// A text a clip map drew (TextAt while drawing), as the host tells what a window shows: its extent (the box
// of its glyphs' pixels in an installed face, else its width and the font's height) and the clip it was
// drawn in, both with their corners included. A text that a later FillRect covers whole (as far as the
// surface shows it) is covered.
struct ClipMapText {
    String text;
    Int32 x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    Int32 clip_x1 = 0, clip_y1 = 0, clip_x2 = -1, clip_y2 = -1;
    bool covered = false;
};

class GeClipMap {
public:
    GeClipMap() = default;
    ~GeClipMap();
    GeClipMap(const GeClipMap& other);
    GeClipMap& operator=(const GeClipMap& other);

    // Null when the host refuses (see FailNextClipMapAllocations).
    static GeClipMap* Alloc();
    static void Free(GeClipMap*& map);

    // A transparent black surface of the size; only 32 bits are offered.
    ImageResult Init(Int32 width, Int32 height, Int32 bits = 32);
    // A copy of the bitmap's pixels (opaque where it has no alpha channel).
    ImageResult Init(const BaseBitmap& source);
    Int32 GetBw() const { return surface_.GetBw(); }
    Int32 GetBh() const { return surface_.GetBh(); }

    // A drawing starts: the texts of the last one are forgotten.
    void BeginDraw() {
        drawing_ = surface_.GetBw() > 0;
        texts_.clear();
    }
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

    // Drawing is limited to the rectangle (both corners included, clamped to the map); an empty rectangle
    // draws nothing. Init and a new size reset it to the whole map.
    void SetDrawClip(Int32 x1, Int32 y1, Int32 x2, Int32 y2);

    // The bundled font, regular or bold, at a text size in pixels (ascent to descent); false for a size
    // outside 4 to 512.
    bool SetFontSize(Float pixel_height, bool bold = false);
    // An installed face (its file and index) at an em size in pixels, or the bundled font (a description
    // without file) at a text size as SetFontSize takes it; a face whose file does not read draws in the
    // bundled font. False for a size outside 1 to 512 (4 to 512 for the bundled font).
    bool SetFont(const FontDescription& font, Float size);
    Float GetFontSize() const { return font_size_; }
    Int32 TextWidth(const String& text) const;
    Int32 TextHeight() const;
    Int32 TextAscent() const;
    // Draws the text with its top-left corner at (x, y); answers its width, as TextWidth measures it.
    Int32 TextAt(Int32 x, Int32 y, const String& text);

    // Draws the bitmap scaled into the box (x, y, width, height), blended by its alpha channel.
    void Blit(const BaseBitmap& source, Int32 x, Int32 y, Int32 width, Int32 height);
    // Copies the source's rectangle (both corners included) with its top-left at (x, y); mode 0 (copy) is
    // the only mode.
    void BlitRect(const GeClipMap& source, Int32 x, Int32 y, Int32 sx1, Int32 sy1, Int32 sx2, Int32 sy2,
                  Int32 mode = 0);

    void GetPixelRGBA(Int32 x, Int32 y, Int32& r, Int32& g, Int32& b, Int32& a) const;
    // The surface, with its alpha channel.
    const BaseBitmap& GetBitmap() const { return surface_; }

    // Host side: the texts of the drawing since BeginDraw (kept unless recording is off), and the clip map
    // whose surface the bitmap is, while that map lives and has drawn texts (null for any other bitmap).
    const std::vector<ClipMapText>& DrawnTexts() const { return texts_; }
    void RecordTexts(bool on) { record_texts_ = on; }
    static const GeClipMap* OfSurface(const BaseBitmap* bitmap);

private:
    void Plot(Int32 x, Int32 y, Int32 coverage = 255);
    void Span(Int32 y, Int32 x1, Int32 x2);
    // Paints `count` pixels of row y from x at the pen's alpha scaled by their coverages (0 to 255), in the
    // pen's colour (made once per text).
    void CoverRow(Int32 x, Int32 y, const std::uint8_t* coverage, Int32 count,
                  const detail::BlendColour& colour);
    // Paints a glyph of an installed face with its top-left pixel at (x, y); `target` is the text's
    // drawing.
    static void CoverGlyph(void* target, Int32 x, Int32 y, const detail::GlyphImage& glyph);
    // Paints a composed text lying wholly inside the clip at the pen's full alpha.
    void CoverRun(detail::GlyphRun& run, const detail::BlendColour& colour);
    bool InClip(Int32 x, Int32 y) const {
        return x >= clip_x1_ && x <= clip_x2_ && y >= clip_y1_ && y <= clip_y2_;
    }
    void ResetClip();
    void RecordText(const String& text, Int32 x1, Int32 y1, Int32 x2, Int32 y2);
    void CoverTexts(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
    void ForgetSurface();

    BaseBitmap surface_;
    bool drawing_ = false;
    Int32 r_ = 0, g_ = 0, b_ = 0, a_ = 255;
    Float font_size_ = kDefaultFontPixelHeight;
    void* face_ = nullptr;  // the installed face in use; null: the bundled font
    bool bold_ = false;     // the bundled font's bold face
    Int32 clip_x1_ = 0, clip_y1_ = 0, clip_x2_ = -1, clip_y2_ = -1;
    bool record_texts_ = true;
    std::vector<ClipMapText> texts_;
    const BaseBitmap* listed_surface_ = nullptr;  // the surface listed for OfSurface, while listed
};

// Failure injection: the next `count` calls of GeClipMap::Alloc answer null.
void FailNextClipMapAllocations(int count);

}  // namespace cinema
