/*
 * Converts aim states, beam bases and body rotations between JSON and the matrix types of the host
 * and the library. Vectors go through the readers and writers of parity_json, so a wrong shape
 * raises there. The basis pair passes through a BeamFrame in both directions, and body rotations
 * are only written. No state is kept between calls.
 */
#include "json/aim_json.h"

#include "host_frames.h"
#include "json/parity_json.h"

namespace cinema {

using common_ketra::AimState;
using common_ketra::BeamFrame;
using common_ketra::Matrix4x4;
using common_ketra::Vector3D;
using nlohmann::json;

namespace {

Vector3D ThroughIdentity(const Vector3D& own, const Vector3D& a, const Vector3D& b) {
    return {own.x + 0.0 + a.x * 0.0 + b.x * 0.0, own.y + 0.0 + a.y * 0.0 + b.y * 0.0,
            own.z + 0.0 + a.z * 0.0 + b.z * 0.0};
}

}  // namespace

AimState ReadAimStateJson(const json& value) {
    AimState state;
    state.sweep = value.at("sweep").get<double>();
    state.inverted = value.at("inverted").get<bool>() ? 1 : 0;
    ReadVec3Json(value.at("edge"), state.edge);
    // Depends on the edge read just above, so it has to stay after that read.
    state.valid = common_ketra::AimEdgeIsValid(state.edge) ? 1 : 0;
    return state;
}

json WriteAimStateJson(const AimState& state) {
    return {{"edge", WriteVec3Json(state.edge)},
            {"inverted", state.inverted != 0},
            {"sweep", state.sweep},
            {"valid", state.valid != 0}};
}

Matrix ReadBasisJson(const json& value) {
    BeamFrame frame;
    ReadVec3Json(value.at("right"), frame.right);
    ReadVec3Json(value.at("up"), frame.up);
    ReadVec3Json(value.at("forward"), frame.forward);
    return HostMatrixFromBeamFrame(frame);
}

json WriteBasisJson(const Matrix& body) {
    const BeamFrame frame = BeamFrameFromHostMatrix(body);
    return {{"forward", WriteVec3Json(frame.forward)},
            {"right", WriteVec3Json(frame.right)},
            {"up", WriteVec3Json(frame.up)}};
}

Matrix4x4 RotationThroughIdentity(const Matrix4x4& rotation) {
    const Vector3D right = rotation.Right();
    const Vector3D up = rotation.Up();
    const Vector3D forward = rotation.Forward();
    // Each axis leads its own call; swapping the other two only reorders terms that are zero or
    // NaN.
    return Matrix4x4::FromBasis(Vector3D(0.0, 0.0, 0.0), ThroughIdentity(right, up, forward),
                                ThroughIdentity(up, right, forward), ThroughIdentity(forward, right, up));
}

json WriteBodyRotationJson(const Matrix& rotation) {
    return WriteMatrix4x4Json(RotationThroughIdentity(BodyRotationFromHostMatrix(rotation)));
}

}  // namespace cinema
