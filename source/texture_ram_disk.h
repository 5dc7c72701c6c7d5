// The process-wide RAM disk of generated textures: images that projector objects make at build time are
// saved there instead of on the user's disk, and the host's materials and lights load them from there.
#pragma once

#include <memory>

#include "host/bitmap.h"
#include "host/held_picture.h"
#include "host/result.h"
#include "host/string.h"
#include "host/url.h"

namespace cinema {

// Identifier under which the RAM disk is asked for.
inline constexpr const char* kTextureRamDiskId = "net.quenlivo.orvanix.textures";

class TextureRamDisk {
public:
    // The file's location on the RAM disk (created on first use), or the host's error.
    static maxon::Result<maxon::Url> TextureUrl(const String& name);
    // Saves the bitmap with the host image format; on success `saved` receives the location.
    static bool WriteTexture(const BaseBitmap* bitmap, const String& name, Int32 format, Filename& saved);
    // Writes a file that holds the picture in memory (its pixels shared, not copied); as WriteTexture.
    static bool WritePicture(std::shared_ptr<const HeldPicture> picture, const String& name, Filename& saved);
    static bool Exists(const String& name);
    static void Delete(const String& name);
    // Drops the RAM disk and everything on it; the next use creates it again.
    static void Release();
};

}  // namespace cinema
