/*
 * Each answer function here reads its keyed JSON input into host or library types, runs one
 * conversion between the two coordinate spaces, and writes the result back as JSON. The key "c4d"
 * marks values on the host side and "ketra" values on the library side. The answers share one
 * signature, so the table near the end can hold them and ParityLotAdapter only has to look a name
 * up. They keep no state, so each answer depends on its input alone and calls may come in any
 * order.
 */
#include "function_catalogue/lot_adapter.h"

#include <cmath>

#include "function_catalogue/frame_adapter.h"
#include "host_frames.h"
#include "json/parity_dispatch.h"
#include "json/parity_json.h"

namespace cinema {

namespace {

using common_ketra::Matrix4x4;
using common_ketra::Vector3D;
using nlohmann::json;

// The vector is filled through a reference by the codec; a missing key raises from at() before the
// codec runs.
Vector ReadHostVector(const json& input, const char* key) {
    Vector v;
    ReadVec3Json(input.at(key), v);
    return v;
}

Vector3D ReadKetraVector(const json& input, const char* key) {
    Vector3D v;
    ReadVec3Json(input.at(key), v);
    return v;
}

json ToKetraPointAnswer(const json& in) {
    return {{"ketra", WriteVec3Json(ToKetraPoint(ReadHostVector(in, "c4d")))}};
}

json FromKetraPointAnswer(const json& in) {
    return {{"c4d", WriteVec3Json(FromKetraPoint(ReadKetraVector(in, "ketra")))}};
}

// The result is back in host space, so it can be compared directly with the "c4d" input; a
// difference shows that the two conversions are not inverses.
json RoundTripPointAnswer(const json& in) {
    return {{"c4d", WriteVec3Json(FromKetraPoint(ToKetraPoint(ReadHostVector(in, "c4d"))))}};
}

json ToKetraDirAnswer(const json& in) {
    return {{"ketra", WriteVec3Json(ToKetraDir(ReadHostVector(in, "c4d")))}};
}

json FromKetraDirAnswer(const json& in) {
    return {{"c4d", WriteVec3Json(FromKetraDir(ReadKetraVector(in, "ketra")))}};
}

json RoundTripDirAnswer(const json& in) {
    return {{"c4d", WriteVec3Json(FromKetraDir(ToKetraDir(ReadHostVector(in, "c4d"))))}};
}

// Determinant of the upper-left 3 x 3 block, expanded along the first row.
double UpperDeterminant(const Matrix4x4& k) {
    // The sixteen values are taken row by row, four to a row, so m(1, 2) is k.m[6] and the fourth
    // column is skipped.
    const auto m = [&](int r, int c) { return k.m[r * 4 + c]; };
    return (m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
            m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0))) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

// The determinant goes out beside the frame because its sign tells handedness: axes of unit length
// at right angles give 1, or -1 when the frame is mirrored.
json ToKetraFrameAnswer(const json& in) {
    const Matrix4x4 frame = ToKetraFrame(ReadMatrixJson(in.at("c4d")));
    return {{"ketra", WriteMatrix4x4Json(frame)}, {"det", UpperDeterminant(frame)}};
}

json FromKetraFrameAnswer(const json& in) {
    return {{"c4d", WriteMatrixJson(FromKetraFrame(ReadMatrix4x4Json(in.at("ketra"))))}};
}

json FromKetraRotAnswer(const json& in) {
    return {{"c4d", WriteMatrixJson(FromKetraRot(ReadMatrix4x4Json(in.at("ketra"))))}};
}

json RoundTripFrameAnswer(const json& in) {
    return {{"c4d", WriteMatrixJson(FromKetraFrame(ToKetraFrame(ReadMatrixJson(in.at("c4d")))))}};
}

// The axes are converted one at a time as directions, with no translation and no step here that
// makes them perpendicular or unit length again.
json ToKetraBasisAnswer(const json& in) {
    const Vector right = ReadHostVector(in, "right");
    const Vector up = ReadHostVector(in, "up");
    const Vector forward = ReadHostVector(in, "forward");
    return {{"right", WriteVec3Json(ToKetraDir(right))},
            {"up", WriteVec3Json(ToKetraDir(up))},
            {"forward", WriteVec3Json(ToKetraDir(forward))}};
}

// The angle is measured twice with the same library function, once on the host components and once
// on the converted directions. The same turn has the opposite sign in the other space, so a host
// angle of 0.5 gives "converted" -0.5, and negating again gives "back" 0.5.
json SignedAngleAnswer(const json& in) {
    const Vector a = ReadHostVector(in, "a");
    const Vector b = ReadHostVector(in, "b");
    const Vector n = ReadHostVector(in, "n");
    const double host = SignedAngle(AsLibraryVector(a), AsLibraryVector(b), AsLibraryVector(n));
    const double ketra = SignedAngle(ToKetraDir(a), ToKetraDir(b), ToKetraDir(n));
    return {{"c4d", host}, {"ketra", ketra}, {"converted", -host}, {"back", host}};
}

// The turn is the atan2 of cross and dot product in the X-Z plane, positive from X towards Z: a =
// (1, 0, 0) and b = (0, 0, 1) give pi/2. Unlike the signed angle, it is carried over without a
// change of sign.
json AimSweepAnswer(const json& in) {
    const Vector a = ReadHostVector(in, "a");
    const Vector b = ReadHostVector(in, "b");
    // The horizontal turn ignores the host's up (Y) components.
    const double turn = std::atan2(a.x * b.z - b.x * a.z, a.x * b.x + a.z * b.z);
    // The library side measures the same turn about its own Z axis.
    const double ketra = SignedAngle(ToKetraDir(a), ToKetraDir(b), Vector3D(0.0, 0.0, 1.0));
    return {{"c4d_turn", turn}, {"ketra_turn", ketra}, {"converted", turn}, {"back", turn}};
}

// The host matrix supplies the whole pose: its offset becomes the apex, and v1, v2 and v3 become
// right, up and forward. Lengths are passed on exactly as given under the "_cm" keys, without
// scaling here. Every key is required.
json ProjectorLightSourceFromConeAnswer(const json& in) {
    common_ketra::ConeDescription cone;
    const Matrix frame = ReadMatrixJson(in.at("cone_world_cm"));
    cone.apex = AsLibraryVector(frame.off);
    cone.right = AsLibraryVector(frame.v1);
    cone.up = AsLibraryVector(frame.v2);
    cone.forward = AsLibraryVector(frame.v3);
    cone.screen_width = in.at("sw_cm").get<double>();
    cone.aspect = in.at("aspect").get<double>();
    cone.throw_ratio = in.at("throw_ratio").get<double>();
    cone.screen_distance = in.at("d_scr_cm").get<double>();
    cone.shift_h = in.at("h_shift").get<double>();
    cone.shift_v = in.at("v_shift").get<double>();
    cone.lumens = in.at("lumens").get<double>();
    cone.aperture_width = in.at("aperture_width_cm").get<double>();
    const common_ketra::ProjectorLightSource light = ProjectorLightSourceFromCone(cone, std::string());
    return {{"cone_world", WriteMatrix4x4Json(light.frame)},
            {"screen_width", light.screen_width},
            {"aspect", light.aspect},
            {"nominal_distance", light.nominal_distance},
            {"screen_distance", light.screen_distance},
            {"lens_shift_h", light.lens_shift_h},
            {"lens_shift_v", light.lens_shift_v},
            {"matrix_width", light.matrix_width},
            {"lumens", light.lumens},
            {"aperture_width", light.aperture_width},
            {"shift_base_is_height", light.shift_base_is_height}};
}

// A new case needs a row here and a function of the same signature; the row's text is the name
// that callers use.
constexpr ParityEngineFunction kAdapterFunctions[] = {
    {"ToKetraPoint", ToKetraPointAnswer},
    {"FromKetraPoint", FromKetraPointAnswer},
    {"RoundTripPoint", RoundTripPointAnswer},
    {"ToKetraDir", ToKetraDirAnswer},
    {"FromKetraDir", FromKetraDirAnswer},
    {"RoundTripDir", RoundTripDirAnswer},
    {"ToKetraFrame", ToKetraFrameAnswer},
    {"FromKetraFrame", FromKetraFrameAnswer},
    {"FromKetraRot", FromKetraRotAnswer},
    {"RoundTripFrame", RoundTripFrameAnswer},
    {"ToKetraBasis", ToKetraBasisAnswer},
    {"SignedAngle", SignedAngleAnswer},
    {"AimSweep", AimSweepAnswer},
    {"ProjectorLightSourceFromCone", ProjectorLightSourceFromConeAnswer},
};

}  // namespace

json ParityLotAdapter(const std::string& function, const json& input) {
    return AnswerByName(kAdapterFunctions, function, input);
}

}  // namespace cinema
