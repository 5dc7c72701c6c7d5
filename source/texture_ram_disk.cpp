/*
 * Creates one RAM disk on demand and builds texture locations below its root. Writing, looking up
 * and deleting go through TextureUrl, so a mere lookup can be the call that creates the disk. The
 * mutex covers the shared disk reference and root, not the file operations that follow. After
 * Release the next request starts again with a new disk.
 */
#include "texture_ram_disk.h"

#include <atomic>
#include <mutex>

#include "host/file_io.h"
#include "host/output.h"
#include "host/ram_disk.h"

namespace cinema {

namespace {

// A non-empty root is the sign that the disk is ready; the reference beside it keeps the disk
// alive. Both are read and changed under the lock.
struct RamDiskState {
    std::mutex lock;
    maxon::RamDiskRef disk;
    maxon::Url root;
};

// Dropped by the module's static clean-up, which releases the RAM disk.
RamDiskState g_state;
// At most one failure line per process.
std::atomic<bool> g_failure_logged{false};

}  // namespace

maxon::Result<maxon::Url> TextureRamDisk::TextureUrl(const String& name) {
    // Held over the check and the creation together, so two threads asking at once cannot create
    // two disks.
    std::lock_guard<std::mutex> guard(g_state.lock);
    if (!g_state.root.IsEmpty()) return g_state.root.Append(name.Utf8());
    auto disk = maxon::CreateRamDisk(kTextureRamDiskId);
    // A refused identifier is not final: a second request is made without it, and only that one's
    // error reaches the caller.
    if (!disk) {
        disk = maxon::CreateRamDisk(String());
        if (!disk) return disk.GetError();
    }
    auto root = disk.GetValue()->GetRoot();
    // Without a root the state stays empty and the disk is not kept, so the next call tries again
    // from the start.
    g_state.root = root ? root.GetValue() : maxon::Url();
    if (!root) return root.GetError();
    g_state.disk = disk.GetValue();
    return g_state.root.Append(name.Utf8());
}

namespace {

// Writes the file `name` with `write` (true when the file at the location was written); logs the first
// failure.
template <typename Write>
bool WriteFile(const String& name, Filename& saved, const Write& write) {
    const auto url = TextureRamDisk::TextureUrl(name);
    if (!url) {
        // exchange returns the old flag, so one thread alone logs. The flag is shared with the
        // write failure below: whichever comes first silences the other, and Release does not
        // reset it.
        if (!g_failure_logged.exchange(true)) {
            maxon::ApplicationOutput("[Projector] texture RAM disk unavailable: @", url.GetError());
        }
        return false;
    }
    const Filename location = url.GetValue().ToFilename();
    if (write(location)) {
        // Set on success only; after a failure the caller's value is untouched.
        saved = location;
        return true;
    }
    if (!g_failure_logged.exchange(true)) {
        maxon::ApplicationOutput("[Projector] cannot write texture @", url.GetValue());
    }
    return false;
}

}  // namespace

bool TextureRamDisk::WriteTexture(const BaseBitmap* bitmap, const String& name, Int32 format,
                                  Filename& saved) {
    if (!bitmap) return false;
    return WriteFile(name, saved, [&](const Filename& location) {
        return bitmap->Save(location, format) == ImageResult::Ok;
    });
}

bool TextureRamDisk::WritePicture(std::shared_ptr<const HeldPicture> picture, const String& name,
                                  Filename& saved) {
    if (!picture) return false;
    return WriteFile(name, saved, [&](const Filename& location) {
        // Moving the picture out is allowed because WriteFile calls the writer at most once.
        return SaveHeldPicture(location, std::move(picture)) == ImageResult::Ok;
    });
}

bool TextureRamDisk::Exists(const String& name) {
    if (name.IsEmpty()) return false;
    const auto url = TextureUrl(name);
    return url && maxon::IoFileExists(url.GetValue());
}

void TextureRamDisk::Delete(const String& name) {
    if (name.IsEmpty()) return;
    const auto url = TextureUrl(name);
    // The outcome is dropped, so the caller does not learn whether a file was deleted.
    if (url) (void)maxon::IoDelete(url.GetValue());
}

void TextureRamDisk::Release() {
    std::lock_guard<std::mutex> guard(g_state.lock);
    g_state.root = maxon::Url();
    g_state.disk.reset();
}

}  // namespace cinema
