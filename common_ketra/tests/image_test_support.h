// Shared pieces of the image tests: the DejaVu font and the folder for pictures a person can look at.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "image/image_codec.h"

namespace common_ketra::testing {

inline const std::vector<std::uint8_t>& DejaVuFont() {
    static const std::vector<std::uint8_t> font = ReadWholeFile(HALYX_TEST_FONT);
    return font;
}

inline std::filesystem::path TestOutputFile(const std::string& name) {
    const std::filesystem::path dir(HALYX_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(dir);
    return dir / name;
}

// A fresh, empty folder under the system's temporary folder.
inline std::filesystem::path FreshTempFolder(const std::string& name) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("halyx-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace common_ketra::testing
