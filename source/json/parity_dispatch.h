// Answering engine functions by name: a lot (or a gadget group) keeps a table of its functions and hands each
// call to the entry whose name equals the function name exactly.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cinema {

struct ParityEngineFunction {
    std::string_view name;
    nlohmann::json (*answer)(const nlohmann::json& input);
};

inline constexpr std::string_view kUnknownFunctionRefusal = "unknown function: ";

// The entry of a table of entries with a `name` member named `function`; raises `refusal` + the name when
// there is none.
template <typename Entry>
const Entry& EntryByName(std::span<const Entry> entries, const std::string& function,
                         std::string_view refusal) {
    for (const Entry& entry : entries) {
        if (function == entry.name) return entry;
    }
    throw std::runtime_error(std::string(refusal) + function);
}

// The answer of the entry named `function`; raises `refusal` + the name when there is none.
nlohmann::json AnswerByName(std::span<const ParityEngineFunction> functions, const std::string& function,
                            const nlohmann::json& input, std::string_view refusal = kUnknownFunctionRefusal);

}  // namespace cinema
