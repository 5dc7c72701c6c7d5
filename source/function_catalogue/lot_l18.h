// Lot "L18": what a projector does when its build changes (the axis-hold mode, the build key and whether it
// changed, the lens anchor's slide along the new axis), the occlusion test segment, whether an occluder
// shadows a beam, the occlusion description of a saved scene, and the gate box fitted to a beam, answered
// by name. Library-frame metres go to the host side as centimetres in host axes and come back.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cinema {

// Raises "unknown function: " + the name for a name it does not answer; "ProjectionGateBox: the C4D gate
// clearance is 5 cm" for another "lamp_clearance" (before any other key is read) and "ProjectionGateBox: no
// OpenBox" when the host refuses the box; "cannot load " + the path for a scene that does not load (a
// relative path is taken from the cases file's folder); the vector readers' errors and the JSON library's
// errors for a missing or mistyped input.
nlohmann::json ParityLotL18(const std::string& function, const nlohmann::json& input);

}  // namespace cinema
