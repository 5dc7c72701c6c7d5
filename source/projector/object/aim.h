// Aiming a projector object: the look-along matrix of a direction, the aim state kept in its container, and
// the Protection tag's rotation lock. The object's own operations (ApplyAimRotation, KeepAxisOnBuildChange)
// are members of ProjectorGenerator (aim.cpp).
#pragma once

#include "host/container.h"
#include "host/object.h"
#include "math/aim_geometry.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

// A rotation (off = 0) whose Z axis points along `direction` with `up` as its up reference (the library's
// beam frame of bank 0: X right, Y up); the identity for a direction shorter than 1e-10.
Matrix LookAlongMatrix(const Vector& direction, const Vector& up);

// The aim state of 60022 (host axes, converted to the library's), 60023 and 60024; valid when the up
// reference is longer than 0.5. An empty, invalid state without a container.
void ReadAimState(common_ketra::AimState& state, const BaseContainer* container);
// Writes a valid state back (the up reference in host axes); nothing for an invalid state or no container.
void WriteAimState(BaseContainer* container, const common_ketra::AimState& state);

// The key that tells whether a projector's build changed, in host axes: the record's base pivot plus its
// mesh shift, and its unit projection direction (the library's default when it has none).
struct HostBuildKey {
    Vector pivot;
    Vector direction;
};
HostBuildKey BuildKeyOfRecord(const ResolvedProjector& record);

// Sets the rotation lock of the object's first Protection tag to 0 when it is not 0 or cannot be read. Off
// the main thread the write is queued there (the job finds the object by its identity; a freed object is
// skipped).
void ReleaseProjectorRotationLock(BaseObject* object);

}  // namespace cinema
