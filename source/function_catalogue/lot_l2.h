// Lot "L2": the optics of a projector's calculation block, answered by name: screen width, throw ratio and
// distance, pixel size and illuminance, the lenses' throw-ratio range and the distance moves a typed or
// measured throw distance causes. Each function builds one projector's situation from the JSON inputs (an
// optics case, scratch parameters, or a scratch "Custom Projector" in a scratch document that is never listed
// or active), runs the projector's own optics code and reads the answer back from its parameters. Lengths in
// metres in the JSON, centimetres on the host side.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cinema {

// Raises "unknown function: " + the name for a name it does not answer; "aspect not representable on a 1920
// matrix"; the optics case readers' errors ("unknown mode: ", "C4D doubles the pixels of a loaded database
// record only"); "cannot allocate a projector", "no generator instance" or "no calc block written" when a
// scratch projector cannot be had; the JSON library's errors for a missing or mistyped input. Inside an
// optics case the lens-loss answer is this thread's only and the case's relations are injected for this
// thread only; both are put back on every way out and the stored preferences are never written.
nlohmann::json ParityLotL2(const std::string& function, const nlohmann::json& input);

}  // namespace cinema
