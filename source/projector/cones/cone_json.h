// JSON forms around a projector's light for the engine functions: the light-source description (snake_case
// keys, library frame, metres) read into a host cone, the cone frame alone, the library light source written
// with camelCase keys, the projected rectangle, a number at a key; and the axis-hold build key, the axis-hold
// guards and the gate box sizes.
//
// Library to host: a position (x, y, z) in metres becomes (100 x, 100 z, 100 y) cm; the right and forward
// axes become (-x, -z, -y), the up axis (x, z, y).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "host/object.h"
#include "host/types.h"
#include "math/aim_geometry.h"
#include "math/cone_description.h"
#include "math/light_source.h"
#include "math/vector3d.h"

namespace cinema {

// The first four fields of a cone: apex (cm) and axes, host frame.
struct ConeFrame {
    common_ketra::Vector3D apex{0.0, 0.0, 0.0};
    common_ketra::Vector3D right{1.0, 0.0, 0.0};
    common_ketra::Vector3D up{0.0, 1.0, 0.0};
    common_ketra::Vector3D forward{0.0, 0.0, 1.0};
};

// The number at a required key (an integer is converted); the JSON library's errors for a missing key, a
// value of another type or an input that is no object.
double ReadJsonNumberKey(const nlohmann::json& object, const std::string& key);

// "apex", "right", "up", "forward" in that order, each exactly three numbers, all required.
ConeFrame ReadConeFrameJson(const nlohmann::json& value);

// The frame as ReadConeFrameJson, then "screen_width", "aspect", "throw_ratio", "screen_distance",
// "shift_h", "shift_v", "lumens", "aperture_width" in that order, all required; the three lengths times 100,
// every value unclamped.
common_ketra::ConeDescription ReadProjectorLightSourceJson(const nlohmann::json& value);

// The eleven fields of a library light source (lengths in metres; "coneWorld" its frame row by row).
nlohmann::json WriteProjectorLightSourceJson(const common_ketra::ProjectorLightSource& light);

// {"cx", "cy", "half_w", "half_h", "distance"}, the numbers as given.
nlohmann::json WriteProjectedRectJson(double cx, double cy, double half_w, double half_h, double distance);

// {"base_pivot", "proj_dir"} in the library's frame: the pivot (host cm) times 0.01 with Y and Z swapped, the
// direction with Y and Z swapped (not scaled, not normalised).
nlohmann::json WriteAxisHoldBuildKeyJson(const Vector& pivot, const Vector& direction);

// One guard: `fallback` when `guards` is no object or has no such member, the member when it is a boolean;
// any other member (null included) raises the JSON library's type error 302.
bool ReadAxisHoldGuardsJson(const nlohmann::json& guards, const std::string& key, bool fallback);

// The nine guards of an axis-hold choice, each with its default; "build_changed" is looked at only when
// "previous_build" is true.
common_ketra::AxisHoldGuards ReadAxisHoldGuards(const nlohmann::json& guards);

// A real parameter of a gate box ("OpenBox": 2000 width, 2001 height, 2002 depth, 2003 offset right, 2004
// offset up, cm) through the object's parameter access, times `scale`; 0 for no object.
double ReadOpenBoxParameter(const BaseObject* gate_box, double scale, Int32 id);

}  // namespace cinema
