// Lot "L17": a stacked rig as a whole, answered by name: its machine count, load and light on screen,
// whether a rig node emits light, its stack layout and the kind of stack frame a projector gets. Each
// function resolves the projector's stack with the object's own code on scratch parameters and a scratch
// record built from the JSON inputs (lengths in metres), then runs the library's rig rules on the result.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cinema {

// Raises "generator: no L17 function " + the name for a name it does not answer, and the JSON library's
// errors for a missing or mistyped input (a strict boolean must be a JSON boolean).
nlohmann::json ParityLotL17(const std::string& function, const nlohmann::json& input);

}  // namespace cinema
