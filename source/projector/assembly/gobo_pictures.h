// The pictures of gobo lights: a window of a projector's test card, held in memory on the texture RAM disk
// and made when a reader first asks for its pixels (the renderer asks for every light's at once, so the cards
// of a scene are rendered side by side), not when the light is built. Lights and cache entries that show the
// same window of the same card share one picture and its pixels; one whose window differs gets its own.
#pragma once

#include <memory>

#include "host/container.h"
#include "host/held_picture.h"
#include "host/string.h"
#include "host/types.h"
#include "image/test_card_raster.h"

namespace cinema {

// What a gobo picture shows: the card of a "Test Pattern" shader's settings (with its document's folder)
// over the card window, `edge` pixels square.
struct GoboPictureKey {
    BaseContainer settings;
    Filename documentFolder;
    common_ketra::CardRect window;
    Int32 edge = 0;
};

// The picture of the key with bytes of `format` (PNG or TIFF): one that is alive already for that key, or a
// new one, made on first use.
std::shared_ptr<const HeldPicture> GoboPicture(const GoboPictureKey& key, Int32 format);

// Pictures alive and kept for sharing; for tests.
std::size_t LiveGoboPictureCount();

}  // namespace cinema
