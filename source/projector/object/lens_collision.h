// The lens-collision check: shortly after another lens is mounted on a catalogue projector, the chosen
// accessories that collide with the new lens are removed as one undo step and the user is told. Main thread
// only: the drawing puts projectors under watch, the check runs on the main-thread queue 0.15 s later
// (again while the left mouse button is down) and checks every projector under watch as it is then.
#pragma once

#include "host/object.h"
#include "host/string.h"
#include "math/accessory_choices.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

// The text that tells the user what was removed: empty when the object has no node data or cached record,
// or when none of its chosen accessories collides with the lens.
String LensCollisionMessage(BaseObject* object);

// Puts the projector under watch (once) and arms the check unless it is armed; nothing off the main thread
// or when no link can be had.
void WatchProjectorForLensClash(BaseObject* projector);
// A one-shot timer of 0.15 s that runs LensCollisionCheck; a refused timer leaves the check unarmed, so that
// the next lens change tries again.
void ArmLensCollisionTimer();
// The timer's job: held back (re-armed) while the left button is down; then each watched projector found in
// the active document is checked, its clashing accessories removed and the text shown, and the watch ends.
void LensCollisionCheck();

// Tests: whether the check is armed, how many projectors are watched, and a clean state.
bool LensCollisionArmed();
Int32 WatchedProjectorCount();
void ResetLensCollisionWatch();

}  // namespace cinema
