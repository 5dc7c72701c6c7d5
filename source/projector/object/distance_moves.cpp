/*
 * Applies a requested throw distance to a projector, either by writing the distance parameter or
 * by sliding the object along the line to its anchor. ApplyCalcBlockDistance picks the path: a
 * free projector, or one without an anchor, changes only its parameter, while an anchored one
 * moves in the scene and refreshes the state that follows its position.
 * MoveScratchProjectorForDistance builds a throwaway projector in its own document, sets the same
 * members by hand, runs that method and reports the resulting move. The anchored path needs the
 * main thread.
 */
#include "projector/object/distance_moves.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "host/jobs.h"
#include "json/host_handles.h"
#include "math/calc_input_rules.h"
#include "projector/object/projector_generator.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "resources/gui_data_types.h"

namespace cinema {

namespace {

constexpr double kUnitsPerMetre = 100.0;
constexpr Float kSameDistance = 0.000001;
constexpr int kCalcBlockDistance = 7;

}  // namespace

bool ProjectorGenerator::ApplyCalcBlockDistance(BaseObject* object, BaseContainer* container,
                                                const CalcBlockData& requested) {
    if (!object || !container) return false;
    const Float wanted = requested.values[kCalcBlockDistance];
    const auto* stored =
        GetCustomRecord<CalcBlockData>(container->GetData(kProjectorCalcBlock), kCalcBlockDataTypeId);
    // The request is compared with the stored block, not with the distance the projector has now;
    // with no stored block the request goes on to the distance step.
    if (stored && std::abs(stored->values[kCalcBlockDistance] - wanted) <= kSameDistance) return false;

    if (container->GetBool(kProjectorFreeFromTarget) || !anchor_valid) {
        const common_ketra::ThrowDistanceStep step = common_ketra::ThrowDistanceChange(
            wanted, container->GetFloat(kProjectorThrowDistance), false, kUnitsPerMetre);
        if (step.changed) container->SetFloat(kProjectorThrowDistance, step.distance);
        return step.changed;
    }

    if (!maxon::IsMainThread()) return false;
    // A capture with kind 0 ends the hold and may change the position, so the global matrix is
    // read only after it.
    if (held) CaptureDragState(object, 0);
    const Matrix global = GetObjectGlobalMatrix(object);
    const Vector axis_point = global.off - global.TransformDirection(axis_offset);
    const Vector to_anchor = anchor - axis_point;
    const common_ketra::ThrowDistanceStep step =
        common_ketra::ThrowDistanceChange(wanted, to_anchor.GetLength(), true, kUnitsPerMetre);
    if (!step.changed) return false;
    // The change is a fraction of the line from the axis point to the anchor. With the anchor 500
    // away and a fraction of 0.2, the object slides 100 towards it and 400 remain; a negative
    // fraction moves it away.
    const Vector slide = to_anchor * step.relative_change;
    const Vector origin = global.off + slide;
    SetObjectGlobalPosition(object, origin);
    if (follow_valid) follow_point += slide;
    last_position = origin;
    last_position_valid = true;
    moved_by_build = true;
    ApplyTargetDistance(object, container);
    StoreAxisHold(object, container);
    lens_repick_pending = true;
    return true;
}

DistanceMoveResult MoveScratchProjectorForDistance(bool anchored, const Vector& start, const Vector& anchor,
                                                   Float current, Float requested) {
    DocumentHandle document(BaseDocument::Alloc());
    if (!document) throw std::runtime_error("cannot allocate a projector");
    BaseObject* object = BaseObject::Alloc(kProjectorObjectId);
    if (!object) throw std::runtime_error("cannot allocate a projector");
    document->InsertObject(object, nullptr);
    auto* generator = object->GetNodeData<ProjectorGenerator>();
    BaseContainer* bc = object->GetDataInstance();
    if (!generator || !bc) throw std::runtime_error("no generator instance");
    // Off the main thread the object would answer "no change"; the caller is told instead.
    if (anchored && !maxon::IsMainThread()) {
        throw std::runtime_error("an anchored distance move runs on the main thread only");
    }

    bc->RemoveData(kProjectorCalcBlock);
    bc->SetInt32(kProjectorCalcMode, 2);
    bc->SetFloat(kProjectorThrowRatio, 1.5);
    bc->SetBool(kProjectorFreeFromTarget, !anchored);
    bc->SetFloat(kProjectorThrowDistance, current);
    Matrix placement;
    placement.off = start;
    object->SetMg(placement);
    generator->held = false;
    // With no axis offset and no rotation the axis point equals the start, so the measured
    // distance runs exactly from start to anchor.
    generator->axis_offset = Vector();
    generator->anchor_valid = anchored;
    generator->anchor = anchor;

    CalcBlockData request;
    request.input_mode = 2;
    request.values[kCalcBlockDistance] = requested;
    DistanceMoveResult result;
    result.changed = generator->ApplyCalcBlockDistance(object, bc, request);
    const Vector position = object->GetMg().off;
    result.move = position - start;
    if (anchored) {
        result.distance = (anchor - position).GetLength();
        const Vector line = anchor - start;
        const Float squared = line.GetSquaredLength();
        // A move of 100 along a line of 500 gives 50000 / 250000 = 0.2; a start on the anchor has
        // no line and gives 0.
        result.axis_fraction = squared > 0.0 ? Dot(result.move, line) / squared : 0.0;
    } else {
        result.distance = bc->GetFloat(kProjectorThrowDistance);
    }
    return result;
}

}  // namespace cinema
