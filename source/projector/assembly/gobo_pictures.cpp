/*
 * Hands out lazily rendered gobo pictures and shares them between callers that ask for the same
 * key. The pool holds only weak references, so a picture lives as long as its users and its entry
 * is swept on a later request. A request in the same format gets the same object, and one in
 * another format gets a new picture that draws its pixels from the first.
 */
#include "projector/assembly/gobo_pictures.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "shader/testpattern_shader.h"

namespace cinema {

namespace {

struct SharedPicture {
    GoboPictureKey key;
    Int32 format = 0;
    std::weak_ptr<const HeldPicture> picture;
};

// Pictures that may be shared, looked up by their key; an entry goes once its picture is gone.
struct PicturePool {
    std::mutex lock;
    std::vector<SharedPicture> entries;
};

PicturePool& Pool() {
    static PicturePool* pool = new PicturePool();  // never destroyed: render threads may still ask at exit
    return *pool;
}

// Cheap number comparisons come first and the settings container last. The window is compared
// exactly, so the slightest shift makes another picture.
bool SameKey(const GoboPictureKey& a, const GoboPictureKey& b) {
    return a.edge == b.edge && a.window.u0 == b.window.u0 && a.window.v0 == b.window.v0 &&
           a.window.u1 == b.window.u1 && a.window.v1 == b.window.v1 && a.documentFolder == b.documentFolder &&
           a.settings == b.settings;
}

HeldPicture::Maker CardMaker(const GoboPictureKey& key) {
    // Captures the key by value, because the maker may run long after the caller's key is gone. A
    // failed render yields null instead of a partly filled picture.
    return [key]() -> std::shared_ptr<const PicturePixels> {
        auto pixels = std::make_shared<PicturePixels>();
        pixels->width = pixels->height = key.edge;
        if (!RenderTestCardPixels(key.settings, key.documentFolder, key.edge, key.edge, key.window.u0,
                                  key.window.v0, key.window.u1, key.window.v1, pixels->rgb)) {
            return nullptr;
        }
        return pixels;
    };
}

}  // namespace

std::shared_ptr<const HeldPicture> GoboPicture(const GoboPictureKey& key, Int32 format) {
    PicturePool& pool = Pool();
    const std::lock_guard<std::mutex> hold(pool.lock);
    // Sweeping on each request keeps the pool from growing with dead entries.
    std::erase_if(pool.entries, [](const SharedPicture& e) { return e.picture.expired(); });
    std::shared_ptr<const HeldPicture> same;
    for (const SharedPicture& entry : pool.entries) {
        if (!SameKey(entry.key, key)) continue;
        std::shared_ptr<const HeldPicture> alive = entry.picture.lock();
        // The last owner may let go without taking the pool's lock, so an entry can expire even
        // after the sweep.
        if (!alive) continue;
        if (entry.format == format) return alive;
        // Remembered while the search goes on, as a later entry may still match the format
        // exactly. The new picture's maker then holds this one strongly, keeping its pixels
        // reachable.
        same = std::move(alive);
    }
    // The same pixels in the bytes of another format: made through the other picture, once.
    auto picture = same ? std::make_shared<const HeldPicture>(format, [same] { return same->Pixels(); })
                        : std::make_shared<const HeldPicture>(format, CardMaker(key));
    pool.entries.push_back({key, format, picture});
    return picture;
}

std::size_t LiveGoboPictureCount() {
    PicturePool& pool = Pool();
    const std::lock_guard<std::mutex> hold(pool.lock);
    // Counts without sweeping, so expired entries may remain in the pool but are left out of the
    // number.
    return static_cast<std::size_t>(
        std::count_if(pool.entries.begin(), pool.entries.end(),
                      [](const SharedPicture& e) { return !e.picture.expired(); }));
}

}  // namespace cinema
