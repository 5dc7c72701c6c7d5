// Comparison of an engine function's answer with its recorded value: numbers within an absolute and a
// relative tolerance, objects member by member (the recorded members only), arrays item by item, everything
// else by equality. Every difference adds one text "<path>: ..." to the list (a value quoted in it is cut
// after 1024 characters, marked by "..."); the largest numeric difference met is kept.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cinema {

// Compares got with expected below path. max_error is raised by every pair of numbers (to infinity for a NaN
// difference); texts are appended to diffs in walk order. Raises only the JSON library's type error for a
// string that is not valid UTF-8 in a value it quotes.
void CompareParityValue(const nlohmann::json& got, const nlohmann::json& expected, double tolerance,
                        double rel_tolerance, const std::string& path, double& max_error,
                        std::vector<std::string>& diffs);

}  // namespace cinema
