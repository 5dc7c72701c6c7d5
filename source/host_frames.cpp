/*
 * Converts positions, directions, frames and angles between the host and the calculation library,
 * and wraps library calls so that callers deal in host values. The small point and direction
 * converters carry the rest: a matrix is converted axis by axis through them, and the wrappers
 * convert their inputs, call the library once and convert the answer back. The functions keep no
 * state. Which library axis lands in v1, v2 or v3 differs between the matrix forms, so a matrix
 * must go back through the partner of the function that made it.
 */
#include "host_frames.h"

#include <optional>
#include <stdexcept>

namespace cinema {

using common_ketra::AimState;
using common_ketra::AxisHoldResult;
using common_ketra::BeamFrame;
using common_ketra::Matrix4x4;
using common_ketra::Vector3D;

namespace {

// Steps toward the target of an axis hold on a build change.
constexpr std::int32_t kAxisHoldIterations = 8;

}  // namespace

// Metres (1, 2, 3) become centimetres (100, 300, 200): the last two parts change places as well as
// scale.
Vector FromKetraPoint(const Vector3D& p) {
    return {p.x * 100.0, p.z * 100.0, p.y * 100.0};
}

Vector3D ToKetraDir(const Vector& d) {
    return {d.x, d.z, d.y};
}

Vector FromKetraDir(const Vector3D& d) {
    return {d.x, d.z, d.y};
}

Matrix4x4 ToKetraFrame(const Matrix& m) {
    return Matrix4x4::FromBasis(ToKetraPoint(m.off), ToKetraDir(m.v1), ToKetraDir(m.v2), ToKetraDir(m.v3));
}

Matrix FromKetraFrame(const Matrix4x4& frame) {
    return Matrix(FromKetraPoint(frame.Translation()), FromKetraDir(frame.Right()), FromKetraDir(frame.Up()),
                  FromKetraDir(frame.Forward()));
}

Matrix FromKetraRot(const Matrix4x4& frame) {
    return Matrix(Vector(0.0, 0.0, 0.0), FromKetraDir(frame.Right()), FromKetraDir(frame.Up()),
                  FromKetraDir(frame.Forward()));
}

// A body whose v3 is (0, 0, 1) points along (0, -1, 0) in the library: the exchange gives (0, 1,
// 0), then the sign turns.
BeamFrame BeamFrameFromHostMatrix(const Matrix& body) {
    return {-ToKetraDir(body.v3), -ToKetraDir(body.v1), ToKetraDir(body.v2)};
}

Matrix HostMatrixFromBeamFrame(const BeamFrame& frame) {
    return Matrix(Vector(0.0, 0.0, 0.0), -FromKetraDir(frame.right), FromKetraDir(frame.up),
                  -FromKetraDir(frame.forward));
}

// Forward goes to v2 and up to v3, unlike in FromKetraRot. This cancels the exchange of axes:
// right, up and forward along x, y and z give v2 = (0, 1, 0) and v3 = (0, 0, 1), the host's
// identity.
Matrix HostMatrixFromBodyRotation(const Matrix4x4& rotation) {
    return Matrix(Vector(0.0, 0.0, 0.0), FromKetraDir(rotation.Right()), FromKetraDir(rotation.Forward()),
                  FromKetraDir(rotation.Up()));
}

Matrix4x4 BodyRotationFromHostMatrix(const Matrix& rotation) {
    return Matrix4x4::FromBasis(Vector3D(0.0, 0.0, 0.0), ToKetraDir(rotation.v1), ToKetraDir(rotation.v3),
                                ToKetraDir(rotation.v2));
}

double HostBankAngleFromFrame(const Matrix& body, const Vector& host_up) {
    return common_ketra::BankAngleFromFrame(BeamFrameFromHostMatrix(body), ToKetraDir(host_up));
}

Matrix LookAlongFromBeamFrame(const BeamFrame& frame) {
    return Matrix(Vector(), FromKetraDir(frame.right), FromKetraDir(frame.up), FromKetraDir(frame.forward));
}

Vector RotationAnglesFromHostMatrix(const Matrix& m) {
    // The numbers are passed as they are, without the exchange of axes, because this layout keeps
    // host axes; converting them would change the angles.
    const common_ketra::HostLayoutMatrix layout{
        Vector3D(), {m.v1.x, m.v1.y, m.v1.z}, {m.v2.x, m.v2.y, m.v2.z}, {m.v3.x, m.v3.y, m.v3.z}};
    return AsHostVector(common_ketra::MatrixToRotationAngles(layout, common_ketra::kRotationHPB, true));
}

Matrix HostMatrixFromRotationAngles(const Vector& hpb) {
    const common_ketra::HostLayoutMatrix m =
        common_ketra::RotationAnglesToMatrix({hpb.x, hpb.y, hpb.z}, common_ketra::kRotationHPB);
    return Matrix(Vector(), AsHostVector(m.v1), AsHostVector(m.v2), AsHostVector(m.v3));
}

HostAxisHoldResult HostHoldAxisOnBuildChange(const Matrix& aim, const Vector& proj_dir_old,
                                             const Vector& base_body_old, const Vector& base_world_old,
                                             const Vector& proj_dir_new, const Vector& base_body_new,
                                             const Vector* target, AimState state, double bank_rad) {
    std::optional<Vector3D> target_world;
    // A null target leaves the optional empty, which is how the library is told that there is
    // nothing to aim at.
    if (target) target_world = ToKetraPoint(*target);
    const AxisHoldResult hold = common_ketra::HoldAxisOnBuildChange(
        BeamFrameFromHostMatrix(aim), ToKetraDir(proj_dir_old), ToKetraPoint(base_body_old),
        ToKetraPoint(base_world_old), ToKetraDir(proj_dir_new), ToKetraPoint(base_body_new), target_world,
        state, bank_rad, kAxisHoldIterations);
    HostAxisHoldResult result;
    result.lens_world = FromKetraPoint(hold.lens_world);
    result.base_world = FromKetraPoint(hold.base_world);
    result.axis_dir = FromKetraDir(hold.axis_dir);
    // The library's rotation is a body rotation, so it needs this form; FromKetraRot would put up
    // and forward in each other's place.
    result.body_rotation = HostMatrixFromBodyRotation(hold.body_rotation);
    result.held = hold.on_target != 0;
    return result;
}

common_ketra::ProjectorLightSource ProjectorLightSourceFromCone(const common_ketra::ConeDescription& cone,
                                                                const std::string& name) {
    // The cone keeps host numbers in library vectors, so they are retyped first and then
    // converted: an apex of (100, 200, 300) cm becomes (1, 3, 2) m.
    const Vector3D position = ToKetraPoint(AsHostVector(cone.apex));
    const Vector3D right = ToKetraDir(AsHostVector(cone.right));
    const Vector3D up = ToKetraDir(AsHostVector(cone.up));
    const Vector3D forward = ToKetraDir(AsHostVector(cone.forward));
    // Only lengths are scaled, so a screen width of 400 cm goes in as 4 m; aspect, throw ratio,
    // shifts and lumens pass unchanged.
    return common_ketra::MakeProjectorLightSource(
        name, position, -right, up, -forward, cone.screen_width * 0.01, cone.aspect, cone.throw_ratio,
        cone.screen_distance * 0.01, cone.shift_h, cone.shift_v, cone.lumens, cone.aperture_width * 0.01);
}

ConeLightSource LightSourceFromCone(const common_ketra::ConeDescription& cone) {
    ConeLightSource out;
    const common_ketra::ProjectorLightSource light = ProjectorLightSourceFromCone(cone, std::string());
    try {
        // Inverse raises for a frame that cannot be inverted. `light` is stored only after it
        // succeeds, so the early return hands back a result with nothing but defaults.
        out.inverse_frame = light.frame.Inverse();
    } catch (const std::exception&) {
        return out;
    }
    out.light = light;
    out.valid = true;
    return out;
}

}  // namespace cinema
