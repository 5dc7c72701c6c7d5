/*
 * Builds orthonormal beam frames and the body rotations that carry a body's projection direction
 * onto them. An aim direction first gets an up vector from ResolveAimUp, which depends on the
 * caller's AimState and so on the order of calls. MakeBeamFrame turns direction and up into a
 * frame, and FrameFromDirection turns that frame into a rotation. The remaining functions detect a
 * changed build, choose how to react, and move the lens along the old projection axis.
 */
#include "math/aim_geometry.h"

#include <cmath>
#include <numbers>

namespace common_ketra {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// 20 and 40 degrees in radians, the limits of the blend in ResolveAimUp. The band between them is
// also 20 degrees wide, which is why the blend divides by kTilt20.
constexpr double kTilt20 = 0.3490658503988659;
constexpr double kTilt40 = 0.6981317007977318;

// Divides by the length only when it is above 0.
Vector3D Unit(const Vector3D& v) {
    const double len = v.Length();
    return len > 0.0 ? v * (1.0 / len) : v;
}

// Signed angle from a to b in the horizontal plane.
double TurnFrom(const Vector3D& a, const Vector3D& b) {
    // Ignores z and is positive counter-clockwise seen from above: from (1, 0) to (0, 1) gives
    // +pi/2.
    return std::atan2(a.x * b.y - b.x * a.y, a.x * b.x + a.y * b.y);
}

double At(const Vector3D& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

}  // namespace

const char* AxisHoldModeName(AxisHoldMode mode) {
    switch (mode) {
        case AxisHoldMode::NoHold:
            return "NoHold";
        case AxisHoldMode::MoveBody:
            return "MoveBody";
        case AxisHoldMode::SlideLensAnchor:
            return "SlideLensAnchor";
    }
    return "?";
}

// From 40 degrees off the vertical the up vector is level, within 20 degrees it follows a frozen
// edge, and between them the two are blended. This avoids the sudden half turn a level up vector
// makes when the aim passes through the vertical.
Vector3D ResolveAimUp(const Vector3D& aim_dir, AimState& state) {
    const Vector3D n = Unit(aim_dir);
    const double h = std::sqrt(n.x * n.x + n.y * n.y);
    // Angle to the nearer vertical, 0 to 90 degrees, the same for aiming up or down.
    const double tilt = std::atan2(h, std::fabs(n.z));
    const Vector3D side = h > 1e-9 ? Vector3D(n.y / h, -n.x / h, 0.0) : Vector3D();

    Vector3D up;
    if (tilt >= kTilt40) {
        // `inverted` is kept, so a picture that crossed the vertical stays upside down instead of
        // flipping once it is out of the band.
        state.edge = state.inverted ? -side : side;
        state.sweep = 0.0;
        state.valid = 1;
        up = state.edge.Cross(n);
    } else {
        if (!state.valid) {
            if (h > 1e-9) {
                state.edge = side;
            } else {
                // A first aim straight up or down has no side vector, so the edge is picked to
                // make edge x n equal this frame's up. Straight down gives edge (0, -1, 0) and up
                // (1, 0, 0).
                const Vector3D u0 = MakeBeamFrame(n, {0.0, 0.0, 1.0}, 0.0).up;
                const Vector3D c = n.Cross(u0);
                const Vector3D flat(c.x, c.y, 0.0);
                state.edge = flat.SquaredLength() <= 1e-12 ? Vector3D(1.0, 0.0, 0.0) : Unit(flat);
            }
            state.inverted = 0;
            state.sweep = 0.0;
            state.valid = 1;
        }
        if (tilt <= kTilt20) {
            if (h > 1e-9) {
                // Past the vertical the side vector points the other way: with edge (1, 0, 0) from
                // an aim towards +y, an aim towards -y has side (-1, 0, 0), so `inverted` is set
                // and the sweep is 0.
                state.inverted = side.Dot(state.edge) < 0.0;
                const Vector3D s = state.inverted ? -side : side;
                state.sweep = TurnFrom(state.edge, s);
            }
            up = state.edge.Cross(n);
        } else {
            const Vector3D s = state.inverted ? -side : side;
            double a = TurnFrom(state.edge, s);
            // Picks the full turn nearest the last sweep, so the angle runs on past pi without a
            // jump: sweep 3.0 and a new angle of -3.1 give about 3.18.
            a += std::round((state.sweep - a) / kTwoPi) * kTwoPi;
            state.sweep = a;
            const double t = (tilt - kTilt20) / kTilt20;
            // The smooth step is 0 at 20 degrees, 0.5 at 30 and 1 at 40, so the side vector meets
            // the frozen edge at one end and the level side at the other.
            const double phi = std::atan2(state.edge.y, state.edge.x) + a * t * t * (3.0 - 2.0 * t);
            up = Vector3D(std::cos(phi), std::sin(phi), 0.0).Cross(n);
        }
    }
    // A zero aim direction gives a zero cross product and ends in the fallback.
    if (up.SquaredLength() > 1e-12) return Unit(up);
    return {0.0, 0.0, 1.0};
}

BeamFrame MakeBeamFrame(const Vector3D& f, const Vector3D& r, double bank) {
    // With no usable direction a fixed frame looking along -Y is returned and the bank is ignored.
    if (f.Length() < 1e-10) return {{0.0, -1.0, 0.0}, {-1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}};
    BeamFrame b;
    b.forward = Unit(f);
    Vector3D x = b.forward.Cross(r);
    // The up reference is parallel to the beam or zero. X replaces it unless the beam itself runs
    // mostly along X, so the new cross product cannot vanish.
    if (x.Length() < 1e-6) {
        const Vector3D alt = std::fabs(b.forward.x) < 0.9 ? Vector3D(1.0, 0.0, 0.0) : Vector3D(0.0, 0.0, 1.0);
        x = b.forward.Cross(alt);
    }
    b.right = Unit(x);
    b.up = Unit(b.right.Cross(b.forward));
    if (bank != 0.0 || std::isnan(bank)) {
        const double c = std::cos(bank);
        const double s = std::sin(bank);
        // Turns right and up about the beam; a bank of 90 degrees makes right the old -up and up
        // the old right. Both are computed before either is stored, since each needs the old pair.
        const Vector3D right = b.right * c - b.up * s;
        const Vector3D up = b.right * s + b.up * c;
        b.right = right;
        b.up = up;
    }
    return b;
}

Vector3D BeamUpReference(const Vector3D& v) {
    const double flat = v.x * v.x + v.y * v.y;
    // The test is relative to the length, so scaling the vector does not change it. A zero vector
    // counts as vertical and gives +Y.
    if (flat > 1e-12 * (flat + v.z * v.z)) return {0.0, 0.0, 1.0};
    return v.z >= 0.0 ? Vector3D(0.0, 1.0, 0.0) : Vector3D(0.0, -1.0, 0.0);
}

BeamFrame BodyBeamFrame(const Vector3D& direction) {
    return MakeBeamFrame(direction, BeamUpReference(direction), 0.0);
}

Matrix4x4 FrameFromDirection(const BeamFrame& o, const Vector3D& dir) {
    const BeamFrame b = BodyBeamFrame(dir);
    Vector3D cols[3];
    for (int i = 0; i < 3; ++i) {
        // Column i is the image of body axis i: its components along the body frame's axes, laid
        // out along the target frame's axes. This is a rotation because both frames are
        // orthonormal.
        cols[i] = o.forward * At(b.forward, i) + o.right * At(b.right, i) + o.up * At(b.up, i);
    }
    return Matrix4x4::FromBasis({}, cols[0], cols[1], cols[2]);
}

Matrix4x4 AimBodyRotation(const Vector3D& beam_world, const Vector3D& up_world, const Vector3D& proj_dir_body,
                          double bank) {
    return FrameFromDirection(MakeBeamFrame(beam_world, up_world, bank), proj_dir_body);
}

double BankAngleFromFrame(const BeamFrame& actual, const Vector3D& level_up) {
    const BeamFrame level = MakeBeamFrame(actual.forward, level_up, 0.0);
    // Inverts the bank step of MakeBeamFrame: there right = level.right * cos - level.up * sin, so
    // a frame built with bank 0.3 and the same up reference gives 0.3 back.
    double angle = std::atan2(-actual.right.Dot(level.up), actual.right.Dot(level.right));
    while (angle > kPi) angle -= kTwoPi;
    while (angle < -kPi) angle += kTwoPi;
    return angle;
}

AxisHoldResult HoldAxisOnBuildChange(const BeamFrame& aim_world, const Vector3D& proj_dir_old,
                                     const Vector3D& base_body_old, const Vector3D& base_world_old,
                                     const Vector3D& proj_dir_new, const Vector3D& base_body_new,
                                     const std::optional<Vector3D>& target_world, const AimState& state,
                                     double bank, std::int32_t iterations) {
    AxisHoldResult result;
    const Matrix4x4 r_old = FrameFromDirection(aim_world, proj_dir_old);
    Vector3D axis = r_old.TransformDirection(proj_dir_old);
    if (axis.SquaredLength() < 1e-20) axis = {0.0, 1.0, 0.0};
    axis = Unit(axis);
    result.axis_dir = axis;
    // World position of the body origin under the old build, found by going back from the old
    // base.
    const Vector3D p0 = base_world_old - r_old.TransformDirection(base_body_old);

    // The lens moves only along the old axis, so that the new base keeps the old base's place along it.
    const auto lens_point = [&](const Matrix4x4& r) {
        const Vector3D b = r.TransformDirection(base_body_new);
        // Solves for the shift that leaves the base's position along the axis unchanged. If the
        // new base lies 0.2 m further along the axis, t is -0.2.
        const double t = (base_world_old - b - p0).Dot(axis);
        return p0 + axis * t;
    };

    Matrix4x4 r = FrameFromDirection(aim_world, proj_dir_new);
    if (target_world) {
        AimState aim_state = state;
        // Turning the body moves the base and with it the lens point, which changes the direction
        // to the target, so the aim is repeated. It stops early when the lens is within 1e-5 m of
        // the target, where no direction can be taken.
        for (std::int32_t i = 0; i < iterations; ++i) {
            const Vector3D d = *target_world - lens_point(r);
            if (d.SquaredLength() < 1e-10) break;
            const Vector3D dir = Unit(d);
            const Vector3D up = ResolveAimUp(dir, aim_state);
            r = FrameFromDirection(MakeBeamFrame(dir, up, bank), proj_dir_new);
        }
        const Vector3D rest = *target_world - lens_point(r);
        if (rest.SquaredLength() < 1e-10) {
            result.on_target = 1;
        } else {
            const Vector3D beam = Unit(r.TransformDirection(Unit(proj_dir_new)));
            // Accepts an error of about 4.5e-5 radians between the beam and the line to the
            // target. Without a target on_target keeps its default of 1.
            result.on_target = Unit(rest).Dot(beam) > 0.999999999;
        }
    }
    result.body_rotation = r;
    result.lens_world = lens_point(r);
    result.base_world = result.lens_world + r.TransformDirection(base_body_new);
    return result;
}

AxisHoldBuildKey MakeAxisHoldBuildKey(const Vector3D& base_pivot, const std::optional<Vector3D>& mesh_shift,
                                      const std::optional<Vector3D>& proj_dir) {
    AxisHoldBuildKey key;
    key.pivot = mesh_shift ? base_pivot + *mesh_shift : base_pivot;
    Vector3D d = proj_dir ? *proj_dir : Vector3D(0.0, -1.0, 0.0);
    // A missing and a near-zero direction both become -Y, so they compare as the same build.
    if (d.SquaredLength() < 1e-20) d = {0.0, -1.0, 0.0};
    key.direction = Unit(d);
    return key;
}

bool BuildKeyChanged(const AxisHoldBuildKey& a, const AxisHoldBuildKey& b, double position_tolerance,
                     double direction_tolerance) {
    // Both sides are squared: with a tolerance of 1e-6 a pivot move of 2 mm (4e-6) counts as a
    // change and one of 0.5 mm does not.
    return (b.pivot - a.pivot).SquaredLength() > position_tolerance ||
           (b.direction - a.direction).SquaredLength() > direction_tolerance;
}

AxisHoldMode ChooseAxisHold(const AxisHoldGuards& g) {
    if (g.automatic_switch != 1 || g.proj_base_mode != 1 || g.previous_build != 1)
        return AxisHoldMode::NoHold;
    // Without an armed target handle the only possible hold is moving the body, and build_changed
    // is not looked at.
    if (g.target_handle_armed != 1) {
        return g.from_database && g.previous_base_placed ? AxisHoldMode::MoveBody : AxisHoldMode::NoHold;
    }
    // The build-changed flag only counts when there was a previous build, which the first test ensured.
    if (g.build_changed == 1 && g.free_from_target == 0 && g.base_pivot_valid)
        return AxisHoldMode::SlideLensAnchor;
    return AxisHoldMode::NoHold;
}

LensAnchorSlide SlideLensAnchorOnBuildChange(const BeamFrame& aim_world, const AxisHoldBuildKey& after,
                                             const AxisHoldBuildKey& before,
                                             const Vector3D& lens_anchor_world) {
    LensAnchorSlide slide;
    slide.lens_world = lens_anchor_world;
    const Matrix4x4 r_old = FrameFromDirection(aim_world, before.direction);
    Vector3D axis = r_old.TransformDirection(before.direction);
    if (axis.SquaredLength() <= 1e-20) return slide;
    axis = Unit(axis);
    const Matrix4x4 r_new = FrameFromDirection(aim_world, after.direction);
    // World shift of the pivot between the builds under the same aim. For a shift of 0.3 m along
    // the axis and 0.04 m across it, the lens slides 0.3 m and the 0.04 m is only reported in
    // across_left_to_body.
    const Vector3D d = r_new.TransformDirection(after.pivot) - r_old.TransformDirection(before.pivot);
    slide.along = d.Dot(axis);
    slide.across_left_to_body = (d - axis * slide.along).Length();
    slide.axis_dir = axis;
    slide.lens_world = lens_anchor_world + axis * slide.along;
    slide.slid = 1;
    return slide;
}

}  // namespace common_ketra
