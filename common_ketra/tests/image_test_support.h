// Shared pieces of the image tests: the DejaVu font, the folder for pictures a person can look at and scratch
// folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "image/image_codec.h"
#include "scratch_folder.h"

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

}  // namespace common_ketra::testing
