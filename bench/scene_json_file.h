// A scene file of the examples read as JSON by a benchmark that writes variants of it. A file that is missing
// or does not parse throws, naming the file, so that the benchmark reports a figure it cannot make.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace halyx_bench {

inline nlohmann::json ReadSceneJson(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the scene file \"" + file.string() + "\"");
    try {
        return nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error("the scene file \"" + file.string() + "\" is no JSON: " + e.what());
    }
}

}  // namespace halyx_bench
