// The host side of a test card build: the card font under the plugin root, the shader's container read
// into the card, and the lines that tell the user when a card was drawn within its limits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/container.h"
#include "image/test_card_raster.h"

namespace cinema {

// The font folder: res/fonts under the plugin root when that folder exists, else `fallback`.
std::filesystem::path CardFontFolder(const std::filesystem::path& pluginRoot,
                                     const std::filesystem::path& fallback);
// The development-tree fallback of the font folder, fixed when the module is built.
std::filesystem::path DevelopmentFontFolder();
// DejaVuSans.ttf of the folder; empty when it cannot be read.
std::vector<std::uint8_t> ReadCardFont(const std::filesystem::path& folder);
// The card font, loaded on the first call and kept (also when empty) until the process ends.
const std::vector<std::uint8_t>& LoadCardFont();

// Rebuilds the state from the container; `documentFolder` is the folder of the shader's document (may be
// empty). False when the build failed (the state then has no layers).
bool BuildTestCard(common_ketra::TestCardState& state, const BaseContainer& container,
                   const Filename& documentFolder, bool linearPictures);

// Writes a limit line to the application output the first time it is seen; true when it was written.
bool LogTestCardLimitOnce(const std::string& line);

}  // namespace cinema
