/*
 * Gathers what a card build needs and reports its results. BuildTestCard reads the shader's
 * container, the overlay file names, the document folder and the font into one input, hands it to
 * ck::BuildTestCardState and passes the limit lines that come back to LogTestCardLimitOnce. The
 * font and the set of lines already written are function-local statics, shared by all callers.
 */
#include "shader/test_card_builder.h"

#include <mutex>
#include <set>
#include <system_error>

#include "halyx_build_paths.h"
#include "host/output.h"
#include "image/image_codec.h"
#include "image/test_card_build.h"
#include "resources/plugin_root_path.h"
#include "shader/test_card_container.h"

namespace cinema {

namespace ck = common_ketra;

std::filesystem::path CardFontFolder(const std::filesystem::path& pluginRoot,
                                     const std::filesystem::path& fallback) {
    if (!pluginRoot.empty()) {
        const std::filesystem::path folder = pluginRoot / "res" / "fonts";
        // The error_code overload does not throw for an unreadable path; the answer is then false
        // and the fallback is used.
        std::error_code ec;
        if (std::filesystem::is_directory(folder, ec)) return folder;
    }
    return fallback;
}

std::filesystem::path DevelopmentFontFolder() {
#ifdef HALYX_DEV_PLUGIN_DIR
    // Test builds: the plugin root the build assembles, which holds the font.
    return std::filesystem::path(HALYX_DEV_PLUGIN_DIR) / "res" / "fonts";
#else
    return std::filesystem::path(HALYX_PLUGIN_SOURCE_DIR) / "res" / "fonts";
#endif
}

std::vector<std::uint8_t> ReadCardFont(const std::filesystem::path& folder) {
    // An empty folder would leave a bare file name, which would be looked up in the working
    // directory.
    if (folder.empty()) return {};
    return ck::ReadWholeFile(folder / "DejaVuSans.ttf");
}

// The first call fixes the result, so the plugin root path must be recorded before it.
const std::vector<std::uint8_t>& LoadCardFont() {
    // Never destroyed: render threads may still read it while the process ends.
    static const std::vector<std::uint8_t>* font = new std::vector<std::uint8_t>(
        ReadCardFont(CardFontFolder(GetPluginRootPath(), DevelopmentFontFolder())));
    return *font;
}

bool LogTestCardLimitOnce(const std::string& line) {
    struct Seen {
        std::mutex lock;
        std::set<std::string> lines;
    };
    static Seen* seen = new Seen();
    constexpr std::size_t kMaxRemembered = 256;
    {
        std::lock_guard<std::mutex> guard(seen->lock);
        // The size test comes first: with 256 lines remembered, even a new line is refused and the
        // set stops growing.
        if (seen->lines.size() >= kMaxRemembered || !seen->lines.insert(line).second) return false;
    }
    maxon::ApplicationOutput("@", line);
    return true;
}

bool BuildTestCard(ck::TestCardState& state, const BaseContainer& container, const Filename& documentFolder,
                   bool linearPictures) {
    try {
        ck::TestCardBuildInput input;
        input.params = ReadTestCardContainer(container);
        for (int i = 0; i < 3; ++i) input.overlayFiles[i] = TestCardOverlayFile(container, i).Utf8();
        input.documentFolder = documentFolder.ToPath();
        input.font = LoadCardFont();
        input.linearPictures = linearPictures;
        const ck::TestCardBuildNotes notes = ck::BuildTestCardState(state, input);
        for (const std::string& line : notes.limits) LogTestCardLimitOnce(line);
        return true;
    } catch (const std::exception&) {
        // Only the layers are dropped; the rest of the state stays as the failed build left it.
        state.textLayers.clear();
        state.pictureLayers.clear();
        return false;
    }
}

}  // namespace cinema
