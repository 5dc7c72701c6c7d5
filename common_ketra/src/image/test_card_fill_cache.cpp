/*
 * Identifies a filled test card region by a byte string and packages its pixels for a process-wide
 * cache. The key holds raw values plus the addresses of the text and picture buffers, not their
 * contents. A fill therefore keeps shared ownership of those buffers: while it exists, no new
 * buffer can appear at the same address and match its key by accident.
 */
#include "image/test_card_fill_cache.h"

#include <cstring>

namespace common_ketra {

namespace {

class KeyWriter {
public:
    template <typename T>
    void Add(const T& value) {
        // Compares by bit pattern, so 0.0 and -0.0 give different keys; that costs a second fill
        // but never a wrong match.
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        key.append(bytes, sizeof(T));
    }
    // Adding the channels one by one keeps padding bytes out of the key.
    void Add(const Rgb& c) {
        Add(c.r);
        Add(c.g);
        Add(c.b);
    }
    void Add(const void* address) { Add(reinterpret_cast<std::uintptr_t>(address)); }

    std::string key;
};

}  // namespace

// A setting that changes the pixels has to be added here, or a stale fill would match.
std::string TestCardFillKey(const TestCardState& state, const TestCardRegion& region) {
    KeyWriter k;
    const TestCardLayout& L = state.layout;
    for (const double v : {L.width, L.height, L.lineWidth, L.gridStep, L.markerSize, L.markerOutline})
        k.Add(v);
    k.Add(L.ringSpacing);
    for (const bool b : {L.showBorder, L.showCentreCross, L.showCentreMarkers, L.showGrid, L.showEdgeMarkers,
                         L.showDiagonals, L.showCornerMarkers, L.showRings})
        k.Add(b);
    for (const Rgb* c : {&L.backgroundColour, &L.borderColour, &L.centreCrossColour, &L.gridColour,
                         &L.centreMarkerColour, &L.markerOutlineColour, &L.edgeMarkerColour,
                         &L.diagonalColour, &L.ringColour1, &L.ringColour2, &L.ringColour3})
        k.Add(*c);
    for (const bool b : {state.greyscale, state.invert, state.linearPictures}) k.Add(b);
    k.Add(state.pictureLayerIndex);
    // The count fixes where the text records end and the picture data begins.
    k.Add(state.textLayers.size());
    for (const TestCardTextLayer& t : state.textLayers) {
        k.Add(t.active);
        // A buffer must not be altered once it has been keyed, as the address would stay the same.
        k.Add(static_cast<const void*>(t.coverage.get()));
        for (const std::int32_t v : {t.inkLeft, t.inkTop, t.inkRight, t.inkBottom}) k.Add(v);
        k.Add(t.textColour);
        k.Add(t.haloColour);
        k.Add(t.textAlpha);
        k.Add(t.haloAlpha);
    }
    k.Add(state.pictureLayers.size());
    for (const TestCardPictureLayer& p : state.pictureLayers) {
        k.Add(p.active);
        k.Add(static_cast<const void*>(p.picture.get()));
        for (const double v : {p.left, p.top, p.width, p.height, p.opacity}) k.Add(v);
    }
    for (const std::int32_t v :
         {region.width, region.height, region.viewportStyle, region.sRGB, region.channels})
        k.Add(v);
    for (const double v : {region.u0, region.v0, region.u1, region.v1}) k.Add(v);
    // A member is not moved implicitly on return, hence the explicit move.
    return std::move(k.key);
}

std::shared_ptr<TestCardFill> NewTestCardFill(const TestCardState& state, std::vector<std::uint8_t> pixels) {
    auto fill = std::make_shared<TestCardFill>();
    fill->pixels = std::move(pixels);
    for (const TestCardTextLayer& t : state.textLayers)
        if (t.coverage) fill->buffers.push_back(t.coverage);
    for (const TestCardPictureLayer& p : state.pictureLayers)
        if (p.picture) fill->buffers.push_back(p.picture);
    return fill;
}

LruByteCache<TestCardFill>& TestCardFillCache() {
    // Allocated once and never deleted, so it remains usable during process exit.
    static auto* cache = new LruByteCache<TestCardFill>(kTestCardFillCacheLimit);
    return *cache;
}

}  // namespace common_ketra
