/*
 * Gathers a projector's stacking parameters and catalogue data into one request, lets the stack
 * resolution decide it and hands the result back in centimetres. A custom projector takes its body
 * size and shift outline from its container, a catalogue one from its record; a record not from
 * the catalogue counts as none. RigRecordOfObject chooses the record to resolve a rig with,
 * preferring the one the object has cached. Nothing here writes to the container.
 */
#include "projector/record/stack_frame.h"

#include "projector/record/model_record_source.h"
#include "projector/record/projector_params.h"

namespace cinema {
namespace {

// The container's lengths are in centimetres and the resolution works in metres: a typed pitch of
// 45 goes in as 0.45 and comes back as 45.
constexpr double kMetrePerCm = 0.01;
constexpr double kCmPerMetre = 100.0;
// The smallest pitch or body size the stack resolution accepts, metres.
constexpr double kMinStackSize = 0.01;

}  // namespace

StackFrameInfo ResolveStackFrame(const BaseContainer* bc, const ResolvedProjector* record) {
    StackFrameInfo info;
    if (bc == nullptr) return info;
    const bool custom = IsCustomProjector(bc);
    // False for a custom projector even when a record is passed, so leftover catalogue data cannot
    // reach its stack.
    const bool from_catalogue = !custom && record != nullptr && record->from_database;
    const Int32 frame_choice = EffectiveFrameChoice(bc);

    common_ketra::StackRequest q;
    q.enabled = bc->GetBool(kStackEnabled) ? 1 : 0;
    q.units = bc->GetInt32(kStackUnits);
    q.units_cross = bc->GetInt32(kStackUnitsCross);
    q.is_custom = custom ? 1 : 0;
    q.has_database = from_catalogue ? 1 : 0;
    q.frame_choice_id = frame_choice;
    // Stays 0 unless the record holds a valid frame, whatever the frame choice says.
    q.db_frame_accessory_id = from_catalogue && record->frame_valid ? record->frame_id : 0;
    q.custom_frame_w_m = bc->GetFloat(kCustomFrameWidth) * kMetrePerCm;
    q.custom_frame_h_m = bc->GetFloat(kCustomFrameHeight) * kMetrePerCm;
    q.typed_pitch_m = bc->GetFloat(kStackTypedPitch) * kMetrePerCm;
    q.extra_gap_cross_m = bc->GetFloat(kStackExtraCrossGap) * kMetrePerCm;
    // The container's custom body also serves a catalogue projector that has no catalogue record.
    q.body_h_m = (from_catalogue ? record->body_size.y : bc->GetFloat(kCustomBodyHeight)) * kMetrePerCm;
    q.body_w_m = (from_catalogue ? record->body_size.x : bc->GetFloat(kCustomBodyWidth)) * kMetrePerCm;
    q.fallback_frame_kind = 0;
    // The limits start at -1, the same value StackFrameInfo starts with, and only a catalogue
    // record replaces them.
    q.db_frame_max_table = -1;
    q.db_frame_max_ceiling = -1;
    if (from_catalogue) {
        // The record's stack heights are already in metres and go in unscaled, unlike its frame
        // and body sizes, which are in centimetres.
        q.datasheet_pitch_m = record->stack_height;
        q.datasheet_max = record->stack_max;
        q.db_frame_pitch_m = record->frame_stack_height;
        q.db_frame_has_mesh = record->frame_has_geometry ? 1 : 0;
        q.db_frame_w_m = record->frame_size.x * kMetrePerCm;
        q.db_frame_h_m = record->frame_size.y * kMetrePerCm;
        q.db_frame_max_table = record->frame_stack_max_table;
        q.db_frame_max_ceiling = record->frame_stack_max_ceiling;
    }

    const common_ketra::ResolvedStack s = common_ketra::ResolveStack(q, kMinStackSize);
    info.stacked = s.enabled == 1;
    info.units = s.units;
    info.units_cross = s.units_cross;
    info.pitch = s.pitch * kCmPerMetre;
    info.cross_pitch = s.cross_pitch * kCmPerMetre;
    info.cross_pitch_min = s.cross_pitch_min_m * kCmPerMetre;
    info.pitch_source = s.pitch_source;
    info.model_max = s.model_max;
    info.has_frame = s.has_frame != 0;
    info.frame_is_custom = s.frame_is_custom != 0;
    info.frame_max_table = s.frame_max_table;
    info.frame_max_ceiling = s.frame_max_ceiling;
    info.lumens_factor = s.lumens_factor;
    // The custom frame is tested first because has_frame alone does not tell the two kinds apart.
    // A frame without a record keeps an empty name.
    if (info.frame_is_custom) {
        info.frame_name = "Custom frame";
    } else if (info.has_frame && record != nullptr) {
        info.frame_name = record->frame_label;
    }
    return info;
}

// The result points either into the object's cache or at `filled`, so the caller must keep
// `filled` alive as long as it uses the pointer.
const ResolvedProjector* RigRecordOfObject(const BaseObject* object, const BaseContainer* container,
                                           const ResolvedProjector& filled) {
    if (object && container && container->GetInt32(kProjectorKind) == kCatalogueProjector) {
        if (auto* source = object->GetNodeData<ModelRecordSource>()) {
            const ResolvedProjector* cached = source->GetCachedModelRecord(container);
            // A cached record from elsewhere than the catalogue is passed over, and `filled` gets
            // its turn.
            if (cached && cached->from_database) return cached;
        }
    }
    return filled.from_database ? &filled : nullptr;
}

common_ketra::ImageCirclePolygon GetShiftZonePolygon(const BaseContainer* bc,
                                                     const ResolvedProjector* record) {
    if (IsCustomProjector(bc)) {
        const common_ketra::ShiftTravel travel = common_ketra::CustomShiftTravelRaw(
            bc->GetFloat(kCustomShiftUp), bc->GetFloat(kCustomShiftDown), bc->GetFloat(kCustomShiftLeft),
            bc->GetFloat(kCustomShiftRight), bc->GetInt32(kCustomMatrixWidth),
            bc->GetInt32(kCustomMatrixHeight));
        return common_ketra::CustomLensShiftOutline(travel);
    }
    common_ketra::ImageCirclePolygon outline;
    // These values stand when no usable circle follows, giving an outline without points and with
    // aspect 1.
    outline.matrix_width = 1.0;
    outline.aspect = 1.0;
    // Fewer than three points enclose no area, so two points are treated like none.
    if (record != nullptr && record->from_database && record->image_circle_points.size() >= 3) {
        outline.points = record->image_circle_points;
        // Guards against a missing or near-zero aspect: 1.6 is kept, 0 becomes 1.0.
        outline.aspect = record->aspect > 1e-6 ? record->aspect : 1.0;
    }
    return outline;
}

}  // namespace cinema
