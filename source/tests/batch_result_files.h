// Reading what the batch run writes into its result folder: whole files, their lines, the steps of a
// progress file; and a small scene file without projectors.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cinema::testing {

inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The progress lines without their time stamps ("<seconds, one decimal> s  "), each checked to carry one.
inline std::vector<std::string> ProgressSteps(const std::filesystem::path& file) {
    std::vector<std::string> steps;
    for (const std::string& line : Lines(ReadFile(file))) {
        const std::size_t mark = line.find(" s  ");
        EXPECT_NE(mark, std::string::npos) << line;
        if (mark == std::string::npos) continue;
        const std::string seconds = line.substr(0, mark);
        EXPECT_EQ(seconds.size() - seconds.find('.'), 2u) << line;
        steps.push_back(line.substr(mark + 4));
    }
    return steps;
}

// A room of one floor and no projector.
inline void WriteEmptyRoom(const std::filesystem::path& file) {
    std::ofstream(file) << R"({"format": "halyx.scene", "version": 1, "objects": [
        {"type": 5100, "name": "Floor", "points": [[-300, 0, -300], [300, 0, -300], [300, 0, 0], [-300, 0, 0]],
         "polygons": [[0, 1, 2, 3]]}]})";
}

}  // namespace cinema::testing
