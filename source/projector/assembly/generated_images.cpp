/*
 * Builds and caches small bitmaps for viewport drawing. The shared ramps and the fill tile sit in
 * one lazily created SharedImages, each group behind its own mutex, and are made on first use; the
 * white icons are new bitmaps on each call. Generated RgbaImage pixels reach the host through
 * NewAlphaBitmap and then CopyToBitmap, which accepts a null bitmap, so a refused allocation comes
 * out as a null result.
 */
#include "projector/assembly/generated_images.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "image/test_card_params.h"
#include "preferences.h"
#include "resources/attribute_icons.h"
#include "shader/test_card_builder.h"

namespace cinema {

namespace {

// Process-wide: the viewport drawing and the engine functions reach them, possibly from several threads.
struct SharedImages {
    // Guards the ramps, their revisions and the failure flag together.
    std::mutex ramp_lock;
    BaseBitmap* ramps[kBeamFadeRampSlots] = {};
    // The gradient revision each slot was last painted from; -1 marks a slot never painted.
    Int32 ramp_revisions[kBeamFadeRampSlots];
    bool ramps_failed = false;

    // Separate from ramp_lock, so painting a ramp does not hold up a caller that wants the tile.
    std::mutex tile_lock;
    bool tile_built = false;
    BaseBitmap* tile = nullptr;

    SharedImages() { std::fill(std::begin(ramp_revisions), std::end(ramp_revisions), -1); }
};

SharedImages& Shared() {
    // Never destroyed: drawing may still hold a bitmap while the process ends.
    static SharedImages* images = new SharedImages();
    return *images;
}

// A new bitmap of the size with an alpha channel; none (nothing left allocated) when the host refuses.
BaseBitmap* NewAlphaBitmap(Int32 width, Int32 height) {
    BaseBitmap* bitmap = BaseBitmap::Alloc();
    if (!bitmap) return nullptr;
    if (bitmap->Init(width, height, 24) != ImageResult::Ok || !bitmap->AddAlphaChannel()) {
        BaseBitmap::Free(bitmap);
        return nullptr;
    }
    return bitmap;
}

}  // namespace

// Needs at least three channels and a pixel buffer that covers the whole image: 100 x 50 with 4
// channels needs 20000 bytes. A shorter buffer copies nothing instead of reading past its end. The
// sizes are multiplied as size_t so that large images do not overflow Int32.
void CopyToBitmap(const common_ketra::RgbaImage& image, BaseBitmap* bitmap, bool with_alpha) {
    if (!bitmap || image.IsEmpty()) return;
    const Int32 channels = image.channels;
    if (channels < 3) return;
    const bool alpha = with_alpha && channels == 4 && bitmap->HasAlphaChannel();
    const std::size_t needed = static_cast<std::size_t>(image.width) * image.height * channels;
    if (image.pixels.size() < needed) return;
    for (Int32 y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(y) * image.width * channels;
        for (Int32 x = 0; x < image.width; ++x) {
            const std::uint8_t* px = row + static_cast<std::size_t>(x) * channels;
            bitmap->SetPixel(x, y, px[0], px[1], px[2]);
            if (alpha) bitmap->SetAlphaPixel(x, y, px[3]);
        }
    }
}

String ModelBehind(const String& name, const String& model) {
    return String(common_ketra::ModelTextBehindName(name.Utf8(), model.Utf8()));
}

Int32 BeamFadeRampSlot(Float intensity) {
    // Written as a negated comparison so that NaN lands here too.
    if (!(intensity > 0.0)) return 0;
    // Adding 0.5 before truncating rounds to the nearest step: 0.256 gives 26.1, so slot 26, and
    // 2.0 is capped to slot 100, the last index of the array.
    return static_cast<Int32>(std::min(intensity, 1.0) * 100.0 + 0.5);
}

const BaseBitmap* BeamFadeRamp(const BaseDocument* document, Float intensity) {
    const Int32 slot = BeamFadeRampSlot(intensity);
    SharedImages& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.ramp_lock);
    // Read before sampling: if the gradient changes meanwhile, the slot keeps the older number and
    // the next call repaints it.
    const Int32 revision = ProjectorPreferences::GradientRevision();
    BaseBitmap*& bitmap = shared.ramps[slot];
    Int32& painted = shared.ramp_revisions[slot];
    if (bitmap && painted == revision) return bitmap;
    // Comes after the check for a current ramp, so slots already painted at this revision still
    // work once an allocation has failed.
    if (shared.ramps_failed) return nullptr;
    if (bitmap) {
        if (!bitmap->HasAlphaChannel()) return bitmap;
    } else {
        bitmap = NewAlphaBitmap(4, kBeamFadeRampRows);
        if (!bitmap) {
            shared.ramps_failed = true;
            return nullptr;
        }
    }
    std::vector<Float> rows(kBeamFadeRampRows);
    if (SampleBeamFadeRows(document, rows.data(), kBeamFadeRampRows)) {
        // Painted with the caller's exact intensity, not the slot's: 0.256 and 0.263 share slot
        // 26, and whichever paints it sets the picture.
        CopyToBitmap(common_ketra::BuildBeamFadeRampImage(rows, intensity), bitmap, true);
        BitmapChanged(bitmap);
        // Recorded only after a successful paint, so a failed sampling is tried again on the next
        // call.
        painted = revision;
    } else if (painted == -1) {
        // The bitmap stays in its slot unpainted and is reused next time. A slot painted before
        // falls through instead and returns its older ramp.
        return nullptr;
    }
    return bitmap;
}

const BaseBitmap* ScreenFillTile() {
    SharedImages& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.tile_lock);
    if (!shared.tile_built) {
        // Set before the attempt, so a failure is remembered as a null tile and not retried on
        // each draw.
        shared.tile_built = true;
        const common_ketra::RgbaImage image = common_ketra::BuildScreenFillTileImage();
        shared.tile = NewAlphaBitmap(image.width, image.height);
        CopyToBitmap(image, shared.tile, true);
    }
    return shared.tile;
}

// Takes the two locks one after the other, never nested, so it adds no lock order to respect.
void ResetSharedGeneratedImages() {
    SharedImages& shared = Shared();
    {
        std::lock_guard<std::mutex> guard(shared.ramp_lock);
        for (Int32 i = 0; i < kBeamFadeRampSlots; ++i) {
            BaseBitmap::Free(shared.ramps[i]);
            shared.ramp_revisions[i] = -1;
        }
        shared.ramps_failed = false;
    }
    std::lock_guard<std::mutex> guard(shared.tile_lock);
    BaseBitmap::Free(shared.tile);
    shared.tile_built = false;
}

BaseBitmap* MakeWhiteIconBitmap(const BaseBitmap* source, Int32 size) {
    if (!source || size < 1 || size > kMaxGeneratedImageEdge) return nullptr;
    const Int32 w = source->GetBw();
    const Int32 h = source->GetBh();
    if (w < 1 || h < 1) return nullptr;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(w) * h);
    const bool alpha = source->HasAlphaChannel();
    for (Int32 y = 0; y < h; ++y) {
        for (Int32 x = 0; x < w; ++x) {
            Int32 value = 0;
            if (alpha) {
                value = source->GetAlphaPixel(x, y);
            } else {
                Int32 r = 0, g = 0, b = 0;
                source->GetPixel(x, y, r, g, b);
                // Without an alpha channel the brightest channel serves as coverage: (10, 200, 30)
                // gives 200, and black gives 0.
                value = std::max({r, g, b});
            }
            mask[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
        }
    }
    const common_ketra::RgbaImage image = common_ketra::BuildWhiteIconImage(mask.data(), w, h, size);
    if (image.IsEmpty()) return nullptr;
    BaseBitmap* bitmap = NewAlphaBitmap(image.width, image.height);
    CopyToBitmap(image, bitmap, true);
    return bitmap;
}

BaseBitmap* WhiteIcon(Int32 index, Int32 size) {
    // The range check keeps other indices away from the icon lookup; a missing icon is caught by
    // the null check in MakeWhiteIconBitmap.
    if (index < kAttributeIconScreenWidth || index > kAttributeIconBanking) return nullptr;
    return MakeWhiteIconBitmap(GetAttributeIcon(index), size);
}

const std::vector<std::uint8_t>& LoadNameBandFont() {
    return LoadCardFont();
}

ProjectorImageCache::~ProjectorImageCache() {
    GeClipMap::Free(tile);
    BaseBitmap::Free(band);
}

}  // namespace cinema
