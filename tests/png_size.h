// The width and height a PNG file's header gives; (0, 0) when the file cannot be read.
#pragma once

#include <filesystem>
#include <fstream>
#include <utility>

inline std::pair<int, int> PngSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const auto big_endian = [&header](int at) {
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    return {big_endian(16), big_endian(20)};
}
