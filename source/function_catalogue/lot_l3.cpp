/*
 * Answers a named aim, bank or beam-frame question by looking the name up in a table and running
 * the handler beside it. A handler unpacks its JSON input, makes one call into the geometry
 * library or its host-side counterpart, and packs the result as JSON again. The handlers share no
 * mutable state, so calls may come in any order. Most work in the library frame throughout, while
 * the bank angle and the axis hold convert to host form first.
 */
#include "function_catalogue/lot_l3.h"

#include "host_frames.h"
#include "json/aim_json.h"
#include "json/parity_dispatch.h"
#include "json/parity_json.h"
#include "math/aim_geometry.h"

namespace cinema {

namespace {

using common_ketra::AimState;
using common_ketra::BeamFrame;
using common_ketra::Matrix4x4;
using common_ketra::Vector3D;
using nlohmann::json;

Vector3D Vec(const json& in, const char* key) {
    return ReadVec3JsonValue(in.at(key));
}

double Number(const json& in, const char* key) {
    return in.at(key).get<double>();
}

// A beam frame answered through the host form, which gives back its own three vectors.
json BeamFrameAnswer(const BeamFrame& frame) {
    return WriteBasisJson(HostMatrixFromBeamFrame(frame));
}

json ResolveAimUpAnswer(const json& in) {
    // The state is a local copy that is written out after the call, so the answer shows whatever
    // ResolveAimUp leaves in it.
    AimState state = ReadAimStateJson(in.at("state"));
    const Vector3D aim = Vec(in, "aim_dir");
    const Vector3D up = common_ketra::ResolveAimUp(aim, state);
    return {{"up", WriteVec3Json(up)}, {"state", WriteAimStateJson(state)}};
}

json MakeBeamFrameAnswer(const json& in) {
    // Inputs are read in a fixed order, which decides the error raised when several are missing:
    // without "bank_rad" and "forward", the error is about "bank_rad".
    const double bank = Number(in, "bank_rad");
    const Vector3D up_ref = Vec(in, "up_ref");
    const Vector3D forward = Vec(in, "forward");
    return BeamFrameAnswer(common_ketra::MakeBeamFrame(forward, up_ref, bank));
}

json BodyBeamFrameAnswer(const json& in) {
    return BeamFrameAnswer(common_ketra::BodyBeamFrame(Vec(in, "proj_dir_body")));
}

json BeamUpReferenceAnswer(const json& in) {
    return {{"up", WriteVec3Json(common_ketra::BeamUpReference(Vec(in, "proj_dir_body")))}};
}

json AimBodyRotationAnswer(const json& in) {
    const double bank = Number(in, "bank_rad");
    const Vector3D proj_dir_body = Vec(in, "proj_dir_body");
    const Vector3D up_world = Vec(in, "up_world");
    const Vector3D beam_world = Vec(in, "beam_world");
    const Matrix4x4 rotation = common_ketra::AimBodyRotation(beam_world, up_world, proj_dir_body, bank);
    return {{"rotation", WriteMatrix4x4Json(RotationThroughIdentity(rotation))}};
}

json BankAngleFromFrameAnswer(const json& in) {
    const Vector3D level = Vec(in, "level_up");
    const Matrix actual = ReadBasisJson(in.at("actual"));
    // The level direction is converted to host form because the host function compares it with a
    // host matrix.
    return {{"bank_rad", HostBankAngleFromFrame(actual, FromKetraDir(level))}};
}

// Library-frame inputs go to the host function in host form and its answer comes back, so every length passes
// through * 100 and * 0.01 twice, as it does for the projector object.
json HoldAxisOnBuildChangeAnswer(const json& in) {
    // The key must be present even when there is no target: null means none, while an absent key
    // raises.
    const json& target_value = in.at("target_world");
    Vector target;
    const bool has_target = !target_value.is_null();
    if (has_target) target = FromKetraPoint(ReadVec3JsonValue(target_value));
    const double bank = Number(in, "bank_rad");
    const AimState state = ReadAimStateJson(in.at("state"));
    // Positions take the point conversion and axes the direction conversion. Keep each input with
    // its own kind, and the answers below likewise.
    const Vector base_body_new = FromKetraPoint(Vec(in, "base_body_new"));
    const Vector proj_dir_new = FromKetraDir(Vec(in, "proj_dir_new"));
    const Vector base_world_old = FromKetraPoint(Vec(in, "base_world_old"));
    const Vector base_body_old = FromKetraPoint(Vec(in, "base_body_old"));
    const Vector proj_dir_old = FromKetraDir(Vec(in, "proj_dir_old"));
    const Matrix aim = ReadBasisJson(in.at("aim_world"));
    // A null pointer tells the hold that there is no target, so the default-built vector is never
    // passed on as if it were a real point.
    const HostAxisHoldResult hold =
        HostHoldAxisOnBuildChange(aim, proj_dir_old, base_body_old, base_world_old, proj_dir_new,
                                  base_body_new, has_target ? &target : nullptr, state, bank);
    return {{"lens_world", WriteVec3Json(ToKetraPoint(hold.lens_world))},
            {"base_world", WriteVec3Json(ToKetraPoint(hold.base_world))},
            {"axis_dir", WriteVec3Json(ToKetraDir(hold.axis_dir))},
            {"body_rotation", WriteBodyRotationJson(hold.body_rotation)}};
}

// By name length, then in this order.
constexpr ParityEngineFunction kL3Functions[] = {
    {"ResolveAimUp", ResolveAimUpAnswer},
    {"MakeBeamFrame", MakeBeamFrameAnswer},
    {"BodyBeamFrame", BodyBeamFrameAnswer},
    {"BeamUpReference", BeamUpReferenceAnswer},
    {"AimBodyRotation", AimBodyRotationAnswer},
    {"BankAngleFromFrame", BankAngleFromFrameAnswer},
    {"HoldAxisOnBuildChange", HoldAxisOnBuildChangeAnswer},
};

}  // namespace

json ParityLotL3(const std::string& function, const json& input) {
    return AnswerByName(kL3Functions, function, input);
}

}  // namespace cinema
