/*
 * Searches the table in order and calls the first entry with a matching name, so a later entry of
 * the same name is not reached.
 */
#include "function_catalogue/parity_dispatch.h"

#include <stdexcept>

namespace cinema {

nlohmann::json AnswerByName(std::span<const ParityEngineFunction> functions, const std::string& function,
                            const nlohmann::json& input) {
    for (const ParityEngineFunction& f : functions) {
        if (function == f.name) return f.answer(input);
    }
    throw std::runtime_error("unknown function: " + function);
}

}  // namespace cinema
