/*
 * Converts projector light, cone and axis-hold data between JSON and the host's types, changing
 * units and axes on the way. A light is read frame first and plain numbers second, so a fault in
 * the frame raises its error before one in the numbers. Positions and directions go through
 * separate helpers because a position is scaled to centimetres while a direction keeps its length.
 * The cone readers throw on a missing key, whereas the guard and gate box readers answer an absent
 * input with a default.
 */
#include "projector/cones/cone_json.h"

#include "host_frames.h"
#include "json/parity_json.h"

namespace cinema {

namespace {

using common_ketra::Vector3D;
using json = nlohmann::json;

constexpr double kCmPerMetre = 100.0;

Vector3D LibraryPointToHost(const Vector3D& p) {
    return AsLibraryVector(FromKetraPoint(p));
}

Vector3D LibraryAxisToHost(const Vector3D& d) {
    return AsLibraryVector(FromKetraDir(d));
}

}  // namespace

double ReadJsonNumberKey(const json& object, const std::string& key) {
    return object.at(key).get<double>();
}

ConeFrame ReadConeFrameJson(const json& value) {
    ConeFrame frame;
    frame.apex = LibraryPointToHost(ReadVec3JsonValue(value.at("apex")));
    // Right and forward are negated and up is not, which amounts to a half turn about the up axis.
    // A library forward of (0, 1, 0) becomes (0, 0, 1) by the swap and (0, 0, -1) here. Dropping
    // just one of the two signs would flip the frame's handedness.
    frame.right = -LibraryAxisToHost(ReadVec3JsonValue(value.at("right")));
    frame.up = LibraryAxisToHost(ReadVec3JsonValue(value.at("up")));
    frame.forward = -LibraryAxisToHost(ReadVec3JsonValue(value.at("forward")));
    return frame;
}

common_ketra::ConeDescription ReadProjectorLightSourceJson(const json& value) {
    const ConeFrame frame = ReadConeFrameJson(value);
    common_ketra::ConeDescription cone;
    cone.apex = frame.apex;
    cone.right = frame.right;
    cone.up = frame.up;
    cone.forward = frame.forward;
    // The factor belongs to the lengths alone: a screen_width of 2.5 becomes 250, while a
    // throw_ratio of 1.2 stays 1.2.
    cone.screen_width = kCmPerMetre * ReadJsonNumberKey(value, "screen_width");
    cone.aspect = ReadJsonNumberKey(value, "aspect");
    cone.throw_ratio = ReadJsonNumberKey(value, "throw_ratio");
    cone.screen_distance = kCmPerMetre * ReadJsonNumberKey(value, "screen_distance");
    cone.shift_h = ReadJsonNumberKey(value, "shift_h");
    cone.shift_v = ReadJsonNumberKey(value, "shift_v");
    cone.lumens = ReadJsonNumberKey(value, "lumens");
    cone.aperture_width = kCmPerMetre * ReadJsonNumberKey(value, "aperture_width");
    return cone;
}

// Values go out in the units the light holds, without the factor of 100. The camelCase keys also
// mean that ReadProjectorLightSourceJson cannot read this object back.
json WriteProjectorLightSourceJson(const common_ketra::ProjectorLightSource& light) {
    return {{"apertureWidth", light.aperture_width},
            {"aspect", light.aspect},
            {"coneWorld", WriteMatrix4x4Json(light.frame)},
            {"lensShiftH", light.lens_shift_h},
            {"lensShiftV", light.lens_shift_v},
            {"lumens", light.lumens},
            {"matrixWidth", light.matrix_width},
            {"nominalDistance", light.nominal_distance},
            {"screenDistance", light.screen_distance},
            {"screenWidth", light.screen_width},
            {"shiftBaseIsHeight", light.shift_base_is_height}};
}

json WriteProjectedRectJson(double cx, double cy, double half_w, double half_h, double distance) {
    return {{"cx", cx}, {"cy", cy}, {"half_w", half_w}, {"half_h", half_h}, {"distance", distance}};
}

json WriteAxisHoldBuildKeyJson(const Vector& pivot, const Vector& direction) {
    // A pivot of (100, 200, 300) cm is written as (1, 3, 2), a direction of (0, 0, 1) as (0, 1,
    // 0).
    return {{"base_pivot", WriteVec3Json(ToKetraPoint(pivot))},
            {"proj_dir", WriteVec3Json(ToKetraDir(direction))}};
}

bool ReadAxisHoldGuardsJson(const json& guards, const std::string& key, bool fallback) {
    if (!guards.is_object()) return fallback;
    const auto it = guards.find(key);
    if (it == guards.end()) return fallback;
    return it->get<bool>();  // the type error 302 for anything but a boolean
}

common_ketra::AxisHoldGuards ReadAxisHoldGuards(const json& guards) {
    const auto flag = [&](const char* key, bool fallback) -> std::uint8_t {
        return ReadAxisHoldGuardsJson(guards, key, fallback) ? 1 : 0;
    };
    common_ketra::AxisHoldGuards g;
    g.previous_build = flag("previous_build", false);
    g.target_handle_armed = flag("target_handle_armed", false);
    g.base_pivot_valid = flag("base_pivot_valid", true);
    g.free_from_target = flag("free_from_target", false);
    g.from_database = flag("from_database", true);
    g.proj_base_mode = flag("proj_base_mode", true);
    g.previous_base_placed = flag("previous_base_placed", false);
    // Must follow the read of previous_build. Without a previous build the key is not looked at,
    // so even a value of the wrong type there raises nothing.
    g.build_changed = g.previous_build == 1 ? flag("build_changed", false) : 0;
    g.automatic_switch = flag("automatic_switch", false);
    return g;
}

double ReadOpenBoxParameter(const BaseObject* gate_box, double scale, Int32 id) {
    if (gate_box == nullptr) return 0.0;
    GeData value;
    // The scale lets a caller choose the unit: a stored 250 cm with a scale of 0.01 gives 2.5 m.
    gate_box->GetParameter(DescID(id), value);
    return value.GetFloat() * scale;
}

}  // namespace cinema
