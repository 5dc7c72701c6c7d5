// The steps with which a projector object keeps its own parameters consistent after an edit: the older
// shift limits migrated, custom optics, casing and lens shift clamped, the resets after a model pick, the
// custom frame fitted to the body, and the test card's strokes after the quad-pixel switch. The lens pick,
// the re-solve under a fixed target and the switch of 2014 are members of ProjectorGenerator
// (lens_pick.cpp, consistency.cpp). Lengths in centimetres.
#pragma once

#include "host/container.h"
#include "host/object.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

// Scenes that still carry 5214 or 5215: the shift limits 5206-5209 (negative as 0, above 2 as a percentage)
// doubled, a custom projector's vertical shift 2010 scaled by its matrix ratio, and both markers removed, so
// that a second run changes nothing.
void MigrateLegacyShiftLimits(BaseContainer* container);

// After every edit: the migration, then for a custom projector its throw-ratio range with 2008 inside it,
// its casing clamped (an unchanged value keeps its centimetres exactly) and its lens shift held in its
// travel; for a catalogue projector whose model and lens resolve (from `record` when it is a catalogue
// record, else the catalogue), the throw ratio of a locked lens held in the lens's range and the shift in
// the box of the lens's image circle.
void NormalizeProjectorParameters(BaseObject* object, const ResolvedProjector* record);

// ApplyModelPickResets with the catalogue held for the call (none for a custom projector): true when the
// new model's default lens and throw ratio were written.
bool ApplyModelPickResetsOnObject(BaseObject* object, bool reset_choices);

// The custom frame 5302-5304 at 1.2 x the body (the catalogue record's body for a catalogue record, else
// 5102-5104 with 80 x 40 x 110 for sizes not above 0), and 9044 = the custom body with the same fallbacks.
void FitCustomFrameToBody(BaseContainer* container, const ResolvedProjector* record);
// A custom projector with the custom frame: the frame scaled by the body's change since 9044 (at least 1 cm
// a side; a frame side of 0 counts as 1.2 x the old body) and 9044 updated; true when it refitted. Without
// a usable 9044 it only stores the body; a change below 1e-6 cm is none.
bool RefitCustomFrameToBody(BaseContainer* container);

// After the quad-pixel switch 2019: with a catalogue record whose model has quad-pixel drive, the mirrored
// test-card strokes (line width, grid and circle steps, arrow size) doubled when on and halved when off, in
// the card's bounds; all four written back through the object's parameter setter. A stroke the object does
// not mirror yet reads as the card's default.
void ScaleTestCardForQuadPixel(BaseObject* object, const BaseContainer* container,
                               const ResolvedProjector* record);

// The main-thread job that opens the "Projector Configuration" dialog without naming an object; true.
bool OpenConfigDialogJob();

}  // namespace cinema
