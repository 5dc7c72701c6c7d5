/*
 * Keeps a table of icons by id, shared between threads under one lock. RegisterIcon cuts a
 * rectangle out of a bitmap into a new one, so the caller's bitmap is not needed afterwards.
 */
#include "host/icons.h"

#include <map>
#include <mutex>

#include "host/bitmap.h"

namespace cinema {

namespace {

struct IconTable {
    std::mutex lock;
    std::map<Int32, std::shared_ptr<const BaseBitmap>> icons;
};

IconTable& Table() {
    // Never deleted, so the table can still be used while static objects are being destroyed.
    static IconTable* table = new IconTable();
    return *table;
}

}  // namespace

bool RegisterIcon(Int32 id, const BaseBitmap* bitmap, Int32 x, Int32 y, Int32 w, Int32 h, Int32 flags) {
    if (!bitmap || bitmap->GetBw() <= 0 || bitmap->GetBh() <= 0) return false;
    // A negative size means up to the edge: a width of 64 with x = 16 gives 48.
    if (w < 0) w = bitmap->GetBw() - x;
    if (h < 0) h = bitmap->GetBh() - y;
    if (x < 0 || y < 0 || w < 1 || h < 1 || x + w > bitmap->GetBw() || y + h > bitmap->GetBh()) return false;
    auto icon = std::make_shared<BaseBitmap>();
    if (icon->Init(w, h, bitmap->HasAlphaChannel() ? 32 : 24) != ImageResult::Ok) return false;
    for (Int32 j = 0; j < h; ++j) {
        for (Int32 i = 0; i < w; ++i) {
            Int32 r = 0, g = 0, b = 0;
            bitmap->GetPixel(x + i, y + j, r, g, b);
            icon->SetPixel(i, j, r, g, b);
            icon->SetAlphaPixel(i, j, bitmap->GetAlphaPixel(x + i, y + j));
        }
    }
    // The pixels are copied before locking, so lookups do not wait for the copy.
    std::lock_guard<std::mutex> guard(Table().lock);
    auto& slot = Table().icons[id];
    if (slot && !(flags & kIconFlagOverwrite)) return false;
    slot = std::move(icon);
    return true;
}

std::shared_ptr<const BaseBitmap> GetRegisteredIcon(Int32 id) {
    std::lock_guard<std::mutex> guard(Table().lock);
    const auto it = Table().icons.find(id);
    // The shared pointer keeps the icon alive for its user after an overwrite or a clear.
    return it == Table().icons.end() ? nullptr : it->second;
}

void ClearRegisteredIcons() {
    std::lock_guard<std::mutex> guard(Table().lock);
    Table().icons.clear();
}

}  // namespace cinema
