/*
 * Paints shapes, text and pictures into one host clip map, with drawing calls placed between
 * Begin, which sizes the map and resets clip and font state, and End. Coordinates arrive as
 * doubles and are rounded to whole pixels just before they reach the host. Text passes through two
 * calibrations: MeasureFonts chooses a face per style and a rough width scale, then SizeStyle
 * refines the host size for each requested size. The installed list, the picks and the sizings sit
 * in one process-wide cache behind a mutex, while scaled pictures and a quicker size lookup belong
 * to the single canvas.
 */
#include "report/rb_canvas.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>

#include "report/rb_numbers.h"

namespace cinema {

namespace {

// Candidates are compared with lower-cased font names, so entries here must be lower case. Earlier
// entries win over later ones.
const std::vector<std::string> kRegularStyles = {"regular", "normal", "book", "standard"};
const std::vector<std::string> kSemiboldStyles = {"semibold", "demibold", "medium"};
const std::vector<std::string> kBoldStyles = {"bold",    "gras",    "fett", "grassetto",
                                              "negrita", "negrito", "vet"};
// The interface and page families, each followed by the metric twin of Arial and the bundled family, so a
// machine without the first ones still draws bold as bold at Helvetica's widths.
const std::vector<std::string> kUiFamilies = {"segoe ui", "helvetica neue", "arial", "liberation sans",
                                              "dejavu sans"};
// Kept short on purpose of the fallback: when neither family has a semibold face, MeasureFonts
// tries a bold face from the longer kUiFamilies list.
const std::vector<std::string> kUiSemiboldFamilies = {"segoe ui", "helvetica neue"};
const std::vector<std::string> kPaperFamilies = {"arial", "helvetica", "liberation sans", "dejavu sans"};
constexpr std::array<const char*, kRbStyleCount> kStyleNames = {"Ui", "UiSemibold", "UiBold", "Paper",
                                                                "PaperBold"};
// Line box above and below the baseline as multiples of the text size. CenteredBaseline uses these
// fixed values, so layout does not shift with the face that was picked; drawing uses the measured
// ink ascent instead.
constexpr std::array<double, kRbStyleCount> kAscent = {1.08, 1.08, 1.08, 0.91, 0.91};
constexpr std::array<double, kRbStyleCount> kDescent = {0.25, 0.25, 0.25, 0.21, 0.21};
constexpr std::size_t kImageCacheLimit = 48;

// Rounds halves upwards, also below zero: 2.5 gives 3 and -2.5 gives -2. NaN and infinities become
// 0, and the clamp keeps the cast within Int32.
Int32 Snap(double v) {
    const double s = std::floor(v + 0.5);
    return static_cast<Int32>(std::clamp(std::isfinite(s) ? s : 0.0, -1.0e9, 1.0e9));
}

// Maps 0..1 to 0..255 by rounding: 0.5 gives 127.5 + 0.5 = 128. Values outside the range are
// clamped, and non-finite ones become 0.
Int32 ColourByte(double v) {
    const double b = std::trunc(255.0 * (std::isfinite(v) ? v : 0.0) + 0.5);
    return static_cast<Int32>(std::clamp(b, 0.0, 255.0));
}

// What a style's sizing reads: the style (its reference width), its face, its width scale and the exact size.
struct SizingKey {
    Int32 style = 0;
    std::string display, family, face_style, file;
    Int32 face_index = 0;
    double width_scale = 1.0;
    double size = 0.0;
    auto operator<=>(const SizingKey&) const = default;
};

struct Sizing {
    double host_size = 0.0;
    double width_ratio = 1.0;
};

// The faces every canvas picks and their calibration: they read only the installed list.
struct PickedFonts {
    std::array<FontDescription, kRbStyleCount> fonts{};
    std::array<double, kRbStyleCount> width_scale{};
    std::array<double, kRbStyleCount> ink_ascent{};
    std::string log;
};

// On reaching this many entries SizeStyle empties the whole map rather than evicting single ones;
// the cost is only measuring again.
constexpr std::size_t kSizingCacheLimit = 4096;

// Shared by the canvases of every thread; forgotten when the installed list is read again.
struct FontCaches {
    // Guards the three members below. It is not recursive, so a function that takes it must not be
    // called while it is held.
    std::mutex lock;
    std::optional<std::vector<FontDescription>> installed;
    std::optional<PickedFonts> picked;
    std::map<SizingKey, Sizing> sizings;
};

FontCaches& Caches() {
    static FontCaches* caches = new FontCaches;  // never destroyed: canvases may outlive static destruction
    return *caches;
}

SizingKey MakeSizingKey(Int32 style, const FontDescription& font, double width_scale, double size) {
    return {style, font.display, font.family, font.style, font.file, font.face_index, width_scale, size};
}

}  // namespace

// Works byte by byte and touches only A to Z, so multi-byte UTF-8 sequences pass through intact
// and an accented capital stays a capital.
std::string LowerCaseName(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Call it with depth 0: children are visited at depths 1 and 2, and the recursion stops there.
// Faces without a family name are dropped, as no family candidate could match them.
void CollectFonts(const FontContainer& container, Int32 depth, std::vector<FontDescription>& out) {
    for (const FontDescription& face : container.faces) {
        if (!GetFontName(face, kFontNameFamily).empty()) out.push_back(face);
    }
    if (depth > 1) return;
    for (const FontContainer& child : container.children) CollectFonts(child, depth + 1, out);
}

// The reference outlives the lock. It stays valid because the list is filled once and then left
// alone until ResetRbInstalledFontsForTest, which invalidates it.
const std::vector<FontDescription>& RbInstalledFonts() {
    FontCaches& caches = Caches();
    std::lock_guard guard(caches.lock);
    if (!caches.installed) {
        std::vector<FontDescription> faces;
        FontContainer all;
        if (GetInstalledFonts(0, all)) CollectFonts(all, 0, faces);
        // Stored even when the host listing failed, so an empty list counts as read and the host
        // is not asked again.
        caches.installed = std::move(faces);
    }
    return *caches.installed;
}

// All three caches go together, since picks and sizings derive from the installed list. A canvas
// that has already picked keeps its own copies of fonts and sizes; only canvases that pick later
// see the new list.
void ResetRbInstalledFontsForTest() {
    FontCaches& caches = Caches();
    std::lock_guard guard(caches.lock);
    caches.installed.reset();
    caches.picked.reset();
    caches.sizings.clear();
}

// On failure `target` is left untouched and false is returned, which lets callers chain a second
// search or a fallback into the same slot. Family outranks style: the second style of the first
// family beats the first style of the second family.
bool FindInstalledFont(const std::vector<std::string>& families, const std::vector<std::string>& styles,
                       FontDescription& target) {
    const auto& fonts = RbInstalledFonts();
    for (const auto& family : families) {
        for (const auto& style : styles) {
            for (const auto& font : fonts) {
                const std::string f = LowerCaseName(GetFontName(font, kFontNameFamily));
                const std::string s = LowerCaseName(GetFontName(font, kFontNameStyle));
                if (f.empty()) continue;
                if (f == family && s == style) {
                    target = font;
                    return true;
                }
            }
        }
    }
    return false;
}

RbCanvas::~RbCanvas() {
    ClearImageCache();
    GeClipMap::Free(map_);
}

// Dimensions below 1 are raised to 1. The map is initialised again only when the size changes, and
// the new size is recorded only after that succeeds, so a failed attempt is retried by the next
// call.
bool RbCanvas::Begin(Int32 width, Int32 height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (!map_) {
        map_ = GeClipMap::Alloc();
        if (!map_) return false;
    }
    if (width != width_ || height != height_) {
        if (map_->Init(width, height, 32) != ImageResult::Ok) return false;
        width_ = width;
        height_ = height;
    }
    if (!fonts_picked_) PickFonts();
    map_->BeginDraw();
    drawing_ = true;
    // An index no clamped style can equal, so the first SetFont after this sets the host font
    // instead of trusting what an earlier session left.
    current_style_ = kRbStyleCount;
    clip_stack_.clear();
    map_->SetDrawClip(0, 0, width_ - 1, height_ - 1);
    return true;
}

void RbCanvas::End() {
    if (drawing_ && map_) map_->EndDraw();
    drawing_ = false;
}

// The bitmap still belongs to the clip map: callers must not free it, and it goes away with the
// canvas.
BaseBitmap* RbCanvas::Bitmap() {
    return map_ ? const_cast<BaseBitmap*>(&map_->GetBitmap()) : nullptr;
}

void RbCanvas::ClearImageCache() {
    for (auto& entry : image_cache_) GeClipMap::Free(entry.map);
    image_cache_.clear();
}

// The source pointer serves only as a key for looking up its current serial. Each dropped entry
// frees its clip map here, because RbScaledImage holds a plain pointer and erasing it alone would
// leak the copy.
void RbCanvas::ForgetStaleImages() {
    std::erase_if(image_cache_, [](RbScaledImage& entry) {
        if (entry.serial != 0 && RbPictureSerial(entry.source) == entry.serial) return false;
        GeClipMap::Free(entry.map);
        return true;
    });
}

// Setting the top entry is enough, since PushClip has already intersected it with the ones
// beneath.
void RbCanvas::ApplyClip() {
    if (!map_) return;
    if (clip_stack_.empty()) {
        map_->SetDrawClip(0, 0, width_ - 1, height_ - 1);
    } else {
        const RbClipRect& c = clip_stack_.back();
        map_->SetDrawClip(c.left, c.top, c.right, c.bottom);
    }
}

// Converts a box to inclusive pixels and narrows it to the enclosing clip. With x 10 and w 20 the
// columns are 10..29; pushing x 25, w 20 inside that gives 25..44, cut to 25..29. Each push needs
// its own PopClip, even when the result is empty.
void RbCanvas::PushClip(double x, double y, double w, double h) {
    RbClipRect c{Snap(x), Snap(y), Snap(x + w) - 1, Snap(y + h) - 1};
    if (!clip_stack_.empty()) {
        const RbClipRect& top = clip_stack_.back();
        c = {std::max(c.left, top.left), std::max(c.top, top.top), std::min(c.right, top.right),
             std::min(c.bottom, top.bottom)};
    }
    c.left = std::max(c.left, 0);
    c.top = std::max(c.top, 0);
    c.right = std::min(c.right, width_ - 1);
    c.bottom = std::min(c.bottom, height_ - 1);
    clip_stack_.push_back(c);
    ApplyClip();
}

// Popping an empty stack is harmless and simply restores the full map as the clip.
void RbCanvas::PopClip() {
    if (!clip_stack_.empty()) clip_stack_.pop_back();
    ApplyClip();
}

void RbCanvas::SetColour(const RbColour& colour) {
    map_->SetColor(ColourByte(colour.r), ColourByte(colour.g), ColourByte(colour.b), 255);
}

// Both edges are snapped, not the width, so neighbours sharing an edge neither overlap nor leave a
// gap: x 0.4 with w 10.3 fills columns 0..10, and a box starting at 10.7 begins at 11. The host
// rectangle is inclusive, hence the -1; boxes that snap to nothing are skipped.
void RbCanvas::FillRect(double x, double y, double w, double h, const RbColour& colour) {
    if (!map_) return;
    const Int32 l = Snap(x), r = Snap(x + w), t = Snap(y), b = Snap(y + h);
    if (r <= l || b <= t) return;
    SetColour(colour);
    map_->FillRect(l, t, r - 1, b - 1);
}

// The border lies inside the box. The side bars leave out the top and bottom strips, so a 50 high
// box with thickness 2 gets sides 46 high; if nothing remains between the strips, FillRect drops
// the sides.
void RbCanvas::StrokeRect(double x, double y, double w, double h, const RbColour& colour, double thickness) {
    const double t = std::max(1.0, std::isfinite(thickness) ? std::round(thickness) : 1.0);
    FillRect(x, y, w, t, colour);
    FillRect(x, y + h - t, w, t, colour);
    FillRect(x, y + t, t, h - 2 * t, colour);
    FillRect(x + w - t, y + t, t, h - 2 * t, colour);
}

// Dashes and gaps are equally long, starting at the top and left edges. With l 0, r 10 and d 3 the
// dashes cover 0..2 and 6..8; the last one is cut at the far edge. The counters are Int64 because
// a snapped coordinate plus twice a large dash can exceed Int32.
void RbCanvas::DashedRect(double x, double y, double w, double h, const RbColour& colour, double dash) {
    if (!map_) return;
    const Int32 d = std::max(Snap(dash), 1);
    const Int32 l = Snap(x), r = Snap(x + w), t = Snap(y), b = Snap(y + h);
    if (r - 1 <= l || b - 1 <= t) return;
    SetColour(colour);
    for (Int64 x0 = l; x0 < r; x0 += 2 * Int64(d)) {
        const Int32 x1 = static_cast<Int32>(std::min<Int64>(x0 + d - 1, r - 1));
        map_->FillRect(static_cast<Int32>(x0), t, x1, t);
        map_->FillRect(static_cast<Int32>(x0), b - 1, x1, b - 1);
    }
    for (Int64 y0 = t; y0 < b; y0 += 2 * Int64(d)) {
        const Int32 y1 = static_cast<Int32>(std::min<Int64>(y0 + d - 1, b - 1));
        map_->FillRect(l, static_cast<Int32>(y0), l, y1);
        map_->FillRect(r - 1, static_cast<Int32>(y0), r - 1, y1);
    }
}

// Widths that snap to 1 or less use the host line. Thicker lines are built from square stamps
// centred on the path, about one per pixel of the longer axis: from (0,0) to (10,4) there are 11
// stamps, each 1 further in x and 0.4 in y. The lower bound of 1 on n keeps a zero-length line
// from dividing by zero.
void RbCanvas::Line(double x0, double y0, double x1, double y1, const RbColour& colour, double width) {
    if (!map_) return;
    const Int32 lw = Snap(width);
    if (lw <= 1) {
        SetColour(colour);
        map_->Line(Snap(x0), Snap(y0), Snap(x1), Snap(y1));
        return;
    }
    // Bounded by the map's own size: stamps beyond it would draw nothing.
    const Int32 n = std::clamp(Snap(std::max(std::abs(x1 - x0), std::abs(y1 - y0))), 1, 1 << 16);
    for (Int32 k = 0; k <= n; ++k) {
        const double px = x0 + (x1 - x0) * k / n - lw / 2.0;
        const double py = y0 + (y1 - y0) * k / n - lw / 2.0;
        FillRect(Snap(px), Snap(py), lw, lw, colour);
    }
}

// Paints one strip per pixel row, top colour first. Five rows take t = 0, 0.25, 0.5, 0.75 and 1.
// Fewer than two rows use the top colour alone, which also avoids dividing by n - 1 = 0.
void RbCanvas::FillVerticalGradient(double x, double y, double w, double h, const RbColour& top,
                                    const RbColour& bottom) {
    if (!map_ || Snap(x + w) <= Snap(x)) return;
    const Int32 rows = Snap(h);
    const Int32 n = std::clamp(rows, 1, std::max(height_, 1) * 2);
    for (Int32 k = 0; k < n; ++k) {
        const Int32 ya = Snap(y + k), yb = Snap(y + k + 1);
        if (yb <= ya) continue;
        const double t = rows < 2 ? 0.0 : double(k) / (n - 1);
        const RbColour c{(1 - t) * top.r + t * bottom.r, (1 - t) * top.g + t * bottom.g,
                         (1 - t) * top.b + t * bottom.b};
        SetColour(c);
        map_->FillRect(Snap(x), ya, Snap(x + w) - 1, yb - 1);
    }
}

// Leaves current_style_ and current_size_ alone, so SizeStyle can try candidate sizes through it;
// SetFont records the final choice.
void RbCanvas::SetHostFont(Int32 style, double host_size) {
    map_->SetFont(fonts_[style], host_size);
    ++host_font_sets_;
}

void RbCanvas::PickFonts() {
    FontCaches& caches = Caches();
    {
        std::lock_guard guard(caches.lock);
        if (caches.picked) {
            fonts_ = caches.picked->fonts;
            width_scale_ = caches.picked->width_scale;
            ink_ascent_ = caches.picked->ink_ascent;
            font_log_ = caches.picked->log;
            fonts_picked_ = true;
            return;
        }
    }
    // Runs without the lock, because MeasureFonts calls RbInstalledFonts, which takes the same
    // mutex and would deadlock. Two canvases may therefore measure at once; the first to finish is
    // the one whose result is shared.
    MeasureFonts();
    std::lock_guard guard(caches.lock);
    if (!caches.picked) caches.picked = PickedFonts{fonts_, width_scale_, ink_ascent_, font_log_};
}

// The styles are resolved in this order because later ones fall back on earlier ones: bold on
// semibold, semibold on regular, and paper bold on paper. If the measuring map cannot be made, the
// default scale 1.0 and ink ascent 0.9 stay in force.
void RbCanvas::MeasureFonts() {
    const FontDescription system = GetDefaultFont(0);
    if (!FindInstalledFont(kUiFamilies, kRegularStyles, fonts_[kRbStyleUi])) fonts_[kRbStyleUi] = system;
    if (!FindInstalledFont(kUiSemiboldFamilies, kSemiboldStyles, fonts_[kRbStyleUiSemibold]) &&
        !FindInstalledFont(kUiFamilies, kBoldStyles, fonts_[kRbStyleUiSemibold])) {
        fonts_[kRbStyleUiSemibold] = fonts_[kRbStyleUi];
    }
    if (!FindInstalledFont(kUiFamilies, kBoldStyles, fonts_[kRbStyleUiBold])) {
        fonts_[kRbStyleUiBold] = fonts_[kRbStyleUiSemibold];
    }
    if (!FindInstalledFont(kPaperFamilies, kRegularStyles, fonts_[kRbStylePaper]))
        fonts_[kRbStylePaper] = system;
    if (!FindInstalledFont(kPaperFamilies, kBoldStyles, fonts_[kRbStylePaperBold])) {
        fonts_[kRbStylePaperBold] = fonts_[kRbStylePaper];
    }

    GeClipMap* measure = GeClipMap::Alloc();
    if (measure && measure->Init(3000, 260, 32) == ImageResult::Ok) {
        measure->BeginDraw();
        for (Int32 i = 0; i < kRbStyleCount; ++i) {
            measure->SetFont(fonts_[i], 100.0);
            const Int32 w = measure->TextWidth(String(kRbPangram));
            // Corrects the face towards the reference width: a Ui pangram 2400 wide at size 100
            // gives 2548.83 / 2400, about 1.062. The clamp stops an odd face from producing
            // extreme sizes.
            const double scale = w >= 1 ? kRbReferenceWidths[i] / w : 1.0;
            width_scale_[i] = std::clamp(scale, 0.4, 2.5);
            measure->SetFont(fonts_[i], 100.0 * width_scale_[i]);
            measure->SetColor(0, 0, 0, 255);
            measure->FillRect(0, 0, 299, 259);
            measure->SetColor(255, 255, 255, 255);
            measure->TextAt(20, 20, String("H"));
            Int32 lowest = -1;
            // Scans upwards for the foot of a white H on black, which stands on the baseline. The
            // text starts at row 20, so a lowest bright row of 110 means 91 rows, or an ink ascent
            // of 0.91 per unit of size. Faint edge pixels, at 128 or below, are ignored.
            for (Int32 y = 259; y >= 0 && lowest < 0; --y) {
                for (Int32 x = 0; x < 300; ++x) {
                    Int32 r = 0, g = 0, b = 0, a = 0;
                    measure->GetPixelRGBA(x, y, r, g, b, a);
                    if (r > 128) {
                        lowest = y;
                        break;
                    }
                }
            }
            if (lowest > 20) ink_ascent_[i] = (lowest - 19) / 100.0;
        }
        measure->EndDraw();
    }
    GeClipMap::Free(measure);

    font_log_.clear();
    for (Int32 i = 0; i < kRbStyleCount; ++i) {
        font_log_ += "font " + std::string(kStyleNames[i]) + ": family '" +
                     LowerCaseName(GetFontName(fonts_[i], kFontNameFamily)) + "' style '" +
                     LowerCaseName(GetFontName(fonts_[i], kFontNameStyle)) + "' display '" +
                     LowerCaseName(GetFontName(fonts_[i], kFontNameDisplay)) + "' scale " +
                     RbFixed(width_scale_[i], 3) + " ink ascent " + RbFixed(ink_ascent_[i], 3) + "\n";
    }
    Int32 listed = 0;
    for (const auto& font : RbInstalledFonts()) {
        const std::string family = LowerCaseName(GetFontName(font, kFontNameFamily));
        if (listed < 24 && (family.find("segoe ui") != std::string::npos || family == "arial")) {
            font_log_ +=
                "  listed: '" + family + "' / '" + LowerCaseName(GetFontName(font, kFontNameStyle)) + "'\n";
            ++listed;
        }
    }
    font_log_ += "  font list entries: " + std::to_string(RbInstalledFonts().size()) + "\n";
    fonts_picked_ = true;
}

// The canvas's own cache is keyed by hundredths of a size, so 12.501 and 12.504 share key 1250 and
// the first one sized serves both. A miss goes to SizeStyle.
void RbCanvas::SetFont(Int32 style, double size) {
    style = std::clamp(style, 0, kRbStyleCount - 1);
    if (style == current_style_ && std::abs(size - current_size_) < 0.01) return;
    const double raw_key = std::floor(size * 100.0 + 0.5);
    const Int32 key = static_cast<Int32>(std::clamp(std::isfinite(raw_key) ? raw_key : 0.0, -1.0e9, 1.0e9));
    double host_size = 0.0;
    double ratio = 1.0;
    auto cached = host_size_cache_[style].find(key);
    if (cached != host_size_cache_[style].end()) {
        host_size = cached->second;
        ratio = width_ratio_cache_[style][key];
    } else {
        std::tie(host_size, ratio) = SizeStyle(style, size);
        host_size_cache_[style][key] = host_size;
        width_ratio_cache_[style][key] = ratio;
    }
    // Needed after a cache miss too, as the trials in SizeStyle leave the last candidate set on
    // the host.
    SetHostFont(style, host_size);
    current_style_ = style;
    current_size_ = size;
    width_ratio_ = ratio;
}

// Needs a live clip map, since it measures on it. For Ui at size 20 the target is 509.77; with
// width scale 1.062 the base is 21.24, and 13 candidates from 19.74 to 22.74 are tried. If the
// closest measures 505, the ratio is about 1.009, which callers multiply into widths to hide the
// remaining error.
std::pair<double, double> RbCanvas::SizeStyle(Int32 style, double size) {
    FontCaches& caches = Caches();
    const SizingKey key = MakeSizingKey(style, fonts_[style], width_scale_[style], size);
    {
        std::lock_guard guard(caches.lock);
        const auto known = caches.sizings.find(key);
        if (known != caches.sizings.end()) return {known->second.host_size, known->second.width_ratio};
    }
    // The candidate host size nearest the reference width, measured without the lock.
    const double target = size * kRbReferenceWidths[style] / 100.0;
    const double base = size * width_scale_[style];
    double host_size = base;
    double best_t = 0.0;
    bool tried = false;
    double best_error = 0.0;
    const String pangram(kRbPangram);
    for (Int32 i = -6; i <= 6; ++i) {
        const double candidate = base + 0.25 * i;
        // If this rejects all the candidates, the base size is kept with a ratio of 1.
        if (candidate < 1.0) continue;
        SetHostFont(style, candidate);
        const double t = map_->TextWidth(pangram);
        const double error = std::abs(t - target);
        if (!tried || error < best_error) {
            tried = true;
            best_error = error;
            best_t = t;
            host_size = candidate;
        }
    }
    const double ratio = tried && best_t > 0.0 ? target / best_t : 1.0;
    std::lock_guard guard(caches.lock);
    if (caches.sizings.size() >= kSizingCacheLimit) caches.sizings.clear();
    caches.sizings[key] = {host_size, ratio};
    return {host_size, ratio};
}

double RbCanvas::DrawText(double x, double y, const std::string& text, Int32 style, double size,
                          const RbColour& colour) {
    if (text.empty() || !map_) return x;
    SetFont(style, size);
    SetColour(colour);
    const Int32 s = std::clamp(style, 0, kRbStyleCount - 1);
    // Turns the baseline into the top that the host expects: baseline 100, size 20 and ink ascent
    // 0.91 give 81.8, snapped to 82. The clamped index matches the style SetFont chose.
    const Int32 width = map_->TextAt(Snap(x), Snap(y - size * ink_ascent_[s]), String(text));
    return x + width * width_ratio_;
}

// Outside a drawing session it opens one at the current size, so an existing map is not
// initialised again, and closes it afterwards. Inside a session the clip stack is left alone. A
// failed Begin yields 0.
double RbCanvas::TextWidth(const std::string& text, Int32 style, double size) {
    if (text.empty()) return 0.0;
    const bool opened = !drawing_;
    if (opened && !Begin(std::max(width_, 1), std::max(height_, 1))) return 0.0;
    SetFont(style, size);
    const double width = map_->TextWidth(String(text)) * width_ratio_;
    if (opened) End();
    return width;
}

// Centres the line box, then steps down by the ascent. For Ui at size 10 in a height of 20 the box
// is 13.3 high, so the baseline lies 3.35 + 10.8 = 14.15 below the top.
double RbCanvas::CenteredBaseline(double top, double height, Int32 style, double size) const {
    const Int32 s = std::clamp(style, 0, kRbStyleCount - 1);
    return top + (height - (kAscent[s] + kDescent[s]) * size) * 0.5 + kAscent[s] * size;
}

// The larger of the two ratios makes the picture cover the box. A 400 x 200 picture in a 100 x 100
// box is scaled by 0.5 to 200 x 100, and columns 50..149 of the copy are shown. The negated
// comparisons also reject NaN sizes.
void RbCanvas::DrawImage(const BaseBitmap* bitmap, double x, double y, double w, double h) {
    if (!map_ || !bitmap || !(w >= 1.0) || !(h >= 1.0) || bitmap->GetBw() <= 0 || bitmap->GetBh() <= 0)
        return;
    const double s = std::max(w / bitmap->GetBw(), h / bitmap->GetBh());
    const Int32 sw = std::max(Snap(s * bitmap->GetBw()), 1);
    const Int32 sh = std::max(Snap(s * bitmap->GetBh()), 1);
    const UInt64 serial = RbPictureSerial(bitmap);
    const UInt32 changes = bitmap->GetChangeCount();
    const RbScaledImage* entry = nullptr;
    // The address alone cannot identify a picture, so the serial and change count must match as
    // well; an edited picture thus gets a fresh copy.
    for (const auto& e : image_cache_) {
        if (e.source == bitmap && e.serial == serial && e.changes == changes && e.width == sw &&
            e.height == sh) {
            entry = &e;
            break;
        }
    }
    if (!entry) {
        // A scaled copy beyond the bitmap limits is refused as an allocation would be.
        if (sw > kMaxBitmapEdge || sh > kMaxBitmapEdge || Int64(sw) * sh > kMaxBitmapPixels) return;
        BaseBitmap* scaled = BaseBitmap::Alloc();
        if (!scaled) return;
        GeClipMap* copy = nullptr;
        if (scaled->Init(sw, sh, 24) == ImageResult::Ok) {
            bitmap->ScaleIt(scaled, 256, true, false);
            copy = GeClipMap::Alloc();
            if (copy && copy->Init(*scaled) != ImageResult::Ok) GeClipMap::Free(copy);
        }
        BaseBitmap::Free(scaled);
        if (!copy) return;
        // Emptying must come before the insertion, and `entry` is taken after it, because both
        // steps can invalidate pointers into the vector.
        if (image_cache_.size() > kImageCacheLimit) ClearImageCache();
        image_cache_.push_back({bitmap, serial, changes, sw, sh, copy});
        entry = &image_cache_.back();
    }
    const Int32 tw = Snap(w), th = Snap(h);
    const Int32 cx = std::max((entry->width - tw) / 2, 0);
    const Int32 cy = std::max((entry->height - th) / 2, 0);
    map_->BlitRect(*entry->map, Snap(x), Snap(y), cx, cy, std::min(tw + cx - 1, entry->width - 1),
                   std::min(th + cy - 1, entry->height - 1), 0);
}

}  // namespace cinema
