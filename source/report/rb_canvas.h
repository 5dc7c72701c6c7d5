// The report's offscreen drawing canvas: one host clip map with pixel-snapped double coordinates, RGB
// colours 0..1, a clip stack, five text styles whose installed fonts are picked once and calibrated to fixed
// pangram widths, gradients, thick lines, dashed outlines and a cover-and-crop picture blit with a cache of
// scaled copies. A canvas is used by one thread at a time; the font picks and sizings they share are
// guarded.
#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/bitmap.h"
#include "host/clip_map.h"
#include "host/fonts.h"
#include "report/rb_held_pictures.h"
#include "report/rb_page_items.h"

namespace cinema {

// The canvas's five text styles (the flow's RbTextStyle is a size and weight of the page's text).
enum RbCanvasStyle : Int32 {
    kRbStyleUi = 0,
    kRbStyleUiSemibold = 1,
    kRbStyleUiBold = 2,
    kRbStylePaper = 3,
    kRbStylePaperBold = 4,
};
inline constexpr Int32 kRbStyleCount = 5;

// The text every style is calibrated on, and its width in pixels at size 100 per style.
inline constexpr const char* kRbPangram = "The quick brown fox jumps over the lazy dog 0123456789";
inline constexpr std::array<double, kRbStyleCount> kRbReferenceWidths = {2548.83, 2611.13, 2723.49, 2562.7,
                                                                         2723.1};

struct RbClipRect {
    Int32 left = 0, top = 0, right = -1, bottom = -1;  // inclusive pixels
};

struct RbScaledImage {
    const BaseBitmap* source = nullptr;  // identity only, never dereferenced after the copy was made
    UInt64 serial = 0;                   // the source's serial while it is held, 0 for a picture not held
    UInt32 changes = 0;                  // the source's change count when the copy was made
    Int32 width = 0;
    Int32 height = 0;
    GeClipMap* map = nullptr;  // owned by the cache
};

class RbCanvas {
public:
    RbCanvas() = default;
    ~RbCanvas();
    RbCanvas(const RbCanvas&) = delete;
    RbCanvas& operator=(const RbCanvas&) = delete;

    bool Begin(Int32 width, Int32 height);
    void End();
    BaseBitmap* Bitmap();
    // Forgets every scaled copy.
    void ClearImageCache();
    // Forgets the copies that may no longer stand for their source: those of pictures not held (their
    // address may have been taken by another) and of held pictures released or held anew since.
    void ForgetStaleImages();

    void PushClip(double x, double y, double w, double h);
    void PopClip();

    void FillRect(double x, double y, double w, double h, const RbColour& colour);
    void StrokeRect(double x, double y, double w, double h, const RbColour& colour, double thickness);
    void DashedRect(double x, double y, double w, double h, const RbColour& colour, double dash);
    void Line(double x0, double y0, double x1, double y1, const RbColour& colour, double width);
    void FillVerticalGradient(double x, double y, double w, double h, const RbColour& top,
                              const RbColour& bottom);
    // y is the baseline; answers x after the text.
    double DrawText(double x, double y, const std::string& text, Int32 style, double size,
                    const RbColour& colour);
    double TextWidth(const std::string& text, Int32 style, double size);
    double CenteredBaseline(double top, double height, Int32 style, double size) const;
    // Cover and crop: the picture fills the box, its overflow cut equally on both sides.
    void DrawImage(const BaseBitmap* bitmap, double x, double y, double w, double h);
    // Paints a laid-out page (points) with its top-left at the origin (pixels), `scale` pixels per point.
    void PaintPage(const RbPageItems& items, double origin_x, double origin_y, double scale,
                   const RbImageSource& images);

    const std::string& FontLog() const { return font_log_; }

    // For tests: what the canvas holds.
    bool IsDrawing() const { return drawing_; }
    std::size_t ImageCacheSize() const { return image_cache_.size(); }
    const std::vector<RbClipRect>& ClipStack() const { return clip_stack_; }
    // How often a font was set on the clip map.
    Int32 HostFontSets() const { return host_font_sets_; }
    const FontDescription& StyleFont(Int32 style) const { return fonts_[style]; }

private:
    // The faces and their calibration: measured by the first canvas, then shared.
    void PickFonts();
    void MeasureFonts();
    void SetFont(Int32 style, double size);
    // The host size and width ratio that give the style its reference width at the size: measured once
    // per face, width scale and size in the process.
    std::pair<double, double> SizeStyle(Int32 style, double size);
    void SetColour(const RbColour& colour);
    void ApplyClip();
    void SetHostFont(Int32 style, double host_size);

    GeClipMap* map_ = nullptr;
    Int32 width_ = 0;
    Int32 height_ = 0;
    bool drawing_ = false;
    std::vector<RbClipRect> clip_stack_;
    bool fonts_picked_ = false;
    std::array<FontDescription, kRbStyleCount> fonts_{};
    std::array<double, kRbStyleCount> width_scale_{1.0, 1.0, 1.0, 1.0, 1.0};
    std::array<double, kRbStyleCount> ink_ascent_{0.9, 0.9, 0.9, 0.9, 0.9};
    Int32 current_style_ = kRbStyleCount;
    double current_size_ = 0.0;
    std::array<std::map<Int32, double>, kRbStyleCount> host_size_cache_;
    std::array<std::map<Int32, double>, kRbStyleCount> width_ratio_cache_;
    double width_ratio_ = 1.0;
    std::string font_log_;
    std::vector<RbScaledImage> image_cache_;
    Int32 host_font_sets_ = 0;
};

// The installed fonts (one entry per face), listed once per process.
const std::vector<FontDescription>& RbInstalledFonts();
// Lists the installed fonts again (for tests that replace the host's list).
void ResetRbInstalledFontsForTest();
// The first installed face whose lower-cased family and style equal a candidate (families first, then
// styles, then list order), copied into `target`.
bool FindInstalledFont(const std::vector<std::string>& families, const std::vector<std::string>& styles,
                       FontDescription& target);
// UTF-8 with ASCII letters lower-cased.
std::string LowerCaseName(const std::string& name);
// Appends the faces of the container to `out`: families at nesting levels 0 to 2.
void CollectFonts(const FontContainer& container, Int32 depth, std::vector<FontDescription>& out);

}  // namespace cinema
