// Shared pieces of the image tests: the DejaVu font, the folder for pictures a person can look at and scratch
// folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <zlib.h>

#include "image/image_codec.h"
#include "scratch_folder.h"
#include "halyx_build_paths.h"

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

// A PNG whose header claims another size, with the header's checksum as a crafted file carries it.
inline std::vector<std::uint8_t> PngClaimingSize(std::vector<std::uint8_t> png, std::uint32_t width,
                                                 std::uint32_t height) {
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    const uLong crc = crc32(0, png.data() + 12, 17);
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return png;
}

}  // namespace common_ketra::testing
