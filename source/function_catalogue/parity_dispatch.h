// Answering engine functions by name: a lot keeps a table of its functions and hands each call to the entry
// whose name equals the function name exactly.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cinema {

struct ParityEngineFunction {
    std::string_view name;
    nlohmann::json (*answer)(const nlohmann::json& input);
};

// The answer of the entry named `function`; raises "unknown function: " + the name when there is none.
nlohmann::json AnswerByName(std::span<const ParityEngineFunction> functions, const std::string& function,
                            const nlohmann::json& input);

}  // namespace cinema
