// Aiming a projector: the up vector of a beam (steady when the aim crosses the vertical), the beam frame
// from a direction, an up reference and a bank angle, the body rotation that carries the body's projection
// frame onto a beam frame, the bank of a frame, and keeping the projection axis in place when a new build
// moves the projection base inside the body. Library frame (Z up), metres, radians.
#pragma once

#include <cstdint>
#include <optional>

#include "math/matrix4x4.h"
#include "math/vector3d.h"

namespace common_ketra {

// Remembered between calls of ResolveAimUp; owned by the caller.
struct AimState {
    Vector3D edge;  // horizontal unit vector from the last aim far from the vertical
    std::uint8_t inverted = 0;
    double sweep = 0.0;  // accumulated turn of the side vector relative to edge
    std::uint8_t valid = 0;
};

// A state read back from storage is valid when |edge|^2 > 0.25.
inline bool AimEdgeIsValid(const Vector3D& edge) {
    return edge.SquaredLength() > 0.25;
}

struct BeamFrame {
    Vector3D forward;
    Vector3D right;
    Vector3D up;
};

struct AxisHoldBuildKey {
    Vector3D pivot;      // projection base in body coordinates (plus the mesh shift)
    Vector3D direction;  // unit projection direction in body coordinates
};

struct AxisHoldGuards {
    std::uint8_t automatic_switch = 0;
    std::uint8_t build_changed = 0;
    std::uint8_t previous_build = 0;
    std::uint8_t previous_base_placed = 0;
    std::uint8_t proj_base_mode = 0;
    std::uint8_t from_database = 0;
    std::uint8_t target_handle_armed = 0;
    std::uint8_t free_from_target = 0;
    std::uint8_t base_pivot_valid = 0;
};

enum class AxisHoldMode : std::int32_t { NoHold = 0, MoveBody = 1, SlideLensAnchor = 2 };
// "NoHold", "MoveBody", "SlideLensAnchor", or "?".
const char* AxisHoldModeName(AxisHoldMode mode);

struct AxisHoldResult {
    Vector3D lens_world;
    Vector3D base_world;
    Matrix4x4 body_rotation;
    Vector3D axis_dir;
    std::uint8_t on_target = 1;
};

struct LensAnchorSlide {
    Vector3D lens_world;
    Vector3D axis_dir;
    double along = 0.0;
    double across_left_to_body = 0.0;
    std::uint8_t slid = 0;
};

// The picture's up vector for a beam direction; updates the state.
Vector3D ResolveAimUp(const Vector3D& aim_dir, AimState& state);
BeamFrame MakeBeamFrame(const Vector3D& forward, const Vector3D& up_ref, double bank);
// (0, 0, 1), or the Y axis (signed by z) for a vertical direction.
Vector3D BeamUpReference(const Vector3D& direction);
BeamFrame BodyBeamFrame(const Vector3D& direction);
// The rotation carrying BodyBeamFrame(direction) onto frame.
Matrix4x4 FrameFromDirection(const BeamFrame& frame, const Vector3D& direction);
Matrix4x4 AimBodyRotation(const Vector3D& beam_world, const Vector3D& up_world, const Vector3D& proj_dir_body,
                          double bank);
// Bank of a frame relative to the level frame of its forward axis, in [-pi, pi].
double BankAngleFromFrame(const BeamFrame& actual, const Vector3D& level_up);

// Keeps the old build's projection axis: the body moves along the old axis so that the new projection base
// stays where the old one was along it, and re-aims at the target when one is given (state is copied).
AxisHoldResult HoldAxisOnBuildChange(const BeamFrame& aim_world, const Vector3D& proj_dir_old,
                                     const Vector3D& base_body_old, const Vector3D& base_world_old,
                                     const Vector3D& proj_dir_new, const Vector3D& base_body_new,
                                     const std::optional<Vector3D>& target_world, const AimState& state,
                                     double bank, std::int32_t iterations);
AxisHoldBuildKey MakeAxisHoldBuildKey(const Vector3D& base_pivot, const std::optional<Vector3D>& mesh_shift,
                                      const std::optional<Vector3D>& proj_dir);
// Tolerances are squared distances (callers pass 1e-6 and 1e-10).
bool BuildKeyChanged(const AxisHoldBuildKey& a, const AxisHoldBuildKey& b, double position_tolerance,
                     double direction_tolerance);
AxisHoldMode ChooseAxisHold(const AxisHoldGuards& guards);
LensAnchorSlide SlideLensAnchorOnBuildChange(const BeamFrame& aim_world, const AxisHoldBuildKey& after,
                                             const AxisHoldBuildKey& before,
                                             const Vector3D& lens_anchor_world);

}  // namespace common_ketra
