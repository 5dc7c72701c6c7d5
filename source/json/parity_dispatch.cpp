/*
 * Looks up a function by exact name, raising when none matches, and returns its answer.
 */
#include "json/parity_dispatch.h"

namespace cinema {

nlohmann::json AnswerByName(std::span<const ParityEngineFunction> functions, const std::string& function,
                            const nlohmann::json& input, std::string_view refusal) {
    return EntryByName(functions, function, refusal).answer(input);
}

}  // namespace cinema
