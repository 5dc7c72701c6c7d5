/*
 * Finds and loads the plugin's small attribute pictures. The shared icons are filled in one go on
 * the first request and then handed out by index, while the loader beneath them makes a new bitmap
 * per call and searches two folders in turn, each taken from the plugin root or else from the
 * source tree.
 */
#include "resources/attribute_icons.h"

#include <array>
#include <mutex>
#include <system_error>

#include "halyx_build_paths.h"
#include "resources/command_icons.h"
#include "resources/plugin_root_path.h"

namespace cinema {

namespace {

// The order must follow AttributeIconIndex, since the index picks the entry.
constexpr std::array<const char*, kAttributeIconCount> kIconFiles = {
    "screen-width.png", "lens-shift.png", "banking.png", "projector.png", "axis-centre.png"};

bool IsFolder(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec) && !ec;
}

}  // namespace

std::string AttributeIconFileName(Int32 index) {
    return index >= 0 && index < kAttributeIconCount ? kIconFiles[static_cast<std::size_t>(index)] : "";
}

const BaseBitmap* GetAttributeIcon(Int32 index) {
    // Kept for the life of the process.
    static std::array<BaseBitmap*, kAttributeIconCount> icons{};
    static std::once_flag loaded;
    // Threads that arrive during the first load wait here until all entries are set; a file that
    // failed stays null and is not tried again.
    std::call_once(loaded, [] {
        for (std::size_t i = 0; i < icons.size(); ++i) icons[i] = LoadIconBitmap(kIconFiles[i]);
    });
    return index >= 0 && index < kAttributeIconCount ? icons[static_cast<std::size_t>(index)] : nullptr;
}

BaseBitmap* LoadIconBitmap(const std::string& name) {
    return LoadIconBitmapFrom(name, GetPluginRootPath(), std::filesystem::path(HALYX_PLUGIN_SOURCE_DIR));
}

BaseBitmap* LoadIconBitmapFrom(const std::string& name, const std::filesystem::path& root,
                               const std::filesystem::path& source_tree) {
    if (name.empty()) return nullptr;
    std::filesystem::path pictures;
    if (!root.empty() && IsFolder(root / "res")) {
        // Once the root has a "res" folder, the source tree's "res" is not consulted, even if the
        // picture is absent; the search goes on with "modules/icons".
        pictures = root / "res";
    } else if (!source_tree.empty()) {
        pictures = source_tree / "res";
    }
    if (!pictures.empty()) {
        if (BaseBitmap* bitmap = LoadBitmapIfExists(pictures / "icons" / name)) return bitmap;
    }
    std::filesystem::path handles;
    if (!root.empty() && IsFolder(root / "modules" / "icons")) {
        handles = root / "modules" / "icons";
    } else if (source_tree.is_absolute()) {
        handles = source_tree / "modules" / "icons";
    }
    return handles.empty() ? nullptr : LoadBitmapIfExists(handles / name);
}

}  // namespace cinema
