// Aim rotation of a projector object and the hold of its beam axis when its lens changes.
#include "projector/object/aim.h"

#include <optional>

#include "host/description.h"
#include "host/jobs.h"
#include "host_frames.h"
#include "projector/object/projector_generator.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

constexpr Float kSameOrigin = 1e-6;  // squared cm: a hold landing within 0.001 cm does not move the object
constexpr Int32 kAxisCentreHandle = 6;

// The rotation lock of the tag; false when it cannot be read.
bool ReadRotationLock(const BaseTag& tag, Int32& value) {
    GeData data;
    if (!tag.GetParameter(DescID(kProtectionRotation), data)) return false;
    value = data.GetInt32();
    return true;
}

void WriteRotationLock(BaseTag& tag, Int32 value) {
    tag.SetParameter(DescID(kProtectionRotation), GeData(value));
}

// The lock of the first Protection tag needs clearing: it is not 0 or cannot be read.
BaseTag* LockedProtectionTag(const BaseObject& object) {
    BaseTag* tag = object.GetTag(kProtectionTagType);
    Int32 value = 0;
    if (!tag || (ReadRotationLock(*tag, value) && value == 0)) return nullptr;
    return tag;
}

// Lifts a set rotation lock of the object's first Protection tag while it lives and puts the old value
// back on every way out.
class RotationLockLift {
public:
    explicit RotationLockLift(BaseObject& object) : tag_(object.GetTag(kProtectionTagType)) {
        if (tag_ && ReadRotationLock(*tag_, value_) && value_ != 0) {
            WriteRotationLock(*tag_, 0);
        } else {
            tag_ = nullptr;
        }
    }
    ~RotationLockLift() {
        if (tag_) WriteRotationLock(*tag_, value_);
    }
    RotationLockLift(const RotationLockLift&) = delete;
    RotationLockLift& operator=(const RotationLockLift&) = delete;

private:
    BaseTag* tag_;
    Int32 value_ = 0;
};

}  // namespace

HostBuildKey BuildKeyOfRecord(const ResolvedProjector& record) {
    std::optional<common_ketra::Vector3D> shift;
    std::optional<common_ketra::Vector3D> direction;
    if (record.mesh_shift_valid) shift = ToKetraDir(record.mesh_shift);
    if (record.proj_dir_valid) direction = ToKetraDir(record.proj_dir);
    const common_ketra::AxisHoldBuildKey key =
        common_ketra::MakeAxisHoldBuildKey(ToKetraDir(record.body_bottom_point), shift, direction);
    return {FromKetraDir(key.pivot), FromKetraDir(key.direction)};
}

Matrix LookAlongMatrix(const Vector& direction, const Vector& up) {
    if (direction.GetLength() < 1e-10) return Matrix();
    return LookAlongFromBeamFrame(common_ketra::MakeBeamFrame(ToKetraDir(direction), ToKetraDir(up), 0.0));
}

void ReadAimState(common_ketra::AimState& state, const BaseContainer* container) {
    state = common_ketra::AimState();
    if (!container) return;
    state.edge = ToKetraDir(container->GetVector(kProjectorAimUp));
    state.inverted = container->GetBool(kProjectorAimFlag) ? 1 : 0;
    state.sweep = container->GetFloat(kProjectorAimAngle);
    state.valid = common_ketra::AimEdgeIsValid(state.edge) ? 1 : 0;
}

void WriteAimState(BaseContainer* container, const common_ketra::AimState& state) {
    if (!container || !state.valid) return;
    container->SetVector(kProjectorAimUp, FromKetraDir(state.edge));
    container->SetBool(kProjectorAimFlag, state.inverted != 0);
    container->SetFloat(kProjectorAimAngle, state.sweep);
}

void ReleaseProjectorRotationLock(BaseObject* object) {
    if (!object || !LockedProtectionTag(*object)) return;
    if (maxon::IsMainThread()) {
        WriteRotationLock(*LockedProtectionTag(*object), 0);
        return;
    }
    maxon::ExecuteOnMainThread([guid = object->GetGUID()] {
        BaseObject* live = FindObjectByGUID(guid);
        if (BaseTag* tag = live ? LockedProtectionTag(*live) : nullptr) WriteRotationLock(*tag, 0);
    });
}

void ProjectorGenerator::ApplyAimRotation(BaseObject* object, const Vector& angles) {
    if (!object) return;
    {
        const RotationLockLift lift(*object);
        object->SetRelRot(angles);
    }
    const Matrix global = GetObjectGlobalMatrix(object);
    stored_rotation = Matrix(Vector(), global.v1, global.v2, global.v3);
    hold_flag = true;
}

void ProjectorGenerator::ApplyWorldAimRotation(BaseObject* object, const Matrix& world_rotation) {
    if (!object) return;
    const Matrix local = object->GetUp() ? Invert(object->GetUpMg()) * world_rotation : world_rotation;
    ApplyAimRotation(object, RotationAnglesFromHostMatrix(local));
}

void ProjectorGenerator::KeepAxisOnBuildChange(BaseObject* object, const ResolvedProjector* record) {
    BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (!bc || !record || !record->from_database) return;
    const bool free = bc->GetBool(kProjectorFreeFromTarget);
    common_ketra::AxisHoldGuards guards;
    guards.automatic_switch = 1;
    guards.build_changed = 0;
    guards.previous_build = build_hold_frame.key_valid ? 1 : 0;
    guards.previous_base_placed = build_hold_frame.lens_point_known ? 1 : 0;
    guards.proj_base_mode = bc->GetInt32(kProjectorPlacementMode) == 1 ? 1 : 0;
    guards.from_database = bc->GetInt32(kProjectorKind) == kCatalogueProjector ? 1 : 0;
    guards.target_handle_armed = hold_mode != kAxisCentreHandle && held ? 1 : 0;
    guards.free_from_target = free ? 1 : 0;
    guards.base_pivot_valid = 1;
    if (common_ketra::ChooseAxisHold(guards) != common_ketra::AxisHoldMode::MoveBody) return;

    const HostBuildKey key = BuildKeyOfRecord(*record);
    const Matrix global = GetObjectGlobalMatrix(object);
    common_ketra::AimState state;
    ReadAimState(state, bc);
    const Vector* target = anchor_valid && !free ? &anchor : nullptr;
    // The stored lens point is the world base pivot of the last build; the result's lens point is where
    // the lens, the object's pivot, lands on the old axis, and its base point the new world base pivot.
    const HostAxisHoldResult placement =
        HostHoldAxisOnBuildChange(global * beam_frame, build_hold_frame.key_direction,
                                  build_hold_frame.key_pivot, build_hold_frame.lens_world_point,
                                  key.direction, key.pivot, target, state, bc->GetFloat(kProjectorBank));

    // The origin keeps its place relative to the pivot in the object's own (unchanged) rotation.
    const Vector origin = placement.lens_world + global.TransformDirection(axis_offset);
    if (held) held_position = placement.lens_world;
    if ((origin - global.off).GetSquaredLength() > kSameOrigin) {
        SetObjectGlobalPosition(object, origin);
        last_position = origin;
        last_position_valid = true;
        moved_by_build = true;
    }
    build_hold_frame.lens_world_point = placement.base_world;
    build_hold_frame.key_pivot = key.pivot;
    build_hold_frame.key_direction = key.direction;
    build_hold_frame.key_valid = true;
}

}  // namespace cinema
