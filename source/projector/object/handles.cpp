// The ten handles of a projector: where they sit, how the host constrains them, and what a handle step
// changes in the projector's parameters.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/events.h"
#include "host/input_events.h"
#include "math/calc_input_rules.h"
#include "math/projected_rect.h"
#include "projector/object/consistency.h"
#include "projector/object/projector_generator.h"
#include "projector/object/shift_functions.h"
#include "projector/optics/optics_update.h"
#include "projector/optics/width_functions.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

constexpr double kUnitsPerMetre = 100.0;
constexpr Float kLengthFloor = 0.001;
// The change is relative to the starting width: 400 pixels add one full starting width, so from
// 300 a move of 100 pixels adds 75.
constexpr Float kWidthPixelsPerStartWidth = 400.0;
// 300 pixels make half a turn, 75 pixels 45 degrees.
constexpr Float kBankingRadiansPerPixel = std::numbers::pi / 300.0;

// What every handle computation starts from.
struct ImageValues {
    Float width = 1.0;
    Float throw_ratio = 1.0;
    Float distance = 1.0;  // nominal: width x throw ratio
    Float matrix_h = 1920.0;
    Float matrix_v = 1080.0;
    // Height over width, the inverse of the usual notation: 1080 / 1920.
    Float aspect = 0.5625;
    Float shift_h = 0.0;
    Float shift_v = 0.0;
};

// The matrix comes from the custom fields, else from a record found in the database, else it stays
// 1920 x 1080. Width and throw ratio are floored, so that later code can divide by them.
ImageValues ReadImageValues(ProjectorGenerator& generator, const BaseContainer& bc) {
    ImageValues image;
    image.width = std::max(bc.GetFloat(kProjectorScreenWidth), kLengthFloor);
    image.throw_ratio = std::max(bc.GetFloat(kProjectorThrowRatio), kLengthFloor);
    image.distance = common_ketra::NominalThrowDistance(image.width, image.throw_ratio, kUnitsPerMetre);
    Int32 h = 1920, v = 1080;
    if (IsCustomProjector(&bc)) {
        h = bc.GetInt32(kCustomMatrixWidth);
        v = bc.GetInt32(kCustomMatrixHeight);
    } else if (const ResolvedProjector* record = generator.GetCachedModelRecord(&bc)) {
        if (record->from_database) {
            h = record->matrix_h;
            v = record->matrix_v;
        }
    }
    // Sizes below 2 become 1, which keeps the aspect's divisor above zero.
    image.matrix_h = h < 2 ? 1.0 : h;
    image.matrix_v = v < 2 ? 1.0 : v;
    image.aspect = image.matrix_v / image.matrix_h;
    // The effective shift is the user's value plus the lens centre's own offset, unlike the drag
    // in SetHandle, which works on the user's value alone.
    image.shift_h = bc.GetFloat(kProjectorShiftH) + bc.GetFloat(kProjectorLensCentreX);
    image.shift_v = bc.GetFloat(kProjectorShiftV) + bc.GetFloat(kProjectorLensCentreY);
    return image;
}

// The nearest multiple of the step, halves away from zero.
Float SnapToStep(Float value, Float step) {
    // With a step of 0.1, 2.34 becomes 2.3; with a step of 1, -2.5 becomes -3. The step must not
    // be zero.
    return std::round(value / step) * step;
}

void MarkChanged(BaseObject* op) {
    op->SetDirty(DirtyFlags::Data);
    EventAdd();
}

}  // namespace

// On failure the output keeps its value, so callers start it at 0 and test the result.
bool ReadKeyboardQualifier(Int32& qualifier) {
    BaseContainer state;
    if (!GetInputState(BFM_INPUT_KEYBOARD, BFM_INPUT_CHANNEL, state)) return false;
    qualifier = state.GetInt32(BFM_INPUT_QUALIFIER);
    return true;
}

// SetHandle leaves the shift or banking as it is when this fails, since the outputs are then not
// written.
bool ReadMousePosition(Float& x, Float& y) {
    BaseContainer state;
    if (!GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state)) return false;
    x = state.GetInt32(BFM_INPUT_X);
    y = state.GetInt32(BFM_INPUT_Y);
    return true;
}

// Includes handles that are currently unavailable, so ids stay stable; GetHandle marks those as
// invalid.
Int32 ProjectorGenerator::GetHandleCount(const BaseObject* op) const {
    return op ? kProjectorHandleCount : 0;
}

// Builds the ring in the object's local space from the beam frame without banking, so the ring
// itself does not turn when the handle moves along it. GetHandle and BankingHandleScreenPoint add
// the angle themselves.
bool ProjectorGenerator::BankingRing(const BaseObject* op, const BaseContainer* bc,
                                     BankingRingGeometry& ring) const {
    if (!op || !bc) return false;
    const ImageValues image = ReadImageValues(const_cast<ProjectorGenerator&>(*this), *bc);
    const Matrix& frame = unbanked_beam_frame;
    if (frame.v1.GetSquaredLength() < 1e-12 || frame.v2.GetSquaredLength() < 1e-12) return false;
    ring.u1 = frame.v1.GetNormalized();
    ring.u2 = frame.v2.GetNormalized();
    ring.n = frame.v3.GetNormalized();
    // The anchor is a world position and has to be brought into local space. Without one, the
    // centre lies at the nominal distance along the beam, measured from the lens at -axis_offset.
    ring.centre =
        anchor_valid ? Invert(GetObjectGlobalMatrix(op)) * anchor : frame.v3 * -image.distance - axis_offset;
    const Float half_height = image.matrix_v * image.width / (2.0 * image.matrix_h);
    // Half of the smaller half side, at least 1. An image 300 wide at 1920 x 1080 has a half
    // height of 84.375, which gives a radius of about 42.2.
    ring.radius = std::max(1.0, std::min(half_height, image.width / 2.0) / 2.0);
    return true;
}

// Positions and directions are in the object's local space; world positions such as the anchor or
// the held position go through the inverse global matrix. Without a container info stays
// untouched, so callers begin with a fresh one.
void ProjectorGenerator::GetHandle(BaseObject* op, Int32 id, HandleInfo& info) {
    const BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
    if (!bc) return;
    if (id < 0 || id >= kProjectorHandleCount) {
        // Ids past the end are reported as free, while negative ones leave info as it was.
        if (id >= kProjectorHandleCount) info.type = HANDLECONSTRAINTTYPE::FREE;
        return;
    }
    const Matrix global = GetObjectGlobalMatrix(op);
    const Vector lens = -axis_offset;
    const ImageValues image = ReadImageValues(*this, *bc);
    switch (id) {
        case kHandleProjector:
            info.position = held ? Invert(global) * held_position : lens;
            info.direction = Vector(0.0, 0.0, 1.0);
            info.type = HANDLECONSTRAINTTYPE::FREE;
            return;
        case kHandleReserved:
            info.type = HANDLECONSTRAINTTYPE::INVALID;
            return;
        case kHandleTarget:
            info.position =
                anchor_valid ? Invert(global) * anchor : Vector(lens.x, lens.y, lens.z + image.distance);
            info.direction = Vector(0.0, 0.0, 1.0);
            info.type = HANDLECONSTRAINTTYPE::FREE;
            return;
        case kHandleScreenWidth: {
            const Vector axis_point = GetAxisPointLocal(op);
            // Measured in world space from the axis point to the anchor; 0 tells ScreenDistance
            // that there is no measurement.
            const Float measured = anchor_valid ? (anchor - global * -axis_point).GetLength() : 0.0;
            const Float distance =
                common_ketra::ScreenDistance(measured, image.width, image.throw_ratio, kLengthFloor);
            const common_ketra::ConeOptics optics{image.throw_ratio, image.aspect, image.width, image.shift_h,
                                                  image.shift_v};
            // The middle of the image's top edge, worked out with the eye at the origin and plain
            // unit axes. The lines below carry it into the beam frame, where x changes its sign,
            // and move it to the axis point.
            const common_ketra::Vector3D top =
                common_ketra::ImagePoint({0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, -1.0},
                                         optics, distance, 0.0, 0.5);
            info.position =
                beam_frame.v1 * -top.x + beam_frame.v2 * top.y + beam_frame.v3 * top.z - axis_point;
            info.direction = TargetSideDirection(op);
            info.type = HANDLECONSTRAINTTYPE::LINEAR;
            return;
        }
        case kHandleBanking: {
            BankingRingGeometry ring;
            // The ring is offered only when it is switched on, the projector follows its target
            // and the beam frame is usable.
            if (!bc->GetBool(kShowBankingRing) || bc->GetBool(kProjectorFreeFromTarget) ||
                !BankingRing(op, bc, ring)) {
                info.type = HANDLECONSTRAINTTYPE::INVALID;
                return;
            }
            // The quarter turn puts a banking of 0 at the top: the cosine is 0 and the sine 1, so
            // the handle lies one radius along u2. A banking of 90 degrees puts it on the side
            // opposite to u1.
            const Float b = bc->GetFloat(kProjectorBank) + std::numbers::pi / 2.0;
            info.position =
                ring.centre + ring.u1 * (ring.radius * std::cos(b)) + ring.u2 * (ring.radius * std::sin(b));
            info.direction = ring.n;
            info.center = ring.centre;
            info.radius = ring.radius;
            info.type = HANDLECONSTRAINTTYPE::RADIAL;
            return;
        }
        case kHandleAxisCentre: {
            Vector midpoint, axis_point;
            if (!AxisHoldMidpoint(op, bc, midpoint, axis_point)) {
                info.type = HANDLECONSTRAINTTYPE::INVALID;
                return;
            }
            info.position = Invert(global) * midpoint;
            info.direction = Vector(0.0, 0.0, 1.0);
            info.type = HANDLECONSTRAINTTYPE::FREE;
            return;
        }
        default:  // the lens shift and the gauge: found by their own tests
            info.position = lens;
            info.direction = Vector(1.0, 1.0, 0.0);
            info.type = HANDLECONSTRAINTTYPE::FREE;
            return;
    }
}

// Turns one drag step into parameters. Width, shift and banking are computed from values
// remembered at the start of the drag rather than from the last step, so rounding and limits do
// not add up while the mouse moves.
void ProjectorGenerator::SetHandle(BaseObject* op, Int32 id, Vector p, const HandleInfo& info) {
    BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
    if (!bc || id < 0 || id >= kProjectorHandleCount) return;
    hold_mode = id;
    const ResolvedProjector* record = GetCachedModelRecord(bc);
    switch (id) {
        case kHandleTarget: {
            if (held) break;
            // The distance from the lens along local z only; sideways movement of the target has
            // no effect. With axis_offset.z at 20 and p.z at 380 it is 400.
            const Float distance = p.z + axis_offset.z;
            // A target on or behind the lens is ignored.
            if (distance <= kLengthFloor) break;
            const Float width = std::max(bc->GetFloat(kProjectorScreenWidth), kLengthFloor);
            const Float throw_ratio = bc->GetFloat(kProjectorThrowRatio);
            // Mode 2 keeps the throw ratio and fits the width: distance 600 at ratio 2 gives 300.
            // The other modes keep the width and fit the ratio: distance 600 at width 200 gives 3.
            if (bc->GetInt32(kProjectorCalcMode) == 2) {
                const common_ketra::TargetDistanceOptics optics =
                    common_ketra::OpticsFromTargetDistance(1, distance, width, throw_ratio, kUnitsPerMetre);
                bc->SetFloat(kProjectorThrowDistance, distance);
                if (throw_ratio > kLengthFloor && optics.valid) {
                    bc->SetFloat(kProjectorScreenWidth, optics.screen_width);
                }
            } else {
                const common_ketra::TargetDistanceOptics optics =
                    common_ketra::OpticsFromTargetDistance(0, distance, width, throw_ratio, kUnitsPerMetre);
                if (bc->GetFloat(kProjectorScreenWidth) > kLengthFloor && optics.valid) {
                    bc->SetFloat(kProjectorThrowRatio, optics.throw_ratio);
                }
            }
            NormalizeProjectorParameters(op, record);
            UpdateProjectorOptics(op, record, false);
            // The anchor is set from the parameters as they stand after normalizing, not from the
            // mouse, so the target stays where width and ratio put it even if they were adjusted.
            const Float placed = common_ketra::NominalThrowDistance(
                std::max(bc->GetFloat(kProjectorScreenWidth), kLengthFloor),
                std::max(bc->GetFloat(kProjectorThrowRatio), kLengthFloor), kUnitsPerMetre);
            // Read again after the optics update, in case that moved the axis offset.
            const Vector lens = -axis_offset;
            anchor = GetObjectGlobalMatrix(op) * Vector(lens.x, lens.y, lens.z + placed);
            anchor_valid = true;
            break;
        }
        case kHandleScreenWidth: {
            // The first step only fixes the reference point, so the width does not jump when the
            // handle is grabbed off centre.
            if (!drag_state.width_drag_started) {
                drag_state.width_start_mouse_x = p.x;
                drag_state.width_drag_started = true;
            }
            Int32 qualifier = 0;
            const Float step = ReadKeyboardQualifier(qualifier) && (qualifier & QUALIFIER_SHIFT) ? 0.1 : 1.0;
            const Float start = drag_screen_width;
            // From a start of 300, a move of 40 gives 330. The floor of 0.01 lets a width of zero
            // grow again.
            Float width = start + (p.x - drag_state.width_start_mouse_x) * std::max(start, 0.01) /
                                      kWidthPixelsPerStartWidth;
            width = std::max(step, SnapToStep(width, step));
            if (drag_distance > kLengthFloor) {
                // The limit is applied after snapping, so a limited width need not be a multiple
                // of the step.
                width = std::max(step, ClampScreenWidthToThrowOnObject(*bc, record, width, drag_distance));
            }
            // Skips the lens choice and the optics when snapping or the limit leaves the width as
            // it was.
            if (std::abs(width - bc->GetFloat(kProjectorScreenWidth)) > 1e-6) {
                bc->SetFloat(kProjectorWidthRequest, width);
                bc->SetFloat(kProjectorScreenWidth, width);
                if (width > kLengthFloor && drag_distance > kLengthFloor) {
                    const common_ketra::TargetDistanceOptics optics =
                        common_ketra::OpticsFromTargetDistance(0, drag_distance, width, 0.0, kUnitsPerMetre);
                    // The distance stays fixed during this drag, so the ratio follows the width:
                    // 600 / 330 is about 1.82. The solver's result serves only as a check.
                    if (optics.valid) bc->SetFloat(kProjectorThrowRatio, drag_distance / width);
                }
                PickLensForThrowRatio(op, bc, true);
                // Fetched again, because the pick above may have changed the lens the record
                // belongs to.
                record = GetCachedModelRecord(bc);
                NormalizeProjectorParameters(op, record);
                UpdateProjectorOptics(op, record, false);
            }
            break;
        }
        case kHandleLensShift: {
            Float x = 0.0, y = 0.0;
            if (!ReadMousePosition(x, y)) break;
            if (!drag_state.shift_drag_started) {
                drag_state.shift_start_mouse_x = x;
                drag_state.shift_start_mouse_y = y;
                drag_state.shift_start_h = bc->GetFloat(kProjectorShiftH);
                drag_state.shift_start_v = bc->GetFloat(kProjectorShiftV);
                drag_state.shift_drag_started = true;
            }
            RefreshStackUnitOffsets(bc);
            // The scale comes from DetectHandle; without a usable one a pixel counts as one whole
            // unit of shift.
            const Float k = drag_state.pad_scale > 1e-6 ? drag_state.pad_scale : 1.0;
            const Float h = drag_state.shift_start_h + (x - drag_state.shift_start_mouse_x) / k;
            // Minus, because screen y grows downwards. At a scale of 200, moving 50 pixels up adds
            // 0.25 to the vertical shift.
            const Float v = drag_state.shift_start_v - (y - drag_state.shift_start_mouse_y) / k;
            const common_ketra::Point2D shift = HoldShiftNearestOnObject(*this, h, v);
            bc->SetFloat(kProjectorShiftH, shift.x);
            bc->SetFloat(kProjectorShiftV, shift.y);
            NormalizeProjectorParameters(op, record);
            break;
        }
        case kHandleBanking: {
            Float x = 0.0, y = 0.0;
            if (!ReadMousePosition(x, y)) break;
            if (!drag_state.banking_drag_started) {
                drag_state.banking_start_mouse_x = x;
                drag_state.banking_start_angle = bc->GetFloat(kProjectorBank);
                drag_state.banking_drag_started = true;
            }
            Float angle = drag_state.banking_start_angle +
                          (x - drag_state.banking_start_mouse_x) * kBankingRadiansPerPixel;
            Int32 qualifier = 0;
            if (ReadKeyboardQualifier(qualifier) && (qualifier & QUALIFIER_SHIFT)) {
                // Snaps the resulting angle and not the movement, so Shift leads to multiples of
                // 45 degrees whatever the start was.
                angle = SnapToStep(angle, std::numbers::pi / 4.0);
            }
            while (angle > std::numbers::pi) angle -= 2.0 * std::numbers::pi;
            while (angle < -std::numbers::pi) angle += 2.0 * std::numbers::pi;
            // By now the angle lies between minus and plus half a turn; 200 degrees is stored as
            // -160.
            bc->SetFloat(kProjectorBank, angle);
            break;
        }
        default:
            break;
    }
    // A step of another handle ends the shift drag, so the next one takes new starting values
    // instead of jumping to old ones.
    if (id != kHandleLensShift) drag_state.shift_drag_started = false;
    // The projector handle changes no parameter here and is not marked; other ids are marked even
    // when their case left early.
    if (id != kHandleProjector) MarkChanged(op);
}

}  // namespace cinema
