// Deferred work of projector objects, run later on the main thread by one-shot host timers.
//
// The deferred message: refusals found during an edit are posted, and a 0.12 s timer shows the latest posted
// text in a message dialog once the left mouse button is up. One channel for the whole process.
#pragma once

#include "host/string.h"

namespace cinema {

// Main thread only (ignored elsewhere): the text replaces any pending one, and the timer is armed unless it
// already is.
void PostDeferredMessage(const String& text);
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
