/*
 * Keeps one process-wide table, guarded by a mutex, from picture address to serial: holding writes
 * an entry, looking up reads it, releasing erases it. The deleter erases the entry before it frees
 * the picture, because the address can be reused right afterwards.
 */
#include "report/rb_held_pictures.h"

#include <map>
#include <mutex>

namespace cinema {

namespace {

struct HeldPictures {
    std::mutex lock;
    std::map<const BaseBitmap*, UInt64> serials;
    UInt64 last = 0;
};

HeldPictures& Held() {
    static HeldPictures* held = new HeldPictures;  // never destroyed: owners may release during exit
    return *held;
}

}  // namespace

UInt64 RbHoldPicture(const BaseBitmap* picture) {
    if (!picture) return 0;
    HeldPictures& held = Held();
    std::lock_guard guard(held.lock);
    // Incremented before use, so the first serial is 1 and 0 stays free to mean not held.
    const UInt64 serial = ++held.last;
    held.serials[picture] = serial;
    return serial;
}

void RbReleasePicture(const BaseBitmap* picture) {
    HeldPictures& held = Held();
    std::lock_guard guard(held.lock);
    held.serials.erase(picture);
}

UInt64 RbPictureSerial(const BaseBitmap* picture) {
    HeldPictures& held = Held();
    std::lock_guard guard(held.lock);
    const auto it = held.serials.find(picture);
    return it == held.serials.end() ? 0 : it->second;
}

void RbReleaseAndFree::operator()(BaseBitmap* picture) const {
    RbReleasePicture(picture);
    BaseBitmap::Free(picture);
}

RbHeldPicture RbHeld(BaseBitmap* picture) {
    RbHoldPicture(picture);
    return RbHeldPicture(picture);
}

}  // namespace cinema
