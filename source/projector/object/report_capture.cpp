/*
 * Turns a projector object's stored parameters and generated children into the plain figures of
 * the installation report. The capture resolves the projector record first, takes the stack frame
 * and the shift outline from it, solves a lens shift for each unit of the grid and then places the
 * units in world space. Unit positions come from the generated hierarchy where it exists and from
 * the grid otherwise. The throw figures are a straight read of container values, without any
 * resolving.
 */
#include "projector/object/report_capture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "host_frames.h"
#include "math/image_circle.h"
#include "math/rig_shift_solvers.h"
#include "math/stack_grid.h"
#include "projector/object/projector_generator.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "projector/record/stack_frame.h"

namespace cinema {

namespace {

// The rotation of the global matrix as heading, pitch and bank, in degrees, axes taken as they are.
Vector RotationDegrees(const Matrix& m) {
    const Vector angles = RotationAnglesFromHostMatrix(m);
    return {ReportAngleDegrees(angles.x), ReportAngleDegrees(angles.y), ReportAngleDegrees(angles.z)};
}

// A stack unit below the generated root: its indices and local position.
struct UnitObject {
    Int32 row = 0;
    Int32 column = 0;
    Vector position;
};

}  // namespace

Float ReportAngleDegrees(Float radians) {
    // fmod keeps the sign and leaves a value strictly between -360 and 360, so a single correction
    // by one turn is enough. 270 becomes -90, and -180 becomes 180 because the lower end is
    // excluded.
    Float degrees = std::fmod(radians * 180.0 / std::numbers::pi, 360.0);
    if (degrees > 180.0) degrees -= 360.0;
    if (degrees <= -180.0) degrees += 360.0;
    return degrees;
}

ProjectorThrowFigures ReadProjectorThrowFigures(const BaseContainer& container) {
    return {container.GetFloat(kProjectorThrowDistance), container.GetFloat(kProjectorResultWidth),
            container.GetFloat(kProjectorImageHeight), container.GetFloat(kProjectorIlluminance)};
}

bool CaptureProjectorForReport(const BaseObject* object, ReportRigCapture& result) {
    result = ReportRigCapture();
    if (!object || object->GetType() != kProjectorObjectId) return false;
    const BaseContainer* bc = object->GetDataInstance();
    if (!bc) return false;

    ResolvedProjector filled;
    filled.Init();
    filled.FillFromObject(bc);
    const ResolvedProjector* record = RigRecordOfObject(object, bc, filled);

    const StackFrameInfo frame = ResolveStackFrame(bc, record);
    const common_ketra::ImageCirclePolygon outline = GetShiftZonePolygon(bc, record);
    // The floor keeps the width positive when the parameter is absent or zero; the fit test, the
    // layout and the miss distance all use this same value.
    const Float sw = std::max(bc->GetFloat(kProjectorScreenWidth), 0.001);
    const Int32 matrix_h = bc->GetInt32(kProjectorMatrixH);
    const Int32 matrix_v = bc->GetInt32(kProjectorMatrixV);
    const common_ketra::StackGrid grid = frame.Grid();
    // A stored fit result wins over a fresh test, and the layout solver below receives the same
    // flag, so the reported fit and the reported shifts rest on one answer.
    result.within_image_circle = bc->Contains(kProjectorRigFits) ? bc->GetBool(kProjectorRigFits)
                                                                 : grid.UnitsWithinImageCircle(sw, outline);
    result.stacked = frame.IsMultiUnit();
    result.units = frame.units;
    result.units_cross = frame.units_cross;
    result.pitch = frame.pitch;
    result.cross_pitch = frame.cross_pitch;
    result.outline_valid = outline.IsValid();

    const Matrix global = object->GetMg();
    result.rotation = RotationDegrees(global);
    const Float shift_h = bc->GetFloat(kProjectorShiftH);
    const Float shift_v = bc->GetFloat(kProjectorShiftV);
    result.shift_h_pct = common_ketra::ShiftToDisplayPercent(shift_h, true, matrix_h, matrix_v);
    result.shift_v_pct = common_ketra::ShiftToDisplayPercent(shift_v, false, matrix_h, matrix_v);

    const std::vector<common_ketra::StackPlacement> layout =
        common_ketra::SolveStackLayout(grid, sw, shift_h, shift_v, outline, result.within_image_circle);

    Matrix rig;
    std::vector<UnitObject> unit_objects;
    // With a cache, the root's local matrix on top of the global one gives the rig frame. Only
    // direct children carrying a row entry count as units; other children are passed over.
    if (const BaseObject* root = object->GetCache()) {
        rig = global * root->GetMl();
        for (const BaseObject* op = root->GetDown(); op; op = op->GetNext()) {
            const BaseContainer* unit = op->GetDataInstance();
            if (unit && unit->Contains(kStackUnitRow)) {
                unit_objects.push_back(
                    {unit->GetInt32(kStackUnitRow), unit->GetInt32(kStackUnitColumn), op->GetMl().off});
            }
        }
    } else {
        // Nothing has been generated, so the stored rig offset stands in for the root's matrix as
        // a pure translation.
        Matrix moved;
        moved.off = bc->GetVector(kProjectorRigOffset);
        rig = global * moved;
    }

    result.rig_position = rig.off;
    for (const common_ketra::StackPlacement& p : layout) {
        ReportRigUnit unit;
        unit.row = p.row;
        unit.column = p.col;
        const common_ketra::Point2D offset = grid.UnitPosition(p.row, p.col);
        unit.offset = Vector(offset.x, offset.y, 0.0);
        unit.world_position = rig * unit.offset;
        // The generated unit with the same row and column replaces the computed place, first match
        // winning. Without a match the grid position stays, and unit.offset is the grid figure in
        // both cases.
        for (const UnitObject& u : unit_objects) {
            if (u.row == p.row && u.column == p.col) {
                unit.world_position = rig * u.position;
                break;
            }
        }
        unit.shift_h_pct = common_ketra::ShiftToDisplayPercent(p.shift_h, true, matrix_h, matrix_v);
        unit.shift_v_pct = common_ketra::ShiftToDisplayPercent(p.shift_v, false, matrix_h, matrix_v);
        unit.residual = common_ketra::ShiftResidual::Any(p);
        unit.miss_distance = common_ketra::StackUnitMissDistance(p, sw);
        unit.rotation = result.rotation;
        // The tolerance keeps rounding noise of the solver from being reported as a residual on
        // this axis.
        unit.residual_h = std::abs(p.resid_h) > 1e-9;
        unit.residual_v = std::abs(p.resid_v) > 1e-9;
        result.rig_units.push_back(unit);
    }
    // Both early returns lie before Init, so this one release pairs with it. It has to stay behind
    // the last use of the record, which was obtained with filled as an input.
    filled.Release();
    return true;
}

}  // namespace cinema
