// The small host bitmaps the viewport drawing paints itself: the beam fade ramp (one per intensity step of
// 0.01 and gradient revision), the screen fill tile, a projector's dark tile and name band, white icons;
// and the text naming the model on the test card. Cached bitmaps stay owned by their cache: callers draw
// them and never free them.
#pragma once

#include <cstdint>
#include <vector>

#include "host/bitmap.h"
#include "host/clip_map.h"
#include "host/document.h"
#include "image/rgba_image.h"

namespace cinema {

// Beam fade ramps: 4 x 256 pixels, slots 0 to 100.
inline constexpr Int32 kBeamFadeRampRows = 256;
inline constexpr Int32 kBeamFadeRampSlots = 101;
// The tile and band background.
inline constexpr std::uint8_t kBandBackground[3] = {38, 39, 47};
// Name bands and white icons above this edge are not made.
inline constexpr Int32 kMaxGeneratedImageEdge = 4096;

// Copies pixel (x, y) of the image into the bitmap's pixel (x, y) as RGB, and the fourth byte into the
// bitmap's alpha channel when `with_alpha` is set and both have one. Nothing without a bitmap or pixels.
void CopyToBitmap(const common_ketra::RgbaImage& image, BaseBitmap* bitmap, bool with_alpha);

// The model when it is not empty and the projector's name does not already contain it, else empty.
String ModelBehind(const String& name, const String& model);

// The ramp slot of an intensity: the integer part of clamp(intensity, 0, 1) x 100 + 0.5 (NaN counts 0).
Int32 BeamFadeRampSlot(Float intensity);
// The slot's ramp, painted from the preferences' beam-fade gradient (sampled in `document`) when the slot is
// new or the gradient revision moved since it was painted; a stale ramp is repainted in place. None when
// the slot's bitmap cannot be made (which disables the ramps for the rest of the process) or the gradient
// cannot be sampled before the slot was ever painted.
const BaseBitmap* BeamFadeRamp(const BaseDocument* document, Float intensity);
// The 4 x 4 white tile of alpha 77, made on the first call; none for the whole process when that failed.
const BaseBitmap* ScreenFillTile();
// Back to the start: the ramps, the tile and their failure flags (tests).
void ResetSharedGeneratedImages();

// A new 32-bit bitmap (the caller owns it) of `size` x `size`: white, with the coverage of the source (its
// alpha channel, else its brightest colour channel) box-averaged into the alpha. None for no source, an
// empty one, a size outside 1..kMaxGeneratedImageEdge, a source without coverage or a refused bitmap.
BaseBitmap* MakeWhiteIconBitmap(const BaseBitmap* source, Int32 size);
// The white form of the attribute icon 0 (screen width), 1 (lens shift) or 2 (banking); none for another
// index. The caller owns it.
BaseBitmap* WhiteIcon(Int32 index, Int32 size);

// The TrueType font of the name band (the card font: loaded once per process, empty when unreadable).
const std::vector<std::uint8_t>& LoadNameBandFont();

// A projector's own tile and name band (ProjectorGenerator::IcSolidTile and IcNameBand), freed with it.
struct ProjectorImageCache {
    ProjectorImageCache() = default;
    ProjectorImageCache(const ProjectorImageCache&) = delete;
    ProjectorImageCache& operator=(const ProjectorImageCache&) = delete;
    ~ProjectorImageCache();

    GeClipMap* tile = nullptr;
    BaseBitmap* band = nullptr;
    // The band's key.
    String band_text;
    Int32 band_width = 0;
    Int32 band_height = 0;
    Int32 band_inset = 0;
    // The used part of the band's texture: band width / bitmap width, band height / bitmap height.
    Float band_fill_u = 0.0;
    Float band_fill_v = 0.0;
};

}  // namespace cinema
