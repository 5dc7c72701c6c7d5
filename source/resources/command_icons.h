// Icons of the plugin's commands, objects, tools and shaders: PNG files of the plugin's icon folder, with
// drawn 32 x 32 fallbacks for a bare installation; and the plugin's application icon in two themes.
#pragma once

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

#include "host/bitmap.h"
#include "host/types.h"

namespace cinema {

inline constexpr Int32 kCommandIconCount = 14;

enum CommandIcon : Int32 {
    kIconCatalog = 0,
    kIconSearch = 1,
    kIconDatabaseUpdate = 2,
    kIconConfigure = 4,
    kIconManager = 5,
    kIconViewportSetup = 6,
    kIconReport = 7,
    kIconGenerator = 8,
    kIconStack = 9,
    kIconSonde = 10,
    kIconLuxMeter = 11,
    kIconTestPattern = 12,
    kIconDatabaseTexture = 13,
};

// The icon's file name without ".png" ("ic_catalog", ...); empty for an index without one.
std::string CommandIconName(Int32 index);

// The icon folder: res/icons under the plugin root, else that of the source tree; empty when neither is
// known.
std::filesystem::path GetIconsDirectory();
// The icon of the index, from its file or drawn; null when there is neither. The caller owns it.
BaseBitmap* GetCommandIcon(Int32 index);
// The same, with the icon files of the given folder.
BaseBitmap* CommandIconFromFolder(const std::filesystem::path& folder, Int32 index);
// A new bitmap decoded from the file (the caller owns it); none for an empty path, a path that does not exist
// (or cannot be tested) and a file that does not decode.
BaseBitmap* LoadBitmapIfExists(const std::filesystem::path& path);
// The drawn fallback, 32 x 32 with an alpha channel; null for an index without a picture. The caller owns it.
BaseBitmap* DrawFallbackIcon(Int32 index);

// The application icon sizes and file names: "halyx-icone-" + "sombre" (dark) or "clair" (light) + "-" +
// size + ".png".
inline constexpr std::array<Int32, 5> kAppIconSizes = {16, 24, 32, 48, 64};
Int32 NearestAppIconSize(Int32 size);
std::string AppIconFileName(bool dark, Int32 size);

// Application icons by theme and size, each file tried once and kept for the cache's life.
class AppIconCache {
public:
    explicit AppIconCache(std::function<std::filesystem::path()> folder);
    ~AppIconCache();
    AppIconCache(const AppIconCache&) = delete;
    AppIconCache& operator=(const AppIconCache&) = delete;

    // The icon nearest to the size, or null when its file is missing or unreadable. The cache owns it.
    const BaseBitmap* Get(bool dark, Int32 size);

private:
    struct Slot {
        std::atomic<bool> tried{false};
        BaseBitmap* bitmap = nullptr;
    };
    std::function<std::filesystem::path()> folder_;
    std::array<Slot, 2 * kAppIconSizes.size()> slots_;
};

// The application icon from the process-wide cache (icon folder of GetIconsDirectory); never freed.
const BaseBitmap* GetAppIcon(bool dark, Int32 size);

}  // namespace cinema
