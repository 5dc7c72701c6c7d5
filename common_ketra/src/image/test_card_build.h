// Building a test card's state from its settings: the text lines rasterised and the overlay pictures read
// through two process-wide caches, keyed by everything that shapes them.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "image/lru_byte_cache.h"
#include "image/test_card_layers.h"
#include "image/test_card_params.h"
#include "image/test_card_raster.h"
#include "image/text_raster.h"

namespace common_ketra {

inline constexpr std::size_t kTextRasterCacheLimit = 201326592;  // 192 MiB
inline constexpr std::size_t kPictureCacheLimit = 100663296;     // 96 MiB
// Largest card side a build uses; larger settings are drawn at this size.
inline constexpr std::int32_t kMaxTestCardEdge = 32768;

// The process-wide caches; never destroyed, so render and detached threads may use them until exit.
LruByteCache<TextCoverage>& TextRasterCache();
LruByteCache<TestCardPicture>& PictureCache();

std::string TextRasterKey(const TextStyle& style, std::int32_t cardWidth, std::int32_t cardHeight);

// Local modification time of a file: year, month, day, hour, minute, second; all 0 when unreadable.
std::array<int, 6> FileLocalTime(const std::filesystem::path& path);
std::string PictureKey(const std::string& pathUtf8, std::int32_t targetWidth, const std::array<int, 6>& time);

// The picture file an overlay names: the name itself when such a file exists, else the first existing of
// folder/name, folder/tex/name, folder/last component, folder/tex/last component; empty when none exists.
std::filesystem::path ResolveCardPicturePath(const std::string& name,
                                             const std::filesystem::path& documentFolder);

struct TestCardBuildInput {
    TestCardParams params;
    std::array<std::string, 3> overlayFiles;  // picture file names (UTF-8) of the three overlays
    std::filesystem::path documentFolder;     // folder of the card's document; may be empty
    std::span<const std::uint8_t> font;       // the card font; empty draws no text
    bool linearPictures = false;
};

// What a build drew differently from its settings to stay within its limits; one line per case, for the
// caller to log.
struct TestCardBuildNotes {
    std::vector<std::string> limits;
};

TestCardBuildNotes BuildTestCardState(TestCardState& state, const TestCardBuildInput& input);

}  // namespace common_ketra
