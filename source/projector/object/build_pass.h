// The build pass of a projector object (ProjectorGenerator::GetVirtualObjects, build_pass.cpp): the reuse
// test, target tracking, record and optics, the body along the beam, the published points and the axis hold
// of a build change, the gate boxes, the "ProjectorCamera" and the projection lights. The helpers below are
// the parts a test or another pass reads on their own.
#pragma once

#include "host/execution.h"
#include "host/object.h"
#include "math/aim_geometry.h"

namespace cinema {

class BaseDocument;

// The beam frame an unaimed build records: the beam along the object's +Z, up +Y, no bank, in the
// convention of the recorded frame (X -right, Y up, Z -forward; HostMatrixFromBeamFrame). The frame that
// stands for a build not made yet.
Matrix UnaimedBeamFrame();

// The gobo picture slot of a stack unit's light (row 60020, column 60021): 1 + column + 64 x row, so that it
// never meets the whole image's slot 0 nor another unit's.
Int32 UnitGoboSlot(Int32 row, Int32 column);

// Whether `global` moved away from the matrix of the last build: offsets by a squared distance above 1e-8,
// X and Z axes by a squared difference above 1e-10 (the Y axis is not compared).
bool MovedSinceBuild(const Matrix& global, const Matrix& built);

// 0 for the standard renderer; with the gobo renderer (render engine 1036219 in the active render
// settings) 2 for a render build (a render bit of mask 6 in the flags), else 1.
Int32 BuildRenderMode(const BaseDocument* document, BUILDFLAGS flags);

// The gate clearance a build reads: 60027 clamped to 2 .. 25 cm (2 when absent).
Float ReadGateClearance(const BaseContainer& container);

// The "ProjectorCamera" of a build: taken out of `previous_cache` when it holds one, else a new camera with a
// Protection tag locking position, rotation and scale (hidden in the managers); placed along the body frame
// (X right, Y up, Z forward in host axes) with its focus distance and intrinsics, and inserted under `root`.
// Nothing when no camera can be had.
void PlaceProjectorCamera(BaseObject* root, BaseObject* previous_cache, const BaseContainer& container,
                          const Matrix& body_look_along);

}  // namespace cinema
