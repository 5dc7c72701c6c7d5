// The one place where host values (centimetres, +Y up) become calculation-library values (metres, +Z up) and
// back. A position (x, y, z) becomes (x * 0.01, z * 0.01, y * 0.01) and back (x * 100, z * 100, y * 100); a
// direction (x, y, z) becomes (x, z, y) both ways. Exchanging two axes reverses the handedness, so
// determinants and signed angles about a converted normal change sign.
#pragma once

#include <string>

#include "host/types.h"
#include "math/aim_geometry.h"
#include "math/cone_description.h"
#include "math/light_source.h"
#include "math/matrix4x4.h"
#include "math/rotation_orders.h"
#include "math/vector3d.h"

namespace cinema {

// The same three numbers in the other vector type, unconverted (a cone keeps host values in library vectors).
inline Vector AsHostVector(const common_ketra::Vector3D& v) {
    return {v.x, v.y, v.z};
}
inline common_ketra::Vector3D AsLibraryVector(const Vector& v) {
    return {v.x, v.y, v.z};
}

// Inline: the per-sample loops convert every sample.
inline common_ketra::Vector3D ToKetraPoint(const Vector& host_point) {
    return {host_point.x * 0.01, host_point.z * 0.01, host_point.y * 0.01};
}
Vector FromKetraPoint(const common_ketra::Vector3D& point);
common_ketra::Vector3D ToKetraDir(const Vector& host_direction);
Vector FromKetraDir(const common_ketra::Vector3D& direction);

// Plain frames. FromBasis of the converted off (as a position) and v1, v2, v3 (as directions).
common_ketra::Matrix4x4 ToKetraFrame(const Matrix& host_matrix);
// The inverse: off from the translation column, v1, v2, v3 from the right, up and forward columns; row 3 is
// not read.
Matrix FromKetraFrame(const common_ketra::Matrix4x4& frame);
// As FromKetraFrame with off = (0, 0, 0).
Matrix FromKetraRot(const common_ketra::Matrix4x4& frame);

// A projector body's matrix as a beam frame: forward = -v3, right = -v1, up = v2 (as directions); the offset
// is not read. HostMatrixFromBeamFrame is its exact inverse (sign changes and exchanges only) with off = 0,
// so a frame comes back bit for bit, negative zeros included.
common_ketra::BeamFrame BeamFrameFromHostMatrix(const Matrix& body);
Matrix HostMatrixFromBeamFrame(const common_ketra::BeamFrame& frame);

// A body rotation (zero translation) as a host matrix: v1 = right, v2 = forward, v3 = up (as directions),
// off = 0; and back. Exact inverses.
Matrix HostMatrixFromBodyRotation(const common_ketra::Matrix4x4& rotation);
common_ketra::Matrix4x4 BodyRotationFromHostMatrix(const Matrix& rotation);

// The look-along form of a beam frame: X = right, Y = up, Z = forward (as directions), off = 0; a proper
// rotation, since the exchange of two axes turns the library's left-handed (right, up, forward) around.
Matrix LookAlongFromBeamFrame(const common_ketra::BeamFrame& frame);

// Heading, pitch and bank (radians) of a host matrix's axes taken as they are (rotation order 6), and the
// rotation (off = 0) of such angles.
Vector RotationAnglesFromHostMatrix(const Matrix& m);
Matrix HostMatrixFromRotationAngles(const Vector& hpb);

// Bank of a projector body's matrix relative to the level frame of its beam under a host up vector, radians
// in
// [-pi, pi].
double HostBankAngleFromFrame(const Matrix& body, const Vector& host_up);

// The light source of a cone in host units: apex, axes and lengths converted to the library, handed to
// MakeProjectorLightSource with the right and forward axes negated (which it negates back), so that the
// light's frame equals ToKetraFrame of the cone frame.
common_ketra::ProjectorLightSource ProjectorLightSourceFromCone(const common_ketra::ConeDescription& cone,
                                                                const std::string& name);

// A cone's light source (unnamed) with the inverse of its frame: the input of MakeLumaBeam and of every
// measure. `valid` is false, and the rest default, for a cone whose frame cannot be inverted (such a
// projector lights nothing); raises nothing.
struct ConeLightSource {
    bool valid = false;
    common_ketra::ProjectorLightSource light;
    common_ketra::Matrix4x4 inverse_frame;
};
ConeLightSource LightSourceFromCone(const common_ketra::ConeDescription& cone);

// The axis hold of a build change in host form (centimetres, host axes).
struct HostAxisHoldResult {
    Vector lens_world;     // cm
    Vector base_world;     // cm
    Vector axis_dir;       // unit, host axes
    Matrix body_rotation;  // off = (0, 0, 0)
    bool held = true;      // false when a target was given and the refinement did not reach it
};

// Keeps the old build's projection axis when the body offsets and projection direction change, re-aiming at
// the target (host position, cm, or null) for at most 8 refinement steps. Only the axes of `aim` are read;
// directions in host axes, positions in centimetres. Raises nothing.
HostAxisHoldResult HostHoldAxisOnBuildChange(const Matrix& aim, const Vector& proj_dir_old,
                                             const Vector& base_body_old, const Vector& base_world_old,
                                             const Vector& proj_dir_new, const Vector& base_body_new,
                                             const Vector* target, common_ketra::AimState state,
                                             double bank_rad);

}  // namespace cinema
