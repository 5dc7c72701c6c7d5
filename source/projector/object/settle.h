// Deferred work of projector objects, run later on the main thread by one-shot host timers.
//
// The casing settle: a custom projector's casing material (named after the casing, textured with a
// generated 2048 px picture) is made once the casing edits pause, not on every slider step. The timer's job
// holds a host link to the object, never its address, and finds it in the active document only.
//
// The deferred message: refusals found during an edit are posted, and a 0.12 s timer shows the latest posted
// text in a message dialog once the left mouse button is up. One channel for the whole process.
#pragma once

#include <memory>

#include "host/container.h"
#include "host/document.h"
#include "host/link.h"
#include "host/object.h"
#include "host/string.h"

namespace cinema {

class ProjectorGenerator;

// The link a settle timer's job holds, freed with its last holder.
using CasingSettleLink = std::shared_ptr<BaseLink>;
// A new link to the object; none when the host refuses one.
CasingSettleLink MakeCasingSettleLink(const BaseObject* object);

// A one-shot timer of `delay_ms` whose job runs RunCasingSettleJob with the holder; on success it replaces
// the generator's settle timer.
bool ArmCasingSettleTimer(ProjectorGenerator& generator, const CasingSettleLink& holder, Int32 delay_ms);
// The timer's job: re-armed while the last casing edit is less than 500 ms old (to fall 515 ms after it),
// else the settle. Nothing when the link finds no projector in the active document.
void RunCasingSettleJob(const CasingSettleLink& holder);
// Makes sure the material of the current casing exists and caches the casing in 9040-9043; nothing when the
// cached casing has the same material name, for a catalogue projector, or when no material can be had.
void SettleCasingMaterial(ProjectorGenerator& generator, BaseObject* object, BaseDocument* document);

// Main thread only (ignored elsewhere): the text replaces any pending one, and the timer is armed unless it
// already is.
void PostDeferredMessage(const String& text);
// The left mouse button is down (the user still drags); a failed query counts as up. The deferred jobs wait
// while it is.
bool LeftButtonHeld();
// A 0.12 s timer on the main-thread queue that runs ShowDeferredMessage; a refused timer leaves the channel
// unarmed, so that a later post tries again.
void ArmDeferredMessageTimer();
// The timer's job: while the left button is down it arms the timer again; otherwise (also when the button
// state cannot be read) it shows the pending text.
void ShowDeferredMessage();
// Whether the message timer is armed.
bool DeferredMessageArmed();
// Drops the channel's timer and text; the end of the host's activity calls it, so that nothing of it is left
// for the static destructors.
void ReleaseDeferredMessages();

}  // namespace cinema
