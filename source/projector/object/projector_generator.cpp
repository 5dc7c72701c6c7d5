/*
 * Creates and registers the projector node and paints the two bitmaps it keeps for viewport
 * drawing. Registration hands Alloc to the host, so each object gets its own node and image cache.
 * Both images are made on first request and stay owned by that cache, so callers must not free the
 * returned pointers and must expect null on failure. The tile is painted once, while the band is
 * repainted in place when its text or sizes change.
 */
#include "projector/object/projector_generator.h"

#include <algorithm>
#include <new>

#include "host/bitmap.h"
#include "host/clip_map.h"
#include "host/plugins.h"
#include "image/rgba_image.h"
#include "projector/record/projector_functions.h"
#include "registration.h"
#include "resources/command_icons.h"

namespace cinema {

namespace {

constexpr const char* kDescriptionResource = "projector";

}  // namespace

NodeData* ProjectorGenerator::Alloc() {
    // Running out of memory gives the host a null pointer instead of an exception.
    return new (std::nothrow) ProjectorGenerator();
}

ProjectorGenerator::~ProjectorGenerator() {
    model_record.Release();
}

// The "Custom Projector" object with its description "projector", its icon and disk level 1.
bool RegisterProjectorGenerator() {
    // The description goes first because the object plugin names it; a failure here returns before
    // the icon exists, so nothing needs freeing.
    if (!RegisterDescription(kProjectorObjectId, kDescriptionResource)) return false;
    BaseBitmap* icon = GetCommandIcon(kIconGenerator);
    const bool registered =
        RegisterObjectPlugin(kProjectorObjectId, "Custom Projector", kProjectorInfoFlags,
                             &ProjectorGenerator::Alloc, kDescriptionResource, icon, kProjectorDiskLevel);
    BaseBitmap::Free(icon);
    return registered;
}

const BaseBitmap* ProjectorGenerator::IcSolidTile() {
    if (images.tile) return &images.tile->GetBitmap();
    const common_ketra::RgbaImage image = common_ketra::BuildIcSolidTileImage(4);
    GeClipMap* map = GeClipMap::Alloc();
    if (!map) return nullptr;
    if (map->Init(image.width, image.height, 32) != ImageResult::Ok) {
        GeClipMap::Free(map);
        return nullptr;
    }
    map->BeginDraw();
    for (Int32 y = 0; y < image.height; ++y) {
        for (Int32 x = 0; x < image.width; ++x) {
            const std::uint8_t* px =
                image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
            map->SetColor(px[0], px[1], px[2], px[3]);
            map->SetPixel(x, y);
        }
    }
    map->EndDraw();
    images.tile = map;
    return &map->GetBitmap();
}

const BaseBitmap* ProjectorGenerator::IcNameBand(const String& text, Int32 width, Int32 height, Int32 inset) {
    if (width <= 7 || height <= 5) return nullptr;
    ProjectorImageCache& c = images;
    if (c.band && c.band_width == width && c.band_height == height && c.band_inset == inset &&
        c.band_text == text) {
        return c.band;
    }
    if (!c.band) {
        c.band = BaseBitmap::Alloc();
        if (!c.band) return nullptr;
    }
    const Int32 bitmap_width = common_ketra::PowerOfTwoEdge(width);
    const Int32 bitmap_height = common_ketra::PowerOfTwoEdge(height);
    if (c.band->Init(bitmap_width, bitmap_height, 24) != ImageResult::Ok) return nullptr;
    // The band is drawn within the bitmap: a request beyond the largest edge fills all of it.
    const Int32 used_width = std::min(width, bitmap_width);
    const Int32 used_height = std::min(height, bitmap_height);
    // The share of the bitmap the band covers, for the drawing to crop by: 200 pixels on a 256
    // wide bitmap give 0.78125.
    c.band_fill_u = Float(used_width) / Float(bitmap_width);
    c.band_fill_v = Float(used_height) / Float(bitmap_height);
    // The whole bitmap is painted, since the rendered image covers only the used part; both take
    // the same background colour, so no edge shows between them.
    for (Int32 y = 0; y < bitmap_height; ++y) {
        for (Int32 x = 0; x < bitmap_width; ++x) {
            c.band->SetPixel(x, y, kBandBackground[0], kBandBackground[1], kBandBackground[2]);
        }
    }
    const std::vector<std::uint8_t>& font = LoadNameBandFont();
    const common_ketra::RgbaImage image = common_ketra::RenderNameBandImage(
        text.Utf8(), used_width, used_height, inset, font.data(), static_cast<std::int32_t>(font.size()), 3,
        kBandBackground[0], kBandBackground[1], kBandBackground[2]);
    CopyToBitmap(image, c.band, false);
    BitmapChanged(c.band);
    c.band_text = text;
    // The key keeps the requested sizes, not the capped ones; otherwise a request beyond the
    // largest edge would never match and would be repainted on every call.
    c.band_width = width;
    c.band_height = height;
    c.band_inset = inset;
    return c.band;
}

}  // namespace cinema
